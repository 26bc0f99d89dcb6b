// The run's working copy: a byte-for-byte copy of the delivered pixels
// whatever the size (slice edges, a last short slice, fewer slices than
// threads) and however many threads make it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "plugin/WorkingCopy.h"

TEST(WorkingCopy, EqualsThePixelsForEverySizeAndThreadCount) {
    constexpr size_t slice = size_t{1} << 20;
    const size_t sizes[] = {1, 4095, slice - 1, slice, slice + 1, 3 * slice + 17, 9 * slice};
    const int32_t threadCounts[] = {0, 1, 2, 3, 8, 64};
    std::vector<uint8_t> pixels(9 * slice + 64);
    uint32_t state = 12345;
    for (uint8_t& b : pixels) b = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);

    for (size_t bytes : sizes)
        for (int32_t threads : threadCounts) {
            SCOPED_TRACE(testing::Message() << bytes << " bytes on " << threads << " threads");
            const uint8_t* source = pixels.data() + 7;  // an unaligned start, as a host may hand over
            const WorkingCopy copy = CopyOfPixels(source, bytes, threads);
            ASSERT_TRUE(copy);
            EXPECT_TRUE(std::equal(source, source + bytes, copy.get())) << "the copy differs";
        }
}
