#pragma once
#include <cstdint>

// The rendering is defined in double precision with round-to-nearest, but the
// floating-point control state belongs to the host's thread: a host may run
// with a lowered x87 precision, another rounding mode, or flush-to-zero. The
// scope puts both units (x87, which the maths library uses, and SSE) into the
// state the rendering is defined in, and gives the host back its own state,
// status flags included, when it ends.
class FloatingPointScope {
public:
    FloatingPointScope();
    ~FloatingPointScope();
    FloatingPointScope(const FloatingPointScope&) = delete;
    FloatingPointScope& operator=(const FloatingPointScope&) = delete;

    // x87: all exceptions masked, 64-bit precision, round to nearest.
    static constexpr uint16_t renderingX87Control = 0x037F;
    // SSE: all exceptions masked, round to nearest, no flush-to-zero, no denormals-are-zero.
    static constexpr uint32_t renderingSseControl = 0x1F80;

private:
    uint8_t hostX87Environment_[28];  // as FNSTENV stores it in 32-bit protected mode
    uint32_t hostSseControl_;
};
