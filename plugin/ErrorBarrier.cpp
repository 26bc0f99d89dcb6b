/*
 * Turns the exception being handled into a 16-bit result code by rethrowing it and sorting it by
 * type.
 */
#include "plugin/ErrorBarrier.h"

#include "plugin/ResultCodes.h"

int16_t ResultCodeForCurrentException() noexcept {
    try {
        throw;
    } catch (int16_t code) {
        return code != 0 ? code : errBadParameters;
    } catch (uint32_t hostCode) {
        const int32_t code = static_cast<int32_t>(hostCode);
        // 0xFFFFFF94 reads as -108 and passes; 0x5061726D exceeds 32767 and does not.
        return code != 0 && code >= INT16_MIN && code <= INT16_MAX ? static_cast<int16_t>(code)
                                                                    : errBadParameters;
    } catch (...) {
        return errBadParameters;
    }
}
