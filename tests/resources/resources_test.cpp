// The module's resources, read back from the built DLL (loaded as data, the
// way a host or the platform reads them) and compared with the designed
// tables: property list, dialog templates, string table, version, manifest.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <map>
#include <set>

#include "DialogTemplate.h"
#include "testhost/PluginDiscovery.h"
#include "testhost/StandInHost.h"

using namespace testhost;

namespace {

// The primary language fills the low ten bits and the sublanguage sits above them: 1 * 1024 + 9
// gives 1033, and 2 * 1024 + 4 gives 2052.
constexpr WORD english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);  // 1033
constexpr WORD chinese = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);  // 2052

// Compared byte for byte with the resource, so the uneven blanks after the commas are part of the
// expected value. The text is 157 characters long.
const char enableExpression[] =
    "in (LUMETRA_ImageMode, GrayScaleMode, RGBMode,CMYKMode, HSLMode, HSBMode, MultichannelMode,DuotoneMode, "
    "LabMode,Gray16Mode, RGB48Mode, CMYK64Mode, Lab48Mode)";

// Loads the module once for all tests of the suite and shares the handle through a static member.
// Loading it as a data file maps the resources without running the module's code or resolving its
// imports.
class Resources : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        module = LoadLibraryExA(StandInHost::DefaultPluginPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    static void TearDownTestSuite() {
        if (module) FreeLibrary(module);
    }
    // A failed assertion here keeps the test body from running, so no test looks up resources
    // through a null handle.
    void SetUp() override { ASSERT_NE(module, nullptr) << "cannot load " << StandInHost::DefaultPluginPath(); }

    static std::vector<uint8_t> Bytes(LPCSTR type, int number, WORD language = english) {
        return ResourceBytes(module, type, MAKEINTRESOURCEA(number), language);
    }
    static HMODULE module;
};
HMODULE Resources::module = nullptr;

// Keeps embedded and trailing zero bytes, so comparisons cover the whole value with its padding.
std::string Text(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Reads through memcpy because the bytes need not be aligned for a uint32_t. The result is
// little-endian because the platform is; the caller must make sure that four bytes exist at the
// offset.
uint32_t Le32(const std::vector<uint8_t>& v, size_t at) {
    uint32_t x;
    std::memcpy(&x, v.data() + at, 4);
    return x;
}

}  // namespace

TEST_F(Resources, PropertyListWalksNinePropertiesToItsEnd) {
    const auto bytes = Bytes("PIPL", 16000);
    ASSERT_EQ(bytes.size(), 406u);
    PropertyList list;
    std::string problem;
    ASSERT_TRUE(ParsePropertyList(bytes, &list, &problem)) << problem;
    EXPECT_EQ(list.headerWord, 1);
    EXPECT_EQ(list.reserved, 0);
    EXPECT_EQ(list.count, 9);
    // The end equals the resource size, so no bytes are left over after the ninth property.
    EXPECT_EQ(list.end, 406u);

    struct Expected {
        // Each offset is the previous one plus a 16-byte property header plus the previous value's
        // size: 0x00A + 16 + 4 = 0x01E. A value that changes size therefore moves every later
        // offset and the total of 406.
        size_t offset;
        const char* key;
        std::string value;
    };
    auto repeated = [](const std::string& s, int n) {
        std::string out;
        while (n--) out += s;
        return out;
    };
    // Values with zero bytes are built with an explicit length, because a plain literal would end
    // at the first zero. The name and category start with a length byte: 1 + 13 + 2 padding bytes
    // make 16. The category literal is split after \x0A because the C that follows is a hex digit
    // and would be taken into the escape.
    const Expected table[] = {
        {0x00A, "kind", "MFQZ"},  // 'ZQFM', low byte first
        {0x01E, "name", std::string("\x0DOmbrel Filter\0\0", 16)},
        {0x03E, "catg", std::string("\x0A" "CorvaneSDK\0\0\0\0\0", 16)},
        {0x05E, "vers", std::string("\0\0\x04\0", 4)},
        {0x072, "wx86", std::string("PluginMain\0\0", 12)},
        {0x08E, "mode", std::string("\x5F\xC0\0\0", 4)},
        {0x0A2, "enbl", std::string(enableExpression) + std::string(3, '\0')},
        {0x152, "ms32", std::string("\x80\x84\x1E\0\x80\x84\x1E\0", 8)},
        {0x16A, "fici", repeated(std::string("\x01\x01\0\0", 4), 7)},
    };
    // Must stop the test on a mismatch, since the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(list.properties.size(), std::size(table));
    for (size_t i = 0; i < std::size(table); ++i) {
        const PluginProperty& p = list.properties[i];
        SCOPED_TRACE(table[i].key);
        EXPECT_EQ(p.offset, table[i].offset);
        EXPECT_EQ(FourCharText(p.vendor), "ZQXV");
        EXPECT_EQ(FourCharText(p.key), table[i].key);
        EXPECT_EQ(p.number, 0);
        EXPECT_EQ(Text(p.value), table[i].value);
        EXPECT_EQ(p.value.size() % 4, 0u);
    }
}

