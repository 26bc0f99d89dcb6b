// Text between host handles and strings, and 16.16 values, against the
// stand-in host's handle service. (Four-character codes are checked where
// they are defined, hostutil/FourCharCode.h.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "HostServicesFixture.h"
#include "hostutil/Fixed16.h"
#include "hostutil/HandleText.h"
#include "protocol/ResultCodes.h"

namespace {

using namespace std::string_literals;

// One pair of a number and its 16.16 word, with the integer part in the upper 16 bits and the
// fraction in 1/65536 units in the lower. Both conversion tests use it, each in its own direction.
struct ToFixedCase {
    double x;
    uint32_t word;
};

TEST(Fixed16, ToFixed16TruncatesAndKeepsTheLow16BitsOfTheIntegerPart) {
    // For 2.25 the fraction is 0.25 * 65536 = 16384. For -1.5 the parts are converted separately:
    // -1 gives 0xFFFF and 0.5 gives 0x8000, the same word as for 65535.5, so the sign is lost. NaN
    // and infinity have no integer part to keep and give 0.
    const ToFixedCase cases[] = {
        {1.5, 1 * 65536 + 32768},
        {2.25, 2 * 65536 + 16384},
        {0.0, 0},
        {1.0 / 65536, 1},
        {1.5 + 1.0 / 131072, 1 * 65536 + 32768},  // half a unit: truncated, not rounded
        {65535.5, 0xFFFF8000u},
        {65537.5, 1 * 65536 + 32768},  // integer part 65537: its low 16 bits are 1
        {4294967296.0 + 1.5, 1 * 65536 + 32768},  // beyond 32 bits as well
        {-1.5, 0xFFFF8000u},  // -1 in the upper half, 0.5 in the lower
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
    };
    for (const ToFixedCase& c : cases) EXPECT_EQ(ToFixed16(c.x), c.word) << "x = " << c.x;
}

TEST(Fixed16, FromFixed16ReadsAnUnsignedIntegerPartAndAFraction) {
    const ToFixedCase cases[] = {
        {1.5, 1 * 65536 + 32768},
        {2.25, 2 * 65536 + 16384},
        {1.0 / 65536, 1},
        {65535 + 65535.0 / 65536, 0xFFFFFFFFu},
    };
    // Exact comparison is right here, because a double holds every 32-bit word divided by 65536
    // without rounding.
    for (const ToFixedCase& c : cases) EXPECT_EQ(FromFixed16(c.word), c.x) << "word = " << c.word;
}

class HandleTextTest : public HostServicesTest {};

struct FromHandleCase {
    const char* name;
    std::string bytes;
    bool failLock;
    int16_t code;
    std::string text;
};

TEST_F(HandleTextTest, CopyHandleToText) {
    // Zero bytes count as an error, not as empty text, and share their code with a refused lock. A
    // NUL inside the data is an ordinary character, as the length comes from the handle's size.
    const FromHandleCase cases[] = {
        {"five bytes, NUL included", "a\0bcd"s, false, 0, "a\0bcd"s},
        {"one byte", "x", false, 0, "x"},
        {"zero bytes", "", false, errHostInsufficient, ""},
        {"refused lock", "abc", true, errHostInsufficient, ""},
    };
    for (const FromHandleCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostHandle h = Make(c.bytes);
        handles.failLocks = c.failLock;
        // Old content that must be gone even when the copy fails.
        std::string text = "stale";
        EXPECT_EQ(CopyHandleToText(h, text), c.code);
        EXPECT_EQ(text, c.text);
        // Holds on the failing paths too: an unlock without a lock, or a lock left behind, would
        // be a fault.
        EXPECT_EQ(handles.LockedCount(), 0);
        EXPECT_EQ(handles.Bytes(AsHost(h)), c.bytes);  // the handle is the caller's, unchanged
        Destroy(h);
    }
}

TEST_F(HandleTextTest, CopyHandleToWideText) {
    struct Case {
        const char* name;
        std::string bytes;
        bool failLock;
        int16_t code;
        std::u16string text;
    };
    // The character count is the byte count halved and rounded down: 5 bytes give 2 characters and
    // 1 byte gives none. One byte is still a success with empty text, while zero bytes are an
    // error. The two halves of U+4E2D differ, so swapped bytes would show.
    const Case cases[] = {
        {"five bytes: two characters, the odd byte ignored", WideBytes(u"AB") + "x", false, 0, u"AB"},
        {"host byte order", WideBytes(u"\u4E2D\u0001"), false, 0, u"\u4E2D\u0001"},
        {"one byte: no character", "x", false, 0, u""},
        {"zero bytes", "", false, errHostInsufficient, u""},
        {"refused lock", WideBytes(u"AB"), true, errHostInsufficient, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostHandle h = Make(c.bytes);
        handles.failLocks = c.failLock;
        std::u16string text = u"stale";
        EXPECT_EQ(CopyHandleToWideText(h, text), c.code);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(handles.LockedCount(), 0);
        Destroy(h);
    }
}

TEST_F(HandleTextTest, AHandleTheHostDoesNotKnowGivesErrHostInsufficient) {
    HostHandle h = Make("abc");
    // Destroyed on purpose, so that h is a value the host no longer recognises.
    Destroy(h);
    std::string text = "stale";
    std::u16string wide = u"stale";
    CountedText counted = {3, 'o', 'l', 'd'};
    EXPECT_EQ(CopyHandleToText(h, text), errHostInsufficient);
    EXPECT_EQ(CopyHandleToWideText(h, wide), errHostInsufficient);
    EXPECT_EQ(CopyHandleToCountedText(h, counted), errHostInsufficient);
    EXPECT_EQ(text, "");
    EXPECT_EQ(wide, u"");
    // Only the length byte has to be reset; that alone makes a counted text empty.
    EXPECT_EQ(counted[0], 0);
    // The copy has to give up before it tries to lock the unknown handle.
    EXPECT_EQ(handles.lockCalls, 0);
}

TEST_F(HandleTextTest, CopyHandleToCountedTextNeverWritesPastItsBuffer) {
    struct Case {
        const char* name;
        std::string bytes;
        bool failLock;
        int16_t code;
        size_t copied;  // characters expected after the length byte
    };
    // Neighbouring letters differ, so a copy that starts one byte off would not compare equal.
    const std::string long300 = [] {
        std::string s;
        for (int i = 0; i < 300; ++i) s += static_cast<char>('A' + i % 26);
        return s;
    }();
    // The length is a single byte, so 255 is the most it can state. Without the cut, 256 would be
    // stored as 0 and 300 as 44.
    const Case cases[] = {
        {"abc", "abc", false, 0, 3},
        {"one byte", "z", false, 0, 1},
        {"255 bytes: whole", long300.substr(0, 255), false, 0, 255},
        {"256 bytes: cut at 255", long300.substr(0, 256), false, 0, 255},
        {"300 bytes: cut at 255", long300, false, 0, 255},
        {"zero bytes", "", false, errHostInsufficient, 0},
        {"refused lock", "abc", true, errHostInsufficient, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts guard bytes directly behind the text, so that a write past its end lands in
        // `after`.
        struct {
            CountedText text;
            uint8_t after[16];
        } buffer;
        std::memset(&buffer, 0xEE, sizeof buffer);
        HostHandle h = Make(c.bytes);
        handles.failLocks = c.failLock;
        EXPECT_EQ(CopyHandleToCountedText(h, buffer.text), c.code);
        EXPECT_EQ(buffer.text[0], c.copied);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&buffer.text[1]), c.copied), c.bytes.substr(0, c.copied));
        // The unused tail of the buffer must keep its fill pattern as well: the copy neither pads
        // nor terminates the text. On failure nothing but the length byte may change.
        for (size_t i = 1 + c.copied; i < sizeof buffer.text; ++i) ASSERT_EQ(buffer.text[i], 0xEE) << "byte " << i;
        for (uint8_t b : buffer.after) ASSERT_EQ(b, 0xEE);
        EXPECT_EQ(handles.LockedCount(), 0);
        Destroy(h);
    }
}

