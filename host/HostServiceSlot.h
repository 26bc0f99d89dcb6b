#pragma once
// One named host service: acquired from the host on first Access, kept until
// released at unload. Failures are thrown: errNoBasicServices ('Parm') when
// no host call has handed the basic table yet, the host's own code (as an
// unsigned 32-bit value) when it refuses.
#include <cstdint>

#include "host/HostBasicServices.h"

extern HostBasicServices* basicServices;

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
        if (!basicServices) throw static_cast<uint32_t>(0x5061726D);  // 'Parm'
        const void* table = nullptr;
        lastError = static_cast<uint32_t>(basicServices->AcquireService(serviceName, serviceVersion, &table));
        if (lastError != 0) throw lastError;
        serviceTable = static_cast<ServiceTable*>(const_cast<void*>(table));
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
