/*
 * Decodes the bytes of a dialog template into a DialogTemplate by moving one cursor from front to
 * back. ParseDialogTemplate picks the plain or extended layout from the first four bytes, then
 * reads header, names, optional font and controls in stored order. A Reader read past the end
 * clears its ok flag and yields zero, and nothing sets the flag again, so the parser can test it
 * once per control and once at the end.
 */
#include "DialogTemplate.h"

#include <cstring>

namespace {

struct Reader {
    const std::vector<uint8_t>& b;
    size_t at = 0;
    bool ok = true;

    template <typename T>
    T Get() {
        T v{};
        if (at + sizeof v > b.size()) {
            ok = false;
            return v;
        }
        std::memcpy(&v, b.data() + at, sizeof v);
        at += sizeof v;
        return v;
    }
    void Align() { at = (at + 3) & ~size_t{3}; }
    std::string WideString() {
        std::string s;
        for (uint16_t c; ok && (c = Get<uint16_t>()) != 0;) s += c < 0x80 ? static_cast<char>(c) : '?';
        return s;
    }
    // A name or an ordinal (written "#n").
    std::string NameOrOrdinal() {
        const uint16_t first = Get<uint16_t>();
        if (first == 0) return {};
        if (first == 0xFFFF) return "#" + std::to_string(Get<uint16_t>());
        // The word just read was the first character of a name, so step back and let WideString
        // read it again.
        at -= 2;
        return WideString();
    }
};

std::string ClassName(const std::string& raw) {
    if (raw == "#128") return "BUTTON";
    if (raw == "#129") return "EDIT";
    if (raw == "#130") return "STATIC";
    if (raw == "#131") return "LISTBOX";
    if (raw == "#132") return "SCROLLBAR";
    if (raw == "#133") return "COMBOBOX";
    // Class names that are spelled out become upper case, so they compare like the mapped
    // ordinals.
    std::string upper = raw;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

constexpr uint32_t dsSetFont = 0x40;

}  // namespace

bool ParseDialogTemplate(const std::vector<uint8_t>& bytes, DialogTemplate* d, std::string* problem) {
    Reader r{bytes};
    *d = {};
    uint16_t count = 0;
    // Extended templates open with the words 1 and 0xFFFF; in a plain one these four bytes are the
    // style.
    if (bytes.size() >= 4 && bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0xFF && bytes[3] == 0xFF) {
        d->extended = true;
        r.at = 4;
        d->helpId = r.Get<uint32_t>();
        d->exStyle = r.Get<uint32_t>();
        d->style = r.Get<uint32_t>();
    } else {
        d->style = r.Get<uint32_t>();
        d->exStyle = r.Get<uint32_t>();
    }
    count = r.Get<uint16_t>();
    d->x = r.Get<int16_t>();
    d->y = r.Get<int16_t>();
    d->cx = r.Get<int16_t>();
    d->cy = r.Get<int16_t>();
    d->menu = r.NameOrOrdinal();
    d->className = r.NameOrOrdinal();
    d->title = r.WideString();
    if (d->style & dsSetFont) {
        d->pointSize = r.Get<int16_t>();
        if (d->extended) {
            d->weight = r.Get<uint16_t>();
            d->italic = r.Get<uint8_t>();
            d->charset = r.Get<uint8_t>();
        }
        d->face = r.WideString();
    }
    for (uint16_t i = 0; i < count && r.ok; ++i) {
        // Controls start on 4-byte boundaries counted from the template's start: a cursor at 53
        // moves to 56, one at 56 stays.
        r.Align();
        TemplateItem item;
        if (d->extended) {
            r.Get<uint32_t>();  // help id
            item.exStyle = r.Get<uint32_t>();
            item.style = r.Get<uint32_t>();
        } else {
            item.style = r.Get<uint32_t>();
            item.exStyle = r.Get<uint32_t>();
        }
        item.x = r.Get<int16_t>();
        item.y = r.Get<int16_t>();
        item.cx = r.Get<int16_t>();
        item.cy = r.Get<int16_t>();
        // Both reads are signed, so an id stored as all one bits becomes -1 in either form.
        item.id = d->extended ? r.Get<int32_t>() : r.Get<int16_t>();
        item.className = ClassName(r.NameOrOrdinal());
        item.text = r.NameOrOrdinal();
        const uint16_t extra = r.Get<uint16_t>();
        r.at += extra;
        d->items.push_back(item);
    }
    d->end = r.at;
    if (!r.ok) *problem = "template ends early";
    return r.ok;
}
