// A host that loads the plug-in for each filter and unloads it afterwards,
// more often than a process has TLS indices (1088 on Windows): every cycle
// renders (thread_local random state) and has a failure thrown and caught
// inside the module (exception handling state), and afterwards the process
// has as many free TLS indices as before, no host block is out and every
// service went back.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/robust/HostChecks.h"
#include "testhost/StandInHost.h"

using namespace testhost;

namespace {

constexpr int cycles = 1200;

// The lowest free TLS index: it moves up when an index is lost.
DWORD LowestFreeTlsIndex() {
    const DWORD index = TlsAlloc();
    if (index != TLS_OUT_OF_INDEXES) TlsFree(index);
    return index;
}

void OneCycle(StandInHost& host) {
    ASSERT_TRUE(host.Load());
    host.SetDocument(Document::Pattern(12, 9, 3));
    host.refusedServices["KX Access Suite"] = -1;
    EXPECT_EQ(host.Call(5), -1) << "the refusal is contained in the module";
    host.refusedServices.clear();
    EXPECT_EQ(host.Call(3), 0);
    host.Unload();
    EXPECT_EQ(robust::UnloadLeftovers(host), "");
}

}  // namespace

TEST(LoadCycles, EachUnloadGivesBackWhatTheLoadTook) {
    {
        // What the first load takes for good (system DLLs it brings in).
        StandInHost host;
        OneCycle(host);
    }
    const DWORD before = LowestFreeTlsIndex();
    ASSERT_NE(before, TLS_OUT_OF_INDEXES);
    for (int i = 0; i < cycles && !HasFailure(); ++i) {
        SCOPED_TRACE("cycle " + std::to_string(i));
        StandInHost host;
        OneCycle(host);
    }
    EXPECT_EQ(LowestFreeTlsIndex(), before) << "TLS indices lost over " << cycles << " loads";
}
