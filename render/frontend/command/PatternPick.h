#pragma once
// --seed: the number that picks a picture's pattern, made from the picture's
// pixels as the plug-in gets them (upright, 8 bits, planes interleaved), its
// size and the seed alone, so that the picture gets the same drops in any
// batch, order, split over commands or machines, and resumed run; another
// picture or another seed gives another number. XXH3 (libxxhash, whose
// 64-bit XXH3 output is fixed since its 0.8.0) over the width, height and
// planes as three little-endian 32-bit numbers and then the pixels, seeded
// with the seed. The server picks the pattern from it (PICK in
// render/protocol/RenderProtocol.h).
#include <cstddef>
#include <cstdint>
#include <memory>

namespace frontend {

class PatternPick {
public:
    PatternPick(uint64_t seed, uint32_t width, uint32_t height, uint32_t planes);
    ~PatternPick();
    PatternPick(const PatternPick&) = delete;
    PatternPick& operator=(const PatternPick&) = delete;

    // The next pixels, in order.
    void Add(const uint8_t* pixels, size_t bytes);
    // After the last pixels.
    uint64_t Pick() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace frontend
