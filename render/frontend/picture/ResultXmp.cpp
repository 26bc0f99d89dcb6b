#include "render/frontend/picture/ResultXmp.h"

#include <exempi/xmpconsts.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <mutex>

#include "render/frontend/picture/MetadataOwners.h"
#include "render/frontend/picture/XmpBounds.h"

namespace frontend {

namespace {

// Exempi's toolkit is set up once for the process and never torn down:
// results may still be written while the command ends.
// Exempi writes its parser's complaint about a packet to std::cerr, which
// the command itself never writes to: what a packet it cannot read means
// for the result is said on the picture's line instead.
bool StartExempi() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        std::cerr.setstate(std::ios_base::badbit);
        started = xmp_init();
    });
    return started;
}

// The properties made true of the result, by the names a scan of a packet
// finds them by.
constexpr const char* pixelProperties[] = {"Orientation",     "ImageWidth",      "ImageLength",
                                           "PixelXDimension", "PixelYDimension", "Thumbnails"};

bool Holds(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// Sets the property to `value` when the packet has it otherwise: with
// another value, or as a struct or an array, which it never is.
bool Correct(XmpPtr xmp, const char* schema, const char* name, const std::string& value) {
    const XmpStringOwner now(xmp_string_new());
    uint32_t options = 0;
    if (!xmp_get_property(xmp, schema, name, now.get(), &options)) return false;
    const bool simple = XMP_IS_PROP_SIMPLE(options);
    if (simple && value == xmp_string_cstr(now.get())) return false;
    if (!simple) xmp_delete_property(xmp, schema, name);
    return xmp_set_property(xmp, schema, name, value.c_str(), 0);
}

// Packets often end in NULs that are not XML. Nothing after a NUL is: a
// PNG's text chunk ends there (libpng takes the packet as a C string), and
// a reader may too, so a packet with bytes past one is only what comes
// before it, in every format.
size_t XmlLength(const std::vector<uint8_t>& xmp) {
    return size_t(std::find(xmp.begin(), xmp.end(), 0) - xmp.begin());
}

}  // namespace

int XmpOrientation(const std::vector<uint8_t>& xmp) {
    const size_t length = XmlLength(xmp);
    if (!length || !XmpPastLimits(xmp.data(), length).empty() || !StartExempi()) return 0;
    const XmpOwner packet(xmp_new(reinterpret_cast<const char*>(xmp.data()), length));
    if (!packet) return 0;
    int32_t orientation = 0;
    if (!xmp_get_property_int32(packet.get(), NS_TIFF, "Orientation", &orientation, nullptr)) return 0;
    return orientation >= 1 && orientation <= 8 ? orientation : 0;
}

std::vector<uint8_t> XmpForResult(const std::vector<uint8_t>& xmp, int width, int height, std::string& note) {
    note.clear();
    if (xmp.empty()) return xmp;
    const size_t length = XmlLength(xmp);
    const bool cut = std::find_if(xmp.begin() + long(length), xmp.end(), [](uint8_t b) { return b != 0; }) != xmp.end();
    const std::string text(reinterpret_cast<const char*>(xmp.data()), length);
    const std::vector<uint8_t> unchanged = cut ? std::vector<uint8_t>(xmp.begin(), xmp.begin() + long(length)) : xmp;
    if (Holds(text, "HasExtendedXMP")) note = "the extended part of its XMP left out (libvips reads the main part alone)";
    // A packet that is not read cannot be made true of the result: carried
    // as it is while it names nothing of the pixels, left out otherwise.
    const auto unread = [&](const std::string& why) {
        for (const char* name : pixelProperties)
            if (Holds(text, name)) {
                note = "its XMP packet left out: " + why;
                return std::vector<uint8_t>();
            }
        return unchanged;
    };
    const std::string past = XmpPastLimits(xmp.data(), length);
    if (!past.empty()) return unread("it is " + past + ", past what is read to make it true of the result");
    if (!StartExempi()) return unchanged;
    const XmpOwner packet(xmp_new(text.data(), text.size()));
    if (!packet) return unread("Exempi cannot read it, so it cannot be made true of the result");

    bool changed = Correct(packet.get(), NS_TIFF, "Orientation", "1");
    changed |= Correct(packet.get(), NS_TIFF, "ImageWidth", std::to_string(width));
    changed |= Correct(packet.get(), NS_TIFF, "ImageLength", std::to_string(height));
    changed |= Correct(packet.get(), NS_EXIF, "PixelXDimension", std::to_string(width));
    changed |= Correct(packet.get(), NS_EXIF, "PixelYDimension", std::to_string(height));
    if (xmp_has_property(packet.get(), NS_XAP, "Thumbnails"))
        changed |= xmp_delete_property(packet.get(), NS_XAP, "Thumbnails");
    if (!changed) return unchanged;

    // A packet that came in its <?xpacket?> wrapper keeps one.
    const uint32_t options = text.substr(0, 64).find("<?xpacket") == std::string::npos ? XMP_SERIAL_OMITPACKETWRAPPER : 0;
    const XmpStringOwner serialized(xmp_string_new());
    if (!xmp_serialize(packet.get(), serialized.get(), options, 0)) return unchanged;
    const char* out = xmp_string_cstr(serialized.get());
    return std::vector<uint8_t>(out, out + std::strlen(out));
}

}  // namespace frontend