TEST_F(Resources, PropertyValuesReadAsDesigned) {
    PropertyList list;
    std::string problem;
    ASSERT_TRUE(ParsePropertyList(Bytes("PIPL", 16000), &list, &problem)) << problem;

    // The stored bytes are "MFQZ"; read as a little-endian number and written from the high byte
    // down they give "ZQFM".
    EXPECT_EQ(FourCharText(Le32(list.Find(FourChar("kind"))->value, 0)), "ZQFM");
    EXPECT_EQ(Le32(list.Find(FourChar("vers"))->value, 0), 0x00040000u);
    EXPECT_EQ(list.Find(FourChar("name"))->value[0], 13);
    EXPECT_EQ(list.Find(FourChar("catg"))->value[0], 10);

    // Flag 0 is the top bit of the first byte.
    const auto& mode = list.Find(FourChar("mode"))->value;
    // The mask picks bits from the top down. The first byte, 0x5F, is 0101 1111 and gives flags 1
    // and 3 to 7; the second, 0xC0, is 1100 0000 and gives 8 and 9.
    std::set<int> set;
    for (int flag = 0; flag < 16; ++flag)
        if (mode[flag / 8] & (0x80 >> (flag % 8))) set.insert(flag);
    EXPECT_EQ(set, (std::set<int>{1, 3, 4, 5, 6, 7, 8, 9}));

    const auto& enbl = list.Find(FourChar("enbl"))->value;
    // The value holds 160 bytes: 157 characters, the terminator that strlen stops at, and two more
    // zeros that bring it to a multiple of four.
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(enbl.data())), 157u);
    const auto modes = EnabledModes(reinterpret_cast<const char*>(enbl.data()));
    // The expression lists thirteen names and twelve come back, because EnabledModes leaves out
    // the leading LUMETRA_ImageMode.
    EXPECT_EQ(modes, (std::vector<std::string>{"GrayScaleMode", "RGBMode", "CMYKMode", "HSLMode", "HSBMode",
                                               "MultichannelMode", "DuotoneMode", "LabMode", "Gray16Mode",
                                               "RGB48Mode", "CMYK64Mode", "Lab48Mode"}));

    const auto& ms32 = list.Find(FourChar("ms32"))->value;
    // The bytes 80 84 1E 00 are 0x001E8480, which is 2000000.
    EXPECT_EQ(static_cast<int32_t>(Le32(ms32, 0)), 2000000);
    EXPECT_EQ(static_cast<int32_t>(Le32(ms32, 4)), 2000000);
}


namespace {

// One expected control. The rows are matched by position, not by id, because several STATIC
// controls share the id -1.
struct ItemRow {
    const char* className;
    int32_t id;
    const char* text;  // nullptr: the text is ours to write, only non-empty
    int16_t x, y, cx, cy;
    uint32_t style;
};

void ExpectItems(const DialogTemplate& d, const std::vector<ItemRow>& rows) {
    ASSERT_EQ(d.items.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("control " + std::to_string(i + 1));
        const TemplateItem& item = d.items[i];
        EXPECT_EQ(item.className, rows[i].className);
        EXPECT_EQ(item.id, rows[i].id);
        // An empty string in a row demands an empty text, while nullptr demands one that is not
        // empty. The two must not be swapped.
        if (rows[i].text)
            EXPECT_EQ(item.text, rows[i].text);
        else
            EXPECT_FALSE(item.text.empty());
        EXPECT_EQ(item.x, rows[i].x);
        EXPECT_EQ(item.y, rows[i].y);
        EXPECT_EQ(item.cx, rows[i].cx);
        EXPECT_EQ(item.cy, rows[i].cy);
        EXPECT_EQ(item.style, rows[i].style) << std::hex << item.style;
        EXPECT_EQ(item.exStyle, 0u);
    }
}

}  // namespace

