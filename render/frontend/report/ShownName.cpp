/*
 * Decides whether a name can be printed as it stands, and quotes it otherwise. ShownName scans the
 * name with PrintableLength and hands it to Quoted if some byte is unprintable; Quoted scans again
 * to choose what to escape. ShownWord starts from ShownName's result and adds quoting for spaces
 * and shell characters.
 */
#include "render/frontend/report/ShownName.h"

#include <cstdio>

namespace frontend {

namespace {

// The length of the UTF-8 sequence at `at` that encodes a printable
// character, or 0: a byte that is not UTF-8, or a C0, DEL or C1 control.
size_t PrintableLength(const std::string& text, size_t at) {
    // Past the end this gives 0, which is no continuation byte, so a sequence cut short is
    // rejected.
    const auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(at);
    if (lead >= 0x20 && lead < 0x7f) return 1;
    size_t length = 0;
    unsigned code = 0, least = 0;
    if (lead >= 0xc2 && lead <= 0xdf) length = 2, code = lead & 0x1f, least = 0x80;
    else if (lead >= 0xe0 && lead <= 0xef) length = 3, code = lead & 0x0f, least = 0x800;
    else if (lead >= 0xf0 && lead <= 0xf4) length = 4, code = lead & 0x07, least = 0x10000;
    else return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3f);
    }
    const bool surrogate = code >= 0xd800 && code <= 0xdfff;
    // least rejects overlong forms: E0 80 AF decodes to 0x2f, below 0x800. C2 85 decodes to 0x85,
    // a C1 control, and is refused too.
    if (code < least || code > 0x10ffff || surrogate || (code >= 0x80 && code <= 0x9f)) return 0;
    return length;
}

// `name` as the shell's $'...' quoting writes it.
std::string Quoted(const std::string& name) {
    std::string shown = "$'";
    for (size_t at = 0; at < name.size();) {
        const size_t length = PrintableLength(name, at);
        if (length > 0) {
            const char c = name[at];
            if (c == '\\' || c == '\'') shown += '\\';
            shown.append(name, at, length);
            at += length;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(name[at++]);
        switch (c) {
            case '\n': shown += "\\n"; break;
            case '\t': shown += "\\t"; break;
            case '\r': shown += "\\r"; break;
            case 0x1b: shown += "\\E"; break;
            default: {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                shown += hex;
            }
        }
    }
    return shown + "'";
}

}  // namespace

std::string ShownName(const std::string& name) {
    bool plain = true;
    for (size_t at = 0; at < name.size() && plain;) {
        const size_t length = PrintableLength(name, at);
        plain = length > 0;
        at += length;
    }
    return plain ? name : Quoted(name);
}

std::string ShownWord(const std::string& name) {
    const std::string shown = ShownName(name);
    // Quoted output is longer than the name, so a difference means it is already quoted as one
    // word.
    if (shown != name) return shown;
    // Plain single quotes cannot contain a single quote, so it's.png becomes $'it\'s.png'.
    if (name.find('\'') != std::string::npos) return Quoted(name);
    if (!name.empty() && name.find_first_of(" \"\\$`*?[](){};&|<>#~!") == std::string::npos) return name;
    return "'" + name + "'";
}

}  // namespace frontend
