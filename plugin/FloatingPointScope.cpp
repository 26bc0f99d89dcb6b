#include "plugin/FloatingPointScope.h"

#include <xmmintrin.h>

FloatingPointScope::FloatingPointScope() {
    // FNSTENV saves control, status and tag words; FLDENV at the end restores
    // them, so flags raised while rendering never reach the host.
    __asm__ volatile("fnstenv %0" : "=m"(hostX87Environment_));
    const uint16_t control = renderingX87Control;
    __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(control));
    hostSseControl_ = _mm_getcsr();
    _mm_setcsr(renderingSseControl);
}

FloatingPointScope::~FloatingPointScope() {
    _mm_setcsr(hostSseControl_);
    __asm__ volatile("fldenv %0" : : "m"(hostX87Environment_));
}