TEST_F(Resources, ParametersDialogTemplate) {
    DialogTemplate d;
    std::string problem;
    const auto bytes = Bytes(RT_DIALOG, 101);
    ASSERT_TRUE(ParseDialogTemplate(bytes, &d, &problem)) << problem;
    EXPECT_TRUE(d.extended);
    EXPECT_EQ(d.helpId, 0u);
    EXPECT_EQ(d.exStyle, 0u);
    // The style includes the 0x40 bit that makes ParseDialogTemplate read the font fields; without
    // it the size, weight and face checked below would keep their defaults.
    EXPECT_EQ(d.style, 0x80880040u) << std::hex << d.style;
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.y, 0);
    EXPECT_EQ(d.cx, 200);
    EXPECT_EQ(d.cy, 113);
    EXPECT_EQ(d.menu, "");
    EXPECT_EQ(d.className, "");
    EXPECT_EQ(d.title, "");
    EXPECT_EQ(d.pointSize, 8);
    EXPECT_EQ(d.weight, 400);
    EXPECT_EQ(d.italic, 0);
    EXPECT_EQ(d.charset, 0);
    EXPECT_EQ(d.face, "MS Sans Serif");
    ExpectItems(d, {
                       {"EDIT", 1000, "", 102, 12, 40, 14, 0x50810080},
                       {"STATIC", -1, "drop amount%[1,100]:", 6, 14, 81, 10, 0x50020000},
                       {"STATIC", -1, "drop size[1,100]:", 6, 31, 74, 8, 0x50020000},
                       {"EDIT", 1001, "", 102, 31, 40, 14, 0x50810080},
                       {"STATIC", -1, nullptr, 6, 55, 169, 8, 0x50000000},
                       {"BUTTON", 1002, "OK", 148, 12, 41, 14, 0x50010000},
                       {"BUTTON", 1003, "CANCEL", 148, 32, 41, 14, 0x50010000},
                       {"STATIC", -1, nullptr, 6, 74, 172, 8, 0x50020000},
                       {"STATIC", -1, nullptr, 6, 64, 173, 8, 0x50020000},
                   });
}

TEST_F(Resources, AboutBoxTemplate) {
    DialogTemplate d;
    std::string problem;
    ASSERT_TRUE(ParseDialogTemplate(Bytes(RT_DIALOG, 16000), &d, &problem)) << problem;
    // The plain form stores only a point size and a face for the font, so weight, italic and
    // charset are not checked here.
    EXPECT_FALSE(d.extended);
    EXPECT_EQ(d.style, 0x80C000C0u) << std::hex << d.style;
    EXPECT_EQ(d.exStyle, 0u);
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.y, 0);
    EXPECT_EQ(d.cx, 189);
    EXPECT_EQ(d.cy, 120);
    EXPECT_EQ(d.menu, "");
    EXPECT_EQ(d.className, "");
    EXPECT_EQ(d.title, "");
    EXPECT_EQ(d.pointSize, 8);
    EXPECT_EQ(d.face, "MS Sans Serif");
    ExpectItems(d, {
                       {"BUTTON", 1, "OK", 171, 7, 11, 14, 0x48010001},
                       {"BUTTON", 2, "Cancel", 172, 24, 10, 14, 0x48010000},
                       {"STATIC", 3, "Static", 16, 7, 148, 83, 0x50020000},
                       {"BUTTON", 4, nullptr, 13, 100, 67, 13, 0x50010000},
                       {"BUTTON", 5, nullptr, 91, 100, 76, 13, 0x50010000},
                   });
    // The link captions are bare host names: what "http://" is put in front of.
    for (size_t i : {3u, 4u}) {
        // Indexes 3 and 4 are the buttons with ids 4 and 5, whose rows above leave the caption
        // open.
        const std::string& caption = d.items[i].text;
        EXPECT_EQ(caption.find("://"), std::string::npos) << caption;
        EXPECT_EQ(caption.find('/'), std::string::npos) << caption;
        EXPECT_NE(caption.find('.'), std::string::npos) << caption;
    }
}

