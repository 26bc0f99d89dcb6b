// How the processors are shared among a batch's servers: one or two keep
// all of them; more each get a window twice their share wide, from their
// share on, so that together they cover every processor, neighbours
// overlap, and a window holds only processors the command may use.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "render/frontend/command/ServerCount.h"

namespace {

using frontend::ServerProcessors;

std::vector<int> Range(int from, int count) {
    std::vector<int> r(static_cast<size_t>(count));
    std::iota(r.begin(), r.end(), from);
    return r;
}

TEST(ServerProcessors, OneOrTwoServersKeepEveryProcessor) {
    for (const std::vector<int>& usable : {Range(0, 15), Range(0, 2), std::vector<int>{3, 9}, Range(0, 1)})
        for (int servers : {1, 2})
            for (int server = 0; server < servers; ++server)
                EXPECT_EQ(ServerProcessors(usable, server, servers), usable) << servers << " servers";
}

TEST(ServerProcessors, MoreServersEachGetAWindowAndTogetherAll) {
    struct Case {
        const char* what;
        std::vector<int> usable;
        int servers;
        size_t width;
    } cases[] = {
        {"15 processors, 8 servers", Range(0, 15), 8, 4},
        {"15 processors, 3 servers", Range(0, 15), 3, 10},
        {"4 processors, 3 servers", Range(0, 4), 3, 4},
        {"2 processors, 8 servers", Range(0, 2), 8, 2},
        {"a taskset with gaps, 3 servers", {1, 4, 5, 9, 12, 13}, 3, 4},
        {"64 processors, 15 servers", Range(0, 64), 15, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::set<int> covered;
        std::vector<std::vector<int>> windows;
        for (int server = 0; server < c.servers; ++server) {
            const std::vector<int> window = ServerProcessors(c.usable, server, c.servers);
            EXPECT_EQ(window.size(), c.width);
            EXPECT_EQ(std::set<int>(window.begin(), window.end()).size(), window.size()) << "a processor twice";
            for (int cpu : window) {
                EXPECT_NE(std::find(c.usable.begin(), c.usable.end(), cpu), c.usable.end()) << cpu;
                covered.insert(cpu);
            }
            windows.push_back(window);
        }
        EXPECT_EQ(covered, std::set<int>(c.usable.begin(), c.usable.end())) << "a processor no server has";
        for (size_t k = 1; k < windows.size(); ++k) {
            std::vector<int> shared;
            std::vector<int> a = windows[k - 1], b = windows[k];
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(shared));
            EXPECT_FALSE(shared.empty()) << "servers " << k - 1 << " and " << k << " do not overlap";
        }
    }
    // The first window begins at the first processor, the last wraps round.
    EXPECT_EQ(ServerProcessors(Range(0, 15), 0, 8), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(ServerProcessors(Range(0, 15), 7, 8), (std::vector<int>{13, 14, 0, 1}));
}

}  // namespace
