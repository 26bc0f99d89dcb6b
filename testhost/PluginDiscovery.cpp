/*
 * Reads a plug-in's property list from its resources and decides from it whether and how to load
 * the plug-in. Bytes flow from ReadPropertyListBytes through ParsePropertyList into a
 * PluginDescription, whose kind, modes and entry name LoadAsHostDoes checks before the host loads
 * anything. Failures come back as false with a text in problem.
 */
#include "testhost/PluginDiscovery.h"

#include <algorithm>
#include <cstring>

#include "testhost/StandInHost.h"

namespace testhost {

namespace {

// Copies rather than casts, because the 10-byte header leaves the fields after it unaligned. The
// caller must have checked that the bytes are there.
template <typename T>
T Read(const std::vector<uint8_t>& bytes, size_t at) {
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// A counted string: length byte, then the characters.
std::string CountedText(const std::vector<uint8_t>& v) {
    // A length that runs past the value gives an empty string. Bytes after the counted characters
    // are ignored: 3, 'a', 'b', 'c', 0 gives "abc".
    if (v.empty() || v[0] + 1u > v.size()) return {};
    return std::string(v.begin() + 1, v.begin() + 1 + v[0]);
}

// A zero-terminated string.
std::string TerminatedText(const std::vector<uint8_t>& v) {
    // Without a zero the whole value is taken.
    const auto zero = std::find(v.begin(), v.end(), 0);
    return std::string(v.begin(), zero);
}

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string FourCharText(uint32_t code) {
    std::string text(4, ' ');
    // Shifts of 24, 16, 8 and 0 put the most significant byte first: 0x61626364 becomes "abcd".
    for (int i = 0; i < 4; ++i) text[i] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
    return text;
}

const PluginProperty* PropertyList::Find(uint32_t key) const {
    // The first property with the key wins, whatever its vendor. The pointer refers into
    // properties and lasts until that vector changes.
    for (const auto& p : properties)
        if (p.key == key) return &p;
    return nullptr;
}

bool ParsePropertyList(const std::vector<uint8_t>& bytes, PropertyList* list, std::string* problem) {
    *list = {};
    // The header is 2 + 4 + 4 bytes. The list has already been reset here, and on a later failure
    // it keeps the properties read so far.
    if (bytes.size() < 10) {
        *problem = "shorter than its header";
        return false;
    }
    list->headerWord = Read<int16_t>(bytes, 0);
    list->reserved = Read<int32_t>(bytes, 2);
    list->count = Read<int32_t>(bytes, 6);
    size_t at = 10;
    // A count of zero or less reads no property and succeeds with end at 10.
    for (int32_t i = 0; i < list->count; ++i) {
        // The four fixed fields take 16 bytes and must fit before they are read.
        if (at + 16 > bytes.size()) {
            *problem = "property " + std::to_string(i) + " runs past the end";
            return false;
        }
        PluginProperty p;
        p.offset = at;
        p.vendor = Read<uint32_t>(bytes, at);
        p.key = Read<uint32_t>(bytes, at + 4);
        p.number = Read<int32_t>(bytes, at + 8);
        const int32_t length = Read<int32_t>(bytes, at + 12);
        // The sign is tested before the cast, which would turn a negative length into a huge size.
        if (length < 0 || length % 4 != 0 || at + 16 + static_cast<size_t>(length) > bytes.size()) {
            *problem = "property '" + FourCharText(p.key) + "' has a bad length " + std::to_string(length);
            return false;
        }
        p.value.assign(bytes.begin() + at + 16, bytes.begin() + at + 16 + length);
        list->properties.push_back(std::move(p));
        // A property at offset 10 with length 8 has its value at 26 to 33, and the next one starts
        // at 34.
        at += 16 + length;
    }
    list->end = at;
    return true;
}

std::vector<uint8_t> ResourceBytes(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
    HRSRC found = FindResourceExA(module, type, name, language);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const auto* data = static_cast<const uint8_t*>(LockResource(loaded));
    const DWORD size = SizeofResource(module, found);
    if (!data) return {};
    // Returned as a copy, since the resource memory belongs to the module and
    // ReadPropertyListBytes frees that module before returning.
    return std::vector<uint8_t>(data, data + size);
}

std::vector<uint8_t> ReadPropertyListBytes(const std::string& path) {
    // Mapped as data, so the plug-in's DllMain does not run and its imports are not resolved.
    HMODULE data = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!data) return {};
    auto bytes = ResourceBytes(data, "PIPL", MAKEINTRESOURCEA(16000), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    FreeLibrary(data);
    return bytes;
}

// For "in (Subject, A, B)" the pieces are Subject, A and B, and the result is A and B. Text that
// does not start with "in" or lacks its parentheses enables nothing.
std::vector<std::string> EnabledModes(const std::string& expression) {
    const std::string text = Trim(expression);
    if (text.rfind("in", 0) != 0) return {};
    const auto open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return {};
    std::vector<std::string> names;
    const std::string inside = text.substr(open + 1, close - open - 1);
    size_t from = 0;
    // The last piece sets from to one past the size, which ends the loop. With "a,b", from goes 0,
    // 2, 4.
    while (from <= inside.size()) {
        size_t comma = inside.find(',', from);
        if (comma == std::string::npos) comma = inside.size();
        names.push_back(Trim(inside.substr(from, comma - from)));
        from = comma + 1;
    }
    // The first name is what is tested (the host's image mode), not a mode.
    if (!names.empty()) names.erase(names.begin());
    return names;
}

bool PluginDescription::Enables(const std::string& imageMode) const {
    return std::find(enabledModes.begin(), enabledModes.end(), imageMode) != enabledModes.end();
}

bool DescribePlugin(const std::string& path, PluginDescription* d, std::string* problem) {
    const auto bytes = ReadPropertyListBytes(path);
    if (bytes.empty()) {
        *problem = "no property list in " + path;
        return false;
    }
    PropertyList list;
    // The description is reset only after this succeeds, so a failed parse leaves the caller's old
    // contents.
    if (!ParsePropertyList(bytes, &list, problem)) return false;
    *d = {};
    // A missing property is no error here; its field stays empty, and LoadAsHostDoes then refuses
    // an empty kind or entry name.
    if (const auto* p = list.Find(FourChar("kind")); p && p->value.size() >= 4)
        d->kind = FourCharText(Read<uint32_t>(p->value, 0));
    if (const auto* p = list.Find(FourChar("name"))) d->name = CountedText(p->value);
    if (const auto* p = list.Find(FourChar("catg"))) d->category = CountedText(p->value);
    if (const auto* p = list.Find(FourChar("wx86"))) d->entryName = TerminatedText(p->value);
    if (const auto* p = list.Find(FourChar("enbl"))) d->enabledModes = EnabledModes(TerminatedText(p->value));
    return true;
}

bool LoadAsHostDoes(StandInHost& host, const std::string& imageMode, std::string* problem) {
    return LoadAsHostDoes(host, StandInHost::DefaultPluginPath(), imageMode, problem);
}

bool LoadAsHostDoes(StandInHost& host, const std::string& path, const std::string& imageMode, std::string* problem) {
    PluginDescription d;
    if (!DescribePlugin(path, &d, problem)) return false;
    // Kind and mode are checked before Load, so a plug-in that is turned down never has its code
    // run by this function.
    if (d.kind != "ZQFM") {
        *problem = "not a filter: kind '" + d.kind + "'";
        return false;
    }
    if (!d.Enables(imageMode)) {
        *problem = "the filter is not offered for " + imageMode;
        return false;
    }
    if (d.entryName.empty() || !host.Load(path, d.entryName.c_str())) {
        *problem = "cannot load " + path + " through '" + d.entryName + "'";
        return false;
    }
    return true;
}

}  // namespace testhost
