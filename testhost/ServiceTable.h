#pragma once
// A host service table as the plug-in sees it: 32-bit function pointers by
// position. Every entry starts out as a trap, so a call the plug-in should
// never make fails the test loudly instead of jumping to nowhere.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace testhost {

[[noreturn]] inline int32_t UnexpectedServiceEntry() {
    std::fprintf(stderr, "stand-in host: the plug-in called a service entry it never should\n");
    std::abort();
}

template <size_t N>
struct ServiceTableOf {
    void* entries[N];
    ServiceTableOf() { Reset(); }
    void Reset() {
        for (auto& e : entries) e = reinterpret_cast<void*>(&UnexpectedServiceEntry);
    }
    template <typename F>
    void Set(size_t index, F* function) {
        entries[index] = reinterpret_cast<void*>(function);
    }
};

}  // namespace testhost
