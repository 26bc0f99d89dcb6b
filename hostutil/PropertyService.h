#pragma once
// The host's property service ("Lumetra Property Suite for Plug-ins",
// version 1), as far as this module calls it. A property is named by a
// signature and a four-character key; the index picks one of several items of
// the same kind and is 0 for keys that have only one.
#include <cstddef>
#include <cstdint>

#include "hostutil/FourCharCode.h"
#include "hostutil/HandleService.h"

struct PropertyService {
    void* unused0;
    // Either cell may be null. A handle the host hands back is the caller's
    // to destroy.
    int16_t (*ReadProperty)(uint32_t signature, uint32_t key, int32_t index, int32_t* plainValue,
                            HostHandle* handleValue);
    int16_t (*WriteProperty)(uint32_t signature, uint32_t key, int32_t index, int32_t plainValue,
                             HostHandle handleValue);
};

static_assert(offsetof(PropertyService, ReadProperty) == 4);
static_assert(offsetof(PropertyService, WriteProperty) == 8);

// All properties this module touches live under the host vendor's signature.
constexpr uint32_t hostVendorSignature = FourCharCode("ZQXV");
