/*
 * Serves handle requests from a map of guarded memory blocks and counts how the handles are used.
 * The table's functions reach the store through the OneActive global and look up the opaque value
 * in live_; it is a key, not an address. Destroying a handle moves its value to gone_, which is
 * how a second destroy is told from a value that was never handed out.
 */
#include "testhost/HandleStore.h"

#include <cstring>
#include <stdexcept>

#include "testhost/ServiceTable.h"
#include "testhost/StandInHost.h"

namespace testhost {

namespace {

HandleStore& Store() { return OneActive<HandleStore>::Required(); }

ServiceTableOf<16> handleTable;

// Above the 2 GB a 32-bit program can address: a handle taken for a pointer
// faults at once.
constexpr uintptr_t firstHandleValue = 0xC0DE0010;
// Values run 0xC0DE0010, 0xC0DE0020 and so on. next_ only grows, so a destroyed handle's value
// does not come back within a store and gone_ stays unambiguous.
constexpr uintptr_t handleValueStep = 0x10;

}  // namespace

struct HandleCallbacks {
    static void* CreateHandle(int32_t size) {
        HandleStore& s = Store();
        // Recorded before the refusal test, so refused and negative sizes show up too.
        s.createSizes.push_back(size);
        if (s.refuseCreation || size < 0) return nullptr;
        ++s.created;
        return s.Add(static_cast<size_t>(size), 0xCD);  // new blocks hold no text
    }
    static int32_t DestroyHandle(void* handle) {
        Store().Destroy(handle);
        return 0;
    }
    static int32_t LockHandle(void* handle, int32_t lock, void** address, void** second) {
        HandleStore& s = Store();
        // The second cell is counted but not written.
        if (second) ++s.secondCellsPassed;
        if (lock != 0 && lock != 1) {
            ++s.badUnlocks;
            return 0;
        }
        lock ? ++s.lockCalls : ++s.unlockCalls;
        HandleStore::Block* block = s.Find(handle);
        if (!block) {
            ++s.unknownUses;
            return 0;
        }
        if (!lock) {
            if (block->locks == 0)
                ++s.badUnlocks;
            else
                --block->locks;
            return 0;
        }
        // Returns 0 just as a successful lock does, so the caller can tell the failure only by the
        // untouched address cell. The call has already been counted in lockCalls.
        if (s.failLocks) return 0;
        // Locks nest: two locks need two unlocks before the handle counts as unlocked.
        ++block->locks;
        *address = block->Bytes();
        return 0;
    }
    static int32_t HandleSize(void* handle) {
        HandleStore& s = Store();
        ++s.sizeCalls;
        const HandleStore::Block* block = s.Find(handle);
        if (!block) {
            ++s.unknownUses;
            return HandleStore::unknownHandleSize;
        }
        return static_cast<int32_t>(block->Size());
    }
};

HandleStore::HandleStore(StandInHost& host) : next_(firstHandleValue) {
    // The slot numbers are the contract with callers, who pick a function by its position in the
    // table.
    handleTable.Set(0, &HandleCallbacks::CreateHandle);
    handleTable.Set(1, &HandleCallbacks::DestroyHandle);
    handleTable.Set(3, &HandleCallbacks::LockHandle);
    handleTable.Set(4, &HandleCallbacks::HandleSize);
    host.OfferService(serviceName, handleTable.entries);
}

HandleStore::~HandleStore() = default;

HandleStore* HandleStore::Active() { return OneActive<HandleStore>::Find(); }

const void* HandleStore::Table() const { return handleTable.entries; }

bool HandleStore::Block::GuardsIntact() const {
    // Compares from both ends inwards: i = 0 checks the first and last bytes, i = 15 the guard
    // bytes next to the data.
    for (size_t i = 0; i < guardSize; ++i)
        if (storage[i] != guardByte || storage[storage.size() - 1 - i] != guardByte) return false;
    return true;
}

void* HandleStore::Add(size_t size, uint8_t fill) {
    Block block;
    // A 5-byte handle takes 37 bytes, with its data at offsets 16 to 20. Size 0 is valid and
    // leaves just the two guards.
    block.storage.assign(size + 2 * guardSize, guardByte);
    std::memset(block.Bytes(), fill, size);
    const uintptr_t value = next_;
    next_ += handleValueStep;
    // Map nodes stay put and moving the vector keeps its buffer, so an address given out by a lock
    // holds while other handles come and go.
    live_.emplace(value, std::move(block));
    return reinterpret_cast<void*>(value);
}

HandleStore::Block* HandleStore::Find(void* handle) {
    auto it = live_.find(reinterpret_cast<uintptr_t>(handle));
    return it == live_.end() ? nullptr : &it->second;
}

const HandleStore::Block* HandleStore::Find(void* handle) const {
    auto it = live_.find(reinterpret_cast<uintptr_t>(handle));
    return it == live_.end() ? nullptr : &it->second;
}

void* HandleStore::Make(const std::string& bytes) {
    ++made;
    void* handle = Add(bytes.size(), 0);
    if (!bytes.empty()) std::memcpy(Find(handle)->Bytes(), bytes.data(), bytes.size());
    return handle;
}

bool HandleStore::Destroy(void* handle) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    if (!handle) {
        ++nullDestroys;
        return false;
    }
    auto it = live_.find(value);
    if (it == live_.end()) {
        // The conditional picks which counter to increment.
        ++(gone_.count(value) ? doubleDestroys : unknownDestroys);
        return false;
    }
    // Guards and locks must be examined before the erase frees the block. Neither finding stops
    // the destruction.
    if (!it->second.GuardsIntact()) ++guardFaults;
    if (it->second.locks) ++destroyedLocked;
    live_.erase(it);
    gone_.insert(value);
    ++destroyed;
    return true;
}

bool HandleStore::IsLive(void* handle) const { return Find(handle) != nullptr; }

std::string HandleStore::Bytes(void* handle) const {
    const Block* block = Find(handle);
    // Callers check IsLive first when the value may be stale, as PropertyStore does.
    if (!block) throw std::logic_error("not a live handle");
    return std::string(reinterpret_cast<const char*>(block->storage.data() + guardSize), block->Size());
}

int HandleStore::LockedCount() const {
    int n = 0;
    // Adds one per locked handle, however many times it is locked.
    for (const auto& b : live_) n += b.second.locks != 0;
    return n;
}

bool HandleStore::GuardsIntact() const {
    for (const auto& b : live_)
        if (!b.second.GuardsIntact()) return false;
    return true;
}

}  // namespace testhost
