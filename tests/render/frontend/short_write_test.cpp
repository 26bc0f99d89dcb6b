// A result is never called written unless the whole of it is in its file:
// for every output format, a file that takes fewer bytes than the result
// (the process's file size limit set just below it, so the write that
// crosses it is cut short and the next one refused) makes the writing fail,
// with the system's words, wherever in the file the cut falls.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <vips/vips8>

#include "render/frontend/picture/ArrivingPixels.h"
#include "render/frontend/picture/Metadata.h"
#include "render/frontend/picture/OutputFormat.h"
#include "render/frontend/picture/PictureWriting.h"

namespace {

using frontend::ArrivingPixels;
using frontend::OutputFormat;

class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_EQ(VIPS_INIT("short_write_test"), 0);
        // A write past the limit is refused (EFBIG) instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
    }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new Environment);

// Noise, so that no format makes the picture small.
void FillNoise(ArrivingPixels& pixels, int width, int height, int planes) {
    ASSERT_TRUE(pixels.Allocate(width, height, planes));
    uint32_t state = 12345;
    ASSERT_TRUE(pixels.Fill([&](void* to, size_t bytes) {
        auto* at = static_cast<uint8_t*>(to);
        for (size_t i = 0; i < bytes; ++i) at[i] = uint8_t((state = state * 1103515245u + 12345u) >> 24);
        return true;
    }));
}

struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit limit = before;
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0) << std::strerror(errno);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &before); }
    rlimit before{};
};

// A fresh file, open for reading and writing as a result's is.
int FreshFile(std::string& path) {
    char name[] = "/tmp/short_write_test.XXXXXX";
    const int fd = mkstemp(name);
    path = name;
    return fd;
}

bool Write(const ArrivingPixels& pixels, const OutputFormat& format, int fd, std::string& problem) {
    frontend::Metadata metadata;
    frontend::Encoding encoding;
    encoding.format = &format;
    std::string notes;
    return frontend::WritePicture(pixels, metadata, encoding, fd, notes, problem);
}

TEST(ShortWrite, EveryFormatFailsWhenItsFileCannotTakeTheWholeResult) {
    ArrivingPixels pixels;
    FillNoise(pixels, 300, 200, 3);
    for (const OutputFormat& format : frontend::OutputFormats()) {
        std::string path, problem;
        int fd = FreshFile(path);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(Write(pixels, format, fd, problem)) << format.name << ": " << problem;
        const off_t whole = lseek(fd, 0, SEEK_END);
        close(fd);
        unlink(path.c_str());
        ASSERT_GT(whole, 16) << format.name;
        // Cut early, at every eighth, and in the last bytes, where a saver's
        // final flush writes them.
        std::vector<off_t> limits = {16, whole - 4096, whole - 1};
        for (int eighth = 1; eighth < 8; ++eighth) limits.push_back(whole * eighth / 8);
        for (const off_t limit : limits) {
            fd = FreshFile(path);
            ASSERT_GE(fd, 0);
            problem.clear();
            bool written;
            {
                const FileSizeLimit cut{rlim_t(limit)};
                written = Write(pixels, format, fd, problem);
            }
            const off_t got = lseek(fd, 0, SEEK_END);
            close(fd);
            unlink(path.c_str());
            EXPECT_FALSE(written) << " (" << got << " bytes in the file) " << format.name << " of " << whole << " bytes called written into a file of at most "
                                  << limit;
            EXPECT_EQ(problem, std::strerror(EFBIG)) << format.name << ", cut at " << limit;
        }
    }
}

}  // namespace
