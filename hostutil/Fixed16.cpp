#include "hostutil/Fixed16.h"

#include <cmath>

namespace {

// The low 16 bits of v truncated toward zero, as an unsigned number. Taking
// the remainder first keeps every conversion in range, where converting a
// large double straight to an integer would be undefined.
uint32_t Low16OfTruncated(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<uint16_t>(static_cast<int32_t>(std::fmod(std::trunc(v), 65536.0)));
}

}  // namespace

uint32_t ToFixed16(double x) {
    const uint32_t whole = Low16OfTruncated(x);
    const uint32_t fraction = Low16OfTruncated((x - whole) * 65536.0);
    return whole * 65536 + fraction;
}

double FromFixed16(uint32_t word) { return (word >> 16) + (word & 0xFFFF) / 65536.0; }
