#include "render/frontend/picture/Picture.h"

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

#include "render/frontend/picture/ExifRemoval.h"
#include "render/frontend/picture/FileEnds.h"
#include "render/frontend/report/FileKinds.h"
#include "render/frontend/picture/FileTarget.h"
#include "render/frontend/report/PictureLine.h"
#include "render/frontend/picture/LibraryTurns.h"
#include "render/frontend/picture/ResultMetadata.h"
#include "render/frontend/report/ShownName.h"
#include "render/frontend/picture/StreamedRows.h"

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
// A decoder that ran out of data in a file whose end is there (`end`, from
// the file-end check) met damage, not a cut: only a file whose end is
// missing or unknown is called truncated.
std::string PlainCause(const std::string& vipsMessage, Completeness end) {
    std::string lower = vipsMessage;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string detail = FirstLine(vipsMessage);
    if (end != Completeness::complete)
        for (const char* sign : {"premature end", "truncated", "not enough data", "unexpected end", "end of file",
                                 "out of data"})
            if (lower.find(sign) != std::string::npos)
                return "is truncated: the file ends before the picture does (" + detail + ")";
    return "cannot be decoded: " + detail;
}

// The same, for a picture whose header read well.
std::string PlainDecodeCause(const std::string& vipsMessage, Completeness end) {
    const std::string cause = PlainCause(vipsMessage, end);
    return cause.compare(0, 13, "is truncated:") == 0 ? cause : "is damaged: its pixels " + cause;
}

// Where the open file `fd` of `size` bytes ends by its structure; false
// when it cannot be read.
bool EndOf(int fd, size_t size, Completeness& end) {
    void* bytes = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (bytes == MAP_FAILED) return false;
    end = CompletenessOf(static_cast<const uint8_t*>(bytes), size);
    munmap(bytes, size);
    return true;
}

// The same for a path: unknown when it cannot be read.
Completeness EndOf(const std::string& path) {
    Completeness end = Completeness::unknown;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return end;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && !EndOf(fd, size_t(st.st_size), end))
        end = Completeness::unknown;
    close(fd);
    return end;
}

