#pragma once
// The output buffer and working copy of one area, each between guard bytes,
// filled alike from a seed: the fixture of the engine's in-process tests.
#include <cstdint>
#include <random>
#include <vector>

#include "effect/DirectDrops.h"
#include "effect/ScatterDrops.h"

namespace enginetest {

enum class Samples {
    uniform,       // every byte value alike
    withExtremes,  // runs of 0 and 255 among them, so that the smoothing's
                   // skipped values and the shading's saturation occur
};

struct GuardedBuffers {
    static constexpr size_t guardSize = 64;
    static constexpr uint8_t outputGuard = 0xD1, workingGuard = 0x2B;

    int32_t width, height, planes, stride;
    size_t size;
    std::vector<uint8_t> output, working;

    GuardedBuffers(int32_t w, int32_t h, int32_t p, int32_t rowStride, uint32_t seed,
                   Samples samples = Samples::uniform)
        : width(w), height(h), planes(p), stride(rowStride), size(static_cast<size_t>(h) * rowStride),
          output(size + 2 * guardSize, outputGuard), working(size + 2 * guardSize, workingGuard) {
        std::mt19937 fill(seed);
        for (size_t i = 0; i < size; ++i) {
            const uint32_t v = fill();
            uint8_t s = static_cast<uint8_t>(v);
            if (samples == Samples::withExtremes) s = (v & 7) == 0 ? 0 : (v & 7) == 1 ? 255 : static_cast<uint8_t>(v >> 8);
            Out()[i] = Work()[i] = s;
        }
    }
    uint8_t* Out() { return output.data() + guardSize; }
    uint8_t* Work() { return working.data() + guardSize; }
    DropSettings Settings(int32_t amount, int32_t dropSize) const {
        return {planes, static_cast<int32_t>(size) - 1, amount, dropSize};
    }
    DropCanvas Canvas() { return {Out(), Work(), width, height, stride, planes, static_cast<int32_t>(size) - 1}; }
    bool GuardsIntact() const {
        for (size_t i = 0; i < guardSize; ++i)
            if (output[i] != outputGuard || output[output.size() - 1 - i] != outputGuard ||
                working[i] != workingGuard || working[working.size() - 1 - i] != workingGuard)
                return false;
        return true;
    }
};

}  // namespace enginetest
