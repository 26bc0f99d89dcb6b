// The text a FAIL carries: one line, within the protocol's bound, and cut
// only between whole UTF-8 characters.
#include <gtest/gtest.h>

#include <string>

#include "render/protocol/RenderProtocol.h"

namespace {

namespace rp = renderprotocol;

std::string As(size_t count, char c) { return std::string(count, c); }

// The rows place 2-, 3- and 4-byte characters so that the bound falls before, inside or just after
// them; a cut that only counted bytes would fail the rows where it falls inside.
TEST(FailText, IsOneLineWithinTheBoundCutOnAWholeCharacter) {
    const size_t bound = rp::maxFailTextBytes;
    struct Case {
        const char* what;
        // With bound - 2 letters and a 3-byte character the text has bound + 1 bytes. A plain cut
        // would keep two bytes of that character, so `want` is the letters alone. A "\r\n" gives
        // two spaces, one for each byte.
        std::string text, want;
    } cases[] = {
        {"a short text as it is", "cannot decode photo.jpg", "cannot decode photo.jpg"},
        {"line breaks become spaces", "first\r\nsecond\nthird", "first  second third"},
        {"exactly the bound is kept", As(bound, 'a'), As(bound, 'a')},
        {"ASCII past the bound is cut at it", As(bound + 900, 'a'), As(bound, 'a')},
        {"a character that starts at the bound goes whole", As(bound, 'a') + "\xC3\xA9", As(bound, 'a')},
        {"a 2-byte character across the bound goes whole", As(bound - 1, 'a') + "\xC3\xA9", As(bound - 1, 'a')},
        {"a 3-byte character across the bound goes whole", As(bound - 2, 'a') + "\xE2\x82\xAC", As(bound - 2, 'a')},
        {"a 4-byte character across the bound goes whole", As(bound - 3, 'a') + "\xF0\x9F\x8C\xA7\xEF\xB8\x8F",
         As(bound - 3, 'a')},
        {"a character ending at the bound stays", As(bound - 3, 'a') + "\xE2\x82\xAC" + "b",
         As(bound - 3, 'a') + "\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        const std::string got = rp::FailText(c.text);
        EXPECT_EQ(got, c.want) << c.what;
        // This check and the next do not use `want`, so they would also catch a wrongly written
        // row.
        EXPECT_LE(got.size(), bound) << c.what;
        EXPECT_EQ(got.find_first_of("\r\n"), std::string::npos) << c.what;
    }
}

}  // namespace
