// The size check before Wine starts: a picture fits when width x height x
// planes is at most the server's limit, whatever the plane count, and no
// product wraps past 32 bits; the refusal names the size. The server's own
// check of a job agrees at each limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "render/frontend/picture/PictureLimit.h"
#include "render/protocol/RenderProtocol.h"

namespace {

namespace rp = renderprotocol;

TEST(PictureLimit, FitsUpToTheServersLimitAtEveryPlaneCount) {
    const int64_t limit = int64_t(rp::maxImageBytes);
    struct Case {
        const char* what;
        int width, height, planes;
        bool fits;
    } cases[] = {
        {"one pixel", 1, 1, 4, true},
        {"exactly the limit at 1 plane", 32768, int(limit / 32768), 1, true},
        {"a row more at 1 plane", 32768, int(limit / 32768) + 1, 1, false},
        {"exactly the limit at 4 planes", 16384, int(limit / 16384 / 4), 4, true},
        {"a row more at 4 planes", 16384, int(limit / 16384 / 4) + 1, 4, false},
        {"3 planes just under", 16384, int(limit / 16384 / 3), 3, true},
        {"3 planes just over", 16384, int(limit / 16384 / 3) + 1, 3, false},
        {"width x height past 32 bits", 70000, 70000, 1, false},
        {"the largest sides", 2147483647, 2147483647, 4, false},
    };
    for (const Case& c : cases) {
        frontend::PictureHeader header;
        header.width = c.width;
        header.height = c.height;
        header.planes = c.planes;
        const std::string problem = frontend::SizeProblem(header);
        EXPECT_EQ(problem.empty(), c.fits) << c.what << ": " << problem;
        // The server's own check, which it makes again of each job, agrees.
        rp::JobHeader job{};
        job.width = uint32_t(c.width);
        job.height = uint32_t(c.height);
        job.planes = uint32_t(c.planes);
        EXPECT_EQ(rp::JobProblem(job) == nullptr, c.fits) << c.what << ": the server's check";
        if (!c.fits) {
            EXPECT_NE(problem.find("is " + std::to_string(c.width) + " x " + std::to_string(c.height) + " pixels"),
                      std::string::npos)
                << c.what << ": " << problem;
            EXPECT_NE(problem.find("too large for the 32-bit plug-in"), std::string::npos) << c.what;
        }
    }
}

}  // namespace
