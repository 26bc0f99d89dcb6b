/*
 * Reads and writes the current record's rectangles and points as 32-bit values, whichever form the
 * host uses. Each accessor names its field twice, as a member pointer into the wide block and as
 * one into the record, and a shared helper picks between the two. currentRecord must already point
 * to the call's record.
 */
#include "plugin/RectAccess.h"

#include "plugin/ModuleState.h"

namespace {

// Asked afresh at every access: the host may attach or mark the block at any call.
const WideCoordBlock* BlockInUse() {
    const WideCoordBlock* block = currentRecord->wideCoordBlock;
    // A block that is attached but not marked counts as absent, so the 16-bit fields apply.
    return block && block->uses32BitCoords != 0 ? block : nullptr;
}

Rect32 Widen(const Rect16& r) { return {r.top, r.left, r.bottom, r.right}; }

// The record keeps the low 16 bits of each value; nothing is clamped.
Rect16 Narrow(const Rect32& r) {
    // For example, 40000 is stored as -25536 and is read back as that.
    return {static_cast<int16_t>(r.top), static_cast<int16_t>(r.left),
            static_cast<int16_t>(r.bottom), static_cast<int16_t>(r.right)};
}

Rect32 ReadRect(Rect32 WideCoordBlock::*wide, Rect16 HostFilterBlock::*narrow) {
    if (const WideCoordBlock* block = BlockInUse()) return block->*wide;
    return Widen(currentRecord->*narrow);
}

// Only the form in use is written; the other keeps its old value, so a read after the host changes
// form does not see this rectangle.
void WriteRect(Rect32 WideCoordBlock::*wide, Rect16 HostFilterBlock::*narrow, Rect32 rect) {
    if (BlockInUse())
        currentRecord->wideCoordBlock->*wide = rect;
    else
        currentRecord->*narrow = Narrow(rect);
}

Point32 ReadPoint(Point32 WideCoordBlock::*wide, Point16 HostFilterBlock::*narrow) {
    if (const WideCoordBlock* block = BlockInUse()) return block->*wide;
    const Point16& p = currentRecord->*narrow;
    return {p.v, p.h};
}

}  // namespace

Rect32 ReadFilterRect() { return ReadRect(&WideCoordBlock::filterRect, &HostFilterBlock::filterRect); }
Rect32 ReadOutRect() { return ReadRect(&WideCoordBlock::outRect, &HostFilterBlock::outRect); }
void WriteOutRect(Rect32 rect) { WriteRect(&WideCoordBlock::outRect, &HostFilterBlock::outRect, rect); }
Rect32 ReadRectA() { return ReadRect(&WideCoordBlock::rectA, &HostFilterBlock::rectA); }
void WriteRectA(Rect32 rect) { WriteRect(&WideCoordBlock::rectA, &HostFilterBlock::rectA, rect); }
Rect32 ReadRectB() { return ReadRect(&WideCoordBlock::rectB, &HostFilterBlock::rectB); }
void WriteRectB(Rect32 rect) { WriteRect(&WideCoordBlock::rectB, &HostFilterBlock::rectB, rect); }
Point32 ReadPointA() { return ReadPoint(&WideCoordBlock::pointA, &HostFilterBlock::pointA); }
Point32 ReadPointB() { return ReadPoint(&WideCoordBlock::pointB, &HostFilterBlock::pointB); }
Point32 ReadPointC() { return ReadPoint(&WideCoordBlock::pointC, &HostFilterBlock::pointC); }
