#include "render/frontend/picture/ResultMetadata.h"

#include <algorithm>

#include "render/frontend/picture/ExifTags.h"
#include "render/frontend/picture/ResultExif.h"
#include "render/frontend/picture/ResultXmp.h"
#include "render/frontend/report/PictureLine.h"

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

// The old thumbnail's longest side, read only as what EXIF says it is: a
// JPEG's from its header, through the JPEG loader alone (the bytes never
// reach another loader), strips' from IFD 1.
int LongestSideOf(const ExifThumbnail& old) {
    int longest = std::max(old.width, old.height);
    if (!old.jpeg.empty()) {
        VipsBlob* blob = vips_blob_new(nullptr, old.jpeg.data(), old.jpeg.size());
        try {
            const VImage header = VImage::jpegload_buffer(blob);
            longest = std::max(header.width(), header.height());
        } catch (const VError&) {
            vips_error_clear();
            longest = 0;
        }
        vips_area_unref(VIPS_AREA(blob));
    }
    return longest > 0 ? std::min(longest, largestThumbnailSide) : defaultThumbnailSide;
}

// The result as a baseline JPEG no larger than `side` either way, in sRGB
// (a thumbnail carries no profile of its own), alpha flattened onto white.
// Empty when it cannot be made.
std::vector<uint8_t> ThumbnailOf(const VImage& result, int side, const std::vector<uint8_t>& icc) {
    try {
        // Averaging blocks first to about twice the size, then resampling:
        // far quicker than libvips' thumbnail_image over the whole picture
        // (docs/performance.md), and as smooth.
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

std::vector<uint8_t> ExifFor(const std::vector<uint8_t>& exif, const VImage& result, const std::vector<uint8_t>& icc) {
    if (exif.empty()) return exif;
    const int width = result.width(), height = result.height();
    const ExifThumbnail old = ThumbnailIn(exif);
    std::vector<uint8_t> updated;
    if (old.present) {
        const std::vector<uint8_t> thumbnail = ThumbnailOf(result, LongestSideOf(old), icc);
        if (!thumbnail.empty()) updated = ExifForResult(exif, width, height, ThumbnailEdit::replace, thumbnail);
        if (updated.empty() || updated.size() > exifBudget)
            updated = ExifForResult(exif, width, height, ThumbnailEdit::remove);
    } else {
        updated = ExifForResult(exif, width, height, ThumbnailEdit::keep);
    }
    return updated.empty() ? exif : updated;
}

std::string Kilobytes(size_t bytes) { return std::to_string((bytes + 512) / 1024) + " kB"; }

// What of `metadata` libvips leaves out of `format`, each in a note for the
// line: written with a picture of one pixel and read back. None when the
// probe fails.
std::vector<std::string> LeftOutBy(const Metadata& metadata, const OutputFormat& format) {
    std::vector<std::string> lost;
    if (metadata.exif.empty() && metadata.xmp.empty() && metadata.icc.empty()) return lost;
    try {
        VImage probe = VImage::black(1, 1, VImage::option()->set("bands", 3))
                           .cast(VIPS_FORMAT_UCHAR)
                           .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        for (const auto& blob : {std::make_pair(VIPS_META_EXIF_NAME, &metadata.exif),
                                 std::make_pair(VIPS_META_XMP_NAME, &metadata.xmp),
                                 std::make_pair(VIPS_META_ICC_NAME, &metadata.icc)})
            if (!blob.second->empty())
                vips_image_set_blob_copy(probe.get_image(), blob.first, blob.second->data(), blob.second->size());
        vips::VTarget target = vips::VTarget::new_to_memory();
        format.save(probe, target, defaultQuality, false);
        VipsBlob* written = nullptr;
        g_object_get(target.get_target(), "blob", &written, nullptr);
        size_t length = 0;
        const void* bytes = vips_blob_get(written, &length);
        const VImage back = VImage::new_from_buffer(bytes, length, "");
        const auto blobOf = [&back](const char* name) {
            std::vector<uint8_t> into;
            if (!back.get_typeof(name)) return into;
            size_t n = 0;
            const uint8_t* data = static_cast<const uint8_t*>(back.get_blob(name, &n));
            into.assign(data, data + n);
            return into;
        };
        const std::string why = " (libvips did not write it into " + std::string(format.name) + ")";
        if (!metadata.xmp.empty() && blobOf(VIPS_META_XMP_NAME).empty())
            lost.push_back("its XMP packet (" + Kilobytes(metadata.xmp.size()) + ") left out" + why);
        if (!metadata.icc.empty() && blobOf(VIPS_META_ICC_NAME).empty()) lost.push_back("its ICC profile left out" + why);
        if (!metadata.exif.empty() && format.carries.exif && !format.saved.exif) {
            // The front end writes it itself (a TIFF's through Exiv2,
            // TiffExifIptc.h), all but its thumbnail.
            if (ThumbnailIn(metadata.exif).present)
                lost.push_back("its EXIF thumbnail left out (a TIFF would hold it as a page of its own)");
        } else if (!metadata.exif.empty()) {
            const std::vector<uint8_t> exif = blobOf(VIPS_META_EXIF_NAME);
            if (exif.empty()) {
                lost.push_back("its EXIF block left out" + why);
            } else {
                for (const std::string& tag : ExifTagsMissing(metadata.exif, exif))
                    lost.push_back(tag == "thumbnail" ? "its EXIF thumbnail left out" + why
                                                      : "EXIF " + tag + " left out" + why);
            }
        }
        vips_area_unref(VIPS_AREA(written));
    } catch (const VError&) {
        vips_error_clear();
        lost.clear();
    }
    return lost;
}

}  // namespace

Metadata MetadataForResult(const Metadata& input, const VImage& result, const OutputFormat& format,
                           std::string& notes) {
    Metadata metadata = input;
    metadata.exif = ExifFor(input.exif, result, input.icc);
    std::string xmpNote;
    metadata.xmp = XmpForResult(input.xmp, result.width(), result.height(), xmpNote);
    if (!xmpNote.empty()) AddNote(notes, xmpNote);
    for (const std::string& note : LeftOutBy(metadata, format)) AddNote(notes, note);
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
