#pragma once
// Scoped ownership of host handles and their locks, so that a handle is
// unlocked and destroyed on every path, also when copying its bytes into a
// string runs out of memory and throws. Each guard keeps the table it was
// made with: releasing must not acquire the service (and so must not throw).
#include "host/ServiceSlots.h"
#include "hostutil/HandleService.h"

// Destroys the handle when it goes out of scope.
class OwnedHandle {
public:
    explicit OwnedHandle(HostHandle handle) : service_(handleSlot.Access()), handle_(handle) {}
    ~OwnedHandle() {
        if (handle_) service_->DestroyHandle(handle_);
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    HostHandle Get() const { return handle_; }

private:
    HandleService* service_;
    HostHandle handle_;
};

// Locks the handle for its scope. Address() is null when the host refused
// the lock; a refused lock is not unlocked.
class HandleLock {
public:
    explicit HandleLock(HostHandle handle) : service_(handleSlot.Access()), handle_(handle) {
        service_->LockHandle(handle_, 1, &address_, nullptr);
    }
    ~HandleLock() {
        if (address_) service_->LockHandle(handle_, 0, &address_, nullptr);
    }
    HandleLock(const HandleLock&) = delete;
    HandleLock& operator=(const HandleLock&) = delete;

    void* Address() const { return address_; }

private:
    HandleService* service_;
    HostHandle handle_;
    void* address_ = nullptr;
};
