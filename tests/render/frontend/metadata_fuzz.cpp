// libFuzzer target for the metadata a result is written with: each input
// is a picture file, decoded as the front end decodes it (at most 64 x 64
// pixels, for speed) and written back, its pixels as they are, with its
// metadata made true of the result (MetadataForResult: the EXIF thumbnail
// and dimensions, the XMP, the profile, the probe of what the format
// holds) in one of the four formats (by the input's length), the PNG
// through the eXIf pass. Seeded with pictures carrying real metadata
// blocks, made at test time (make_metadata_pictures.sh).
//
// What the written file must show, read back two ways:
// - its EXIF block, read by libexif and by the front end's own reading of
//   the block's structure (ExifTags.h), the two agreeing on the
//   orientation, IFD 0's and the Exif IFD's dimensions and the thumbnail;
//   and what they agree on true of the result: orientation 1, the
//   dimensions the result's, a thumbnail (where there is one) marked as a
//   JPEG, decoded by the JPEG loader, no larger than the picture or 512,
//   never the input's old one;
// - a PNG with one eXIf chunk at most;
// - its XMP, where Exempi reads it (within the limits, so that this check
//   never meets what the front end keeps from Exempi), with orientation 1,
//   the result's dimensions and no thumbnails.
// METADATA_FUZZ_VERBOSE=1 prints what each input was written with.
// And, on every input that begins as a PNG does, the eXIf pass itself
// (PngExifOnce), given the bytes in pieces, against a filter written here
// from the format's description.
#include <exempi/xmp.h>
#include <exempi/xmpconsts.h>
#include <libexif/exif-data.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <vips/vips8>

#include "render/frontend/picture/ArrivingPixels.h"
#include "render/frontend/picture/ExifTags.h"
#include "render/frontend/picture/Picture.h"
#include "render/frontend/picture/PictureWriting.h"
#include "render/frontend/picture/PngExifOnce.h"
#include "render/frontend/picture/XmpBounds.h"

namespace {

using namespace frontend;
using vips::VImage;

constexpr int largestSide = 64;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "metadata_fuzz: %s\n", what.c_str());
    std::abort();
}

// An anonymous file, by a path libvips can open.
class MemoryFile {
public:
    MemoryFile() : fd_(memfd_create("metadata", MFD_CLOEXEC)) {
        if (fd_ < 0) Fail("no memfd");
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    MemoryFile(const uint8_t* data, size_t size) : MemoryFile() {
        for (size_t at = 0; at < size;) {
            const ssize_t put = write(fd_, data + at, size - at);
            if (put <= 0) Fail("cannot write the memfd");
            at += size_t(put);
        }
    }
    ~MemoryFile() { close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    int Fd() const { return fd_; }
    const std::string& Path() const { return path_; }
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> bytes(size_t(lseek(fd_, 0, SEEK_END)));
        if (pread(fd_, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size())) Fail("cannot read the memfd");
        return bytes;
    }

private:
    int fd_;
    std::string path_;
};

uint32_t Big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// A PNG stream with every eXIf chunk after the first left out, from the
// format's description: the signature, then chunks of a length, a type,
// the data and a CRC; a chunk cut short at the end passes as far as it
// goes, and a chunk's header cut short not at all.
std::vector<uint8_t> ExpectedPass(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out(data, data + std::min<size_t>(size, 8));
    bool exifSeen = false;
    for (size_t at = 8; at + 8 <= size;) {
        const uint64_t whole = 12 + uint64_t(Big32(data + at));
        const size_t end = size_t(std::min<uint64_t>(at + whole, size));
        const bool exif = std::memcmp(data + at + 4, "eXIf", 4) == 0;
        if (!(exif && exifSeen)) out.insert(out.end(), data + at, data + end);
        exifSeen |= exif;
        at = end;
    }
    return out;
}

void CheckPngPass(const uint8_t* data, size_t size) {
    static const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || std::memcmp(data, signature, 8) != 0) return;
    PngExifOnce pass;
    std::vector<uint8_t> out;
    const PngExifOnce::Out keep = [&out](const uint8_t* bytes, size_t length) {
        out.insert(out.end(), bytes, bytes + length);
        return true;
    };
    // Pieces of lengths 1, 2, ... 13, again and again: splits inside the
    // signature, a header and a body.
    for (size_t at = 0, piece = 1; at < size; at += piece, piece = piece % 13 + 1)
        if (!pass.Pass(data + at, std::min(piece, size - at), keep)) Fail("the eXIf pass failed");
    if (out != ExpectedPass(data, size)) Fail("the eXIf pass gave other bytes than the chunks say");
}

