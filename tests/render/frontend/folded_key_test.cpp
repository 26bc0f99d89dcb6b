// The key under which results' names are asked about: names that some file
// system stores as one must share it (else the file system is never asked,
// and one result replaces the other there), and names no file system takes
// for one must not (else every batch would ask about them).
#include <gtest/gtest.h>

#include <string>

#include "render/frontend/command/FoldedNames.h"

namespace {

using frontend::FoldedKey;

TEST(FoldedKey, NamesAFileSystemMayTakeForOneShareIt) {
    struct Case {
        const char* what;
        std::string a, b;
    };
    const Case cases[] = {
        {"case, as FAT folds it", "IMG_0001-rain.JPG", "img_0001-rain.jpg"},
        {"a composed and a decomposed e acute", "caf\xc3\xa9.png", "cafe\xcc\x81.png"},
        {"case beyond ASCII", "\xc3\x89t\xc3\xa9.png", "\xc3\xa9t\xc3\xa9.png"},
        {"case and form together", "CAFE\xcc\x81.PNG", "caf\xc3\xa9.png"},
        {"a sharp s and its capital pair", "stra\xc3\x9f" "e.png", "STRASSE.png"},
        {"Angstrom sign and A with ring", "\xe2\x84\xab.png", "\xc3\xa5.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(FoldedKey(c.a), FoldedKey(c.b)) << c.what;
}

TEST(FoldedKey, OtherNamesKeepTheirsApart) {
    struct Case {
        const char* what;
        std::string a, b;
    };
    const Case cases[] = {
        {"another letter", "a-rain.png", "b-rain.png"},
        {"an accent more", "cafe.png", "caf\xc3\xa9.png"},
        {"bytes that are not UTF-8", "\xff.png", "\xfe.png"},
        {"another extension", "x-rain.png", "x-rain.jpg"},
    };
    for (const Case& c : cases) EXPECT_NE(FoldedKey(c.a), FoldedKey(c.b)) << c.what;
}

TEST(FoldedKey, BytesThatAreNotUtf8AreTheirOwnKey) {
    EXPECT_EQ(FoldedKey("\xff\xfe.PNG"), "\xff\xfe.PNG");
}

}  // namespace
