#pragma once
// How a host finds the plug-in: from its property list alone ("PIPL"
// resource 16000, English (United States)), read out of the file loaded as
// data, before any of its code runs.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testhost {

class StandInHost;

// 'abcd' <-> the 32-bit value whose most significant byte is 'a'.
std::string FourCharText(uint32_t code);
constexpr uint32_t FourChar(const char (&c)[5]) {
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
           uint32_t(uint8_t(c[3]));
}

struct PluginProperty {
    size_t offset = 0;  // of the property's first byte in the list
    uint32_t vendor = 0, key = 0;
    int32_t number = 0;
    std::vector<uint8_t> value;
};

struct PropertyList {
    int16_t headerWord = 0;
    int32_t reserved = 0;
    int32_t count = 0;
    std::vector<PluginProperty> properties;
    size_t end = 0;  // where the walk stopped

    const PluginProperty* Find(uint32_t key) const;
};

// Walks the list; false (with `problem` set) when a length runs past the end
// or is not a multiple of four.
bool ParsePropertyList(const std::vector<uint8_t>& bytes, PropertyList* list, std::string* problem);

// A resource's bytes, or empty when the module has no such resource.
std::vector<uint8_t> ResourceBytes(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
// The module's property list bytes (read from the file loaded as data).
std::vector<uint8_t> ReadPropertyListBytes(const std::string& path);

// The mode names an enable expression "in (subject, Mode1, Mode2, ...)" lists.
std::vector<std::string> EnabledModes(const std::string& expression);

struct PluginDescription {
    std::string kind, name, category, entryName;
    std::vector<std::string> enabledModes;
    bool Enables(const std::string& imageMode) const;
};
bool DescribePlugin(const std::string& path, PluginDescription* description, std::string* problem);

// Loads the plug-in as a host does: only a filter ('ZQFM') that the enable
// expression offers for `imageMode`, through the entry point 'wx86' names.
bool LoadAsHostDoes(StandInHost& host, const std::string& imageMode, std::string* problem);
bool LoadAsHostDoes(StandInHost& host, const std::string& path, const std::string& imageMode, std::string* problem);

}  // namespace testhost