namespace {

// The strings of one string-table block (16 entries) in one language.
std::vector<std::wstring> StringBlock(HMODULE module, int block, WORD language) {
    // A block is a run of entries, each a 16-bit length in characters followed by that many UTF-16
    // units with no terminator. An unused slot is a zero length and still yields an empty string,
    // which keeps every later string at its index. No bytes give an empty list.
    const auto bytes = ResourceBytes(module, RT_STRING, MAKEINTRESOURCEA(block), language);
    std::vector<std::wstring> strings;
    size_t at = 0;
    while (at + 2 <= bytes.size() && strings.size() < 16) {
        uint16_t length;
        std::memcpy(&length, bytes.data() + at, 2);
        at += 2;
        std::wstring s(length, L'\0');
        // The length counts characters, so it is doubled for the copy; wchar_t is two bytes on
        // this platform.
        std::memcpy(&s[0], bytes.data() + at, length * 2u);
        at += length * 2u;
        strings.push_back(s);
    }
    return strings;
}

std::wstring StringResource(HMODULE module, int number, WORD language) {
    // Blocks are numbered from 1 and hold 16 consecutive ids: 102 is entry 6 of block 7, and 16000
    // is entry 0 of block 1001.
    const auto block = StringBlock(module, number / 16 + 1, language);
    // A block with fewer than 16 entries counts as missing, so the index below 16 is always valid.
    return block.size() == 16 ? block[number % 16] : L"<missing>";
}

// Makes wide text printable in failure messages; characters outside ASCII become '?', so the
// number of characters stays the same.
std::string Narrow(const std::wstring& w) {
    std::string s;
    for (wchar_t c : w) s += c < 0x80 ? static_cast<char>(c) : '?';
    return s;
}

}  // namespace

TEST_F(Resources, AboutTextHasEightLinesOf178Characters) {
    const std::string text = Narrow(StringResource(module, 16000, english));
    ASSERT_EQ(text.size(), 178u) << text;
    std::vector<std::string> lines;
    size_t from = 0;
    // Each pass cuts at a line feed and continues just after it, which keeps empty lines. The text
    // after the last line feed is added separately, so seven line feeds make eight lines.
    for (size_t lf; (lf = text.find('\n', from)) != std::string::npos; from = lf + 1)
        lines.push_back(text.substr(from, lf - from));
    lines.push_back(text.substr(from));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "Ombrel Filter");
    EXPECT_EQ(lines[1], "");
    EXPECT_NE(lines[2].find("9.0"), std::string::npos);
    EXPECT_NE(lines[3].find("2019-2026 Corvane Systems"), std::string::npos);
    EXPECT_NE(lines[4].find("rights"), std::string::npos);
    EXPECT_EQ(lines[5], "");
    EXPECT_FALSE(lines[6].empty());
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(lines[7].rfind("\t-", 0), 0u) << lines[7];
}

TEST_F(Resources, EntriesNoCodeLoads) {
    // The backslashes around ^0 in entry 16994 are characters of the resource itself, not escapes.
    // The comparison below is on wide text, so the question mark in 16992 is a real one and not a
    // replacement made by Narrow.
    const struct {
        int number;
        WORD language;
        std::wstring text;
    } table[] = {
        {102, chinese, L"\u6d4b\u8bd5\u662f\u5426\u80fd\u83b7\u53d6\u5230\u8d44\u6e90\u5b57\u7b26\u4e32\uff01"},
        {16990, english, L"An integer is required between ^1 and ^2."},
        {16991, english, L"A decimal number is required between ^1 and ^2."},
        {16992, english, L"This plug-in requires Corvane Lumetra?^1 or later functionality."},
        {16993, english, L"This plug-in is incompatible with this version of the host program."},
        {16994, english, L"the required suite \\'^0\\' is unavailable"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.number);
        EXPECT_TRUE(StringResource(module, row.number, row.language) == row.text)
            << Narrow(StringResource(module, row.number, row.language));
    }
    // The Chinese entry exists in Chinese only.
    EXPECT_TRUE(StringBlock(module, 102 / 16 + 1, english).empty());

    // This string spells its line breaks as a backslash followed by the letter n, two characters
    // each, and not as line feeds.
    const std::wstring second = StringResource(module, 16002, english);
    EXPECT_EQ(second.size(), 190u);
    size_t pairs = 0;
    // Stepping by two moves past the pair just found, so it is not counted again.
    for (size_t at = 0; (at = second.find(L"\\n", at)) != std::wstring::npos; at += 2) ++pairs;
    EXPECT_GE(pairs, 5u);
    // Eight characters are four such pairs.
    EXPECT_EQ(second.substr(second.size() - 8), L"\\n\\n\\n\\n");
    EXPECT_NE(second.find(L"Inc. All rights reserved."), std::wstring::npos);  // rights on one line
}

