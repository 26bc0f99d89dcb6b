#include "render/frontend/picture/TiffExifIptc.h"

#include <exiv2/exiv2.hpp>

#include <cstring>
#include <exception>
#include <mutex>

#include "render/frontend/picture/WholeFile.h"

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
        if (datum.groupName() == "Thumbnail" || OnlyForJpeg(datum)) continue;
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
                          std::string& problem) {
    if (exif.empty() && iptc.empty()) return true;
    std::vector<uint8_t> data;
    if (!ReadWhole(fd, data, problem)) return false;
    const std::lock_guard<std::mutex> hold(Exiv2Lock());
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(data.data(), long(data.size()));
        image->readMetadata();
        image->writeXmpFromPacket(true);
        if (!exif.empty()) AddExif(image->exifData(), exif);
        if (!iptc.empty()) AddIptc(image->iptcData(), iptc);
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
        problem = std::string("Exiv2 cannot write its EXIF and IPTC: ") + e.what();
        return false;
    }
}

}  // namespace frontend
