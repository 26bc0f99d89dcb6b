/*
 * Binds each host property key to one of the shared read or write shapes and returns that shape's
 * result code unchanged. No state is kept here: an accessor turns its key into a 32-bit code,
 * passes the caller's cells or values on, and leaves ownership and failure handling to the shape.
 * Moving an accessor to another shape therefore changes what its caller finds in the cells after a
 * failure, even if the signature stays the same.
 */
#include "hostutil/PropertyAccessors.h"

#include "hostutil/FourCharCode.h"
#include "hostutil/PropertyForms.h"

namespace {
// The parameter type admits only literals of four characters plus the terminator, so a key of the
// wrong length does not compile.
constexpr uint32_t Key(const char (&code)[5]) { return FourCharCode(code); }
}  // namespace

// ---- plain, into the caller's cell
int16_t ReadProperty_nuch(int32_t& value) { return ReadPlainInto(Key("nuch"), value); }
// The host gets the caller's own cell in this group, with no starting value set here. Give the
// cell a value before the call if it will be read whatever the code says.
int16_t ReadProperty_mode(int32_t& value) { return ReadPlainInto(Key("mode"), value); }
int16_t ReadProperty_nuly(int32_t& value) { return ReadPlainInto(Key("nuly"), value); }
int16_t ReadProperty_tgly(int32_t& value) { return ReadPlainInto(Key("tgly"), value); }
int16_t ReadProperty_nupa(int32_t& value) { return ReadPlainInto(Key("nupa"), value); }
int16_t ReadProperty_wkpa(int32_t& value) { return ReadPlainInto(Key("wkpa"), value); }
int16_t ReadProperty_clpa(int32_t& value) { return ReadPlainInto(Key("clpa"), value); }
int16_t ReadProperty_tgpa(int32_t& value) { return ReadPlainInto(Key("tgpa"), value); }
int16_t ReadProperty_wtch(int32_t& value) { return ReadPlainInto(Key("wtch"), value); }
int16_t ReadProperty_docH(int32_t& value) { return ReadPlainInto(Key("docH"), value); }
int16_t ReadProperty_docW(int32_t& value) { return ReadPlainInto(Key("docW"), value); }
int16_t ReadProperty_slid(int32_t& value) { return ReadPlainInto(Key("slid"), value); }
int16_t ReadProperty_slin(int32_t& value) { return ReadPlainInto(Key("slin"), value); }

// ---- plain, copied on success
int16_t ReadProperty_intp(int32_t& value) { return ReadPlainCopied(Key("intp"), value); }
// Unlike the group above, a failed read leaves the caller's value as it was, and a successful read
// in which the host stores nothing gives 0.
int16_t ReadProperty_rulr(int32_t& value) { return ReadPlainCopied(Key("rulr"), value); }
int16_t ReadProperty_PCrK(int32_t& value) { return ReadPlainCopied(Key("PCrK"), value); }

// ---- flag
int16_t ReadProperty_cpyr(uint8_t& flag) { return ReadFlag(Key("cpyr"), flag); }
// The whole 32-bit value is tested, so 256 gives 1 although its low byte is 0.
int16_t ReadProperty_watr(uint8_t& flag) { return ReadFlag(Key("watr"), flag); }
int16_t ReadProperty_tltp(uint8_t& flag) { return ReadFlag(Key("tltp"), flag); }
int16_t ReadProperty_slsh(uint8_t& flag) { return ReadFlag(Key("slsh"), flag); }
int16_t ReadProperty_plip(uint8_t& flag) { return ReadFlag(Key("plip"), flag); }

// ---- three flags
int16_t ReadProperty_tllk(uint8_t& bit0, uint8_t& bit1, uint8_t& bit2) {
    // A value of 5 gives 1, 0, 1; bits above the third are dropped. After a failure none of the
    // three cells has changed.
    return ReadThreeFlags(Key("tllk"), bit0, bit1, bit2);
}

// ---- version
int16_t ReadProperty_vers(int32_t& major, int32_t& minor, int32_t& fix) {
    // A value of 0x00020103 gives major 2, minor 1 and fix 3.
    return ReadVersion(Key("vers"), major, minor, fix);
}

// ---- fixed pair, read and write
int16_t ReadProperty_bndH_bndV(double& a, double& b) { return ReadFixedPair(Key("bndH"), Key("bndV"), a, b); }
// The word 0x00018000 reads as 1.5. If the second read fails, a already holds its new value while
// b keeps the old one, so use the pair only when the code is 0.
int16_t ReadProperty_rorH_rorV(double& a, double& b) { return ReadFixedPair(Key("rorH"), Key("rorV"), a, b); }
int16_t ReadProperty_grmj_grmn(double& a, double& b) { return ReadFixedPair(Key("grmj"), Key("grmn"), a, b); }
// The two writes are not undone together: if the second fails, the first key keeps its new value.
// Negative numbers do not survive the format: -1 is written as 0xFFFF0000, which stands for 65535.
int16_t WriteProperty_bndH_bndV(double a, double b) { return WriteFixedPair(Key("bndH"), Key("bndV"), a, b); }
int16_t WriteProperty_rorH_rorV(double a, double b) { return WriteFixedPair(Key("rorH"), Key("rorV"), a, b); }
int16_t WriteProperty_grmj_grmn(double a, double b) { return WriteFixedPair(Key("grmj"), Key("grmn"), a, b); }

