#include "render/frontend/picture/ResultExif.h"

#include <algorithm>
#include <cstring>

#include "render/frontend/picture/MetadataOwners.h"

namespace frontend {

namespace {

// libvips keeps an EXIF block as a JPEG's APP1 holds it, after "Exif\0\0";
// a PNG's eXIf chunk has no such prefix, and libexif wants it.
constexpr unsigned char exifPrefix[] = {'E', 'x', 'i', 'f', 0, 0};

// The tags of IFD 1 that describe the thumbnail's own pixels; libexif
// writes the JPEG's place and length itself.
constexpr ExifTag thumbnailPixelTags[] = {
    EXIF_TAG_IMAGE_WIDTH,       EXIF_TAG_IMAGE_LENGTH,    EXIF_TAG_BITS_PER_SAMPLE,
    EXIF_TAG_PHOTOMETRIC_INTERPRETATION, EXIF_TAG_STRIP_OFFSETS, EXIF_TAG_SAMPLES_PER_PIXEL,
    EXIF_TAG_ROWS_PER_STRIP,    EXIF_TAG_STRIP_BYTE_COUNTS, EXIF_TAG_PLANAR_CONFIGURATION,
    EXIF_TAG_YCBCR_SUB_SAMPLING, EXIF_TAG_ORIENTATION,      EXIF_TAG_COMPRESSION,
};

// A block as libexif holds it, with the allocator it was read with: every
// entry and byte added to it comes from there, and goes back there.
class ExifBlock {
public:
    explicit ExifBlock(const std::vector<uint8_t>& exif) : mem_(exif_mem_new_default()) {
        if (!mem_) return;
        data_.reset(exif_data_new_mem(mem_.get()));
        if (!data_) return;
        std::vector<uint8_t> block;
        if (exif.size() < sizeof exifPrefix || std::memcmp(exif.data(), exifPrefix, sizeof exifPrefix) != 0)
            block.assign(exifPrefix, exifPrefix + sizeof exifPrefix);
        block.insert(block.end(), exif.begin(), exif.end());
        // As libvips loads it when it writes the block: nothing added, nothing
        // "corrected", no tag dropped for being unknown to libexif.
        exif_data_unset_option(data_.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
        exif_data_unset_option(data_.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
        exif_data_load_data(data_.get(), block.data(), unsigned(block.size()));
        // A block libexif could not read has no IFD 0 entries.
        if (!data_->ifd[EXIF_IFD_0] || data_->ifd[EXIF_IFD_0]->count == 0 || !data_->ifd[EXIF_IFD_1]) data_.reset();
    }

    bool Read() const { return data_ != nullptr; }
    ExifContent* Ifd(ExifIfd ifd) const { return data_->ifd[ifd]; }
    ExifEntry* Entry(ExifIfd ifd, ExifTag tag) const { return exif_content_get_entry(Ifd(ifd), tag); }

    // A whole number in an entry of one SHORT or LONG, or -1.
    long Number(ExifIfd ifd, ExifTag tag) const {
        const ExifEntry* entry = Entry(ifd, tag);
        if (!entry || entry->components != 1 || !entry->data) return -1;
        const ExifByteOrder order = exif_data_get_byte_order(data_.get());
        if (entry->format == EXIF_FORMAT_SHORT && entry->size >= 2) return exif_get_short(entry->data, order);
        if (entry->format == EXIF_FORMAT_LONG && entry->size >= 4) return long(exif_get_long(entry->data, order));
        return -1;
    }

    const unsigned char* Thumbnail() const { return data_->data; }
    unsigned ThumbnailSize() const { return data_->data ? data_->size : 0; }

    // Every entry of the tag (a block read from outside may hold two).
    void Remove(ExifIfd ifd, ExifTag tag) {
        for (unsigned left = Ifd(ifd)->count; left; --left)
            if (ExifEntry* entry = Entry(ifd, tag)) exif_content_remove_entry(Ifd(ifd), entry);
    }

    // Sets `tag` to one number of `format` (SHORT or LONG), in an entry of
    // its own made here: whatever entry held the tag before goes first.
    bool SetNumber(ExifIfd ifd, ExifTag tag, ExifFormat format, uint32_t value) {
        Remove(ifd, tag);
        if (Entry(ifd, tag)) return false;
        const ExifEntryOwner entry(exif_entry_new_mem(mem_.get()));
        if (!entry) return false;
        entry->size = exif_format_get_size(format);
        entry->data = static_cast<unsigned char*>(exif_mem_alloc(mem_.get(), entry->size));
        if (!entry->data) return false;
        entry->tag = tag;
        entry->format = format;
        entry->components = 1;
        const ExifByteOrder order = exif_data_get_byte_order(data_.get());
        if (format == EXIF_FORMAT_SHORT) exif_set_short(entry->data, order, ExifShort(value));
        else exif_set_long(entry->data, order, value);
        // The IFD takes a reference of its own, or none when it refuses the
        // entry (it holds one IFD entry per tag).
        exif_content_add_entry(Ifd(ifd), entry.get());
        return entry->parent == Ifd(ifd);
    }

    void RemoveAll(ExifIfd ifd) {
        ExifContent* content = Ifd(ifd);
        for (unsigned left = content->count; left && content->count; --left)
            exif_content_remove_entry(content, content->entries[content->count - 1]);
    }

    bool SetThumbnail(const std::vector<uint8_t>& jpeg) {
        DropThumbnail();
        if (jpeg.empty()) return true;
        data_->data = static_cast<unsigned char*>(exif_mem_alloc(mem_.get(), ExifLong(jpeg.size())));
        if (!data_->data) return false;
        std::memcpy(data_->data, jpeg.data(), jpeg.size());
        data_->size = unsigned(jpeg.size());
        return true;
    }

    std::vector<uint8_t> Save() const {
        ExifBytes saved(mem_.get());
        unsigned int length = 0;
        exif_data_save_data(data_.get(), saved.Place(), &length);
        if (!saved.Bytes()) return {};
        return std::vector<uint8_t>(saved.Bytes(), saved.Bytes() + length);
    }

private:
    void DropThumbnail() {
        exif_mem_free(mem_.get(), data_->data);
        data_->data = nullptr;
        data_->size = 0;
    }

    ExifMemOwner mem_;
    ExifDataOwner data_;
};

}  // namespace

ExifThumbnail ThumbnailIn(const std::vector<uint8_t>& exif) {
    ExifThumbnail thumbnail;
    const ExifBlock block(exif);
    if (!block.Read()) return thumbnail;
    if (block.ThumbnailSize())
        thumbnail.jpeg.assign(block.Thumbnail(), block.Thumbnail() + block.ThumbnailSize());
    // An uncompressed thumbnail lies in strips that IFD 1 points to.
    thumbnail.present = !thumbnail.jpeg.empty() || block.Entry(EXIF_IFD_1, EXIF_TAG_STRIP_OFFSETS);
    if (thumbnail.present && thumbnail.jpeg.empty()) {
        thumbnail.width = int(std::max(0L, block.Number(EXIF_IFD_1, EXIF_TAG_IMAGE_WIDTH)));
        thumbnail.height = int(std::max(0L, block.Number(EXIF_IFD_1, EXIF_TAG_IMAGE_LENGTH)));
    }
    return thumbnail;
}

std::vector<uint8_t> ExifForResult(const std::vector<uint8_t>& exif, int width, int height, ThumbnailEdit edit,
                                   const std::vector<uint8_t>& jpeg) {
    ExifBlock block(exif);
    if (!block.Read()) return {};
    bool changed = false;
    const auto set = [&](ExifTag tag, int value) {
        if (!block.Entry(EXIF_IFD_0, tag) || block.Number(EXIF_IFD_0, tag) == value) return true;
        changed = true;
        return block.SetNumber(EXIF_IFD_0, tag, EXIF_FORMAT_LONG, uint32_t(value));
    };
    if (!set(EXIF_TAG_IMAGE_WIDTH, width) || !set(EXIF_TAG_IMAGE_LENGTH, height)) return {};
    if (edit == ThumbnailEdit::remove) {
        block.RemoveAll(EXIF_IFD_1);
        if (!block.SetThumbnail({})) return {};
        changed = true;
    } else if (edit == ThumbnailEdit::replace) {
        for (ExifTag tag : thumbnailPixelTags) block.Remove(EXIF_IFD_1, tag);
        if (!block.SetNumber(EXIF_IFD_1, EXIF_TAG_COMPRESSION, EXIF_FORMAT_SHORT, 6) || !block.SetThumbnail(jpeg))
            return {};
        changed = true;
    }
    return changed ? block.Save() : exif;
}

}  // namespace frontend
