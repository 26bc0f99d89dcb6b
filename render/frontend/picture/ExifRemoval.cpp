/*
 * Strips EXIF from a finished file by its container. A JPEG is read whole, its segments are walked
 * in memory and the file is rewritten only if one was taken out; a WebP is changed through
 * libwebpmux in a callback that reports whether there is anything to write. Other containers
 * succeed untouched.
 */
#include "render/frontend/picture/ExifRemoval.h"

#include "render/frontend/picture/WebpFileEdit.h"
#include "render/frontend/picture/WholeFile.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace frontend {

namespace {

constexpr uint8_t markerStart = 0xFF, startOfScan = 0xDA, endOfImage = 0xD9, app1 = 0xE1;
constexpr char exifSignature[6] = {'E', 'x', 'i', 'f', 0, 0};

// The JPEG without its APP1 Exif segments; false when it had none.
bool WithoutJpegExif(std::vector<uint8_t>& data) {
    bool removed = false;
    size_t at = 2;  // past the start of image
    // Four bytes are needed for a marker and its length; anything that is no marker ends the walk
    // and stays as it is.
    while (at + 4 <= data.size() && data[at] == markerStart) {
        const uint8_t marker = data[at + 1];
        if (marker == markerStart) {  // fill byte
            ++at;
            continue;
        }
        // Scan data follows, which has no segment lengths to walk by.
        if (marker == startOfScan || marker == endOfImage) break;
        // Big-endian, counting its own two bytes but not the marker: 00 10 is 16, so the segment
        // ends at + 18.
        const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
        const size_t end = at + 2 + length;
        if (length < 2 || end > data.size()) break;
        // The length check keeps the comparison inside the segment; the signature tells Exif from
        // other APP1 data such as XMP.
        if (marker == app1 && length >= 2 + sizeof exifSignature &&
            std::memcmp(&data[at + 4], exifSignature, sizeof exifSignature) == 0) {
            // The next segment moves down to `at`, so the walk goes on from the same place and
            // finds further Exif segments.
            data.erase(data.begin() + long(at), data.begin() + long(end));
            removed = true;
            continue;
        }
        at = end;
    }
    return removed;
}

}  // namespace

bool RemoveExifBlock(int fd, const OutputFormat& format, std::string& problem) {
    const std::string container = format.loader;
    if (container != "jpeg" && container != "webp") return true;
    if (container == "jpeg") {
        std::vector<uint8_t> data;
        if (!ReadWhole(fd, data, problem)) return false;
        return !WithoutJpegExif(data) || Rewrite(fd, data.data(), data.size(), problem);
    }

    return EditWebpFile(fd, "write the WebP without its EXIF", [](WebPMux* mux, std::string& problem) {
        const WebPMuxError deleted = WebPMuxDeleteChunk(mux, "EXIF");
        // No EXIF chunk is a success with nothing to write.
        if (deleted == WEBP_MUX_NOT_FOUND) return WebpEdit::unchanged;
        if (deleted == WEBP_MUX_OK) return WebpEdit::changed;
        problem = "libwebpmux cannot take the EXIF out of the WebP";
        return WebpEdit::failed;
    }, problem);
}

}  // namespace frontend
