/*
 * Answers property reads and writes from a map keyed by signature, key and index. Both functions
 * log the call first, then apply any failure set for the key, and only then hand out or store a
 * value. Handle contents are kept as plain bytes, and the HandleStore turns them into handles on
 * reading.
 */
#include "testhost/PropertyStore.h"

#include "testhost/HandleStore.h"
#include "testhost/ServiceTable.h"
#include "testhost/StandInHost.h"

namespace testhost {

namespace {

PropertyStore& Store() { return OneActive<PropertyStore>::Required(); }

ServiceTableOf<16> propertyTable;

}  // namespace

struct PropertyCallbacks {
    static int16_t ReadProperty(uint32_t signature, uint32_t key, int32_t index, int32_t* plain, void** handle) {
        PropertyStore& s = Store();
        PropertyCall call;
        call.signature = signature;
        call.key = key;
        call.index = index;
        call.plainCell = plain;
        call.handleCell = handle;
        s.calls.push_back(call);

        // Looked up before the failure test because a failing read may still have to fill the
        // plain cell.
        const PropertyStore::Value* value = s.Find(key, index, signature);
        auto failure = s.failures.find(key);
        if (failure != s.failures.end()) {
            // Lets a read return an error and yet change the plain cell; the handle cell is left
            // alone.
            if (s.failuresWriteCells && value && value->plain && plain) *plain = *value->plain;
            return failure->second;
        }
        if (!value) return PropertyStore::notFoundCode;
        // A cell is written only when the caller passed it and the value has that part. Otherwise
        // it keeps its content, and the result is still 0.
        if (plain && value->plain) *plain = *value->plain;
        if (handle && value->handle) {
            *handle = s.handles_.Make(*value->handle);
            ++s.handlesHandedOut;
        }
        return 0;
    }

    static int16_t WriteProperty(uint32_t signature, uint32_t key, int32_t index, int32_t plain, void* handle) {
        PropertyStore& s = Store();
        PropertyCall call;
        call.write = true;
        call.signature = signature;
        call.key = key;
        call.index = index;
        call.plainValue = plain;
        call.handle = handle;
        call.handleLive = s.handles_.IsLive(handle);
        // Bytes throws for a value that is not live, hence the test. The copy keeps the content as
        // it was at the call, even if the handle is destroyed later.
        if (call.handleLive) call.handleBytes = s.handles_.Bytes(handle);
        s.calls.push_back(call);

        auto failure = s.failures.find(key);
        // A refused write stays in the log but leaves the stored value unchanged.
        if (failure != s.failures.end()) return failure->second;
        PropertyStore::Value stored;
        stored.plain = plain;
        // Without a live handle the new value has no handle part, and Set replaces the whole
        // earlier entry, its bytes included.
        if (call.handleLive) stored.handle = call.handleBytes;
        s.Set(key, index, stored, signature);
        return 0;
    }
};

// The handle store is held by reference, so it must outlive the use of this object.
PropertyStore::PropertyStore(StandInHost& host, HandleStore& handles) : handles_(handles) {
    propertyTable.Set(1, &PropertyCallbacks::ReadProperty);
    propertyTable.Set(2, &PropertyCallbacks::WriteProperty);
    host.OfferService(serviceName, propertyTable.entries);
}

PropertyStore::~PropertyStore() = default;

PropertyStore* PropertyStore::Active() { return OneActive<PropertyStore>::Find(); }

void PropertyStore::Set(uint32_t key, int32_t index, Value value, uint32_t signature) {
    values_[Id{signature, key, index}] = std::move(value);
}

const PropertyStore::Value* PropertyStore::Find(uint32_t key, int32_t index, uint32_t signature) const {
    auto it = values_.find(Id{signature, key, index});
    return it == values_.end() ? nullptr : &it->second;
}

}  // namespace testhost
