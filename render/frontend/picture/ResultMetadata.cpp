#include "render/frontend/picture/ResultMetadata.h"

#include <algorithm>

#include "render/frontend/picture/ResultExif.h"
#include "render/frontend/picture/ResultXmp.h"

namespace frontend {

using vips::VError;
using vips::VImage;

namespace {

// A JPEG's APP1 segment holds at most 65533 bytes; libvips adds a few tags
// (resolution, dimensions, orientation) when it writes the block.
constexpr size_t exifBudget = 65533 - 1024;
// The EXIF standard's thumbnail is 160 x 120; a new one is as large as the
// old one was, within reason.
constexpr int defaultThumbnailSide = 160, largestThumbnailSide = 512;
constexpr int thumbnailQuality = 80;

int LongestSideOf(const std::vector<uint8_t>& jpeg) {
    if (jpeg.empty()) return defaultThumbnailSide;
    try {
        const VImage old = VImage::new_from_buffer(jpeg.data(), jpeg.size(), "");
        return std::clamp(std::max(old.width(), old.height()), 1, largestThumbnailSide);
    } catch (const VError&) {
        vips_error_clear();
        return defaultThumbnailSide;
    }
}

// The result as a baseline JPEG no larger than `side` either way, in sRGB
// (a thumbnail carries no profile of its own), alpha flattened onto white.
// Empty when it cannot be made.
std::vector<uint8_t> ThumbnailOf(const VImage& result, int side, const std::vector<uint8_t>& icc) {
    try {
        // Averaging blocks first to about twice the size, then resampling:
        // a tenth of the time libvips' thumbnail_image takes over the whole
        // picture, and as smooth.
        VImage small = result;
        const int longest = std::max(result.width(), result.height());
        const int block = longest / (2 * side);
        if (block > 1) small = small.shrink(block, block);
        const int shrunk = std::max(small.width(), small.height());
        if (shrunk > side) small = small.resize(double(side) / shrunk);
        if (!icc.empty()) {
            small = small.copy();
            vips_image_set_blob_copy(small.get_image(), VIPS_META_ICC_NAME, icc.data(), icc.size());
            try {
                small = small.icc_transform("srgb", VImage::option()->set("embedded", true));
            } catch (const VError&) {
                vips_error_clear();  // a profile lcms cannot use: the samples as they are
            }
        }
        if (small.has_alpha()) small = small.flatten(VImage::option()->set("background", 255.0));
        small = small.cast(VIPS_FORMAT_UCHAR);
        VipsBlob* blob = small.jpegsave_buffer(VImage::option()->set("Q", thumbnailQuality)->set("strip", true));
        size_t length = 0;
        const uint8_t* data = static_cast<const uint8_t*>(vips_blob_get(blob, &length));
        std::vector<uint8_t> jpeg(data, data + length);
        vips_area_unref(VIPS_AREA(blob));
        return jpeg;
    } catch (const VError&) {
        vips_error_clear();
        return {};
    }
}

std::vector<uint8_t> ExifForResult(const std::vector<uint8_t>& exif, const VImage& result,
                                   const std::vector<uint8_t>& icc) {
    std::vector<uint8_t> old;
    if (exif.empty() || !ExifHasThumbnail(exif, old)) return exif;
    const std::vector<uint8_t> thumbnail = ThumbnailOf(result, LongestSideOf(old), icc);
    std::vector<uint8_t> updated = thumbnail.empty() ? std::vector<uint8_t>() : ExifWithThumbnail(exif, thumbnail);
    if (updated.empty() || updated.size() > exifBudget) updated = ExifWithThumbnail(exif, {});
    return updated.empty() ? exif : updated;
}

}  // namespace

Metadata MetadataForResult(const Metadata& input, const VImage& result) {
    Metadata metadata = input;
    metadata.exif = ExifForResult(input.exif, result, input.icc);
    metadata.xmp = XmpForResult(input.xmp, result.width(), result.height());
    return metadata;
}

Metadata StrippedMetadata(const Metadata& input) {
    Metadata kept = input;
    kept.exif.clear();
    kept.xmp.clear();
    kept.iptc.clear();
    kept.pngText.clear();
    kept.stripped = true;
    return kept;
}

}  // namespace frontend
