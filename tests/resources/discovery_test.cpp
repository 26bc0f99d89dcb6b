// The stand-in host discovers the plug-in from its property list alone.
#include <gtest/gtest.h>

#include "testhost/PluginDiscovery.h"
#include "testhost/StandInHost.h"

using namespace testhost;

TEST(Discovery, DescribesTheFilter) {
    PluginDescription d;
    std::string problem;
    ASSERT_TRUE(DescribePlugin(StandInHost::DefaultPluginPath(), &d, &problem)) << problem;
    EXPECT_EQ(d.kind, "ZQFM");
    EXPECT_EQ(d.name, "Ombrel Filter");
    EXPECT_EQ(d.category, "CorvaneSDK");
    EXPECT_EQ(d.entryName, "PluginMain");
}

// Names have to match exactly: "rgbmode" is refused although "RGBMode" is offered.
// LUMETRA_ImageMode is refused too, since the first name in the enable expression does not count
// as a mode.
TEST(Discovery, OffersTheFilterOnlyForListedModes) {
    const struct {
        const char* mode;
        bool offered;
    } table[] = {
        {"RGBMode", true},        {"GrayScaleMode", true}, {"CMYKMode", true},   {"LabMode", true},
        {"MultichannelMode", true}, {"Lab48Mode", true},   {"RGB48Mode", true},  {"BitmapMode", false},
        {"IndexedColorMode", false}, {"LUMETRA_ImageMode", false}, {"rgbmode", false}, {"", false},
    };
    // A new host per row keeps a module loaded for one mode from satisfying the Loaded check of
    // the next.
    for (const auto& row : table) {
        SCOPED_TRACE(row.mode);
        StandInHost host;
        std::string problem;
        EXPECT_EQ(LoadAsHostDoes(host, row.mode, &problem), row.offered) << problem;
        EXPECT_EQ(host.Loaded(), row.offered);
        if (row.offered) {
            EXPECT_EQ(host.Call(2, 7), 7);  // the entry point named by 'wx86' answers
        }
    }
}

TEST(Discovery, AModuleWithoutPropertyListIsNotAPlugin) {
    char self[MAX_PATH] = {};
    // A null module handle asks for the path of the running test program, which serves as the
    // module without a property list.
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    PluginDescription d;
    std::string problem;
    EXPECT_FALSE(DescribePlugin(self, &d, &problem));
    EXPECT_FALSE(problem.empty());
}

TEST(Discovery, EnableExpressionParsing) {
    // The first name, X, is left out and blanks around the others are dropped. A leading "out" or
    // missing parentheses give no modes.
    EXPECT_EQ(EnabledModes("in (X, A,B , C)"), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(EnabledModes("out (X, A)").empty());
    EXPECT_TRUE(EnabledModes("in X, A").empty());
}
