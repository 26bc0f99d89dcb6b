#pragma once
// The drops of a run that can change a pixel, in the order drawn, for the
// engines that skip the others: every drop of the count takes its three
// draws, and only a drop with a radius is placed. A run at a small size is
// mostly drops of radius 0, and for those the placement's divisions and
// truncations cost more than the draws.
#include <cstdint>

#include "effect/DirectDrops.h"
#include "effect/DropRandom.h"

class PaintingDrops {
public:
    // The run's `count` drops (none for a count of 0 or less) on an area of
    // `width` x `height`, from the calling thread's sequence, which is held
    // while this lives and is where the draws left it afterwards.
    PaintingDrops(int32_t width, int32_t height, int32_t dropSize, int64_t count)
        : width_(width), height_(height), dropSize_(dropSize), left_(count) {}

    // The next drop of radius 1 or more; false once the count is spent.
    bool Next(Drop& drop) {
        while (left_ > 0) {
            --left_;
            const int32_t a = random_.Next();
            const int32_t b = random_.Next();
            const int32_t c = random_.Next();
            if (!DropHasRadius(c, dropSize_)) continue;
            drop = PlaceDrop(a, b, c, width_, height_, dropSize_);
            return true;
        }
        return false;
    }

private:
    int32_t width_, height_, dropSize_;
    int64_t left_;
    HeldDropRandom random_;
};
