#include "render/frontend/picture/Picture.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <future>
#include <system_error>
#include <vips/vips8>

#include "render/frontend/picture/DecodeWatch.h"
#include "render/frontend/picture/DecodeWords.h"
#include "render/frontend/picture/FileEnds.h"
#include "render/frontend/picture/JpegCheck.h"
#include "render/frontend/picture/LibraryTurns.h"
#include "render/frontend/picture/PictureFile.h"
#include "render/frontend/picture/ResultXmp.h"
#include "render/frontend/picture/StreamedRows.h"
#include "render/frontend/report/PictureLine.h"
#include "render/protocol/RenderProtocol.h"

namespace frontend {

using vips::VError;
using vips::VImage;

namespace {

// EXIF's orientation or, where EXIF gives none, the XMP packet's
// tiff:Orientation, which then stands for it (as the Metadata Working
// Group's guidelines have readers take it, and viewers that honour it do):
// either is applied, so that the drops fall on the upright picture.
int OrientationOf(const VImage& image) {
    if (image.get_typeof(VIPS_META_ORIENTATION)) {
        const int o = image.get_int(VIPS_META_ORIENTATION);
        return o >= 1 && o <= 8 ? o : 1;
    }
    if (!image.get_typeof(VIPS_META_XMP_NAME)) return 1;
    size_t length = 0;
    const auto* bytes = static_cast<const uint8_t*>(image.get_blob(VIPS_META_XMP_NAME, &length));
    const int o = XmpOrientation(std::vector<uint8_t>(bytes, bytes + length));
    return o ? o : 1;
}

const char* DepthOf(VipsBandFormat format) {
    switch (format) {
        case VIPS_FORMAT_UCHAR: return "";
        case VIPS_FORMAT_CHAR: return "signed 8-bit";
        case VIPS_FORMAT_USHORT: return "16-bit";
        case VIPS_FORMAT_SHORT: return "signed 16-bit";
        case VIPS_FORMAT_UINT: return "32-bit";
        case VIPS_FORMAT_INT: return "signed 32-bit";
        case VIPS_FORMAT_FLOAT: return "32-bit float";
        case VIPS_FORMAT_DOUBLE: return "64-bit float";
        default: return "complex";
    }
}

bool IsCmyk(const VImage& image) { return image.interpretation() == VIPS_INTERPRETATION_CMYK && image.bands() >= 4; }

// The planes the plug-in gets: CMYK becomes RGB, with its alpha if it has one.
int PlanesOf(const VImage& image) { return IsCmyk(image) ? image.bands() - 1 : image.bands(); }

// The loader libvips reads `path` with, by its short name ("jpegload");
// empty when none reads it.
std::string LoaderOf(const std::string& path) {
    const char* type = vips_foreign_find_load(path.c_str());
    vips_error_clear();
    if (!type) return "";
    const char* nickname = vips_nickname_find(g_type_from_name(type));
    return nickname ? nickname : type;
}

bool IsJpeg(const std::string& loader) { return loader.compare(0, 8, "jpegload") == 0; }

// How much libvips lets a decoder's complaints pass, by format. A JPEG's
// are judged here instead (JpegCheck.h): libvips refuses one that lacks
// only its end marker at every level that catches a cut, and passes damaged
// entropy-coded data at every level. The other decoders' errors fail the
// decode from "truncated" on (libpng's CRC and zlib errors, libtiff's),
// and their warnings alone leave the pixels whole.
VipsFailOn FailOnFor(const std::string& loader) { return IsJpeg(loader) ? VIPS_FAIL_ON_NONE : VIPS_FAIL_ON_TRUNCATED; }

VImage Open(const std::string& path, const std::string& loader, VipsAccess access) {
    return VImage::new_from_file(path.c_str(), VImage::option()
                                                   ->set("access", access)
                                                   ->set("fail_on", FailOnFor(loader))
                                                   ->set("memory", access == VIPS_ACCESS_RANDOM));
}

// What bringing `image` to the plug-in's layout converts besides its depth,
// for the picture's line: empty when nothing.
std::string ConversionOf(const VImage& image) {
    if (IsCmyk(image))
        return std::string("converted from CMYK to sRGB with ") +
               (image.get_typeof(VIPS_META_ICC_NAME) ? "its profile" : "a generic CMYK profile");
    const bool gray = image.bands() <= 2;
    switch (image.interpretation()) {
        case VIPS_INTERPRETATION_LAB: return gray ? "" : "converted from CIE Lab to sRGB";
        case VIPS_INTERPRETATION_XYZ: return gray ? "" : "converted from CIE XYZ to sRGB";
        case VIPS_INTERPRETATION_scRGB: return gray ? "" : "converted from linear scRGB to sRGB";
        default: break;
    }
    if (image.get_typeof("palette-bit-depth"))
        return std::string("its palette expanded to ") + (image.has_alpha() ? "RGBA" : "RGB");
    return "";
}

// Gray or RGB at 8 bits, alpha kept as the last plane.
VImage ToPluginLayout(VImage image) {
    if (IsCmyk(image))
        image = image.icc_transform("srgb", VImage::option()->set("embedded", true)->set("input_profile", "cmyk"));
    const bool gray = image.bands() <= 2;
    const VipsInterpretation target = gray ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
    const VipsInterpretation now = image.interpretation();
    const bool known = now == VIPS_INTERPRETATION_sRGB || now == VIPS_INTERPRETATION_B_W ||
                       now == VIPS_INTERPRETATION_RGB16 || now == VIPS_INTERPRETATION_GREY16 ||
                       now == VIPS_INTERPRETATION_scRGB || now == VIPS_INTERPRETATION_LAB ||
                       now == VIPS_INTERPRETATION_XYZ;
    if (image.format() != VIPS_FORMAT_UCHAR || (known && now != target)) {
        if (known) {
            image = image.colourspace(target);
        } else if (image.format() == VIPS_FORMAT_USHORT) {
            image = image >> 8;
        }
    }
    if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
    return image;
}

void CopyBlob(const VImage& image, const char* name, std::vector<uint8_t>& into) {
    into.clear();
    if (!image.get_typeof(name)) return;
    size_t length = 0;
    const void* data = image.get_blob(name, &length);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    into.assign(bytes, bytes + length);
}

// The picture upright in the plug-in's layout, still to be computed; `depth`
// gets its sample type when that is not 8 bits, `conversion` what else
// changes (ConversionOf).
VImage UprightPicture(const std::string& path, const std::string& loader, std::string& depth,
                      std::string& conversion) {
    VImage image = Open(path, loader, VIPS_ACCESS_SEQUENTIAL);
    const int orientation = OrientationOf(image);
    // Turning and flipping top to bottom read the rows out of order.
    if (orientation >= 3) image = Open(path, loader, VIPS_ACCESS_RANDOM);
    if (orientation != 1 && !image.get_typeof(VIPS_META_ORIENTATION)) {
        // The XMP's: autorot reads the field EXIF's would be in.
        image = image.copy();
        image.set(VIPS_META_ORIENTATION, orientation);
    }
    if (orientation != 1) image = image.autorot();
    depth = DepthOf(image.format());
    conversion = ConversionOf(image);
    return ToPluginLayout(image);
}

// libvips opens the first page of a TIFF, or frame of an animation: the
// line says so when there are more.
std::string PagesNote(const VImage& image) {
    const int pages = image.get_typeof(VIPS_META_N_PAGES) ? image.get_int(VIPS_META_N_PAGES) : 1;
    if (pages <= 1) return "";
    const std::string loader = image.get_typeof(VIPS_META_LOADER) ? image.get_string(VIPS_META_LOADER) : "";
    const bool animation = loader.find("gif") == 0 || loader.find("webp") == 0 || loader.find("heif") == 0;
    return "the first of its " + std::to_string(pages) + (animation ? " frames" : " pages");
}

std::future<JpegVerdict> CheckedBeside(const std::string& path) {
    try {
        return std::async(std::launch::async, JpegVerdictOf, path);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, JpegVerdictOf, path);  // no thread to be had: after the decode
    }
}

// Why a decode failed, or lost a tile, in its decoder's words: libvips'
// one error buffer and its warnings may also hold what other pictures'
// work said meanwhile, so the picture is decoded again with no other work
// of the library beside it (the rows go nowhere): what fails then is its
// own, and the words are the same whether it came alone or in a batch.
// Empty when it decodes whole then (the lost tile was another picture's).
std::string OwnDecodeFailure(const std::string& path, const std::string& loader) {
    const LibraryTurns::Alone turn;
    vips_error_clear();
    DecodeWatch watch;
    bool failed = false;
    std::string message;
    {
        const WatchedThread marked(watch);
        try {
            std::string depth, conversion;
            bool stopped = false;
            if (!SinkRows(Watched(UprightPicture(path, loader, depth, conversion), watch),
                          [](const uint8_t*, size_t) { return true; }, stopped)) {
                failed = true;
                message = vips_error_buffer();
            }
        } catch (const VError& e) {
            failed = true;
            message = e.what();
        }
    }
    vips_error_clear();
    const DecodeWatch seen = Seen(watch);
    if (!failed && !seen.tileLost) return "";
    // libpng says what it met only in a warning, the first one given while
    // the pixels were read (those of the header, such as a known-wrong sRGB
    // profile, come before); libvips' error after it is "libpng read error".
    const bool wordsInWarning = loader.compare(0, 7, "pngload") == 0 || message.empty();
    return DecodeCause(wordsInWarning && !seen.pixelWarning.empty() ? seen.pixelWarning : message, EndOf(path));
}

}  // namespace