// The file on its own, before libvips: the reasons a user can act on, and
// where its structure says it ends. Only a regular file is opened: opening
// a named pipe waits for a writer, and a device may never end.
bool CheckFile(const std::string& path, std::string& problem, Completeness& end) {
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
    if (ok && !EndOf(fd, size_t(st.st_size), end)) {
        problem = std::string("cannot be read: ") + std::strerror(errno);
        ok = false;
    } else if (ok && end == Completeness::truncated) {
        problem = "is truncated: the file ends before the picture does";
        ok = false;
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
// The warning names no picture, and pictures are decoded on several
// threads at once: each decode's rows pass a stage of its own (Watched),
// which marks the thread while libvips computes them from the file, where
// the warning is given. One given on an unmarked thread counts for every
// decode under way.
struct TileWatch {
    std::string first;  // the first tile error met
};
thread_local TileWatch* watching = nullptr;
std::mutex warningLock;
uint64_t unmarkedTileErrors = 0;
std::string unmarkedTileError;

void NoteWarning(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
    if (!message || !std::strstr(message, "error in tile")) return;
    std::lock_guard<std::mutex> hold(warningLock);
    if (watching) {
        if (watching->first.empty()) watching->first = message;
        return;
    }
    ++unmarkedTileErrors;
    unmarkedTileError = message;
}

int GenerateWatched(VipsRegion* out, void* seq, void*, void* b, gboolean*) {
    auto* in = static_cast<VipsRegion*>(seq);
    TileWatch* const before = watching;
    watching = static_cast<TileWatch*>(b);
    const int failed = vips_region_prepare(in, &out->valid);
    watching = before;
    return failed ? -1 : vips_region_region(out, in, &out->valid, out->valid.left, out->valid.top);
}

// The tile error of a decode that ran from `unmarkedBefore` on, if any.
std::string TileErrorOf(const TileWatch& watch, uint64_t unmarkedBefore) {
    std::lock_guard<std::mutex> hold(warningLock);
    if (!watch.first.empty()) return watch.first;
    return unmarkedTileErrors != unmarkedBefore ? unmarkedTileError : std::string();
}

uint64_t UnmarkedTileErrors() {
    std::lock_guard<std::mutex> hold(warningLock);
    return unmarkedTileErrors;
}

// The picture upright in the plug-in's layout, still to be computed; `depth`
// gets its sample type when that is not 8 bits.
VImage UprightPicture(const std::string& path, std::string& depth) {
    VImage image = Open(path, VIPS_ACCESS_SEQUENTIAL);
    const int orientation = OrientationOf(image);
    // Turning and flipping top to bottom read the rows out of order.
    if (orientation >= 3) image = Open(path, VIPS_ACCESS_RANDOM);
    if (orientation != 1) image = image.autorot();
    depth = DepthOf(image.format());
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

// libvips' error of a decode that failed, in plain words. Its one error
// buffer may also hold what other pictures' work wrote meanwhile, so the
// picture is decoded again with no other work of the library beside it
// (the rows go nowhere): what fails then is its own.
std::string OwnDecodeFailure(const std::string& path) {
    const LibraryTurns::Alone turn;
    vips_error_clear();
    std::string message;
    try {
        std::string depth;
        bool stopped = false;
        if (!SinkRows(UprightPicture(path, depth), [](const uint8_t*, size_t) { return true; }, stopped))
            message = vips_error_buffer();
    } catch (const VError& e) {
        message = e.what();
    }
    vips_error_clear();
    return message.empty() ? "is damaged: its pixels cannot be decoded" : PlainDecodeCause(message, EndOf(path));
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
    Completeness end = Completeness::unknown;
    if (!CheckFile(path, problem, end)) return false;
    // Read before any picture is decoded: alone costs nothing, and its
    // messages are its own.
    const LibraryTurns::Alone turn;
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
        problem = PlainCause(e.what(), end);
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
    bool failed = false;
    {
        const LibraryTurns::Shared turn;
        try {
            std::string depth;
            TileWatch watch;
            const VImage upright = UprightPicture(path, depth);
            if (!depth.empty()) AddNote(notes, "rendered at 8 bits from " + depth);
            const std::string pages = PagesNote(upright);
            if (!pages.empty()) AddNote(notes, pages);

            CopyBlob(upright, VIPS_META_ICC_NAME, metadata.icc);
            CopyBlob(upright, VIPS_META_EXIF_NAME, metadata.exif);
            CopyBlob(upright, VIPS_META_XMP_NAME, metadata.xmp);
            CopyBlob(upright, VIPS_META_IPTC_NAME, metadata.iptc);
            metadata.xres = upright.xres();
            metadata.yres = upright.yres();

            if (!to.begin(upright.width(), upright.height(), upright.bands())) return false;
            const uint64_t unmarkedBefore = UnmarkedTileErrors();
            bool stopped = false;
            if (!SinkRows(PassedThrough(upright, GenerateWatched, &watch), to.rows, stopped)) {
                if (stopped) return false;
                failed = true;
            } else {
                const std::string tileError = TileErrorOf(watch, unmarkedBefore);
                if (!tileError.empty()) {
                    int x = 0, y = 0;
                    problem = std::sscanf(tileError.c_str(), "error in tile %d x %d", &x, &y) == 2
                                  ? "is damaged: its pixels from row " + std::to_string(y) + " on cannot be decoded"
                                  : "is damaged: part of the picture cannot be decoded";
                    return false;
                }
            }
        } catch (const VError&) {
            failed = true;
        }
    }
    if (!failed) return true;
    problem = OwnDecodeFailure(path);
    return false;
}

bool WritePicture(const ArrivingPixels& pixels, const Metadata& input, OutputFormat format, int quality, int fd,
                  std::string& notes, std::string& problem) {
    const LibraryTurns::Shared turn;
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
            AddNote(notes, "alpha flattened onto white (JPEG holds none)");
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
        if (input.stripped && !RemoveExifBlock(fd, format, problem)) return false;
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