size_t ExifChunks(const std::vector<uint8_t>& png) {
    size_t count = 0;
    for (size_t at = 8; at + 8 <= png.size(); at += 12 + size_t(Big32(png.data() + at)))
        if (std::memcmp(png.data() + at + 4, "eXIf", 4) == 0) ++count;
    return count;
}

std::vector<uint8_t> BlobOf(const VImage& image, const char* name) {
    std::vector<uint8_t> into;
    if (!image.get_typeof(name)) return into;
    size_t length = 0;
    const uint8_t* data = static_cast<const uint8_t*>(image.get_blob(name, &length));
    into.assign(data, data + length);
    return into;
}

struct ExifDataRelease {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

// One SHORT or LONG of an entry as libexif read it, -1 when absent or otherwise.
int64_t LibexifNumber(ExifData* data, ExifIfd ifd, ExifTag tag) {
    const ExifEntry* entry = exif_content_get_entry(data->ifd[ifd], tag);
    if (!entry || entry->components != 1 || !entry->data) return -1;
    const ExifByteOrder order = exif_data_get_byte_order(data);
    if (entry->format == EXIF_FORMAT_SHORT && entry->size >= 2) return exif_get_short(entry->data, order);
    if (entry->format == EXIF_FORMAT_LONG && entry->size >= 4) return exif_get_long(entry->data, order);
    return -1;
}

void CheckExif(const std::vector<uint8_t>& exif, int width, int height, const std::vector<uint8_t>& oldThumbnail) {
    const ExifTagsRead own = ReadExifTags(exif.data(), exif.size());
    if (!own.read) Fail("the result's EXIF block has no TIFF header");
    std::vector<uint8_t> block = exif;
    if (block.size() < 6 || std::memcmp(block.data(), "Exif\0\0", 6) != 0) block.insert(block.begin(), {'E', 'x', 'i', 'f', 0, 0});
    const std::unique_ptr<ExifData, ExifDataRelease> data(exif_data_new());
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_load_data(data.get(), block.data(), unsigned(block.size()));

    const auto agree = [](const char* what, int64_t libexif, int64_t ours) {
        if (libexif != ours)
            Fail(std::string("libexif reads ") + what + " " + std::to_string(libexif) + ", the block's structure " +
                 std::to_string(ours));
    };
    agree("the orientation", LibexifNumber(data.get(), EXIF_IFD_0, EXIF_TAG_ORIENTATION), own.orientation);
    agree("IFD 0's width", LibexifNumber(data.get(), EXIF_IFD_0, EXIF_TAG_IMAGE_WIDTH), own.width);
    agree("IFD 0's length", LibexifNumber(data.get(), EXIF_IFD_0, EXIF_TAG_IMAGE_LENGTH), own.length);
    agree("the Exif IFD's width", LibexifNumber(data.get(), EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION), own.pixelX);
    agree("the Exif IFD's height", LibexifNumber(data.get(), EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION), own.pixelY);
    const std::vector<uint8_t> libexifThumbnail(data->data, data->data + (data->data ? data->size : 0));
    const std::vector<uint8_t> ownThumbnail(own.thumbnail, own.thumbnail + own.thumbnailLength);
    if (libexifThumbnail != ownThumbnail) Fail("libexif and the block's structure read other thumbnails");

    if (own.orientation != 1) Fail("the result's orientation is " + std::to_string(own.orientation));
    for (const auto& dimension : {std::make_pair(own.width, width), std::make_pair(own.length, height),
                                  std::make_pair(own.pixelX, width), std::make_pair(own.pixelY, height)})
        if (dimension.first != -1 && dimension.first != dimension.second)
            Fail("a dimension of the EXIF block is " + std::to_string(dimension.first) + ", not the result's " +
                 std::to_string(dimension.second));
    if (ownThumbnail.empty()) return;
    if (own.compression != 6) Fail("the thumbnail is marked as compression " + std::to_string(own.compression));
    if (!oldThumbnail.empty() && ownThumbnail == oldThumbnail) Fail("the input's thumbnail is kept");
    VipsBlob* blob = vips_blob_new(nullptr, ownThumbnail.data(), ownThumbnail.size());
    try {
        const VImage thumbnail = VImage::jpegload_buffer(blob);
        if (thumbnail.width() > std::min(width, 512) || thumbnail.height() > std::min(height, 512))
            Fail("the thumbnail is " + std::to_string(thumbnail.width()) + " x " + std::to_string(thumbnail.height()));
        (void)thumbnail.avg();  // decoded whole
    } catch (const vips::VError& e) {
        Fail(std::string("the new thumbnail is no JPEG: ") + e.what());
    }
    vips_area_unref(VIPS_AREA(blob));
}

void CheckXmp(const std::vector<uint8_t>& xmp, int width, int height) {
    // As a reader of C strings reads it.
    const size_t length = size_t(std::find(xmp.begin(), xmp.end(), 0) - xmp.begin());
    if (!XmpPastLimits(xmp.data(), length).empty()) return;
    XmpPtr packet = xmp_new(reinterpret_cast<const char*>(xmp.data()), length);
    if (!packet) return;
    XmpStringPtr value = xmp_string_new();
    const auto check = [&](const char* schema, const char* name, const std::string& want) {
        uint32_t options = 0;
        if (xmp_get_property(packet, schema, name, value, &options) &&
            (!XMP_IS_PROP_SIMPLE(options) || want != xmp_string_cstr(value)))
            Fail(std::string("the result's XMP gives ") + name + " '" + xmp_string_cstr(value) + "', not " + want);
    };
    check(NS_TIFF, "Orientation", "1");
    check(NS_TIFF, "ImageWidth", std::to_string(width));
    check(NS_TIFF, "ImageLength", std::to_string(height));
    check(NS_EXIF, "PixelXDimension", std::to_string(width));
    check(NS_EXIF, "PixelYDimension", std::to_string(height));
    if (xmp_has_property(packet, NS_XAP, "Thumbnails")) Fail("the result's XMP keeps thumbnails");
    xmp_string_free(value);
    xmp_free(packet);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!StartImageLibrary("metadata_fuzz")) Fail("cannot start libvips");
    if (!xmp_init()) Fail("cannot start Exempi");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckPngPass(data, size);
    const MemoryFile input(data, size);
    PictureHeader header;
    std::string problem;
    if (!ReadHeader(input.Path(), header, problem) || header.width > largestSide || header.height > largestSide)
        return 0;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0, planes = 0;
    const PixelsTo to{[&](int w, int h, int p) {
                          width = w, height = h, planes = p;
                          return true;
                      },
                      [&](const uint8_t* rows, size_t bytes) {
                          pixels.insert(pixels.end(), rows, rows + bytes);
                          return true;
                      }};
    Metadata metadata;
    std::string notes;
    if (!DecodePicture(input.Path(), to, metadata, notes, problem)) return 0;
    ArrivingPixels arriving;
    if (!arriving.Allocate(width, height, planes)) Fail("no memory for the pixels");
    size_t at = 0;
    arriving.Fill([&](void* into, size_t bytes) {
        std::memcpy(into, pixels.data() + at, bytes);
        at += bytes;
        return true;
    });

