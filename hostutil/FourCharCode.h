#pragma once
#include <cstddef>
#include <cstdint>

// 'abcd' as the host writes its codes: the 32-bit value whose most
// significant byte is 'a'. Taking the four characters as a string literal
// keeps the code readable where it is used and avoids multi-character
// constants, whose value the language leaves to the compiler.
template <size_t N>
constexpr uint32_t FourCharCode(const char (&code)[N]) {
    static_assert(N == 5, "a four-character code has exactly four characters");
    return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}

// Checked where it is defined: a wrong order or a sign-extended high byte
// stops the build.
static_assert(FourCharCode("abcd") == 0x61626364);
static_assert(FourCharCode("ZQXV") == 0x5A515856);
static_assert(FourCharCode("URL ") == 0x55524C20);
static_assert(FourCharCode("\xFF" "abc") == 0xFF616263);
