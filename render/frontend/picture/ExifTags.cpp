/*
 * Reads the TIFF structure of an EXIF block itself, gathering the tags of each IFD, a few numbers
 * and the thumbnail, and names the tags one block has and another lacks. Header settles the byte
 * order that every later read depends on; then IFD 0 is read, IFD 1 by the offset IFD 0 returned,
 * and last the IFDs their pointers lead to. A directory that does not fit in the block adds no
 * tags and is no error.
 */
#include "render/frontend/picture/ExifTags.h"

#include <libexif/exif-tag.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

namespace frontend {

namespace {

enum : uint16_t {
    exifPointer = 0x8769, gpsPointer = 0x8825, interoperabilityPointer = 0xA005,
    jpegAt = 0x0201, jpegLength = 0x0202,
};
enum : uint16_t { shortType = 3, longType = 4 };

// Serves one block, which it does not own: the offsets, tags and pointers met carry over from one
// Ifd call to the next. The block has to outlive the thumbnail found in it, too.
class Reader {
public:
    Reader(const uint8_t* tiff, size_t length) : tiff_(tiff), length_(length) {}

    // Eight bytes hold the order mark, the 42 and the first IFD's offset, so First may be called
    // once this gave true.
    bool Header() {
        if (length_ < 8) return false;
        if (std::memcmp(tiff_, "II", 2) == 0) little_ = true;
        else if (std::memcmp(tiff_, "MM", 2) == 0) little_ = false;
        else return false;
        return U16(2) == 42;
    }
    uint32_t First() const { return U32(4); }

    // Reads the IFD at `at`; returns the offset of the next one (IFD 0's
    // next is IFD 1), 0 when none.
    uint32_t Ifd(uint32_t at, ExifTagIfd ifd, ExifTagsRead& read) {
        // Offsets below 8 lie in the header, and 0 means no IFD. An offset met before is turned
        // away, which ends a chain that loops back on itself.
        if (at < 8 || at > length_ - 2 || !seen_.insert(at).second) return 0;
        const uint32_t count = U16(at);
        // The entries and the next offset after them must fit, which keeps the reads below in
        // bounds: 2 entries at offset 8 need 8 + 2 + 24 + 4 = 38 bytes. The sum is in 64 bits so
        // that a large offset cannot wrap.
        if (uint64_t(at) + 2 + uint64_t(count) * 12 + 4 > length_) return 0;
        uint32_t thumbnailAt = 0, thumbnailLength = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t entry = at + 2 + i * 12;
            const uint16_t tag = U16(entry), type = U16(entry + 2);
            const uint32_t components = U32(entry + 4);
            const bool one = components == 1 && (type == shortType || type == longType);
            // A single short or long stands in the entry itself, a short in the first two of the
            // four bytes in either byte order. Other forms give 0, which as a pointer leads
            // nowhere.
            const uint32_t value = !one ? 0 : type == shortType ? U16(entry + 8) : U32(entry + 8);
            // Pointers are queued for Pointed and not listed as tags.
            if (ifd == ExifTagIfd::ifd0 && tag == exifPointer) { pointers_.push_back({value, ExifTagIfd::exif}); continue; }
            if (ifd == ExifTagIfd::ifd0 && tag == gpsPointer) { pointers_.push_back({value, ExifTagIfd::gps}); continue; }
            if (ifd == ExifTagIfd::exif && tag == interoperabilityPointer) {
                pointers_.push_back({value, ExifTagIfd::interoperability});
                continue;
            }
            if (ifd == ExifTagIfd::ifd1 && tag == jpegAt) { thumbnailAt = value; continue; }
            if (ifd == ExifTagIfd::ifd1 && tag == jpegLength) { thumbnailLength = value; continue; }
            // The first entry of a tag counts, as for libexif's look-ups.
            if (!tagsSeen_.insert(uint32_t(ifd) << 16 | tag).second) continue;
            read.tags.push_back({ifd, tag});
            // -1 stands for a tag that is there but does not hold one short or long.
            const int64_t number = one ? int64_t(value) : -1;
            if (ifd == ExifTagIfd::ifd0 && tag == 0x0112) read.orientation = number;
            if (ifd == ExifTagIfd::ifd0 && tag == 0x0100) read.width = number;
            if (ifd == ExifTagIfd::ifd0 && tag == 0x0101) read.length = number;
            if (ifd == ExifTagIfd::exif && tag == 0xA002) read.pixelX = number;
            if (ifd == ExifTagIfd::exif && tag == 0xA003) read.pixelY = number;
            if (ifd == ExifTagIfd::ifd1 && tag == 0x0103) read.compression = number;
        }
        // Both entries are needed, and the range they give must lie in the block.
        if (thumbnailAt && thumbnailLength && uint64_t(thumbnailAt) + thumbnailLength <= length_) {
            read.thumbnail = tiff_ + thumbnailAt;
            read.thumbnailLength = thumbnailLength;
        }
        return U32(at + 2 + count * 12);
    }

