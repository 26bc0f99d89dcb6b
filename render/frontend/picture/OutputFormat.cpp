/*
 * Holds the table of writable formats and answers from it which row a name picks, what the help
 * texts list and which extension a default output gets. The lookups and lists walk the rows in
 * order, so that order shows in the texts and in the fallbacks. In a row, save goes through
 * libvips, and finish, where there is one, then works on the written file's descriptor.
 */
#include "render/frontend/picture/OutputFormat.h"

#include <strings.h>

#include <vips/vips8>

#include "render/frontend/picture/Metadata.h"
#include "render/frontend/picture/TiffExifIptc.h"
#include "render/frontend/picture/WebpExifHeader.h"

namespace frontend {

using vips::VImage;
using vips::VTarget;

// Built on the first call and not changed after, so the row pointers FormatOfName hands out stay
// valid. The two brace groups in each row are carries, then saved, both in the order icc, exif,
// xmp, iptc, pngText. TIFF carries the first four but saves only icc and xmp, which leaves EXIF
// and IPTC to its finish.
const std::vector<OutputFormat>& OutputFormats() {
    // libvips writes no EXIF block into a TIFF, and IPTC well into JPEG
    // alone: its PNG and WebP writers leave it out, and its TIFF writer pads
    // the record with bytes that readers take for a broken tag; a TIFF's
    // EXIF and IPTC Exiv2 writes instead (TiffExifIptc.h). A PNG's text is
    // written as PNG chunks of the front end's own (PngText.h), and a WebP's
    // EXIF chunk put right (WebpExifHeader.h).
    static const std::vector<OutputFormat> formats = {
        {"PNG", {".png"}, "png", "", true, false, false, {true, true, true, false, true},
         {true, true, true, false, false}, true,
         [](VImage& image, VTarget& target, int, bool) { image.pngsave_target(target); }, nullptr},
        {"JPEG", {".jpg", ".jpeg", ".jpe", ".jfif"}, "jpeg", "", false, true, false, {true, true, true, true, false},
         {true, true, true, true, false}, false,
         [](VImage& image, VTarget& target, int quality, bool) {
             image.jpegsave_target(target, VImage::option()->set("Q", quality));
         },
         nullptr},
        {"TIFF", {".tif", ".tiff"}, "tiff", "deflate", true, false, false, {true, true, true, true, false},
         {true, false, true, false, false}, false,
         [](VImage& image, VTarget& target, int, bool) {
             // The predictor stores each sample as its difference from its neighbour, which
             // deflate packs better; neither step loses anything.
             image.tiffsave_target(target, VImage::option()
                                               ->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE)
                                               ->set("predictor", VIPS_FOREIGN_TIFF_PREDICTOR_HORIZONTAL));
         },
         [](int fd, const Metadata& written, std::string& notes, std::string& problem) {
             return AddExifAndIptcToTiff(fd, written.exif, written.iptc, notes, problem);
         }},
        {"WebP", {".webp"}, "webp", "", true, true, true, {true, true, true, false, false},
         {true, true, true, false, false}, false,
         [](VImage& image, VTarget& target, int quality, bool lossless) {
             image.webpsave_target(target, lossless ? VImage::option()->set("lossless", true)
                                                    : VImage::option()->set("Q", quality));
         },
         [](int fd, const Metadata& written, std::string&, std::string& problem) {
             // A stripped result has no EXIF chunk to put right, so the file is left alone and
             // this counts as success.
             return written.stripped || MendWebpExifHeader(fd, problem);
         }},
    };
    return formats;
}

namespace {

// The extension with its dot, in the case it was typed: "a/b.PNG" gives ".PNG". "dir.d/file" gives
// nothing, because its last dot belongs to the directory.
std::string ExtensionOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    // A leading dot names a hidden file, not an extension.
    if (dot == (slash == std::string::npos ? 0 : slash + 1)) return {};
    return path.substr(dot);
}

// "a, b and c".
std::string Listed(const std::vector<std::string>& items) {
    std::string text;
    // The test for the first item comes before the one for the last, so a single item stands
    // without "and"; two give "a and b".
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
}

}  // namespace

bool FormatOfName(const std::string& path, const OutputFormat*& format) {
    const std::string extension = ExtensionOf(path);
    // An empty extension matches no row, as each one in the table has its dot. When nothing
    // matches, `format` is left as it was.
    for (const OutputFormat& f : OutputFormats())
        for (const std::string& e : f.extensions)
            if (strcasecmp(extension.c_str(), e.c_str()) == 0) {
                format = &f;
                return true;
            }
    return false;
}

std::string WritableExtensions() {
    std::vector<std::string> extensions;
    for (const OutputFormat& f : OutputFormats()) extensions.insert(extensions.end(), f.extensions.begin(), f.extensions.end());
    return Listed(extensions);
}

std::string ExtensionsByFormat() {
    std::vector<std::string> formats;
    for (const OutputFormat& f : OutputFormats()) {
        std::string spelled;
        // The slash goes between spellings of one format, so the JPEG row becomes
        // ".jpg/.jpeg/.jpe/.jfif" and counts as one item in the list.
        for (const std::string& e : f.extensions) spelled += (spelled.empty() ? "" : "/") + e;
        formats.push_back(spelled);
    }
    return Listed(formats);
}

std::string QualityFormats() {
    std::vector<std::string> names;
    for (const OutputFormat& f : OutputFormats())
        if (f.quality) names.push_back((f.lossless ? "lossy " : "") + std::string(f.name));
    return Listed(names);
}

std::string LosslessFormats() {
    std::vector<std::string> names;
    for (const OutputFormat& f : OutputFormats())
        if (f.lossless) names.push_back(f.name);
    return Listed(names);
}

// A wish for lossless counts only where the format can grant it: JPEG takes quality either way,
// WebP only when lossy, PNG and TIFF not at all.
bool TakesQuality(const OutputFormat& format, bool lossless) { return format.quality && !(lossless && format.lossless); }

std::string DefaultExtension(const std::string& input, const std::string& loader) {
    const OutputFormat* format = nullptr;
    // The input's own spelling is kept, so "photo.JPG" gives ".JPG" and not the table's ".jpg".
    if (FormatOfName(input, format)) return ExtensionOf(input);
    // Compared as a prefix, since loader names carry more after the format: "jpegload" begins with
    // "jpeg" and gives ".jpg". An empty loader matches no row and falls through to ".png".
    for (const OutputFormat& f : OutputFormats())
        if (loader.compare(0, std::string(f.loader).size(), f.loader) == 0) return f.extensions.front();
    return OutputFormats().front().extensions.front();
}

}  // namespace frontend
