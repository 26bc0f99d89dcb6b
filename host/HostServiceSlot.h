#pragma once
// One named host service: acquired from the host on first Access, kept until
// released at unload. Failures are thrown as unsigned 32-bit values:
// errNoBasicServices ('Parm') when no host call has handed the basic table
// yet, or when the host reports success but hands no table (the callers call
// straight into it); the host's own code when it refuses.
#include <cstdint>

#include "protocol/HostBasicServices.h"
#include "protocol/ResultCodes.h"

template <typename ServiceTable>
class HostServiceSlot {
public:
    HostServiceSlot(const char* name, int32_t version) : serviceVersion(version), serviceName(name) {}
    ~HostServiceSlot() { Release(); }
    HostServiceSlot(const HostServiceSlot&) = delete;
    HostServiceSlot& operator=(const HostServiceSlot&) = delete;

    ServiceTable* Access() {
        if (!serviceTable) Acquire();
        return serviceTable;
    }

    void Acquire() {
        if (!basicServices) throw errNoBasicServices;
        // The host writes the table straight into the slot.
        lastError = static_cast<uint32_t>(basicServices->AcquireService(
            serviceName, serviceVersion, static_cast<const void**>(static_cast<void*>(&serviceTable))));
        if (lastError != 0) throw lastError;
        if (!serviceTable) throw errNoBasicServices;
    }

    void Release() noexcept {
        if (!serviceTable || !serviceName || !basicServices) return;
        basicServices->ReleaseService(serviceName, serviceVersion);
        serviceTable = nullptr;
    }

    ServiceTable* serviceTable = nullptr;
    int32_t serviceVersion;
    const char* serviceName;
    uint32_t lastError = 0;
};
