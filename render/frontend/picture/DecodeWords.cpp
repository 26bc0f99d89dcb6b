/*
 * Words the failure of a decode as a cut file or a damaged one. What is known of the file's end is
 * weighed together with the decoder's own message, which is searched for signs that the data ran
 * out. The causes are clauses without a subject, which the caller has to supply.
 */
#include "render/frontend/picture/DecodeWords.h"

#include <algorithm>

namespace frontend {

namespace {

// "Premature end\nmore" becomes " (Premature end)"; an empty first line adds nothing, not even
// brackets.
std::string InBrackets(const std::string& words) {
    const std::string line = FirstLine(words);
    return line.empty() ? "" : " (" + line + ")";
}

// Words a decoder gives when the data ran out.
bool SaysItEnded(const std::string& words) {
    std::string lower = words;
    // Taken as unsigned char because tolower is undefined for negative values, which bytes above
    // 127 can be.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* sign : {"premature end", "truncated", "not enough data", "not enough image data",
                             "unexpected end", "end of file", "out of data"})
        if (lower.find(sign) != std::string::npos) return true;
    return false;
}

}  // namespace

std::string FirstLine(std::string text) {
    // Without a line break, find gives npos and the whole text stays.
    text = text.substr(0, text.find('\n'));
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

std::string TruncatedCause(const std::string& decoderWords) {
    return "is truncated: the file ends before the picture does" + InBrackets(decoderWords);
}

std::string DamagedCause(const std::string& decoderWords) {
    return "is damaged: part of its pixels cannot be decoded" + InBrackets(decoderWords);
}

// A decoder that ran out of data in a file whose end is there met damage,
// not a cut.
std::string DecodeCause(const std::string& decoderWords, Completeness end) {
    // The words decide only where the end is unknown: "premature end" in a complete file is still
    // damage.
    const bool cut = end == Completeness::endMissing || end == Completeness::truncated ||
                     (end == Completeness::unknown && SaysItEnded(decoderWords));
    return cut ? TruncatedCause(decoderWords) : DamagedCause(decoderWords);
}

std::string HeaderCause(const std::string& vipsMessage, Completeness end) {
    // Stricter than DecodeCause: a missing end alone does not make it truncated, the message has
    // to say so too.
    if (end != Completeness::complete && SaysItEnded(vipsMessage)) return TruncatedCause(vipsMessage);
    return "cannot be decoded: " + FirstLine(vipsMessage);
}

std::string EndMissingNote(const std::string& loader) {
    // Only the start of the name is compared, so "pngload_buffer" is taken as PNG as well.
    const char* mark = loader.compare(0, 7, "pngload") == 0    ? "its IEND chunk"
                       : loader.compare(0, 8, "jpegload") == 0 ? "its end marker (EOI)"
                                                               : "its end mark";
    return std::string("the file ends without ") + mark + ", after every pixel";
}

}  // namespace frontend