    static const char* const formats[] = {"PNG", "JPEG", "WebP", "TIFF"};
    const OutputFormat& format = *std::find_if(OutputFormats().begin(), OutputFormats().end(),
                                               [&](const OutputFormat& f) { return f.name == std::string(formats[size % 4]); });
    const MemoryFile output;
    Encoding encoding;
    encoding.format = &format;
    if (!WritePicture(arriving, metadata, encoding, output.Fd(), notes, problem))
        Fail("a decoded picture could not be written: " + problem);
    const std::vector<uint8_t> written = output.Bytes();
    if (format.pngStream && ExifChunks(written) > 1) Fail("the PNG has more than one eXIf chunk");

    std::vector<uint8_t> oldThumbnail;
    const ExifTagsRead old = ReadExifTags(metadata.exif.data(), metadata.exif.size());
    if (old.thumbnail) oldThumbnail.assign(old.thumbnail, old.thumbnail + old.thumbnailLength);
    try {
        const VImage result = VImage::new_from_buffer(written.data(), written.size(), "");
        if (result.width() != width || result.height() != height) Fail("the result is not the picture's size");
        const std::vector<uint8_t> exif = BlobOf(result, VIPS_META_EXIF_NAME);
        if (!exif.empty()) CheckExif(exif, width, height, oldThumbnail);
        const std::vector<uint8_t> xmp = BlobOf(result, VIPS_META_XMP_NAME);
        if (!xmp.empty()) CheckXmp(xmp, width, height);
        if (std::getenv("METADATA_FUZZ_VERBOSE")) {
            const ExifTagsRead now = ReadExifTags(exif.data(), exif.size());
            std::fprintf(stderr, "metadata_fuzz: %d x %d, %d planes, written as %s: EXIF %zu bytes (%zu tags, "
                         "thumbnail %u bytes, before %zu), XMP %zu bytes, profile %zu bytes; notes '%s'\n",
                         width, height, planes, format.name, exif.size(), now.tags.size(), now.thumbnailLength,
                         oldThumbnail.size(), xmp.size(), BlobOf(result, VIPS_META_ICC_NAME).size(), notes.c_str());
        }
    } catch (const vips::VError& e) {
        Fail(std::string("the result cannot be read back: ") + e.what());
    }
    return 0;
}
