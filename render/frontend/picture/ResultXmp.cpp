#include "render/frontend/picture/ResultXmp.h"

#include <exempi/xmp.h>
#include <exempi/xmpconsts.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

namespace frontend {

namespace {

struct XmpFree {
    void operator()(XmpPtr xmp) const { xmp_free(xmp); }
};
struct XmpStringFree {
    void operator()(XmpStringPtr text) const { xmp_string_free(text); }
};
using Packet = std::unique_ptr<std::remove_pointer<XmpPtr>::type, XmpFree>;
using Text = std::unique_ptr<std::remove_pointer<XmpStringPtr>::type, XmpStringFree>;

// Exempi's toolkit is set up once for the process and never torn down:
// results may still be written while the command ends.
bool StartExempi() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] { started = xmp_init(); });
    return started;
}

// Sets the property to `value` when the packet has it with another value.
bool Correct(XmpPtr xmp, const char* schema, const char* name, const std::string& value) {
    const Text now(xmp_string_new());
    if (!xmp_get_property(xmp, schema, name, now.get(), nullptr) || value == xmp_string_cstr(now.get())) return false;
    return xmp_set_property(xmp, schema, name, value.c_str(), 0);
}

// Packets often end in NULs and padding that are not XML.
size_t XmlLength(const std::vector<uint8_t>& xmp) {
    size_t length = xmp.size();
    while (length && xmp[length - 1] == 0) --length;
    return length;
}

}  // namespace

int XmpOrientation(const std::vector<uint8_t>& xmp) {
    if (xmp.empty() || !StartExempi()) return 0;
    const Packet packet(xmp_new(reinterpret_cast<const char*>(xmp.data()), XmlLength(xmp)));
    if (!packet) return 0;
    int32_t orientation = 0;
    if (!xmp_get_property_int32(packet.get(), NS_TIFF, "Orientation", &orientation, nullptr)) return 0;
    return orientation >= 1 && orientation <= 8 ? orientation : 0;
}

std::vector<uint8_t> XmpForResult(const std::vector<uint8_t>& xmp, int width, int height) {
    if (xmp.empty() || !StartExempi()) return xmp;
    const size_t length = XmlLength(xmp);
    const Packet packet(xmp_new(reinterpret_cast<const char*>(xmp.data()), length));
    if (!packet) return xmp;

    bool changed = Correct(packet.get(), NS_TIFF, "Orientation", "1");
    changed |= Correct(packet.get(), NS_TIFF, "ImageWidth", std::to_string(width));
    changed |= Correct(packet.get(), NS_TIFF, "ImageLength", std::to_string(height));
    changed |= Correct(packet.get(), NS_EXIF, "PixelXDimension", std::to_string(width));
    changed |= Correct(packet.get(), NS_EXIF, "PixelYDimension", std::to_string(height));
    if (xmp_has_property(packet.get(), NS_XAP, "Thumbnails"))
        changed |= xmp_delete_property(packet.get(), NS_XAP, "Thumbnails");
    if (!changed) return xmp;

    // A packet that came in its <?xpacket?> wrapper keeps one.
    const std::string start(reinterpret_cast<const char*>(xmp.data()), std::min<size_t>(length, 64));
    const uint32_t options = start.find("<?xpacket") == std::string::npos ? XMP_SERIAL_OMITPACKETWRAPPER : 0;
    const Text serialized(xmp_string_new());
    if (!xmp_serialize(packet.get(), serialized.get(), options, 0)) return xmp;
    const char* text = xmp_string_cstr(serialized.get());
    return std::vector<uint8_t>(text, text + std::strlen(text));
}

}  // namespace frontend
