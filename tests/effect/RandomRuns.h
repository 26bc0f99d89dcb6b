#pragma once
// Pieces of the seeded random configurations on which the engine tests run
// two engines against each other.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace enginetest {

// One run's parameters; a configuration runs a few in a row on the same
// buffers.
struct RunParameters {
    int32_t amount, dropSize;
};

inline int32_t Pick(std::mt19937& rng, int32_t low, int32_t high) {
    return low + static_cast<int32_t>(rng() % static_cast<uint32_t>(high - low + 1));
}

// A row stride for `width` pixels of `planes` samples: tight, padded, or
// (one in ten) shorter than a row, so that rows overlap and do not hold
// their pixels.
inline int32_t PickStride(std::mt19937& rng, int32_t width, int32_t planes) {
    const int32_t tight = width * planes;
    const int kind = Pick(rng, 0, 9);
    return kind < 4 ? tight : kind < 9 ? tight + Pick(rng, 1, 9) : Pick(rng, 1, tight);
}

// A configuration in words, seed and number first, for a failure message.
inline std::string DescribeConfiguration(uint32_t seed, int config, int32_t width, int32_t height, int32_t planes,
                                         int32_t stride, uint32_t state, const std::vector<RunParameters>& runs) {
    std::string text = "seed " + std::to_string(seed) + " config " + std::to_string(config) + ": " +
                       std::to_string(width) + "x" + std::to_string(height) + " planes " + std::to_string(planes) +
                       " stride " + std::to_string(stride) + " state " + std::to_string(state) + " runs";
    for (const RunParameters& r : runs) text += " " + std::to_string(r.amount) + "/" + std::to_string(r.dropSize);
    return text;
}

}  // namespace enginetest