TEST_F(HandleTextTest, CopyTextToNewHandle) {
    struct Case {
        const char* name;
        std::string text;
        bool refuseCreation, failLock;
        int16_t code;
        int created;
    };
    const Case cases[] = {
        {"abc: three bytes, no terminator", "abc", false, false, 0, 1},
        {"NUL bytes are text", "a\0b"s, false, false, 0, 1},
        {"empty: nothing created", "", false, false, errHostInsufficient, 0},
        {"creation refused", "abc", true, false, errHostInsufficient, 0},
        {"refused lock: created and destroyed again", "abc", false, true, errHostInsufficient, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handles.refuseCreation = c.refuseCreation;
        handles.failLocks = c.failLock;
        // The counters run on across the cases, so only the differences count.
        const int createdBefore = handles.created, destroyedBefore = handles.destroyed;
        HostHandle h = Make("left over");  // the cell is overwritten, not destroyed
        // A second copy of the handle, because the call overwrites h and this one still has to be
        // destroyed at the end of the loop.
        HostHandle leftOver = h;
        EXPECT_EQ(CopyTextToNewHandle(c.text, h), c.code);
        EXPECT_EQ(handles.created - createdBefore, c.created);
        if (c.code == 0) {
            ASSERT_TRUE(handles.IsLive(AsHost(h)));
            EXPECT_EQ(handles.Bytes(AsHost(h)), c.text);
            // The size asked for is exactly the text's length, with no room for a terminator: 3
            // for "abc" and also 3 for the text with a NUL inside.
            EXPECT_EQ(handles.createSizes.back(), static_cast<int32_t>(c.text.size()));
            EXPECT_EQ(handles.LockedCount(), 0);
            Destroy(h);
        } else {
            EXPECT_EQ(h, nullptr);
            // A handle that was created but could not be locked must be destroyed by the function
            // itself, as the caller gets only null back.
            EXPECT_EQ(handles.destroyed - destroyedBefore, c.created);
        }
        Destroy(leftOver);
    }
}

TEST_F(HandleTextTest, CopyWideTextToNewHandle) {
    struct Case {
        const char* name;
        std::u16string text;
        bool failLock;
        int16_t code;
    };
    const Case cases[] = {
        {"two bytes per character", u"ab", false, 0},
        {"host byte order", u"\u4E2D\u0001", false, 0},
        {"empty", u"", false, errHostInsufficient},
        {"refused lock", u"ab", true, errHostInsufficient},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handles.failLocks = c.failLock;
        HostHandle h = nullptr;
        EXPECT_EQ(CopyWideTextToNewHandle(c.text, h), c.code);
        if (c.code == 0) {
            ASSERT_TRUE(handles.IsLive(AsHost(h)));
            EXPECT_EQ(handles.Bytes(AsHost(h)), WideBytes(c.text));
            Destroy(h);
        } else {
            // For the refused lock, the fixture's TearDown also finds out whether the new handle
            // was destroyed, since it would otherwise count as left alive.
            EXPECT_EQ(h, nullptr);
        }
    }
    EXPECT_EQ(handles.LockedCount(), 0);
}

TEST_F(HandleTextTest, TheHandleServiceIsVersion2AndItsRefusalIsThrown) {
    HostHandle h = nullptr;
    ASSERT_EQ(CopyTextToNewHandle("abc", h), 0);
    Destroy(h);
    // One request, although creating, locking and destroying may each go through the slot. The
    // previous test's TearDown emptied the slot, so the request falls within this test.
    ASSERT_EQ(host.acquired.size(), 1u);
    EXPECT_EQ(host.acquired[0], (testhost::ServiceCall{"Lumetra Handle Suite for Plug-ins", 2}));

    // Needed for the refusal to matter: a slot that still held its table would not ask the host
    // again.
    handleSlot.Release();
    host.refusedServices["Lumetra Handle Suite for Plug-ins"] = -5;
    try {
        CopyTextToNewHandle("abc", h);
        ADD_FAILURE() << "no exception";
    } catch (uint32_t code) {
        // The refusal of -5 arrives as its unsigned 32-bit form, and as an exception, unlike the
        // failures above, which are returned as 16-bit codes.
        EXPECT_EQ(code, 0xFFFFFFFBu);
    }
    EXPECT_EQ(handles.created, 1);
}

}  // namespace