// ---- text
int16_t ReadProperty_sstr(std::string& text) { return ReadText(Key("sstr"), 0, text); }
// This key differs from the one above only in the case of its last letter, which makes it a
// different code, so the two must not be merged.
int16_t ReadProperty_sstR(std::string& text) { return ReadText(Key("sstR"), 0, text); }
// The trailing space is the key's fourth character and cannot be left out.
int16_t ReadProperty_URL_(std::string& text) { return ReadText(Key("URL "), 0, text); }
int16_t ReadProperty_titl(std::string& text) { return ReadText(Key("titl"), 0, text); }
int16_t ReadProperty_xmpd(std::string& text) { return ReadText(Key("xmpd"), 0, text); }
// The index goes to the host as it is, without a range check; a rejected one shows only in the
// returned code.
int16_t ReadProperty_nmch(int32_t index, std::string& text) { return ReadText(Key("nmch"), index, text); }
int16_t ReadProperty_lynm(int32_t index, std::string& text) { return ReadText(Key("lynm"), index, text); }
int16_t ReadProperty_nmpa(int32_t index, std::string& text) { return ReadText(Key("nmpa"), index, text); }

// ---- wide text
int16_t ReadProperty_unch(int32_t index, std::u16string& text) { return ReadWideText(Key("unch"), index, text); }
// A read that succeeds without a handle returns 0 and leaves the old text in place, so empty the
// string first if stale text would matter.
int16_t ReadProperty_lynu(int32_t index, std::u16string& text) { return ReadWideText(Key("lynu"), index, text); }
int16_t ReadProperty_unmp(int32_t index, std::u16string& text) { return ReadWideText(Key("unmp"), index, text); }
int16_t ReadProperty_unnm_neun(uint8_t flag, std::u16string& text) {
    // Any non-zero flag picks the first key. Only one key is tried; a failure does not fall back
    // to the other.
    return ReadWideText(flag ? Key("unnm") : Key("neun"), 0, text);
}

// ---- counted text
int16_t ReadProperty_u25n(CountedText& text) { return ReadCountedText(Key("u25n"), text); }

// ---- handle, read
int16_t ReadProperty_capt(HostHandle& handle) { return ReadHandle(Key("capt"), 0, handle); }
// The cell is not cleared before the host sees it. Set it to null beforehand to be able to tell
// whether a handle arrived.
int16_t ReadProperty_hgam(HostHandle& handle) { return ReadHandle(Key("hgam"), 0, handle); }
int16_t ReadProperty_slcs(HostHandle& handle) { return ReadHandle(Key("slcs"), 0, handle); }
int16_t ReadProperty_EXIF(HostHandle& handle) { return ReadHandle(Key("EXIF"), 0, handle); }
int16_t ReadProperty_path(int32_t index, HostHandle& handle) { return ReadHandle(Key("path"), index, handle); }
int16_t ReadProperty_paQW(int32_t index, HostHandle& handle) { return ReadHandle(Key("paQW"), index, handle); }

// ---- records
int16_t ReadProperty_iclr(int32_t index, uint32_t (&words)[2]) { return ReadTwoWordRecord(Key("iclr"), index, words); }
// Here 0 can also mean that no handle came and the words are untouched, whereas the accessor above
// reports that case as an error.
int16_t ReadProperty_sllc(int16_t (&words)[3]) { return ReadThreeHalfwordRecord(Key("sllc"), words); }

// ---- plain, write
int16_t WriteProperty_wtch(int32_t value) { return WritePlain(Key("wtch"), value); }
int16_t WriteProperty_slid(int32_t value) { return WritePlain(Key("slid"), value); }
int16_t WriteProperty_slin(int32_t value) { return WritePlain(Key("slin"), value); }
// Only the low byte is passed on: 256 is written as 0, and -1 as 255.
int16_t WriteProperty_cpyr(int32_t value) { return WritePlain(Key("cpyr"), value & 0xFF); }
// There is no parameter, so this accessor can set the property but not clear it.
int16_t WriteProperty_watr() { return WritePlain(Key("watr"), 1); }

// ---- handle, write
int16_t WriteProperty_capt(HostHandle handle) { return WriteHandle(Key("capt"), handle); }
int16_t WriteProperty_slcs(HostHandle handle) { return WriteHandle(Key("slcs"), handle); }
int16_t WriteProperty_EXIF(HostHandle handle) { return WriteHandle(Key("EXIF"), handle); }

// ---- text, write
int16_t WriteProperty_URL_(const std::string& text) { return WriteText(Key("URL "), text); }
// An empty string makes no handle and so returns an error without writing; it cannot be used to
// blank the property.
int16_t WriteProperty_xmpd(const std::string& text) { return WriteText(Key("xmpd"), text); }
