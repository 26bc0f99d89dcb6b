// Every accessor, one row per key and direction, called against a host that
// holds every key: the host must see exactly the keys, index, signature and
// kind of value (plain or handle) that the row names. A wrong key in any
// one-line accessor, or a key wired to the wrong kind of shape, fails here.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "HostServicesFixture.h"
#include "hostutil/FourCharCode.h"
#include "hostutil/PropertyAccessors.h"

namespace {

using testhost::PropertyCall;
using testhost::PropertyStore;

// The array parameter takes four characters plus the terminator, so a shorter literal does not
// compile. That is why the key "URL " is written with its trailing space.
constexpr uint32_t K(const char (&code)[5]) { return FourCharCode(code); }

enum Direction { read, write };
// What the read passes: the caller's own cell as the plain cell (only the
// shape "plain, into the caller's cell"), a cell of its own, or a handle cell.
enum Value { callersCell, plain, handle };

// One expected exchange with the host. Most accessors have one key; the fixed pairs list two, and
// the order counts. The call is a std::function because many rows capture local variables or the
// fixture.
struct Row {
    const char* name;
    Direction direction;
    std::vector<uint32_t> keys;  // in the order the host sees them
    int32_t index;
    Value value;
    std::function<int16_t()> call;
};

// Differs from 0, so an accessor that drops its index argument and passes 0 is noticed.
constexpr int32_t someIndex = 7;

class PropertyKeysTest : public HostServicesTest {};

// The rows are data and the loop at the end is the test: it refills the store, runs one accessor
// and compares the recorded calls with the row. What the accessors return in their outputs is not
// checked here, just the code 0 and what the host was asked.
TEST_F(PropertyKeysTest, EveryAccessorPassesItsOwnKey) {
    // The address of v matters, not its value: the loop compares it with the cell the host
    // received. The other variables merely give the accessors somewhere to write.
    int32_t v = 0, major = 0, minor = 0, fix = 0;
    uint8_t f0 = 0, f1 = 0, f2 = 0;
    double d0 = 0, d1 = 0;
    std::string text;
    std::u16string wide;
    CountedText counted{};
    uint32_t twoWords[2] = {};
    int16_t threeHalfwords[3] = {};

    // A handle read hands the caller a handle; the row gives it back.
    auto received = [this](int16_t (*readIt)(HostHandle&)) {
        // The function pointer is captured by value because the parameter is gone once the outer
        // lambda returns, long before the row is run.
        return [this, readIt] {
            HostHandle h = nullptr;
            const int16_t code = readIt(h);
            // The code is kept in a local first, so the handle can be destroyed before the result
            // is returned. Without this the live-handle check at the end of the row would fail.
            Destroy(h);
            return code;
        };
    };
    auto receivedAt = [this](int16_t (*readIt)(int32_t, HostHandle&)) {
        return [this, readIt] {
            HostHandle h = nullptr;
            // The index is fixed here, so a row that uses this wrapper has to name someIndex as
            // its index.
            const int16_t code = readIt(someIndex, h);
            Destroy(h);
            return code;
        };
    };
    // A handle write leaves the handle with the caller, which destroys it.
    auto given = [this](int16_t (*writeIt)(HostHandle)) {
        return [this, writeIt] {
            // Made when the row runs, not when the table is built, so no handle is alive while
            // other rows are being checked.
            const HostHandle h = Make("data");
            const int16_t code = writeIt(h);
            Destroy(h);
            return code;
        };
    };

    // A new accessor needs a row for each direction, and for each key it can choose:
    // ReadProperty_unnm_neun appears twice, as its flag selects "unnm" when set and "neun" when
    // clear. The lambdas capture the locals above by reference, so the table must not outlive this
    // function.
    const Row rows[] = {
        // plain, into the caller's cell
        {"ReadProperty_nuch", read, {K("nuch")}, 0, callersCell, [&] { return ReadProperty_nuch(v); }},
        {"ReadProperty_mode", read, {K("mode")}, 0, callersCell, [&] { return ReadProperty_mode(v); }},
        {"ReadProperty_nuly", read, {K("nuly")}, 0, callersCell, [&] { return ReadProperty_nuly(v); }},
        {"ReadProperty_tgly", read, {K("tgly")}, 0, callersCell, [&] { return ReadProperty_tgly(v); }},
        {"ReadProperty_nupa", read, {K("nupa")}, 0, callersCell, [&] { return ReadProperty_nupa(v); }},
        {"ReadProperty_wkpa", read, {K("wkpa")}, 0, callersCell, [&] { return ReadProperty_wkpa(v); }},
        {"ReadProperty_clpa", read, {K("clpa")}, 0, callersCell, [&] { return ReadProperty_clpa(v); }},
        {"ReadProperty_tgpa", read, {K("tgpa")}, 0, callersCell, [&] { return ReadProperty_tgpa(v); }},
        {"ReadProperty_wtch", read, {K("wtch")}, 0, callersCell, [&] { return ReadProperty_wtch(v); }},
        {"ReadProperty_docH", read, {K("docH")}, 0, callersCell, [&] { return ReadProperty_docH(v); }},
        {"ReadProperty_docW", read, {K("docW")}, 0, callersCell, [&] { return ReadProperty_docW(v); }},
        {"ReadProperty_slid", read, {K("slid")}, 0, callersCell, [&] { return ReadProperty_slid(v); }},
        {"ReadProperty_slin", read, {K("slin")}, 0, callersCell, [&] { return ReadProperty_slin(v); }},
        // plain, copied on success
        {"ReadProperty_intp", read, {K("intp")}, 0, plain, [&] { return ReadProperty_intp(v); }},
        {"ReadProperty_rulr", read, {K("rulr")}, 0, plain, [&] { return ReadProperty_rulr(v); }},
        {"ReadProperty_PCrK", read, {K("PCrK")}, 0, plain, [&] { return ReadProperty_PCrK(v); }},
        // flag
        {"ReadProperty_cpyr", read, {K("cpyr")}, 0, plain, [&] { return ReadProperty_cpyr(f0); }},
        {"ReadProperty_watr", read, {K("watr")}, 0, plain, [&] { return ReadProperty_watr(f0); }},
        {"ReadProperty_tltp", read, {K("tltp")}, 0, plain, [&] { return ReadProperty_tltp(f0); }},
        {"ReadProperty_slsh", read, {K("slsh")}, 0, plain, [&] { return ReadProperty_slsh(f0); }},
        {"ReadProperty_plip", read, {K("plip")}, 0, plain, [&] { return ReadProperty_plip(f0); }},
        // three flags, version
        {"ReadProperty_tllk", read, {K("tllk")}, 0, plain, [&] { return ReadProperty_tllk(f0, f1, f2); }},
        {"ReadProperty_vers", read, {K("vers")}, 0, plain, [&] { return ReadProperty_vers(major, minor, fix); }},
        // fixed pairs
        {"ReadProperty_bndH_bndV", read, {K("bndH"), K("bndV")}, 0, plain, [&] { return ReadProperty_bndH_bndV(d0, d1); }},
        {"ReadProperty_rorH_rorV", read, {K("rorH"), K("rorV")}, 0, plain, [&] { return ReadProperty_rorH_rorV(d0, d1); }},
        {"ReadProperty_grmj_grmn", read, {K("grmj"), K("grmn")}, 0, plain, [&] { return ReadProperty_grmj_grmn(d0, d1); }},
        {"WriteProperty_bndH_bndV", write, {K("bndH"), K("bndV")}, 0, plain, [] { return WriteProperty_bndH_bndV(1, 2); }},
        {"WriteProperty_rorH_rorV", write, {K("rorH"), K("rorV")}, 0, plain, [] { return WriteProperty_rorH_rorV(1, 2); }},
        {"WriteProperty_grmj_grmn", write, {K("grmj"), K("grmn")}, 0, plain, [] { return WriteProperty_grmj_grmn(1, 2); }},
        // text
        {"ReadProperty_sstr", read, {K("sstr")}, 0, handle, [&] { return ReadProperty_sstr(text); }},
        {"ReadProperty_sstR", read, {K("sstR")}, 0, handle, [&] { return ReadProperty_sstR(text); }},
        {"ReadProperty_URL_", read, {K("URL ")}, 0, handle, [&] { return ReadProperty_URL_(text); }},
        {"ReadProperty_titl", read, {K("titl")}, 0, handle, [&] { return ReadProperty_titl(text); }},
        {"ReadProperty_xmpd", read, {K("xmpd")}, 0, handle, [&] { return ReadProperty_xmpd(text); }},
        {"ReadProperty_nmch", read, {K("nmch")}, someIndex, handle, [&] { return ReadProperty_nmch(someIndex, text); }},
        {"ReadProperty_lynm", read, {K("lynm")}, someIndex, handle, [&] { return ReadProperty_lynm(someIndex, text); }},
        {"ReadProperty_nmpa", read, {K("nmpa")}, someIndex, handle, [&] { return ReadProperty_nmpa(someIndex, text); }},
        // wide text
        {"ReadProperty_unch", read, {K("unch")}, someIndex, handle, [&] { return ReadProperty_unch(someIndex, wide); }},
        {"ReadProperty_lynu", read, {K("lynu")}, someIndex, handle, [&] { return ReadProperty_lynu(someIndex, wide); }},
        {"ReadProperty_unmp", read, {K("unmp")}, someIndex, handle, [&] { return ReadProperty_unmp(someIndex, wide); }},
        {"ReadProperty_unnm_neun, flag set", read, {K("unnm")}, 0, handle, [&] { return ReadProperty_unnm_neun(1, wide); }},
        {"ReadProperty_unnm_neun, flag clear", read, {K("neun")}, 0, handle, [&] { return ReadProperty_unnm_neun(0, wide); }},
        // counted text
        {"ReadProperty_u25n", read, {K("u25n")}, 0, handle, [&] { return ReadProperty_u25n(counted); }},
        // handle, read
        {"ReadProperty_capt", read, {K("capt")}, 0, handle, received(ReadProperty_capt)},
        {"ReadProperty_hgam", read, {K("hgam")}, 0, handle, received(ReadProperty_hgam)},
        {"ReadProperty_slcs", read, {K("slcs")}, 0, handle, received(ReadProperty_slcs)},
        {"ReadProperty_EXIF", read, {K("EXIF")}, 0, handle, received(ReadProperty_EXIF)},
        {"ReadProperty_path", read, {K("path")}, someIndex, handle, receivedAt(ReadProperty_path)},
        {"ReadProperty_paQW", read, {K("paQW")}, someIndex, handle, receivedAt(ReadProperty_paQW)},
        // records
        {"ReadProperty_iclr", read, {K("iclr")}, someIndex, handle, [&] { return ReadProperty_iclr(someIndex, twoWords); }},
        {"ReadProperty_sllc", read, {K("sllc")}, 0, handle, [&] { return ReadProperty_sllc(threeHalfwords); }},
        // plain, write
        {"WriteProperty_wtch", write, {K("wtch")}, 0, plain, [] { return WriteProperty_wtch(5); }},
        {"WriteProperty_slid", write, {K("slid")}, 0, plain, [] { return WriteProperty_slid(5); }},
        {"WriteProperty_slin", write, {K("slin")}, 0, plain, [] { return WriteProperty_slin(5); }},
        {"WriteProperty_cpyr", write, {K("cpyr")}, 0, plain, [] { return WriteProperty_cpyr(1); }},
        {"WriteProperty_watr", write, {K("watr")}, 0, plain, [] { return WriteProperty_watr(); }},
        // handle, write
        {"WriteProperty_capt", write, {K("capt")}, 0, handle, given(WriteProperty_capt)},
        {"WriteProperty_slcs", write, {K("slcs")}, 0, handle, given(WriteProperty_slcs)},
        {"WriteProperty_EXIF", write, {K("EXIF")}, 0, handle, given(WriteProperty_EXIF)},
        // text, write
        {"WriteProperty_URL_", write, {K("URL ")}, 0, handle, [] { return WriteProperty_URL_("http://x"); }},
        {"WriteProperty_xmpd", write, {K("xmpd")}, 0, handle, [] { return WriteProperty_xmpd("<x/>"); }},
    };

    // Every key answers with both kinds of value, at index 0 and someIndex.
    std::set<uint32_t> allKeys;
    // A key that is both read and written, such as "wtch", appears in two rows but counts once.
    // Keys that differ in case, such as "sstr" and "sstR", count separately.
    for (const Row& row : rows) allKeys.insert(row.keys.begin(), row.keys.end());
    // A row with a new key changes this number, so it must be updated together with the table.
    EXPECT_EQ(allKeys.size(), 51u);  // the keys of the property table, each once
    // The 8 bytes are chosen to suit the handle shapes: the two-word record needs all 8 and the
    // three-halfword record 6, and a shorter handle would give errHostInsufficient instead of 0.
    // Since both kinds of value are present, an accessor of the wrong kind still gets an answer
    // and is caught by the cell checks below.
    auto fill = [&] {
        for (uint32_t key : allKeys)
            for (int32_t index : {0, someIndex}) properties.Set(key, index, {1, std::string("12345678")});
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Refilling before each row keeps it independent of anything an earlier write may have
        // left in the store, so rows can be added or moved freely.
        fill();
        properties.calls.clear();
        EXPECT_EQ(row.call(), 0);
        // Catches a pair that stops after one key as well as an accessor that makes an extra call,
        // and must be fatal because the loop below indexes both lists together.
        ASSERT_EQ(properties.calls.size(), row.keys.size());
        for (size_t i = 0; i < row.keys.size(); ++i) {
            const PropertyCall& call = properties.calls[i];
            EXPECT_EQ(call.write, row.direction == write);
            EXPECT_EQ(call.signature, PropertyStore::vendorSignature);
            // The code is printed in hexadecimal on a mismatch, where each pair of digits is one
            // character of the key.
            EXPECT_EQ(call.key, row.keys[i]) << std::hex << call.key;
            EXPECT_EQ(call.index, row.index);
            if (row.direction == read) {
                // Exactly one kind of cell may be passed: a plain read gives a plain cell and no
                // handle cell, a handle read the reverse.
                EXPECT_EQ(call.plainCell != nullptr, row.value != handle);
                // Separates the two plain shapes. ReadProperty_intp is also given v, but the host
                // must see another address, whereas for ReadProperty_nuch it must be v itself. For
                // a handle read the plain cell is null and so differs from &v too.
                EXPECT_EQ(call.plainCell == &v, row.value == callersCell);
                EXPECT_EQ(call.handleCell != nullptr, row.value == handle);
            } else {
                // A write has no cell to compare, so the kind shows in whether a handle was
                // passed. The plain value itself is not checked here.
                EXPECT_EQ(call.handle != nullptr, row.value == handle);
            }
        }
        // Covers both owners: handles that an accessor makes and destroys itself, and those that
        // the wrappers above give back.
        EXPECT_EQ(handles.LiveCount(), 0u);
    }
}

}  // namespace
