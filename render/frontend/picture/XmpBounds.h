#pragma once
// What an XMP packet from outside may hold before Exempi parses it. Its
// parser recurses once per level of nesting (deep packets overflow the
// stack) and finds a property among its siblings one by one (many siblings
// take time that grows with the square of their count), so a packet is
// measured first by a scan of its bytes that costs one pass and no memory.
#include <cstddef>
#include <cstdint>
#include <string>

namespace frontend {

struct XmpLimits {
    size_t bytes;       // the whole packet
    int depth;          // elements inside one another
    size_t properties;  // elements and attributes in all
    size_t siblings;    // elements and attributes directly inside one element
};

// The limits the command keeps; docs/render-command.md gives them.
constexpr XmpLimits xmpLimits{size_t{1} << 20, 64, 20000, 1000};

// Empty when the packet is within `limits`; otherwise which limit it passes,
// in words for the picture's line ("nested more than 64 deep"). A packet
// with a document type declaration is never within them: its entities
// could make more of it than its bytes show. The scan counts at least what
// an XML parser would find, never less.
std::string XmpPastLimits(const uint8_t* packet, size_t length, const XmpLimits& limits = xmpLimits);

}  // namespace frontend
