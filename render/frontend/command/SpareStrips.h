#pragma once
// Memory for the decoded strips that wait for a server, given back once
// written and taken again for the next strips of the lane's pictures: a
// fresh block of a strip's size is mapped anew (Main.cpp's malloc
// settings) and costs a page fault per page. It keeps no more blocks than
// were waiting at once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace frontend {

struct StripBlock {
    std::unique_ptr<uint8_t[]> bytes;
    size_t capacity = 0;
};

class SpareStrips {
public:
    // A block of at least `bytes`; its `bytes` null when there is no memory.
    StripBlock Take(size_t bytes);
    void Give(StripBlock block);

private:
    std::mutex lock_;
    std::vector<StripBlock> spare_;
};

}  // namespace frontend
