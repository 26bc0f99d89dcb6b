#pragma once
// --mask: where a result's drops fell, as a one-plane picture of its size:
// 255 on every pixel inside a drop's circle ((x - cx)^2 + (y - cy)^2 <
// radius^2, the pixels the plug-in may change for that drop), 0 elsewhere,
// from the drops the server says the run drew; written as PNG.
#include <cstdint>
#include <string>
#include <vector>

#include "render/protocol/RenderProtocol.h"

namespace frontend {

class DropMask {
public:
    // False when there is no memory for it.
    bool Allocate(uint32_t width, uint32_t height);
    // Marks the drop's pixels, clipped to the picture.
    void Cover(const renderprotocol::DropRecord& drop);
    // The mask as a gray PNG to the open file `fd`; false with `problem`.
    bool Write(int fd, std::string& problem) const;

private:
    uint32_t width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
};

}  // namespace frontend