namespace {

// One block of the version resource. The blocks nest, and valueLength keeps the stored unit:
// characters when type is 1, bytes otherwise.
struct VersionNode {
    std::wstring key;
    std::vector<uint8_t> value;
    uint16_t valueLength = 0, type = 0;
    std::vector<VersionNode> children;
};

// Reads the node at the given offset and, by recursion, its children, and returns the offset just
// past it. Padding is worked out from the start of the whole resource, so the function needs the
// full buffer and not a slice. The returned end is not padded; the caller has to round it up
// before reading a sibling.
size_t ParseVersionNode(const std::vector<uint8_t>& b, size_t at, VersionNode* node) {
    uint16_t length, valueLength, type;
    std::memcpy(&length, &b[at], 2);
    std::memcpy(&valueLength, &b[at + 2], 2);
    std::memcpy(&type, &b[at + 4], 2);
    // The stored length covers header, key, value and children, so it also bounds the child loop.
    const size_t end = at + length;
    size_t p = at + 6;
    // The comma expression reads a unit and advances before it tests for zero, which leaves p just
    // past the terminator.
    for (uint16_t c; (std::memcpy(&c, &b[p], 2), p += 2, c != 0);) node->key += static_cast<wchar_t>(c);
    p = (p + 3) & ~size_t{3};
    // Text values are counted in characters and the rest in bytes: a length of 4 means 8 bytes of
    // text but 4 bytes of binary data.
    const size_t valueBytes = type == 1 ? valueLength * 2u : valueLength;
    node->value.assign(b.begin() + p, b.begin() + p + valueBytes);
    node->valueLength = valueLength;
    node->type = type;
    p = (p + valueBytes + 3) & ~size_t{3};
    // In a node without children the rounded-up p is at or past the end, so the loop does not run.
    while (p < end) {
        VersionNode child;
        p = ParseVersionNode(b, p, &child);
        node->children.push_back(child);
        p = (p + 3) & ~size_t{3};
    }
    return end;
}

// Drops trailing zeros, so a value compares equal whether or not its terminator was counted in the
// stored length. An empty value gives an empty string.
std::wstring ValueText(const VersionNode& n) {
    std::wstring s(n.value.size() / 2, L'\0');
    if (!s.empty()) std::memcpy(&s[0], n.value.data(), s.size() * 2);
    while (!s.empty() && s.back() == L'\0') s.pop_back();
    return s;
}

}  // namespace

