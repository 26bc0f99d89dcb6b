#include "render/frontend/picture/TiffExifIptc.h"

#include <exiv2/exiv2.hpp>

#include <cstring>
#include <exception>
#include <functional>
#include <mutex>

#include "render/frontend/picture/WholeFile.h"
#include "render/frontend/report/PictureLine.h"

namespace frontend {

namespace {

constexpr uint8_t jpegPrefix[6] = {'E', 'x', 'i', 'f', 0, 0};

// The EXIF tags that describe a JPEG's compressed data, which EXIF allows
// in no TIFF.
bool OnlyForJpeg(const Exiv2::Exifdatum& datum) {
    const std::string key = datum.key();
    return key == "Exif.Photo.ComponentsConfiguration" || key == "Exif.Photo.CompressedBitsPerPixel" ||
           key == "Exif.Photo.PixelXDimension" || key == "Exif.Photo.PixelYDimension";
}

// Exiv2 is used by one thread at a time (its XMP toolkit is not
// thread-safe), and says nothing on stderr.
std::mutex& Exiv2Lock() {
    static std::mutex lock;
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
    return lock;
}

// IFD 0's tags that describe how a TIFF holds its pixels (layout,
// samples, strips and tiles, colour map, JPEG tables): the result's own
// stand, and one the input's block has and the result has not would
// describe pixels that are not there. The rest of that range names and
// dates the picture, and is carried.
bool DescribesTheData(const Exiv2::Exifdatum& datum) {
    if (datum.groupName() != "Image") return false;  // IFD 0
    const uint16_t tag = datum.tag();
    static const uint16_t carried[] = {0x010D, 0x010E, 0x010F, 0x0110, 0x011D, 0x0131, 0x0132,
                                       0x013B, 0x013C, 0x013E, 0x013F};
    for (uint16_t kept : carried)
        if (tag == kept) return false;
    return tag >= 0x00FE && tag <= 0x0214;
}

void AddExif(Exiv2::ExifData& into, const std::vector<uint8_t>& exif) {
    const uint8_t* block = exif.data();
    size_t size = exif.size();
    if (size > sizeof jpegPrefix && std::memcmp(block, jpegPrefix, sizeof jpegPrefix) == 0) {
        block += sizeof jpegPrefix;
        size -= sizeof jpegPrefix;
    }
    Exiv2::ExifData parsed;
    Exiv2::ExifParser::decode(parsed, block, uint32_t(size));
    for (const Exiv2::Exifdatum& datum : parsed) {
        if (datum.groupName() == "Thumbnail" || OnlyForJpeg(datum) || DescribesTheData(datum)) continue;
        // A tag of another type than its own (a block from outside may have
        // any) could make the whole directory unreadable to libtiff.
        if (datum.typeId() != Exiv2::ExifKey(datum.key()).defaultTypeId()) continue;
        if (into.findKey(Exiv2::ExifKey(datum.key())) != into.end()) continue;
        into.add(datum);
    }
}

void AddIptc(Exiv2::IptcData& into, const std::vector<uint8_t>& iptc) {
    const Exiv2::byte* record = nullptr;
    uint32_t header = 0, size = 0;
    if (Exiv2::Photoshop::locateIptcIrb(iptc.data(), long(iptc.size()), &record, &header, &size) == 0)
        Exiv2::IptcParser::decode(into, record + header, size);
    else
        Exiv2::IptcParser::decode(into, iptc.data(), uint32_t(iptc.size()));
}

}  // namespace

bool AddExifAndIptcToTiff(int fd, const std::vector<uint8_t>& exif, const std::vector<uint8_t>& iptc,
                          std::string& notes, std::string& problem) {
    if (exif.empty() && iptc.empty()) return true;
    std::vector<uint8_t> data;
    if (!ReadWhole(fd, data, problem)) return false;
    const std::lock_guard<std::mutex> hold(Exiv2Lock());
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(data.data(), long(data.size()));
        image->readMetadata();
        image->writeXmpFromPacket(true);
        // Each block on its own: one Exiv2 cannot read is left out, and the
        // line says so.
        const auto add = [&notes](const char* what, const std::function<void()>& adding) {
            try {
                adding();
            } catch (const std::exception& e) {
                AddNote(notes, std::string(what) + " left out (Exiv2 cannot read it: " + e.what() + ")");
            }
        };
        if (!exif.empty()) add("its EXIF block", [&] { AddExif(image->exifData(), exif); });
        if (!iptc.empty()) add("its IPTC record", [&] { AddIptc(image->iptcData(), iptc); });
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        if (io.open() != 0) {
            problem = "Exiv2 cannot read back the TIFF it wrote";
            return false;
        }
        const Exiv2::DataBuf written = io.read(long(io.size()));
        io.close();
        return Rewrite(fd, written.pData_, size_t(written.size_), problem);
    } catch (const std::exception& e) {
        // What Exiv2 cannot write from them: the TIFF stays as libvips
        // wrote it, without them.
        const bool both = !exif.empty() && !iptc.empty();
        AddNote(notes, std::string(both ? "its EXIF block and IPTC record" : exif.empty() ? "its IPTC record" : "its EXIF block") +
                           " left out (Exiv2 cannot write " + (both ? "them: " : "it: ") + e.what() + ")");
        return true;
    }
}

}  // namespace frontend
