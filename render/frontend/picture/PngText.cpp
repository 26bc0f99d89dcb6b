/*
 * Moves text between libvips' image fields and PNG chunks. PngTextOf picks the text fields out of
 * an image and puts them in file order; PngTextChunks encodes such a list into one run of bytes,
 * choosing the chunk type for each entry. Nothing is shared between calls but the list itself.
 */
#include "render/frontend/picture/PngText.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace frontend {

namespace {

// libvips names each "png-comment-N-KEYWORD", N its place in the file.
constexpr char fieldPrefix[] = "png-comment-";

// `utf8` in Latin-1; false when it holds a character Latin-1 has not (or is
// not UTF-8).
bool ToLatin1(const std::string& utf8, std::string& latin1) {
    latin1.clear();
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            latin1 += char(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            // The lead byte gives the top two bits, the next byte the other six: C3 A9 becomes C0
            // | 29 = E9.
            latin1 += char(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

void BigEndian32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

// Appends after the chunks already in `out`. The CRC covers type and data but not the length, so
// its start is noted once the length is in, as an index because the inserts may move the buffer.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::string& data) {
    BigEndian32(out, uint32_t(data.size()));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    BigEndian32(out, uint32_t(crc32(0, out.data() + typeAt, uInt(out.size() - typeAt))));
}

}  // namespace

std::vector<PngText> PngTextOf(const vips::VImage& image) {
    std::vector<std::pair<long, PngText>> found;
    gchar** fields = vips_image_get_fields(image.get_image());
    for (gchar** field = fields; *field; ++field) {
        const char* name = *field;
        if (std::strncmp(name, fieldPrefix, sizeof fieldPrefix - 1) != 0) continue;
        char* end = nullptr;
        // For "png-comment-12-Author" this gives 12 and stops at the hyphen; the rest is the
        // keyword, whatever hyphens it has itself.
        const long place = std::strtol(name + sizeof fieldPrefix - 1, &end, 10);
        const char* value = nullptr;
        if (!end || *end != '-' || vips_image_get_string(image.get_image(), name, &value) != 0) continue;
        found.push_back({place, PngText{end + 1, value}});
    }
    g_strfreev(fields);
    // By number, so that 10 comes after 2, which sorting the names would reverse.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<PngText> texts;
    for (auto& entry : found) texts.push_back(std::move(entry.second));
    return texts;
}

std::vector<uint8_t> PngTextChunks(const std::vector<PngText>& texts) {
    std::vector<uint8_t> chunks;
    for (const PngText& entry : texts) {
        std::string keyword, text;
        // Measured after conversion, as the limit counts Latin-1 bytes: an accented letter counts
        // once, not twice.
        if (!ToLatin1(entry.keyword, keyword) || keyword.empty() || keyword.size() > 79) continue;
        // Text that is not UTF-8 came from a tEXt chunk as it was: Latin-1.
        if (!g_utf8_validate(entry.text.data(), gssize(entry.text.size()), nullptr))
            Chunk(chunks, "tEXt", keyword + '\0' + entry.text);
        else if (ToLatin1(entry.text, text)) {
            Chunk(chunks, "tEXt", keyword + '\0' + text);
        } else {
            // Not compressed, no language, no translated keyword.
            Chunk(chunks, "iTXt", keyword + std::string("\0\0\0\0\0", 5) + entry.text);
        }
    }
    return chunks;
}

// An empty list gives an empty string; a keyword that occurs twice is named twice.
std::string KeywordsOf(const std::vector<PngText>& texts) {
    std::string keywords;
    for (const PngText& entry : texts) keywords += (keywords.empty() ? "" : ", ") + entry.keyword;
    return keywords;
}

}  // namespace frontend