TEST_F(Resources, VersionResource) {
    const auto bytes = Bytes(RT_VERSION, 1);
    ASSERT_FALSE(bytes.empty());
    VersionNode root;
    ParseVersionNode(bytes, 0, &root);
    EXPECT_TRUE(root.key == L"VS_VERSION_INFO");
    // The exact size must hold before the bytes are copied into the structure.
    ASSERT_EQ(root.value.size(), sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, root.value.data(), sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    // The high word is the major and the low word the minor number, so 0x00090000 is 9.0.
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00090000u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0u);
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00090000u);
    EXPECT_EQ(fixed.dwProductVersionLS, 0u);
    EXPECT_EQ(fixed.dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed.dwFileFlags, 0u);
    EXPECT_EQ(fixed.dwFileOS, 0x40004u);
    EXPECT_EQ(fixed.dwFileType, 2u);  // a DLL, not an application

    const VersionNode* strings = nullptr;
    const VersionNode* vars = nullptr;
    // The two branches are found by key, so their order does not matter. The pointers refer into
    // root.children and hold only while that list is unchanged.
    for (const auto& c : root.children) {
        if (c.key == L"StringFileInfo") strings = &c;
        if (c.key == L"VarFileInfo") vars = &c;
    }
    ASSERT_TRUE(strings && vars);
    ASSERT_EQ(strings->children.size(), 1u);
    const VersionNode& block = strings->children[0];
    // The key is two hex numbers: language 0409, which is 1033, and code page 04b0, which is 1200
    // for Unicode. The Translation value at the end holds the same pair, low byte first.
    EXPECT_TRUE(block.key == L"040904b0");

    // Entries are compared by position, so the order counts as well as the content. A value of "*"
    // asks only for the company name and no line break.
    const std::vector<std::pair<std::wstring, std::wstring>> expected = {
        {L"Comments", L""},
        {L"CompanyName", L"Corvane Systems Incorporated"},
        {L"FileDescription", L"Ombrel"},
        {L"FileVersion", L"9.0"},
        {L"InternalName", L"Ombrel"},
        {L"LegalCopyright", L"*"},
        {L"LegalTrademarks", L""},
        {L"OriginalFilename", L"Ombrel"},
        {L"PrivateBuild", L""},
        {L"ProductName", L"Corvane Systems Incorporated Ombrel"},
        {L"ProductVersion", L"9.0"},
        {L"SpecialBuild", L""},
    };
    ASSERT_EQ(block.children.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(Narrow(expected[i].first));
        EXPECT_TRUE(block.children[i].key == expected[i].first) << Narrow(block.children[i].key);
        const std::wstring value = ValueText(block.children[i]);
        if (expected[i].second == L"*") {
            EXPECT_NE(value.find(L"Corvane Systems Incorporated"), std::wstring::npos);
            EXPECT_EQ(value.find(L'\n'), std::wstring::npos);
        } else {
            EXPECT_TRUE(value == expected[i].second) << Narrow(value);
        }
    }
    ASSERT_EQ(vars->children.size(), 1u);
    EXPECT_TRUE(vars->children[0].key == L"Translation");
    EXPECT_EQ(vars->children[0].value, (std::vector<uint8_t>{0x09, 0x04, 0xB0, 0x04}));
}

TEST_F(Resources, ManifestTwoAndNoManifestThree) {
    // Windows uses manifest number 2 for a DLL and number 1 for an application.
    const std::string manifest = Text(Bytes(RT_MANIFEST, 2));
    ASSERT_FALSE(manifest.empty());
    EXPECT_NE(manifest.find("manifestVersion=\"1.0\""), std::string::npos);
    EXPECT_EQ(manifest.find("<dependency"), std::string::npos);
    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCEA(3), RT_MANIFEST), nullptr);
    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCEA(1), RT_MANIFEST), nullptr);
}

namespace {

// The last argument carries a pointer to the caller's set. Returning TRUE keeps the enumeration
// going; FALSE would end it after the first language and hide the others.
BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR list) {
    reinterpret_cast<std::set<WORD>*>(list)->insert(language);
    return TRUE;
}

}  // namespace

TEST_F(Resources, EverythingButTheChineseStringIsEnglish) {
    // The languages each resource exists in, as the platform enumerates them.
    const struct {
        // String tables are listed by block, not by string id: block 7 holds entry 102, 1001 holds
        // 16000 and 16002, 1062 holds 16990 and 16991, and 1063 holds 16992 to 16994.
        LPCSTR type;
        int number;
        std::set<WORD> languages;
    } table[] = {
        {"PIPL", 16000, {english}},   {RT_DIALOG, 101, {english}},  {RT_DIALOG, 16000, {english}},
        {RT_STRING, 7, {chinese}},    {RT_STRING, 1001, {english}}, {RT_STRING, 1062, {english}},
        {RT_STRING, 1063, {english}}, {RT_VERSION, 1, {english}},   {RT_MANIFEST, 2, {english}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.number);
        // A fresh set for each row. It stays empty if the resource does not exist, so a missing
        // resource fails the comparison just as an extra language does.
        std::set<WORD> found;
        EnumResourceLanguagesA(module, row.type, MAKEINTRESOURCEA(row.number), &CollectLanguage,
                               reinterpret_cast<LONG_PTR>(&found));
        EXPECT_EQ(found, row.languages);
    }
}
