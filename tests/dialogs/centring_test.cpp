// The placement arithmetic of both dialogs, for chosen geometries.
#include <gtest/gtest.h>

#include "dialogs/Centring.h"

namespace {

// POINT has no equality operator, so points are compared as text, which also prints both
// coordinates when a row fails.
std::string At(POINT p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

}  // namespace

TEST(DialogOriginOnParent, WorkedCases) {
    const RECT reference{100, 50, 1100, 850};
    const struct {
        const char* name;
        // In order: reference rectangle, dialog width and height, whether it has a system menu,
        // caption button width, screen width and height.
        DialogPlacementInput in;
        POINT expected;
    } table[] = {
        {"no system menu: two thirds of 18", {reference, 300, 200, false, 18, 1280, 1024}, {438, 250}},
        {"system menu: the whole button", {reference, 300, 200, true, 18, 1280, 1024}, {432, 250}},
        {"25 loses 8", {reference, 300, 200, false, 25, 1280, 1024}, {433, 250}},
        {"odd spare truncates", {{0, 0, 301, 203}, 100, 100, true, 0, 1280, 1024}, {100, 34}},
        {"wider and taller than the reference", {reference, 1200, 900, false, 18, 4000, 4000}, {88, 50}},
        {"exactly as wide: spare 0", {reference, 1000, 800, true, 18, 4000, 4000}, {82, 50}},
        {"overflows the right edge", {{900, 0, 1280, 400}, 300, 100, true, 18, 1100, 1024}, {800, 100}},
        {"wider than the screen", {{0, 0, 500, 400}, 1300, 100, true, 18, 1280, 1024}, {0, 100}},
        {"overflows the bottom edge", {{0, 700, 400, 1000}, 100, 300, true, 18, 1280, 850}, {132, 550}},
        {"taller than the screen", {{0, 0, 400, 400}, 100, 900, true, 18, 1280, 850}, {132, 0}},
        {"near the left edge: no clamp", {{0, 0, 310, 400}, 300, 100, true, 18, 1280, 1024}, {-13, 100}},
        {"left of the screen: no clamp", {{-500, -300, -100, 100}, 100, 100, true, 18, 1280, 1024}, {-368, -200}},
    };
    // First row: x = 100 + (1000 - 300) / 2 - 12 = 438 and y = 50 + (800 - 200) / 3 = 250.
    // Negative spare counts as 0. A box past the right or bottom edge is pulled back, but not
    // below 0: 922 + 300 exceeds 1100, so x becomes 800.
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const POINT p = DialogOriginOnParent(row.in);
        EXPECT_EQ(At(p), At(row.expected));
    }
}

TEST(CenteredOnOwner, WorkedCases) {
    const struct {
        const char* name;
        RECT owner, dialog;
        POINT expected;
    } table[] = {
        {"centred", {100, 100, 700, 500}, {0, 0, 200, 100}, {300, 250}},
        {"odd spare truncates", {0, 0, 205, 103}, {0, 0, 200, 100}, {2, 1}},
        {"3 smaller gives -1", {400, 300, 497, 397}, {0, 0, 100, 100}, {399, 299}},
        {"much smaller: negative offset", {50, 40, 60, 50}, {0, 0, 301, 201}, {-95, -55}},
        {"the dialog's own position is irrelevant", {0, 0, 400, 400}, {900, 900, 1100, 1000}, {100, 150}},
        {"no clamp to the screen", {-400, -400, -300, -300}, {0, 0, 50, 50}, {-375, -375}},
    };
    // Here both axes take half the spare, and negative spare is kept. Division truncates toward
    // zero: 97 - 100 = -3 gives -1, hence 400 - 1 = 399, where rounding down would give 398. Only
    // the size of the dialog rectangle counts.
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(At(CenteredOnOwner(row.owner, row.dialog)), At(row.expected));
    }
}
