#include "render/frontend/Picture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vips/vips8>

#include "render/frontend/FileEnds.h"
#include "render/frontend/FileKinds.h"
#include "render/frontend/FileTarget.h"
#include "render/frontend/ResultMetadata.h"
#include "render/frontend/ShownName.h"
#include "render/frontend/StreamedRows.h"

namespace frontend {

using vips::VError;
using vips::VImage;

namespace {

std::string FirstLine(std::string text) {
    text = text.substr(0, text.find('\n'));
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

// libvips' own messages name the decoder; the user gets the cause first.
std::string PlainCause(const std::string& vipsMessage) {
    std::string lower = vipsMessage;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string detail = FirstLine(vipsMessage);
    for (const char* sign : {"premature end", "truncated", "not enough data", "unexpected end", "end of file",
                             "out of data"})
        if (lower.find(sign) != std::string::npos)
            return "is truncated: the file ends before the picture does (" + detail + ")";
    return "cannot be decoded: " + detail;
}

// The same, for a picture whose header read well.
std::string PlainDecodeCause(const std::string& vipsMessage) {
    const std::string cause = PlainCause(vipsMessage);
    return cause.compare(0, 13, "is truncated:") == 0 ? cause : "is damaged: its pixels " + cause;
}

// The file on its own, before libvips: the reasons a user can act on.
// Only a regular file is opened: opening a named pipe waits for a writer,
// and a device may never end.
bool CheckFile(const std::string& path, std::string& problem) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        problem = std::string("is ") + KindOf(st.st_mode) + ", not a picture";
        return false;
    }
    // Not blocking, should it have become a pipe since.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int e = errno;
        struct stat link;
        if (e == ENOENT && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            problem = "is a symbolic link to " + ShownName(WhereLinkLeads(path)) + ", which is not there";
        else if (e == ENOENT) problem = "no such file";
        else if (e == EACCES) problem = "cannot be read: permission denied";
        else problem = std::string("cannot be opened: ") + std::strerror(e);
        return false;
    }
    bool ok = fstat(fd, &st) == 0;
    if (!ok) problem = std::string("cannot be read: ") + std::strerror(errno);
    else if (!S_ISREG(st.st_mode)) problem = std::string("is ") + KindOf(st.st_mode) + ", not a picture", ok = false;
    else if (st.st_size == 0) problem = "is empty", ok = false;
    if (ok) {
        void* bytes = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (bytes == MAP_FAILED) {
            problem = std::string("cannot be read: ") + std::strerror(errno);
            ok = false;
        } else {
            if (CompletenessOf(static_cast<const uint8_t*>(bytes), size_t(st.st_size)) == Completeness::truncated) {
                problem = "is truncated: the file ends before the picture does";
                ok = false;
            }
            munmap(bytes, size_t(st.st_size));
        }
    }
    close(fd);
    return ok;
}

int OrientationOf(const VImage& image) {
    if (!image.get_typeof(VIPS_META_ORIENTATION)) return 1;
    const int o = image.get_int(VIPS_META_ORIENTATION);
    return o >= 1 && o <= 8 ? o : 1;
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

VImage Open(const std::string& path, VipsAccess access) {
    return VImage::new_from_file(path.c_str(), VImage::option()
                                                   ->set("access", access)
                                                   ->set("fail_on", VIPS_FAIL_ON_TRUNCATED)
                                                   ->set("memory", access == VIPS_ACCESS_RANDOM));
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

void SetBlob(VImage& image, const char* name, const std::vector<uint8_t>& bytes) {
    if (!bytes.empty()) vips_image_set_blob_copy(image.get_image(), name, bytes.data(), bytes.size());
}

// libvips' warnings are not shown: the errors reported say more. But a part
// of a picture that could not be decoded is only a warning to libvips (it
// goes on with the rest), and a result with a hole in it is no success.
std::mutex warningLock;
std::string tileError;

void NoteWarning(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
    if (!message || !std::strstr(message, "error in tile")) return;
    std::lock_guard<std::mutex> hold(warningLock);
    if (tileError.empty()) tileError = message;
}

// The tile error since the last call, if any.
std::string TakeTileError() {
    std::lock_guard<std::mutex> hold(warningLock);
    std::string error;
    error.swap(tileError);
    return error;
}

}  // namespace

bool StartImageLibrary(const char* program) {
    if (VIPS_INIT(program)) return false;
    g_log_set_handler("VIPS", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO),
                      NoteWarning, nullptr);
    // Pictures are read once and never again: the operation cache would only hold memory.
    vips_cache_set_max(0);
    return true;
}

bool ReadHeader(const std::string& path, PictureHeader& header, std::string& problem) {
    if (!CheckFile(path, problem)) return false;
    const char* loader = vips_foreign_find_load(path.c_str());
    vips_error_clear();
    if (!loader) {
        problem = "is not a picture in a format libvips reads here";
        return false;
    }
    try {
        const VImage image = Open(path, VIPS_ACCESS_SEQUENTIAL);
        header.loader = loader;
        header.orientation = OrientationOf(image);
        const bool turned = header.orientation >= 5;
        header.width = turned ? image.height() : image.width();
        header.height = turned ? image.width() : image.height();
        header.planes = PlanesOf(image);
        header.depth = DepthOf(image.format());
    } catch (const VError& e) {
        problem = PlainCause(e.what());
        vips_error_clear();
        return false;
    }
    if (header.planes > 4) {
        problem = "has " + std::to_string(header.planes) +
                  " planes; the plug-in renders 1 to 4 (gray, gray and alpha, RGB, RGBA)";
        return false;
    }
    return true;
}

bool DecodePicture(const std::string& path, const PixelsTo& to, Metadata& metadata, std::string& notes,
                   std::string& problem) {
    // A picture that failed by a tile's warning leaves its decoder's error
    // behind: it must not become the cause of this one.
    vips_error_clear();
    try {
        VImage image = Open(path, VIPS_ACCESS_SEQUENTIAL);
        const int orientation = OrientationOf(image);
        // Turning and flipping top to bottom read the rows out of order.
        if (orientation >= 3) image = Open(path, VIPS_ACCESS_RANDOM);
        if (orientation != 1) image = image.autorot();
        const std::string depth = DepthOf(image.format());
        image = ToPluginLayout(image);
        if (!depth.empty()) notes += "; rendered at 8 bits from " + depth;
        // libvips opens the first page of a TIFF, or frame of an animation.
        const int pages = image.get_typeof(VIPS_META_N_PAGES) ? image.get_int(VIPS_META_N_PAGES) : 1;
        if (pages > 1) {
            const std::string loader = image.get_typeof(VIPS_META_LOADER) ? image.get_string(VIPS_META_LOADER) : "";
            const bool animation = loader.find("gif") == 0 || loader.find("webp") == 0 || loader.find("heif") == 0;
            notes += "; the first of its " + std::to_string(pages) + (animation ? " frames" : " pages");
        }

        CopyBlob(image, VIPS_META_ICC_NAME, metadata.icc);
        CopyBlob(image, VIPS_META_EXIF_NAME, metadata.exif);
        CopyBlob(image, VIPS_META_XMP_NAME, metadata.xmp);
        CopyBlob(image, VIPS_META_IPTC_NAME, metadata.iptc);
        metadata.xres = image.xres();
        metadata.yres = image.yres();

        if (!to.begin(image.width(), image.height(), image.bands())) return false;
        TakeTileError();
        bool stopped = false;
        if (!SinkRows(image, to.rows, stopped)) {
            const std::string message = vips_error_buffer();
            vips_error_clear();
            if (stopped) return false;
            throw VError(message);
        }
        const std::string tileError = TakeTileError();
        if (!tileError.empty()) {
            int x = 0, y = 0;
            problem = std::sscanf(tileError.c_str(), "error in tile %d x %d", &x, &y) == 2
                          ? "is damaged: its pixels from row " + std::to_string(y) + " on cannot be decoded"
                          : "is damaged: part of the picture cannot be decoded";
            return false;
        }
    } catch (const VError& e) {
        problem = PlainDecodeCause(e.what());
        vips_error_clear();
        return false;
    }
    return true;
}

bool WritePicture(const ArrivingPixels& pixels, const Metadata& input, OutputFormat format, int quality, int fd,
                  std::string& notes, std::string& problem) {
    FileTarget file(fd, format == OutputFormat::png);
    try {
        VImage image = ImageOfArrivingRows(pixels);
        const int planes = pixels.Planes();
        image = image.copy(VImage::option()
                               ->set("interpretation", planes <= 2 ? VIPS_INTERPRETATION_B_W
                                                                    : VIPS_INTERPRETATION_sRGB)
                               ->set("xres", input.xres > 0 ? input.xres : 1.0)
                               ->set("yres", input.yres > 0 ? input.yres : 1.0));
        const Metadata metadata = MetadataForResult(input, image);
        SetBlob(image, VIPS_META_ICC_NAME, metadata.icc);
        SetBlob(image, VIPS_META_EXIF_NAME, metadata.exif);
        SetBlob(image, VIPS_META_XMP_NAME, metadata.xmp);
        // libvips writes IPTC well into JPEG alone: its PNG and WebP writers
        // leave it out, and its TIFF writer pads the record with bytes that
        // readers take for a broken tag.
        if (format == OutputFormat::jpeg) SetBlob(image, VIPS_META_IPTC_NAME, metadata.iptc);
        // Upright now, so every orientation tag written says so.
        image.set(VIPS_META_ORIENTATION, 1);

        if (!HoldsAlpha(format) && (planes == 2 || planes == 4)) {
            image = image.flatten(VImage::option()->set("background", 255.0)).cast(VIPS_FORMAT_UCHAR);
            notes += "; alpha flattened onto white (JPEG holds none)";
        }
        const int q = quality ? quality : defaultQuality;
        vips::VTarget& target = file.Target();
        switch (format) {
            case OutputFormat::png: image.pngsave_target(target); break;
            case OutputFormat::jpeg: image.jpegsave_target(target, VImage::option()->set("Q", q)); break;
            case OutputFormat::tiff:
                image.tiffsave_target(target, VImage::option()
                                                  ->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE)
                                                  ->set("predictor", VIPS_FOREIGN_TIFF_PREDICTOR_HORIZONTAL));
                break;
            case OutputFormat::webp: image.webpsave_target(target, VImage::option()->set("Q", q)); break;
        }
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
