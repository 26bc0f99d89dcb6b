#pragma once
// A finished result read whole and put back changed, for the mends libvips
// leaves to be made after it has written a file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace frontend {

// The whole file open as `fd` into `data`; false with `problem` in the
// system's words.
bool ReadWhole(int fd, std::vector<uint8_t>& data, std::string& problem);

// `data` in place of the whole file open as `fd` (read and write), which
// ends after it, positioned there.
bool Rewrite(int fd, const uint8_t* data, size_t size, std::string& problem);

}  // namespace frontend
