#pragma once
// The library linked into the test program, calling the stand-in host's
// handle and property services through the module's own service slots.
// After every test, each handle the library created or was handed must have
// been destroyed exactly once and left unlocked; tests that take ownership
// of a handle destroy it themselves.
#include <gtest/gtest.h>

#include <string>

#include "host/ServiceSlots.h"
#include "hostutil/HandleService.h"
#include "plugin/ModuleState.h"
#include "testhost/HandleStore.h"
#include "testhost/PropertyStore.h"
#include "testhost/StandInHost.h"

class HostServicesTest : public ::testing::Test {
protected:
    testhost::StandInHost host;
    testhost::HandleStore handles{host};
    testhost::PropertyStore properties{host, handles};

    void SetUp() override { basicServices = static_cast<HostBasicServices*>(host.BasicServicesTable()); }

    void TearDown() override {
        EXPECT_EQ(handles.LiveCount(), 0u) << "handles left alive";
        EXPECT_EQ(handles.doubleDestroys, 0);
        EXPECT_EQ(handles.unknownDestroys, 0);
        EXPECT_EQ(handles.nullDestroys, 0);
        EXPECT_EQ(handles.destroyedLocked, 0);
        EXPECT_EQ(handles.badUnlocks, 0);
        EXPECT_EQ(handles.guardFaults, 0) << "bytes written outside a handle's block";
        EXPECT_EQ(handles.secondCellsPassed, 0);
        EXPECT_EQ(handles.destroyed, handles.created + handles.made);
        // The slots outlive this host: give the services back while its
        // table is still there.
        handleSlot.Release();
        propertySlot.Release();
        basicServices = nullptr;
    }

    static HostHandle AsHandle(void* h) { return reinterpret_cast<HostHandle>(h); }
    static void* AsHost(HostHandle h) { return reinterpret_cast<void*>(h); }
    HostHandle Make(const std::string& bytes) { return AsHandle(handles.Make(bytes)); }
    void Destroy(HostHandle h) { EXPECT_TRUE(handles.Destroy(AsHost(h))); }
};

// 16-bit text as the host's bytes (little-endian).
inline std::string WideBytes(const std::u16string& text) {
    std::string bytes;
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}
