#pragma once
// The host's property service ("Lumetra Property Suite for Plug-ins") for
// the stand-in host: a store of properties keyed by signature, key and index,
// each answering with a plain value, a handle value (a new handle from the
// HandleStore at every read, the reader's to destroy), both or neither.
// Every read and write is recorded with what the plug-in passed.
//
// Construct one after the StandInHost and HandleStore it works with; it
// offers its table to the host. One is active per process at a time.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "testhost/OneActive.h"

namespace testhost {

class StandInHost;
class HandleStore;

struct PropertyCall {
    bool write = false;
    uint32_t signature = 0, key = 0;
    int32_t index = 0;
    // Reads: the cells the plug-in passed (null when it passed none).
    const void* plainCell = nullptr;
    const void* handleCell = nullptr;
    // Writes: what it passed, and the handle's bytes at that moment.
    int32_t plainValue = 0;
    void* handle = nullptr;
    bool handleLive = false;
    std::string handleBytes;
};

class PropertyStore {
public:
    static constexpr const char* serviceName = "Lumetra Property Suite for Plug-ins";
    static constexpr uint32_t vendorSignature = 0x5A515856;  // 'ZQXV'
    // This host's answer for a property it does not hold.
    static constexpr int16_t notFoundCode = -4001;

    struct Value {
        std::optional<int32_t> plain;       // written into the plain cell
        std::optional<std::string> handle;  // handed out as a new handle with these bytes
    };

    PropertyStore(StandInHost& host, HandleStore& handles);
    ~PropertyStore();
    PropertyStore(const PropertyStore&) = delete;
    PropertyStore& operator=(const PropertyStore&) = delete;

    static PropertyStore* Active();

    // A property with neither value answers 0 and writes no cell.
    void Set(uint32_t key, int32_t index, Value value, uint32_t signature = vendorSignature);
    void SetPlain(uint32_t key, int32_t plain, int32_t index = 0) { Set(key, index, {plain, std::nullopt}); }
    void SetHandle(uint32_t key, std::string bytes, int32_t index = 0) { Set(key, index, {std::nullopt, std::move(bytes)}); }
    void SetNothing(uint32_t key, int32_t index = 0) { Set(key, index, {}); }
    const Value* Find(uint32_t key, int32_t index = 0, uint32_t signature = vendorSignature) const;

    // key -> the code its reads and writes fail with; a failing call stores
    // nothing and writes no cell, unless failuresWriteCells is set, when a
    // failing read still fills the plain cell as a careless host might.
    std::map<uint32_t, int16_t> failures;
    bool failuresWriteCells = false;

    std::vector<PropertyCall> calls;
    int handlesHandedOut = 0;

private:
    friend struct PropertyCallbacks;
    OneActive<PropertyStore> active_{this, "property store"};
    using Id = std::tuple<uint32_t, uint32_t, int32_t>;  // signature, key, index
    std::map<Id, Value> values_;
    HandleStore& handles_;
};

}  // namespace testhost
