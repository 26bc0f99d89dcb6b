#pragma once
// Which of its two codings a WebP file's picture is stored in: a lossless
// one's result stays lossless (libvips tells neither apart).
#include <cstddef>
#include <cstdint>

namespace frontend {

// Whether the WebP file `bytes` holds its picture (its first frame, for an
// animation) as VP8L, lossless, rather than VP8.
bool IsLosslessWebp(const uint8_t* bytes, size_t size);

}  // namespace frontend
