#pragma once
// The seeded random configurations on which the engine tests run two
// engines against each other: one source, told by each test which areas and
// parameters to mix.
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

// Values low..high, drawn `weight` times in the sum of a list's weights.
struct WeightedRange {
    int32_t weight, low, high;
};

// Areas whose sides both lie in low..high; `amountCap`, when not 0, draws an
// amount above it again from 1..cap (it keeps a slow engine's share small).
struct AreaClass {
    int32_t weight, low, high, amountCap;
};

// What a test mixes. Area classes go by the configuration's number (its
// remainder by the weights' sum, in list order); sizes and amounts are
// drawn by weight.
struct ConfigurationMix {
    std::vector<AreaClass> areas;
    int32_t maxRuns;
    std::vector<WeightedRange> sizes, amounts;
};

struct Configuration {
    int32_t width, height, planes, stride;
    std::vector<RunParameters> runs;
    uint32_t fillSeed, state;  // the buffers' content and the random state before the first run
    std::string described;     // seed and number first, for a failure message
};

inline int32_t PickWeighted(std::mt19937& rng, const std::vector<WeightedRange>& ranges) {
    int32_t total = 0;
    for (const WeightedRange& r : ranges) total += r.weight;
    int32_t kind = Pick(rng, 0, total - 1);
    for (const WeightedRange& r : ranges) {
        if (kind < r.weight) return r.low == r.high ? r.low : Pick(rng, r.low, r.high);
        kind -= r.weight;
    }
    return ranges.back().low;
}

inline Configuration DrawConfiguration(std::mt19937& rng, uint32_t seed, int config, const ConfigurationMix& mix) {
    int32_t total = 0;
    for (const AreaClass& a : mix.areas) total += a.weight;
    int32_t kind = config % total;
    const AreaClass* area = &mix.areas.back();
    for (const AreaClass& a : mix.areas) {
        if (kind < a.weight) {
            area = &a;
            break;
        }
        kind -= a.weight;
    }
    Configuration c{};
    c.width = Pick(rng, area->low, area->high);
    c.height = Pick(rng, area->low, area->high);
    c.planes = Pick(rng, 1, 5);
    c.stride = PickStride(rng, c.width, c.planes);
    c.runs.resize(static_cast<size_t>(Pick(rng, 1, mix.maxRuns)));
    for (RunParameters& r : c.runs) {
        r.dropSize = PickWeighted(rng, mix.sizes);
        r.amount = PickWeighted(rng, mix.amounts);
        if (area->amountCap && r.amount > area->amountCap) r.amount = Pick(rng, 1, area->amountCap);
    }
    c.fillSeed = rng();
    c.state = rng();
    c.described = "seed " + std::to_string(seed) + " config " + std::to_string(config) + ": " +
                  std::to_string(c.width) + "x" + std::to_string(c.height) + " planes " + std::to_string(c.planes) +
                  " stride " + std::to_string(c.stride) + " state " + std::to_string(c.state) + " runs";
    for (const RunParameters& r : c.runs)
        c.described += " " + std::to_string(r.amount) + "/" + std::to_string(r.dropSize);
    return c;
}

}  // namespace enginetest
