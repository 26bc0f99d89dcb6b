#pragma once
// Host utility library, carried without a caller (README.md says why).
// 16.16 fixed point: the upper 16 bits are an unsigned integer part, the
// lower 16 bits the fraction in units of 1/65536.
#include <cstdint>

// For 0 <= x < 65536 the 16.16 value of x, the fraction truncated. The
// integer part is the low 16 bits of x truncated toward zero, so larger and
// negative values wrap (65537.5 gives the word of 1.5) rather than saturate;
// a NaN or an infinity gives 0.
uint32_t ToFixed16(double x);
double FromFixed16(uint32_t word);
