#pragma once
#include <cstdint>

// The one policy for a failure caught at the module's edge (PluginMain and
// every dialog procedure): call only from inside a catch block. A 16-bit
// code thrown by the allocator passes as it is; a 32-bit host code passes
// when it fits the 16-bit cell; anything else, 'Parm' included, and a
// thrown 0 (which would read as success) become errBadParameters.
int16_t ResultCodeForCurrentException() noexcept;
