/*
 * Feeds one running XXH3 state, first with the size and then with the pixels, and reads the number
 * from it.
 */
#include "render/frontend/command/PatternPick.h"

#include <xxhash.h>

namespace frontend {

struct PatternPick::State {
    XXH3_state_t* hash = XXH3_createState();
    ~State() { XXH3_freeState(hash); }
};

PatternPick::PatternPick(uint64_t seed, uint32_t width, uint32_t height, uint32_t planes) : state_(new State) {
    XXH3_64bits_reset_withSeed(state_->hash, seed);
    uint8_t size[12];
    const uint32_t values[3] = {width, height, planes};
    // Shifts fix the byte order on any machine: a width of 258 goes in as 2, 1, 0, 0.
    for (int v = 0; v < 3; ++v)
        for (int b = 0; b < 4; ++b) size[4 * v + b] = uint8_t(values[v] >> (8 * b));
    XXH3_64bits_update(state_->hash, size, sizeof size);
}

PatternPick::~PatternPick() = default;

// How the pixels are split over calls does not change the number; their order does.
void PatternPick::Add(const uint8_t* pixels, size_t bytes) { XXH3_64bits_update(state_->hash, pixels, bytes); }

uint64_t PatternPick::Pick() const { return XXH3_64bits_digest(state_->hash); }

}  // namespace frontend
