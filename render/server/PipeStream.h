#pragma once
// Binary reads and writes on the render server's standard handles: whole
// messages moved with ReadFile and WriteFile, looping over the partial
// transfers a pipe makes, in large chunks, with no text translation.
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "render/protocol/JobRequests.h"

namespace render {

using renderprotocol::ReadResult;

ReadResult ReadExactly(HANDLE in, void* data, size_t bytes);
// Reads and drops `bytes`, for a message that cannot be kept but whose end
// must be found.
ReadResult Skip(HANDLE in, uint64_t bytes);
bool WriteAll(HANDLE out, const void* data, size_t bytes);

}  // namespace render
