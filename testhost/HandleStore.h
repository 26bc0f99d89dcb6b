#pragma once
// The host's handle service ("Lumetra Handle Suite for Plug-ins") for the
// stand-in host. Handles are host-owned blocks behind opaque values that
// point nowhere the plug-in could read, so only the service reaches their
// bytes. Every handle is accounted for: made by the host or created by the
// plug-in, destroyed once, or destroyed again, or never known at all.
//
// Construct one after the StandInHost it serves; it offers its table there.
// One HandleStore is active per process at a time, found by the service
// functions through a global as the host's own are.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testhost/OneActive.h"

namespace testhost {

class StandInHost;

class HandleStore {
public:
    static constexpr const char* serviceName = "Lumetra Handle Suite for Plug-ins";
    // What HandleSize answers for a value that is not a live handle.
    static constexpr int32_t unknownHandleSize = -1;

    explicit HandleStore(StandInHost& host);
    ~HandleStore();
    HandleStore(const HandleStore&) = delete;
    HandleStore& operator=(const HandleStore&) = delete;

    static HandleStore* Active();
    const void* Table() const;

    // ---- the host's side
    // A handle the host fills itself, as it does for property values.
    void* Make(const std::string& bytes);
    // What DestroyHandle does; false for anything but a live handle.
    bool Destroy(void* handle);
    bool IsLive(void* handle) const;
    std::string Bytes(void* handle) const;  // a live handle's bytes
    size_t LiveCount() const { return live_.size(); }
    int LockedCount() const;   // live handles locked right now
    bool GuardsIntact() const;  // of the live handles (destroyed ones: guardFaults)

    // ---- switches
    bool failLocks = false;        // LockHandle leaves the address cell as it is
    bool refuseCreation = false;   // CreateHandle answers null

    // ---- what the plug-in did
    int created = 0;          // through CreateHandle
    int made = 0;             // by Make
    int destroyed = 0;        // live handles destroyed
    int doubleDestroys = 0;   // destroyed again after being destroyed
    int unknownDestroys = 0;  // never a handle of this host
    int nullDestroys = 0;
    int destroyedLocked = 0;  // destroyed while still locked
    int badUnlocks = 0;       // unlocked without being locked, or a lock flag other than 0 and 1
    int guardFaults = 0;      // bytes around a block found changed when it was destroyed
    int unknownUses = 0;      // size or lock asked of a value that is not a live handle
    int secondCellsPassed = 0;  // LockHandle's second cell was not null
    int lockCalls = 0, unlockCalls = 0, sizeCalls = 0;
    std::vector<int32_t> createSizes;

private:
    friend struct HandleCallbacks;
    struct Block {
        std::vector<uint8_t> storage;  // guard, the handle's bytes, guard
        int locks = 0;
        uint8_t* Bytes() { return storage.data() + guardSize; }
        size_t Size() const { return storage.size() - 2 * guardSize; }
        bool GuardsIntact() const;
    };
    static constexpr size_t guardSize = 16;
    static constexpr uint8_t guardByte = 0xC9;

    OneActive<HandleStore> active_{this, "handle store"};
    void* Add(size_t size, uint8_t fill);
    Block* Find(void* handle);
    const Block* Find(void* handle) const;

    std::map<uintptr_t, Block> live_;
    std::set<uintptr_t> gone_;
    uintptr_t next_;
};

}  // namespace testhost
