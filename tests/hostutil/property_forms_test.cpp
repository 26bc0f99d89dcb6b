// Each shape of property access, on one key of the shape, with the property
// service answering, failing, and answering without a value or handle.
// property_keys_test.cpp checks that every accessor passes its own key.
#include <gtest/gtest.h>

#include <cstring>

#include "HostServicesFixture.h"
#include "hostutil/Fixed16.h"
#include "hostutil/FourCharCode.h"
#include "hostutil/PropertyAccessors.h"
#include "protocol/ResultCodes.h"

namespace {

using namespace std::string_literals;
using testhost::PropertyCall;
using testhost::PropertyStore;

// The pair tests add -99 as a second code, so a result shows which of two failures came back, not
// just that something failed.
constexpr int16_t hostFailure = -1234;

// How the host answers the key of a case.
enum class Host {
    answers,          // with the case's value
    fails,            // with hostFailure, writing nothing
    failsScribbling,  // with hostFailure, yet writing the plain cell
    answersNothing,   // 0, without a value or a handle
};

// A case runs in three steps: Prepare sets what the store will answer for one key, the test calls
// the accessor, and OnlyCall and ExpectRead inspect what the store recorded. Values set under
// other keys are left alone by Prepare, which the fixed pair read relies on.
class PropertyFormsTest : public HostServicesTest {
protected:
    // Sets up `key` for one case and forgets the calls of earlier ones.
    void Prepare(const char (&key)[5], Host how, PropertyStore::Value value = {}, int32_t index = 0) {
        const uint32_t k = FourCharCode(key);
        properties.calls.clear();
        properties.failures.clear();
        // This flag belongs to the whole store, not to the key, so with two Prepare calls in a row
        // the later one decides it for both keys.
        properties.failuresWriteCells = how == Host::failsScribbling;
        // The value is stored for failing cases too, because a failure that scribbles needs
        // something to write: with Plain(3) the caller's cell goes from 77 to 3. For
        // answersNothing the value passed in is dropped.
        if (how == Host::answersNothing)
            properties.SetNothing(k, index);
        else
            properties.Set(k, index, value);
        // Failures are recorded by key alone, so the failure does not depend on the index given to
        // Prepare.
        if (how == Host::fails || how == Host::failsScribbling) properties.failures[k] = hostFailure;
        // A case that wants a refused lock must set failLocks after Prepare, as this line would
        // undo an earlier setting.
        handles.failLocks = false;
    }
    // The size check does not stop the test, so at(0) covers the empty case by throwing instead of
    // reading past the end. The reference points into the store's list and is good until the next
    // accessor call or clear.
    const PropertyCall& OnlyCall() {
        EXPECT_EQ(properties.calls.size(), 1u);
        return properties.calls.at(0);
    }
    // Holds the checks shared by single-key reads. Which cell was passed differs by shape, so the
    // tests compare plainCell and handleCell themselves.
    static void ExpectRead(const PropertyCall& call, const char (&key)[5], int32_t index) {
        EXPECT_FALSE(call.write);
        EXPECT_EQ(call.signature, PropertyStore::vendorSignature);
        EXPECT_EQ(call.key, FourCharCode(key));
        EXPECT_EQ(call.index, index);
    }
};

PropertyStore::Value Plain(int32_t v) { return {v, std::nullopt}; }
// An empty string is still a value here: HandleOf("") makes the host return a handle of zero
// bytes, while Host::answersNothing returns no handle. The two lead to different codes in the text
// test.
PropertyStore::Value HandleOf(std::string bytes) { return {std::nullopt, std::move(bytes)}; }

// This shape hands the host the address of the caller's variable, so whatever the host writes is
// seen even when the call fails. The start value 77 differs from the host's 3, which makes an
// untouched cell recognisable.
TEST_F(PropertyFormsTest, PlainIntoTheCallersCell) {
    struct Case {
        const char* name;
        Host how;
        int16_t code;
        int32_t value;
    };
    const Case cases[] = {
        {"answers", Host::answers, 0, 3},
        {"fails", Host::fails, hostFailure, 77},
        {"fails, writing the cell: the host had the caller's cell", Host::failsScribbling, hostFailure, 3},
        {"answers nothing", Host::answersNothing, 0, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare("nuch", c.how, Plain(3));
        int32_t value = 77;
        EXPECT_EQ(ReadProperty_nuch(value), c.code);
        EXPECT_EQ(value, c.value);
        const PropertyCall& call = OnlyCall();
        ExpectRead(call, "nuch", 0);
        // Comparing addresses proves that no local copy stands in between; equal values alone
        // would not.
        EXPECT_EQ(call.plainCell, &value);
        EXPECT_EQ(call.handleCell, nullptr);
    }
    // Stops the test here if nothing was acquired, since the next line indexes the first element.
    ASSERT_FALSE(host.acquired.empty());
    EXPECT_EQ(host.acquired[0], (testhost::ServiceCall{"Lumetra Property Suite for Plug-ins", 1}));
}

// Here the accessor reads into a local that starts at 0 and copies it out when the code is 0. A
// failing host that writes 5 therefore leaves the caller's 77, while a success without a value
// replaces 77 with 0, unlike the shape that passes the caller's cell.
TEST_F(PropertyFormsTest, PlainCopiedOnSuccess) {
    struct Case {
        const char* name;
        Host how;
        int16_t code;
        int32_t value;
    };
    const Case cases[] = {
        {"answers", Host::answers, 0, 5},
        {"fails, writing its cell: the caller's stays", Host::failsScribbling, hostFailure, 77},
        {"answers nothing: the local's 0", Host::answersNothing, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare("intp", c.how, Plain(5));
        int32_t value = 77;
        EXPECT_EQ(ReadProperty_intp(value), c.code);
        EXPECT_EQ(value, c.value);
        ExpectRead(OnlyCall(), "intp", 0);
        // A different address is what keeps a scribbling failure away from the caller's variable.
        EXPECT_NE(OnlyCall().plainCell, &value);
        EXPECT_EQ(OnlyCall().handleCell, nullptr);
    }
}

// The result is normalised to 0 or 1, and the start value 0x77 is neither, so an unwritten flag
// stands out.
TEST_F(PropertyFormsTest, Flag) {
    struct Case {
        const char* name;
        Host how;
        int32_t hostValue;
        int16_t code;
        uint8_t flag;
    };
    // 0x100 is the case that tells a test against zero from a plain narrowing: cut to 8 bits it
    // would give 0, but the flag must be 1.
    const Case cases[] = {
        {"0", Host::answers, 0, 0, 0},
        {"1", Host::answers, 1, 0, 1},
        {"0x100: any set bit", Host::answers, 0x100, 0, 1},
        {"-1", Host::answers, -1, 0, 1},
        {"fails", Host::failsScribbling, 1, hostFailure, 0x77},
        {"answers nothing", Host::answersNothing, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare("cpyr", c.how, Plain(c.hostValue));
        uint8_t flag = 0x77;
        EXPECT_EQ(ReadProperty_cpyr(flag), c.code);
        EXPECT_EQ(flag, c.flag);
        ExpectRead(OnlyCall(), "cpyr", 0);
    }
}

// Bit 0 goes to the first argument, bit 1 to the second and bit 2 to the third, each as 0 or 1.
// For 0b1010 that gives 0, 1, 0, and the set bit 3 is ignored.
TEST_F(PropertyFormsTest, ThreeFlagsFromBits0To2) {
    struct Case {
        const char* name;
        Host how;
        int32_t hostValue;
        int16_t code;
        uint8_t bits[3];
    };
    const Case cases[] = {
        {"0b101", Host::answers, 0b101, 0, {1, 0, 1}},
        {"0b1010: bit 3 is not one of them", Host::answers, 0b1010, 0, {0, 1, 0}},
        {"-1", Host::answers, -1, 0, {1, 1, 1}},
        {"fails", Host::failsScribbling, 7, hostFailure, {0x77, 0x77, 0x77}},
        {"answers nothing", Host::answersNothing, 7, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare("tllk", c.how, Plain(c.hostValue));
        uint8_t bits[3] = {0x77, 0x77, 0x77};
        EXPECT_EQ(ReadProperty_tllk(bits[0], bits[1], bits[2]), c.code);
        // The bytes are printed through int because a uint8_t would be streamed as a character.
        EXPECT_EQ(std::memcmp(bits, c.bits, 3), 0) << int(bits[0]) << int(bits[1]) << int(bits[2]);
        ExpectRead(OnlyCall(), "tllk", 0);
    }
}

// The three parts are packed into one word: 11 * 65536 + 2 * 256 + 3 is 0x000B0203, which splits
// into 11, 2 and 3. With all bits set the major part must be 65535; a signed right shift without a
// mask would give -1.
TEST_F(PropertyFormsTest, VersionSplitsBits16To31And8To15And0To7) {
    struct Case {
        const char* name;
        Host how;
        uint32_t hostValue;
        int16_t code;
        int32_t major, minor, fix;
    };
    const Case cases[] = {
        {"11.2.3", Host::answers, 11 * 65536 + 2 * 256 + 3, 0, 11, 2, 3},
        {"all bits: the major part is unsigned", Host::answers, 0xFFFFFFFF, 0, 65535, 255, 255},
        {"fails", Host::failsScribbling, 0x010203, hostFailure, -7, -7, -7},
        {"answers nothing", Host::answersNothing, 0x010203, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store holds signed 32-bit values, so the cast carries the bit pattern over:
        // 0xFFFFFFFF becomes -1 in the cell, and the accessor has to take it apart as unsigned.
        Prepare("vers", c.how, Plain(static_cast<int32_t>(c.hostValue)));
        // No field taken from a word by these splits can be negative, so -7 marks an output that
        // was not written.
        int32_t major = -7, minor = -7, fix = -7;
        EXPECT_EQ(ReadProperty_vers(major, minor, fix), c.code);
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
        EXPECT_EQ(fix, c.fix);
        ExpectRead(OnlyCall(), "vers", 0);
    }
}

// Two reads, each copied out as it succeeds, so a failure of the second leaves the caller with a
// new first value and an old second one. A caller cannot treat the pair as written together or not
// at all.
TEST_F(PropertyFormsTest, FixedPairReadStopsAtTheFirstFailure) {
    const uint32_t bndH = FourCharCode("bndH"), bndV = FourCharCode("bndV");
    struct Case {
        const char* name;
        Host first, second;
        int16_t code;
        double a, b;
        size_t reads;
    };
    const Case cases[] = {
        {"both answer", Host::answers, Host::answers, 0, 1.5, 2.25, 2},
        {"first fails: neither written, second not read", Host::failsScribbling, Host::answers, hostFailure, -1, -1, 1},
        {"second fails: only the first written", Host::answers, Host::failsScribbling, hostFailure, 1.5, -1, 2},
        {"both answer nothing", Host::answersNothing, Host::answersNothing, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second key is prepared first and its failure saved, because the next Prepare clears
        // the failures map. The stored value for bndV survives that call. Both 1.5 and 2.25 are
        // sums of powers of two, which allows exact comparison of the doubles below.
        Prepare("bndV", c.second, Plain(static_cast<int32_t>(ToFixed16(2.25))));
        const auto secondFailures = properties.failures;
        Prepare("bndH", c.first, Plain(static_cast<int32_t>(ToFixed16(1.5))));
        // Puts the saved failure back beside that of the first key. The keys differ, so insert
        // drops neither entry.
        properties.failures.insert(secondFailures.begin(), secondFailures.end());
        // Must follow both Prepare calls: when just the second key fails, the Prepare for bndH has
        // set the flag to false, and the scribbling case would no longer be tested.
        properties.failuresWriteCells = true;
        double a = -1, b = -1;
        EXPECT_EQ(ReadProperty_bndH_bndV(a, b), c.code);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
        // Has to be fatal, as the lines below index the calls; the second one is looked at where
        // the case expects two reads.
        ASSERT_EQ(properties.calls.size(), c.reads);
        EXPECT_EQ(properties.calls[0].key, bndH);
        if (c.reads == 2) {
            EXPECT_EQ(properties.calls[1].key, bndV);
        }
        for (const PropertyCall& call : properties.calls) EXPECT_FALSE(call.write);
    }
}

// The first write is not rolled back when the second fails. The two keys fail with different
// codes, so -1234 after one write and -99 after two show that the code of the failing write is
// returned.
TEST_F(PropertyFormsTest, FixedPairWriteStopsAtTheFirstFailure) {
    struct Case {
        const char* name;
        bool firstFails, secondFails;
        int16_t code;
        size_t writes;
    };
    const Case cases[] = {
        {"both written", false, false, 0, 2},
        {"first fails: second not written", true, false, hostFailure, 1},
        {"second fails", false, true, -99, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        properties.calls.clear();
        properties.failures.clear();
        if (c.firstFails) properties.failures[FourCharCode("rorH")] = hostFailure;
        if (c.secondFails) properties.failures[FourCharCode("rorV")] = -99;
        EXPECT_EQ(WriteProperty_rorH_rorV(1.5, 2.25), c.code);
        ASSERT_EQ(properties.calls.size(), c.writes);
        const uint32_t keys[] = {FourCharCode("rorH"), FourCharCode("rorV")};
        const uint32_t words[] = {ToFixed16(1.5), ToFixed16(2.25)};
        // The bound is the expected count, already asserted above, so a case with one write checks
        // rorH and does not touch a second entry.
        for (size_t i = 0; i < c.writes; ++i) {
            const PropertyCall& call = properties.calls[i];
            EXPECT_TRUE(call.write);
            EXPECT_EQ(call.signature, PropertyStore::vendorSignature);
            EXPECT_EQ(call.key, keys[i]);
            EXPECT_EQ(call.index, 0);
            // Compared as unsigned words because ToFixed16's results are kept as uint32_t here,
            // while the store records a signed value.
            EXPECT_EQ(static_cast<uint32_t>(call.plainValue), words[i]);
            EXPECT_EQ(call.handle, nullptr);
        }
    }
}

// Two stages can fail here. If the host fails or gives no handle, the text stays "stale" and
// nothing is destroyed. Once a handle arrives, the copy decides the code, a failed copy leaves the
// text empty, and the handle is destroyed either way.
TEST_F(PropertyFormsTest, TextFromAHandleValueThatIsThenDestroyed) {
    struct Case {
        const char* name;
        Host how;
        std::string bytes;
        bool failLock;
        int16_t code;
        std::string text;
        int destroyed;
    };
    // The s suffix keeps the zero byte inside "Layer\0 1", so the text is 8 bytes long. A copy
    // that stopped at a terminator would return 5 and fail the first case.
    const Case cases[] = {
        {"answers", Host::answers, "Layer\0 1"s, false, 0, "Layer\0 1"s, 1},
        {"fails", Host::fails, "x", false, hostFailure, "stale", 0},
        {"answers without a handle", Host::answersNothing, "x", false, 0, "stale", 0},
        {"an empty handle: the copy's code", Host::answers, "", false, errHostInsufficient, "", 1},
        {"a refused lock: the copy's code", Host::answers, "x", true, errHostInsufficient, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare("lynm", c.how, HandleOf(c.bytes), 4);
        handles.failLocks = c.failLock;
        // The counter runs on through the cases, so each case is judged by the difference.
        const int destroyedBefore = handles.destroyed;
        std::string text = "stale";
        EXPECT_EQ(ReadProperty_lynm(4, text), c.code);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(handles.destroyed - destroyedBefore, c.destroyed);
        EXPECT_EQ(handles.LiveCount(), 0u);
        const PropertyCall& call = OnlyCall();
        ExpectRead(call, "lynm", 4);
        EXPECT_EQ(call.plainCell, nullptr);
        EXPECT_NE(call.handleCell, nullptr);
    }
}

// The same rule as for narrow text: without a handle the old text stays, whether the code is an
// error or 0. U+4E2D does not fit in 8 bits, so a copy that narrowed the units would be caught.
TEST_F(PropertyFormsTest, WideText) {
    struct Case {
        const char* name;
        Host how;
        int16_t code;
        std::u16string text;
    };
    const Case cases[] = {
        {"answers", Host::answers, 0, u"Ebene \u4E2D"},
        {"fails", Host::fails, hostFailure, u"stale"},
        {"answers without a handle", Host::answersNothing, 0, u"stale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare("lynu", c.how, HandleOf(WideBytes(u"Ebene \u4E2D")), 2);
        std::u16string text = u"stale";
        EXPECT_EQ(ReadProperty_lynu(2, text), c.code);
        EXPECT_EQ(text, c.text);
        ExpectRead(OnlyCall(), "lynu", 2);
    }
}

// The first byte is the count and the characters follow, so "abc" arrives as 3, 'a', 'b', 'c'.
TEST_F(PropertyFormsTest, CountedText) {
    struct Case {
        const char* name;
        Host how;
        int16_t code;
        uint8_t leading[4];
    };
    const Case cases[] = {
        {"answers", Host::answers, 0, {3, 'a', 'b', 'c'}},
        {"fails", Host::fails, hostFailure, {2, 'o', 'l', 0xEE}},
        {"answers without a handle", Host::answersNothing, 0, {2, 'o', 'l', 0xEE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare("u25n", c.how, HandleOf("abc"));
        CountedText text;
        // The filler makes the fourth byte known before the call. Where nothing is copied, the old
        // count 2, "ol" and 0xEE must all still be there.
        std::memset(text, 0xEE, sizeof text);
        text[0] = 2, text[1] = 'o', text[2] = 'l';
        EXPECT_EQ(ReadProperty_u25n(text), c.code);
        EXPECT_EQ(std::memcmp(text, c.leading, 4), 0);
        ExpectRead(OnlyCall(), "u25n", 0);
    }
}

// The accessor passes the address of the caller's handle straight to the host and destroys
// nothing. After a success the caller must destroy the handle; otherwise its cell keeps what it
// held before.
TEST_F(PropertyFormsTest, HandleReadIntoTheCallersCellWhichThenOwnsIt) {
    // A made-up handle that is just compared and not used. Unlike nullptr, it also shows up an
    // accessor that clears the cell on failure.
    const HostHandle before = reinterpret_cast<HostHandle>(uintptr_t{0x5EED});
    struct Case {
        const char* name;
        Host how;
        int16_t code;
        bool received;
    };
    const Case cases[] = {
        {"answers", Host::answers, 0, true},
        {"fails", Host::fails, hostFailure, false},
        {"answers without a handle", Host::answersNothing, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare("path", c.how, HandleOf("M 0 0 L 4 4"), 3);
        HostHandle handle = before;
        EXPECT_EQ(ReadProperty_path(3, handle), c.code);
        const PropertyCall& call = OnlyCall();
        ExpectRead(call, "path", 3);
        EXPECT_EQ(call.handleCell, &handle);
        EXPECT_EQ(call.plainCell, nullptr);
        if (c.received) {
            // Checked before the bytes are read, since the next lines need a live handle.
            ASSERT_TRUE(handles.IsLive(AsHost(handle)));
            EXPECT_EQ(handles.Bytes(AsHost(handle)), "M 0 0 L 4 4");
            Destroy(handle);
        } else {
            EXPECT_EQ(handle, before);
        }
    }
}

// Copies the words in the machine's own byte order, so the bytes match how the two-word record
// lies in memory on any platform.
std::string Bytes32(uint32_t a, uint32_t b) {
    std::string s(8, '\0');
    std::memcpy(&s[0], &a, 4);
    std::memcpy(&s[4], &b, 4);
    return s;
}

// The host's own code is lost in this shape: -1234 and even a 0 without a handle both come back as
// errHostInsufficient. The words are written when at least 8 bytes could be read, and a 4-byte
// handle leaves both untouched, with no partial copy.
TEST_F(PropertyFormsTest, TwoWordRecordGivesErrHostInsufficientForAnyFailure) {
    struct Case {
        const char* name;
        Host how;
        std::string bytes;
        bool failLock;
        int16_t code;
        uint32_t words[2];
    };
    const uint32_t untouched[2] = {0x77777777, 0x77777777};
    const Case cases[] = {
        {"answers", Host::answers, Bytes32(0x11223344, 0xFFEEDDCC), false, 0, {0x11223344, 0xFFEEDDCC}},
        {"a longer handle: its first 8 bytes", Host::answers, Bytes32(1, 2) + "tail", false, 0, {1, 2}},
        {"fails", Host::fails, Bytes32(1, 2), false, errHostInsufficient, {untouched[0], untouched[1]}},
        {"answers without a handle", Host::answersNothing, "", false, errHostInsufficient, {untouched[0], untouched[1]}},
        {"a refused lock", Host::answers, Bytes32(1, 2), true, errHostInsufficient, {untouched[0], untouched[1]}},
        {"a handle shorter than the record", Host::answers, "abcd", false, errHostInsufficient,
         {untouched[0], untouched[1]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare("iclr", c.how, HandleOf(c.bytes), 1);
        handles.failLocks = c.failLock;
        uint32_t words[2] = {untouched[0], untouched[1]};
        EXPECT_EQ(ReadProperty_iclr(1, words), c.code);
        EXPECT_EQ(words[0], c.words[0]);
        EXPECT_EQ(words[1], c.words[1]);
        EXPECT_EQ(handles.LiveCount(), 0u);  // destroyed whenever one came back
        ExpectRead(OnlyCall(), "iclr", 1);
    }
}

// Differs from the two-word record in two cases: the host's failure code is passed through, and a
// missing handle gives 0 with nothing copied. A caller that sees 0 therefore cannot tell from the
// code whether the words were filled.
TEST_F(PropertyFormsTest, ThreeHalfwordRecord) {
    struct Case {
        const char* name;
        Host how;
        std::string bytes;
        bool failLock;
        int16_t code;
        int16_t words[3];
    };
    // The byte strings are little-endian halfwords: 01 00 is 1, FF FF is -1 and 34 12 is 0x1234.
    // The record takes 6 bytes, so the 4-byte handle is refused as a whole.
    const Case cases[] = {
        {"answers", Host::answers, "\x01\x00\xFF\xFF\x34\x12"s, false, 0, {1, -1, 0x1234}},
        {"fails: the host's code", Host::fails, "\x01\x00\x02\x00\x03\x00"s, false, hostFailure, {7, 7, 7}},
        {"answers without a handle: 0, nothing copied", Host::answersNothing, "", false, 0, {7, 7, 7}},
        {"a refused lock", Host::answers, "\x01\x00\x02\x00\x03\x00"s, true, errHostInsufficient, {7, 7, 7}},
        {"a handle shorter than the record", Host::answers, "\x01\x00\x02\x00"s, false, errHostInsufficient,
         {7, 7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare("sllc", c.how, HandleOf(c.bytes));
        handles.failLocks = c.failLock;
        int16_t words[3] = {7, 7, 7};
        EXPECT_EQ(ReadProperty_sllc(words), c.code);
        EXPECT_EQ(std::memcmp(words, c.words, sizeof words), 0) << words[0] << ' ' << words[1] << ' ' << words[2];
        EXPECT_EQ(handles.LiveCount(), 0u);
        ExpectRead(OnlyCall(), "sllc", 0);
    }
}

// The accessors take different arguments, so each case wraps its call in a lambda without
// captures, which converts to a plain function pointer.
TEST_F(PropertyFormsTest, PlainWrite) {
    struct Case {
        const char* name;
        int16_t (*write)();
        uint32_t key;
        bool fails;
        int32_t plain;
        int16_t code;
    };
    // The flag write keeps the low byte and does not reduce it to 0 or 1: 0x1FE is sent as 0xFE,
    // or 254. By the same rule 0x100 would be sent as 0.
    const Case cases[] = {
        {"wtch", [] { return WriteProperty_wtch(-42); }, FourCharCode("wtch"), false, -42, 0},
        {"wtch refused", [] { return WriteProperty_wtch(-42); }, FourCharCode("wtch"), true, -42, hostFailure},
        {"cpyr: the low 8 bits", [] { return WriteProperty_cpyr(0x1FE); }, FourCharCode("cpyr"), false, 0xFE, 0},
        {"watr: always 1", [] { return WriteProperty_watr(); }, FourCharCode("watr"), false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        properties.calls.clear();
        properties.failures.clear();
        if (c.fails) properties.failures[c.key] = hostFailure;
        EXPECT_EQ(c.write(), c.code);
        const PropertyCall& call = OnlyCall();
        EXPECT_TRUE(call.write);
        EXPECT_EQ(call.signature, PropertyStore::vendorSignature);
        EXPECT_EQ(call.key, c.key);
        EXPECT_EQ(call.index, 0);
        EXPECT_EQ(call.plainValue, c.plain);
        EXPECT_EQ(call.handle, nullptr);
    }
}

// Ownership does not move on a write, whether the host accepts or refuses it, so the caller
// destroys its handle in both turns.
TEST_F(PropertyFormsTest, HandleWriteLeavesTheHandleWithTheCaller) {
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "refused" : "written");
        properties.calls.clear();
        properties.failures.clear();
        if (fails) properties.failures[FourCharCode("slcs")] = hostFailure;
        const HostHandle h = Make("slices");
        EXPECT_EQ(WriteProperty_slcs(h), fails ? hostFailure : 0);
        const PropertyCall& call = OnlyCall();
        EXPECT_TRUE(call.write);
        EXPECT_EQ(call.key, FourCharCode("slcs"));
        EXPECT_EQ(call.index, 0);
        EXPECT_EQ(call.plainValue, 0);
        // The very same handle must reach the host, not a copy of it.
        EXPECT_EQ(call.handle, AsHost(h));
        Destroy(h);  // still live: the caller's
    }
}

// The accessor makes a handle, fills it under a lock, passes it on and destroys it. A failure
// before the write yields errHostInsufficient and no property call; a failure of the write yields
// the host's code. No case leaves a handle alive.
TEST_F(PropertyFormsTest, TextWriteThroughANewHandleThatIsThenDestroyed) {
    struct Case {
        const char* name;
        std::string text;
        bool fails, refuseCreation, failLock;
        int16_t code;
        bool written;
        int created;
    };
    const Case cases[] = {
        {"written", "http://example.org", false, false, false, 0, true, 1},
        {"refused: the write's code", "http://example.org", true, false, false, hostFailure, true, 1},
        {"empty: no handle, no write", "", false, false, false, errHostInsufficient, false, 0},
        {"creation refused", "x", false, true, false, errHostInsufficient, false, 0},
        {"a refused lock", "x", false, false, true, errHostInsufficient, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        properties.calls.clear();
        properties.failures.clear();
        if (c.fails) properties.failures[FourCharCode("URL ")] = hostFailure;
        // Both switches are set on every turn, as this test does not use Prepare and the refusal
        // of one case would otherwise carry over to the next.
        handles.refuseCreation = c.refuseCreation;
        handles.failLocks = c.failLock;
        const int createdBefore = handles.created;
        EXPECT_EQ(WriteProperty_URL_(c.text), c.code);
        EXPECT_EQ(handles.created - createdBefore, c.created);
        EXPECT_EQ(handles.LiveCount(), 0u);
        ASSERT_EQ(properties.calls.size(), c.written ? 1u : 0u);
        // Without a write there is no recorded call to look at, and indexing the empty list would
        // be undefined.
        if (!c.written) continue;
        const PropertyCall& call = properties.calls[0];
        EXPECT_TRUE(call.write);
        EXPECT_EQ(call.key, FourCharCode("URL "));
        EXPECT_EQ(call.index, 0);
        EXPECT_EQ(call.plainValue, 0);
        // The accessor has destroyed the handle by now, so its state and bytes are taken from what
        // was recorded during the call.
        EXPECT_TRUE(call.handleLive);
        EXPECT_EQ(call.handleBytes, c.text);
    }
}

}  // namespace