bool StartImageLibrary(const char* program) {
    if (VIPS_INIT(program)) return false;
    WatchWarnings();
    // Pictures are read once and never again: the operation cache would only hold memory.
    vips_cache_set_max(0);
    return true;
}

bool ReadHeader(const std::string& path, PictureHeader& header, std::string& problem) {
    Completeness end = Completeness::unknown;
    if (!CheckFile(path, problem, end)) return false;
    // Read before any picture is decoded: alone costs nothing, and its
    // messages are its own.
    const LibraryTurns::Alone turn;
    const std::string loader = LoaderOf(path);
    if (loader.empty()) {
        problem = "is not a picture in a format libvips reads here";
        return false;
    }
    try {
        const VImage image = Open(path, loader, VIPS_ACCESS_SEQUENTIAL);
        header.loader = loader;
        header.orientation = OrientationOf(image);
        const bool turned = header.orientation >= 5;
        header.width = turned ? image.height() : image.width();
        header.height = turned ? image.width() : image.height();
        header.planes = PlanesOf(image);
        header.depth = DepthOf(image.format());
    } catch (const VError& e) {
        problem = HeaderCause(e.what(), end);
        vips_error_clear();
        return false;
    }
    if (header.planes > int(renderprotocol::mostPlanes)) {
        problem = "has " + std::to_string(header.planes) + " planes; the plug-in renders " +
                  std::to_string(renderprotocol::leastPlanes) + " to " + std::to_string(renderprotocol::mostPlanes) +
                  " (gray, gray and alpha, RGB, RGBA)";
        return false;
    }
    return true;
}

