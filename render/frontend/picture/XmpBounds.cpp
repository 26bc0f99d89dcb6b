/*
 * Measures an XMP packet by scanning its bytes for markup, without building a tree. Each "<" is
 * classed as a comment, CDATA section, processing instruction, declaration, end tag or start tag,
 * and the scan resumes after it. Start tags and their attributes feed a running total and a stack
 * of sibling counts, and the first limit passed ends the scan with its description.
 */
#include "render/frontend/picture/XmpBounds.h"

#include <cstring>
#include <vector>

namespace frontend {

namespace {

// Where `end` next appears in [at, stop), or `stop`.
size_t Find(const uint8_t* bytes, size_t at, size_t stop, const char* end) {
    const size_t n = std::strlen(end);
    for (; at + n <= stop; ++at)
        if (std::memcmp(bytes + at, end, n) == 0) return at;
    // Callers add the terminator's length to this, so an unterminated construct puts the position
    // past length; the next search then returns length and the main loop ends.
    return stop;
}

bool StartsWith(const uint8_t* bytes, size_t at, size_t stop, const char* start) {
    const size_t n = std::strlen(start);
    return at + n <= stop && std::memcmp(bytes + at, start, n) == 0;
}

}  // namespace

std::string XmpPastLimits(const uint8_t* packet, size_t length, const XmpLimits& limits) {
    if (length > limits.bytes) return "larger than " + std::to_string(limits.bytes) + " bytes";
    // The sibling counts of the elements open around the scan, innermost last.
    std::vector<size_t> open;
    open.reserve(size_t(limits.depth) + 1);
    size_t properties = 0, outermost = 0;
    // Counts towards the total and towards the innermost open element, or towards outermost when
    // none is open.
    const auto add = [&](size_t count) {
        properties += count;
        size_t& siblings = open.empty() ? outermost : open.back();
        siblings += count;
        return properties <= limits.properties && siblings <= limits.siblings;
    };
    const std::string tooMany = "with more than " + std::to_string(limits.properties) + " properties";
    const std::string tooWide = "with more than " + std::to_string(limits.siblings) + " properties in one element";
    size_t at = 0;
    while ((at = Find(packet, at, length, "<")) < length) {
        if (StartsWith(packet, at, length, "<!--")) {
            at = Find(packet, at + 4, length, "-->") + 3;
        } else if (StartsWith(packet, at, length, "<![CDATA[")) {
            at = Find(packet, at + 9, length, "]]>") + 3;
        } else if (StartsWith(packet, at, length, "<?")) {
            at = Find(packet, at + 2, length, "?>") + 2;
        } else if (StartsWith(packet, at, length, "<!")) {
            return "with a document type declaration";
        } else if (StartsWith(packet, at, length, "</")) {
            // An end tag with nothing open is ignored, as popping an empty vector is undefined.
            if (!open.empty()) open.pop_back();
            at = Find(packet, at + 2, length, ">") + 1;
        } else {
            // A start tag: its attributes are properties too. A quoted value
            // may hold '>' and "/>", which end nothing.
            size_t attributes = 0;
            bool empty = false;
            for (++at; at < length && packet[at] != '>'; ++at) {
                const uint8_t c = packet[at];
                if (c == '"' || c == '\'') {
                    at = Find(packet, at + 1, length, c == '"' ? "\"" : "'");
                } else if (c == '=') {
                    ++attributes;
                }
                // Holds whether the last character before '>' was a slash, so <a b="/"> stays open
                // while <a b="/"/> does not.
                empty = c == '/';
            }
            ++at;
            if (!add(1)) return properties > limits.properties ? tooMany : tooWide;
            if (!empty) {
                // With a depth of 64, a 65th element left open is refused; self-closing ones are
                // never pushed.
                if (open.size() == size_t(limits.depth)) return "nested more than " + std::to_string(limits.depth) + " deep";
                open.push_back(0);
            }
            // Added after the push, so attributes count among the element's own children; those of
            // a self-closing element count in its parent.
            if (!add(attributes)) return properties > limits.properties ? tooMany : tooWide;
        }
    }
    return "";
}

}  // namespace frontend
