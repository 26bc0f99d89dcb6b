#pragma once
// The drops of a run that can change a pixel, in the order drawn, for the
// engines that skip the others: every drop of the count takes its three
// draws, and only a drop with a radius is placed. A run at a small size is
// mostly drops of radius 0, and for those the placement's divisions and
// truncations would cost far more than the draws.
//
// The draws come from the calling thread's sequence, taken into a local
// while this lives and handed back, where the draws left it, when it ends:
// the thread's own state is emulated thread-local storage in the plug-in,
// whose look-up costs many times a draw. While one lives, nothing on the
// thread may draw through DropRandom(). A drop's radius depends on its
// third draw alone, which is reached in one jump of three draws; the first
// two are worked out only for a drop that has one.
#include <cstdint>

#include "effect/DirectDrops.h"
#include "effect/DropRandom.h"

class PaintingDrops {
public:
    // The run's `count` drops (none for a count of 0 or less) on an area of
    // `width` x `height` at a positive `dropSize`.
    PaintingDrops(int32_t width, int32_t height, int32_t dropSize, int64_t count)
        : width_(width), height_(height), dropSize_(dropSize), left_(count), state_(DropRandomState()) {}
    ~PaintingDrops() { SetDropRandomState(state_); }
    PaintingDrops(const PaintingDrops&) = delete;
    PaintingDrops& operator=(const PaintingDrops&) = delete;

    // The next drop of radius 1 or more; false once the count is spent.
    bool Next(Drop& drop) {
        // Four drops at a time while none has a radius: each third draw is
        // one jump from the same state, so the four multiplications need
        // not wait for each other as a chain of single steps would.
        while (left_ >= 4) {
            const uint32_t s = state_;
            const uint32_t t1 = threeDraws.multiplier * s + threeDraws.increment;
            const uint32_t t2 = sixDraws.multiplier * s + sixDraws.increment;
            const uint32_t t3 = nineDraws.multiplier * s + nineDraws.increment;
            const uint32_t t4 = twelveDraws.multiplier * s + twelveDraws.increment;
            if (DropHasRadius(DropRandomResult(t1), dropSize_) || DropHasRadius(DropRandomResult(t2), dropSize_) ||
                DropHasRadius(DropRandomResult(t3), dropSize_) || DropHasRadius(DropRandomResult(t4), dropSize_))
                break;
            state_ = t4;
            left_ -= 4;
        }
        for (; left_ > 0; --left_) {
            const uint32_t third = threeDraws.multiplier * state_ + threeDraws.increment;
            if (!DropHasRadius(DropRandomResult(third), dropSize_)) {
                state_ = third;
                continue;
            }
            const uint32_t first = NextDropRandomState(state_);
            drop = PlaceDrop(DropRandomResult(first), DropRandomResult(NextDropRandomState(first)),
                             DropRandomResult(third), width_, height_, dropSize_);
            state_ = third;
            --left_;
            return true;
        }
        return false;
    }

private:
    static constexpr DropRandomJump threeDraws = DropRandomJumpOf(3), sixDraws = DropRandomJumpOf(6),
                                    nineDraws = DropRandomJumpOf(9), twelveDraws = DropRandomJumpOf(12);
    int32_t width_, height_, dropSize_;
    int64_t left_;
    uint32_t state_;
};
