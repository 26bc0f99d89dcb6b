#pragma once
// The parameters dialog's one 32-bit value, both its initialisation value and
// its end value: dropSize in the high 16 bits, dropAmount in the low 16, each
// read back unsigned. A negative end value means cancelled or not shown.
#include <cstdint>

constexpr int32_t PackDropParameters(int32_t amount, int32_t size) {
    return static_cast<int32_t>(static_cast<uint32_t>(size) * 65536u + static_cast<uint32_t>(amount));
}
constexpr int32_t PackedDropAmount(int32_t packed) { return static_cast<int32_t>(static_cast<uint32_t>(packed) & 0xFFFF); }
constexpr int32_t PackedDropSize(int32_t packed) { return static_cast<int32_t>(static_cast<uint32_t>(packed) >> 16); }