    // The IFDs the ones read so far point to, once each.
    void Pointed(ExifTagsRead& read) {
        // By index, not iterator: reading the Exif IFD may append the interoperability pointer to
        // this list, which can move its memory, and the loop then reaches that one too.
        for (size_t i = 0; i < pointers_.size(); ++i) Ifd(pointers_[i].first, pointers_[i].second, read);
    }

private:
    uint16_t U16(size_t at) const {
        // Bytes 01 02 are 0x0201 after "II" and 0x0102 after "MM".
        return little_ ? uint16_t(tiff_[at] | tiff_[at + 1] << 8) : uint16_t(tiff_[at] << 8 | tiff_[at + 1]);
    }
    uint32_t U32(size_t at) const {
        // Widened to unsigned first, so that shifting a high byte by 24 does not run into an int's
        // sign.
        const uint32_t a = tiff_[at], b = tiff_[at + 1], c = tiff_[at + 2], d = tiff_[at + 3];
        return little_ ? a | b << 8 | c << 16 | d << 24 : a << 24 | b << 16 | c << 8 | d;
    }

    const uint8_t* tiff_;
    size_t length_;
    bool little_ = true;
    std::set<uint32_t> seen_, tagsSeen_;
    std::vector<std::pair<uint32_t, ExifTagIfd>> pointers_;
};

}  // namespace

ExifTagsRead ReadExifTags(const uint8_t* block, size_t length) {
    ExifTagsRead read;
    // Offsets count from the TIFF header, so the prefix has to be skipped where there is one.
    if (length >= 6 && std::memcmp(block, "Exif\0\0", 6) == 0) block += 6, length -= 6;
    Reader reader(block, length);
    if (!reader.Header()) return read;
    read.read = true;
    const uint32_t ifd1 = reader.Ifd(reader.First(), ExifTagIfd::ifd0, read);
    reader.Ifd(ifd1, ExifTagIfd::ifd1, read);
    reader.Pointed(read);
    return read;
}

// Compares by IFD and number, not by value: a tag whose value changed is not missing. When `after`
// cannot be read, all tags of `before` are.
std::vector<std::string> ExifTagsMissing(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
    // Indexed by ExifTagIfd, so the order has to follow that enum's.
    static const ExifIfd libexifIfd[] = {EXIF_IFD_0, EXIF_IFD_1, EXIF_IFD_EXIF, EXIF_IFD_GPS,
                                         EXIF_IFD_INTEROPERABILITY};
    const ExifTagsRead was = ReadExifTags(before.data(), before.size());
    const ExifTagsRead now = ReadExifTags(after.data(), after.size());
    std::vector<std::string> missing;
    for (const ExifTagAt& t : was.tags) {
        if (std::find(now.tags.begin(), now.tags.end(), t) != now.tags.end()) continue;
        const char* name = exif_tag_get_name_in_ifd(ExifTag(t.tag), libexifIfd[int(t.ifd)]);
        char number[16];
        std::snprintf(number, sizeof number, "tag 0x%04x", t.tag);
        // A tag libexif has no name for is shown by number, as "tag 0xc4a5".
        const std::string shown = name ? name : number;
        // A name lost from two IFDs is given once.
        if (std::find(missing.begin(), missing.end(), shown) == missing.end()) missing.push_back(shown);
    }
    // Compared apart, since IFD 1's thumbnail entries are not among the tags.
    if (was.thumbnail && !now.thumbnail) missing.push_back("thumbnail");
    return missing;
}

}  // namespace frontend
