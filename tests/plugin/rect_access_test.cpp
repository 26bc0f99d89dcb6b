// The rectangle and point accessors on a record laid out by the host's own
// offsets, in both coordinate forms.
#include <gtest/gtest.h>

#include "plugin/ModuleState.h"
#include "plugin/RectAccess.h"
#include "testhost/RawRecord.h"
#include "testhost/RecordLayout.h"

using namespace testhost;
namespace L = testhost::layout;

namespace {

// Sets up the two blocks the accessors choose between and makes them current. `currentRecord`
// points into `filter`, so the accessors may be called only while this object lives, and a newer
// `Records` takes over from an older one.
struct Records {
    RawRecord filter{L::hostFilterBlockSize, 0xEE};
    RawRecord wide{L::wideCoordBlockSize, 0xEE};

    explicit Records(bool attachBlock, int32_t marked) {
        // `wide` exists and gets its marker even when it is not attached, so a test can tell that
        // an unattached block is neither read nor written.
        filter.PutPtr(L::wideCoordBlock, attachBlock ? wide.Data() : nullptr);
        wide.Put32(L::wideUses32BitCoords, marked);
        currentRecord = reinterpret_cast<HostFilterBlock*>(filter.Data());
    }
};

HostRect AsHost(Rect32 r) { return {r.top, r.left, r.bottom, r.right}; }

struct RectField {
    const char* name;
    // Byte offsets of the same rectangle: `narrow` into the filter record, `wide` into the wide
    // block.
    size_t narrow, wide;
    Rect32 (*read)();
    // Null where no writer is tested; the writer test skips such a row.
    void (*write)(Rect32);
};

const RectField rectFields[] = {
    {"filterRect", L::filterRect, L::wideFilterRect, ReadFilterRect, nullptr},
    {"outRect", L::outRect, L::wideOutRect, ReadOutRect, WriteOutRect},
    {"rectA", L::rectA, L::wideRectA, ReadRectA, WriteRectA},
    {"rectB", L::rectB, L::wideRectB, ReadRectB, WriteRectB},
};

struct PointField {
    const char* name;
    size_t narrow, wide;
    Point32 (*read)();
};

const PointField pointFields[] = {
    {"pointA", L::pointA, L::widePointA, ReadPointA},
    {"pointB", L::pointB, L::widePointB, ReadPointB},
    {"pointC", L::pointC, L::widePointC, ReadPointC},
};

struct Form {
    const char* name;
    bool attach;
    int32_t marked;
    // The expected outcome, written out by hand rather than computed: true only when the block is
    // attached and its marker is non-zero.
    bool wideInUse;
};

// Each condition fails alone once: a set marker without a block, then a block with marker 0. The
// -7 row shows that any non-zero marker counts, not just 1.
const Form forms[] = {
    {"no block", false, 1, false},
    {"block not yet marked", true, 0, false},
    {"block marked", true, 1, true},
    {"block marked with another non-zero value", true, -7, true},
};

}  // namespace

TEST(RectAccess, ReadersTakeTheFormInUseAndKeepTheSign) {
    for (const Form& form : forms) {
        for (const RectField& f : rectFields) {
            SCOPED_TRACE(std::string(form.name) + " / " + f.name);
            Records rec(form.attach, form.marked);
            // Both forms are filled with different values, so reading the wrong one shows. -5
            // would come back as 65531 if its sign were lost, and 90000 as 24464 if it were cut to
            // 16 bits.
            rec.filter.PutRect16(f.narrow, {-5, 10, 20, 300});
            rec.wide.PutRect32(f.wide, {-70000, 1, 90000, -2});
            const HostRect expected = form.wideInUse ? HostRect{-70000, 1, 90000, -2} : HostRect{-5, 10, 20, 300};
            EXPECT_EQ(AsHost(f.read()), expected);
        }
        for (const PointField& f : pointFields) {
            SCOPED_TRACE(std::string(form.name) + " / " + f.name);
            Records rec(form.attach, form.marked);
            rec.filter.Put16(f.narrow, -3);
            // `v` comes first and `h` follows it, two bytes on in the narrow form and four in the
            // wide one.
            rec.filter.Put16(f.narrow + 2, 44);
            rec.wide.Put32(f.wide, 123456);
            rec.wide.Put32(f.wide + 4, -654321);
            const Point32 p = f.read();
            if (form.wideInUse) {
                EXPECT_EQ(p.v, 123456);
                EXPECT_EQ(p.h, -654321);
            } else {
                EXPECT_EQ(p.v, -3);
                EXPECT_EQ(p.h, 44);
            }
        }
    }
}

TEST(RectAccess, WritersTouchOnlyTheFormInUse) {
    for (const Form& form : forms) {
        for (const RectField& f : rectFields) {
            if (!f.write) continue;
            SCOPED_TRACE(std::string(form.name) + " / " + f.name);
            Records rec(form.attach, form.marked);
            // Copied after the constructor has stored the pointer and marker, so any later
            // difference comes from the writer.
            const std::vector<uint8_t> filterBefore = rec.filter.Bytes();
            const std::vector<uint8_t> wideBefore = rec.wide.Bytes();
            f.write({65536 + 5, -1, 70000, 12});
            if (form.wideInUse) {
                EXPECT_EQ(rec.filter.Bytes(), filterBefore);
                EXPECT_EQ(rec.wide.GetRect32(f.wide), (HostRect{65536 + 5, -1, 70000, 12}));
            } else {
                EXPECT_EQ(rec.wide.Bytes(), wideBefore);
                // Low 16 bits only: 65541 -> 5, 70000 -> 4464; nothing clamped.
                EXPECT_EQ(rec.filter.GetRect16(f.narrow), (HostRect{5, -1, 4464, 12}));
            }
            // Nothing beyond the eight (or sixteen) bytes of the field changed.
            for (size_t i = 0; i < filterBefore.size(); ++i) {
                // Catches a write of the wrong width, such as 16 bytes stored at the narrow
                // offset, which would spill into the fields behind it.
                if (i < f.narrow || i >= f.narrow + 8) {
                    EXPECT_EQ(rec.filter.Bytes()[i], filterBefore[i]) << i;
                }
            }
            for (size_t i = 0; i < wideBefore.size(); ++i) {
                if (i < f.wide || i >= f.wide + 16) {
                    EXPECT_EQ(rec.wide.Bytes()[i], wideBefore[i]) << i;
                }
            }
        }
    }
}

// One record is changed between reads without being made current again, so a choice of form
// remembered from an earlier call would fail here.
TEST(RectAccess, TheRuleIsAppliedAtEachCall) {
    Records rec(true, 0);
    rec.filter.PutRect16(L::outRect, {1, 2, 3, 4});
    rec.wide.PutRect32(L::wideOutRect, {10, 20, 30, 40});
    EXPECT_EQ(AsHost(ReadOutRect()), (HostRect{1, 2, 3, 4}));
    rec.wide.Put32(L::wideUses32BitCoords, 1);
    EXPECT_EQ(AsHost(ReadOutRect()), (HostRect{10, 20, 30, 40}));
    // The marker in `wide` is still 1; detaching the block is enough to bring back the narrow
    // values.
    rec.filter.PutPtr(L::wideCoordBlock, nullptr);
    EXPECT_EQ(AsHost(ReadOutRect()), (HostRect{1, 2, 3, 4}));
}
