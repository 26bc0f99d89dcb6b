#include "render/frontend/picture/PictureWriting.h"

#include <vips/vips8>

#include "render/frontend/picture/DecodeWords.h"
#include "render/frontend/picture/ExifRemoval.h"
#include "render/frontend/picture/FileTarget.h"
#include "render/frontend/picture/LibraryTurns.h"
#include "render/frontend/picture/PngText.h"
#include "render/frontend/picture/ResultMetadata.h"
#include "render/frontend/picture/StreamedRows.h"
#include "render/frontend/report/PictureLine.h"

namespace frontend {

using vips::VError;
using vips::VImage;

namespace {

void SetBlob(VImage& image, const char* name, const std::vector<uint8_t>& bytes) {
    if (!bytes.empty()) vips_image_set_blob_copy(image.get_image(), name, bytes.data(), bytes.size());
}

// What of `input` a result in `format` carries.
Metadata CarriedBy(const OutputFormat& format, Metadata input) {
    if (!format.carries.icc) input.icc.clear();
    if (!format.carries.exif) input.exif.clear();
    if (!format.carries.xmp) input.xmp.clear();
    if (!format.carries.iptc) input.iptc.clear();
    return input;
}

}  // namespace

bool WritePicture(const ArrivingPixels& pixels, const Metadata& input, const Encoding& encoding, int fd,
                  std::string& notes, std::string& problem) {
    const OutputFormat& format = *encoding.format;
    const bool lossless = format.lossless && (encoding.lossless || input.losslessWebp);
    if (encoding.quality && !TakesQuality(format, lossless))
        AddNote(notes, std::string("--quality does not apply to ") + (lossless ? "a lossless " : "") + format.name);
    if (encoding.lossless && !format.lossless) AddNote(notes, std::string("--lossless does not apply to ") + format.name);
    if (!format.carries.pngText && !input.pngText.empty())
        AddNote(notes, "its PNG text (" + KeywordsOf(input.pngText) + ") left out (" + format.name +
                           " holds no PNG text)");
    const LibraryTurns::Together turn;
    FileTarget file(fd, format.pngStream, format.carries.pngText ? PngTextChunks(input.pngText) : std::vector<uint8_t>());
    try {
        VImage image = ImageOfArrivingRows(pixels);
        const int planes = pixels.Planes();
        image = image.copy(VImage::option()
                               ->set("interpretation", planes <= 2 ? VIPS_INTERPRETATION_B_W
                                                                    : VIPS_INTERPRETATION_sRGB)
                               ->set("xres", input.xres > 0 ? input.xres : 1.0)
                               ->set("yres", input.yres > 0 ? input.yres : 1.0));
        const Metadata metadata = CarriedBy(format, MetadataForResult(input, image, format, notes));
        // The saver gets what it writes, and the EXIF block always: libvips
        // takes the resolution's unit from it also where it writes none.
        if (format.saved.icc) SetBlob(image, VIPS_META_ICC_NAME, metadata.icc);
        SetBlob(image, VIPS_META_EXIF_NAME, metadata.exif);
        if (format.saved.xmp) SetBlob(image, VIPS_META_XMP_NAME, metadata.xmp);
        if (format.saved.iptc) SetBlob(image, VIPS_META_IPTC_NAME, metadata.iptc);
        // What is left out is named on the line (what libvips leaves out of
        // the EXIF block, the XMP packet and the profile by MetadataForResult).
        if (!format.carries.iptc && !input.iptc.empty())
            AddNote(notes, std::string("its IPTC record left out (none is written into ") + format.name + ")");
        // Upright now, so every orientation tag written says so.
        image.set(VIPS_META_ORIENTATION, 1);

        if (!format.alpha && (planes == 2 || planes == 4)) {
            image = image.flatten(VImage::option()->set("background", 255.0)).cast(VIPS_FORMAT_UCHAR);
            AddNote(notes, "alpha flattened onto white (" + std::string(format.name) + " holds none)");
        }
        format.save(image, file.Target(), encoding.quality ? encoding.quality : defaultQuality, lossless);
        // A saver may leave a failed write of its last bytes unsaid.
        if (!file.Error().empty()) {
            problem = file.Error();
            return false;
        }
        if (input.stripped && !RemoveExifBlock(fd, format, problem)) return false;
        if (format.finish && !format.finish(fd, metadata, notes, problem)) return false;
    } catch (const VError& e) {
        // The system's words when the file would take no more; libvips'
        // own otherwise.
        problem = file.Error().empty() ? FirstLine(e.what()) : file.Error();
        vips_error_clear();
        return false;
    }
    return true;
}

}  // namespace frontend