bool DecodePicture(const std::string& path, const PixelsTo& to, Metadata& metadata, std::string& notes,
                   std::string& problem) {
    std::string loader;
    std::future<JpegVerdict> jpegVerdict;
    bool failed = false;
    DecodeWatch watch;
    {
        const LibraryTurns::Together turn;
        // In its turn: finding the loader clears libvips' error buffer,
        // which work that is alone reads.
        loader = LoaderOf(path);
        // Beside the decode, on a thread of its own: libjpeg alone tells a
        // JPEG's damage (JpegCheck.h).
        if (IsJpeg(loader)) jpegVerdict = CheckedBeside(path);
        const WatchedThread marked(watch);
        try {
            std::string depth, conversion;
            const VImage upright = UprightPicture(path, loader, depth, conversion);
            if (!depth.empty()) AddNote(notes, "rendered at 8 bits from " + depth);
            if (!conversion.empty()) AddNote(notes, conversion);
            const std::string pages = PagesNote(upright);
            if (!pages.empty()) AddNote(notes, pages);

            CopyBlob(upright, VIPS_META_ICC_NAME, metadata.icc);
            CopyBlob(upright, VIPS_META_EXIF_NAME, metadata.exif);
            CopyBlob(upright, VIPS_META_XMP_NAME, metadata.xmp);
            CopyBlob(upright, VIPS_META_IPTC_NAME, metadata.iptc);
            metadata.pngText = PngTextOf(upright);
            metadata.losslessWebp = loader.compare(0, 8, "webpload") == 0 && IsLosslessWebp(path);
            metadata.xres = upright.xres();
            metadata.yres = upright.yres();

            if (!to.begin(upright.width(), upright.height(), upright.bands())) return false;
            bool stopped = false;
            if (!SinkRows(Watched(upright, watch), to.rows, stopped)) {
                if (stopped) return false;
                failed = true;
            }
        } catch (const VError&) {
            failed = true;
        }
    }
    const DecodeWatch seen = Seen(watch);
    const Completeness end = EndOf(path);
    if (jpegVerdict.valid()) {
        const JpegVerdict verdict = jpegVerdict.get();
        if (verdict.kind == JpegVerdict::truncated) problem = TruncatedCause(verdict.words);
        if (verdict.kind == JpegVerdict::damaged) problem = DamagedCause(verdict.words);
        if (!problem.empty()) return false;
    }
    if (failed || seen.tileLost) {
        problem = OwnDecodeFailure(path, loader);
        if (failed && problem.empty()) problem = DamagedCause("");
        if (!problem.empty()) return false;
    }
    if (end == Completeness::endMissing) AddNote(notes, EndMissingNote(loader));
    return true;
}

}  // namespace frontend
