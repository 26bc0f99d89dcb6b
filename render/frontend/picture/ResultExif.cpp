#include "render/frontend/picture/ResultExif.h"

#include <libexif/exif-data.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace frontend {

namespace {

// libvips keeps an EXIF block as a JPEG's APP1 holds it, after "Exif\0\0";
// a PNG's eXIf chunk has no such prefix, and libexif wants it.
constexpr unsigned char exifPrefix[] = {'E', 'x', 'i', 'f', 0, 0};

struct ExifDataFree {
    void operator()(ExifData* data) const { exif_data_free(data); }
};
using ExifPtr = std::unique_ptr<ExifData, ExifDataFree>;

ExifPtr Load(const std::vector<uint8_t>& exif) {
    std::vector<uint8_t> block;
    if (exif.size() < sizeof exifPrefix || std::memcmp(exif.data(), exifPrefix, sizeof exifPrefix) != 0)
        block.assign(exifPrefix, exifPrefix + sizeof exifPrefix);
    block.insert(block.end(), exif.begin(), exif.end());
    ExifPtr data(exif_data_new());
    if (!data) return nullptr;
    // As libvips loads it when it writes the block: nothing added, nothing
    // "corrected", no tag dropped for being unknown to libexif.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_load_data(data.get(), block.data(), unsigned(block.size()));
    // A block libexif could not read has no IFD 0 entries.
    if (!data->ifd[EXIF_IFD_0] || data->ifd[EXIF_IFD_0]->count == 0) return nullptr;
    return data;
}

// An uncompressed thumbnail lies in strips that IFD 1 points to.
bool HasStripThumbnail(const ExifData& data) {
    return exif_content_get_entry(data.ifd[EXIF_IFD_1], EXIF_TAG_STRIP_OFFSETS) != nullptr;
}

// The tags of IFD 1 that describe the thumbnail's own pixels; libexif
// writes the JPEG's place and length itself.
constexpr ExifTag thumbnailPixelTags[] = {
    EXIF_TAG_IMAGE_WIDTH,       EXIF_TAG_IMAGE_LENGTH,    EXIF_TAG_BITS_PER_SAMPLE,
    EXIF_TAG_PHOTOMETRIC_INTERPRETATION, EXIF_TAG_STRIP_OFFSETS, EXIF_TAG_SAMPLES_PER_PIXEL,
    EXIF_TAG_ROWS_PER_STRIP,    EXIF_TAG_STRIP_BYTE_COUNTS, EXIF_TAG_PLANAR_CONFIGURATION,
    EXIF_TAG_YCBCR_SUB_SAMPLING, EXIF_TAG_ORIENTATION,
};

void RemoveTag(ExifContent* ifd, ExifTag tag) {
    if (ExifEntry* entry = exif_content_get_entry(ifd, tag)) exif_content_remove_entry(ifd, entry);
}

void SetShort(ExifData& data, ExifContent* ifd, ExifTag tag, ExifShort value) {
    ExifEntry* entry = exif_content_get_entry(ifd, tag);
    if (!entry) {
        entry = exif_entry_new();
        if (!entry) return;
        exif_content_add_entry(ifd, entry);
        exif_entry_initialize(entry, tag);
        exif_entry_unref(entry);
    }
    if (entry->format == EXIF_FORMAT_SHORT && entry->components == 1)
        exif_set_short(entry->data, exif_data_get_byte_order(&data), value);
}

}  // namespace

bool ExifHasThumbnail(const std::vector<uint8_t>& exif, std::vector<uint8_t>& jpeg) {
    jpeg.clear();
    const ExifPtr data = Load(exif);
    if (!data) return false;
    if (data->data && data->size) jpeg.assign(data->data, data->data + data->size);
    return !jpeg.empty() || HasStripThumbnail(*data);
}

std::vector<uint8_t> ExifWithThumbnail(const std::vector<uint8_t>& exif, const std::vector<uint8_t>& jpeg) {
    const ExifPtr data = Load(exif);
    if (!data) return {};
    ExifContent* ifd1 = data->ifd[EXIF_IFD_1];
    std::free(data->data);  // libexif's default allocator is malloc's
    data->data = nullptr;
    data->size = 0;
    if (jpeg.empty()) {
        while (ifd1->count) exif_content_remove_entry(ifd1, ifd1->entries[ifd1->count - 1]);
    } else {
        for (ExifTag tag : thumbnailPixelTags) RemoveTag(ifd1, tag);
        SetShort(*data, ifd1, EXIF_TAG_COMPRESSION, 6);  // JPEG
        data->data = static_cast<unsigned char*>(std::malloc(jpeg.size()));
        if (!data->data) return {};
        std::memcpy(data->data, jpeg.data(), jpeg.size());
        data->size = unsigned(jpeg.size());
    }
    unsigned char* saved = nullptr;
    unsigned int length = 0;
    exif_data_save_data(data.get(), &saved, &length);
    std::vector<uint8_t> block(saved, saved + length);
    std::free(saved);
    return block;
}

}  // namespace frontend
