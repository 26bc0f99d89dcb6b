// The module's own statics seen from outside, through a test build of the
// module with probe entry points (services_probe.dll, otherwise the same
// objects as Ombrel.dll): every allocation form through the tracker, the
// order of releases and reports at unload, and the module instance lookup
// with DllMain's handle.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/MemoryWatch.h"
#include "testhost/StandInHost.h"

using namespace testhost;
using Events = std::vector<std::string>;

namespace {

// Swaps the file name in the default plug-in path for the probe build's. With no separator in the
// path, find_last_of gives npos, npos + 1 wraps to 0, and the bare DLL name is left for the loader
// to find.
std::string ProbePath() {
    std::string path = StandInHost::DefaultPluginPath();
    return path.substr(0, path.find_last_of("\\/") + 1) + "services_probe.dll";
}

// Entry points of the loaded probe module. They point into the DLL, so they are dead after
// host.Unload(); a test that unloads may look only at what the host recorded.
struct Probe {
    void (*UseBasicServices)(void*);
    MemoryWatch* (*Watch)();
    // As the tests build it, `form` is 0 or 1, plus 2 for the nothrow variants and plus 4 for the
    // aligned ones. The result is 0 or the code that was thrown, and a nothrow failure is 0 with a
    // null `out`.
    int32_t (*Allocate)(int32_t form, uint32_t n, uint32_t alignment, void** out);
    // Release has its own numbering: forms 0 to 5 take plain blocks and 6 to 11 take aligned ones,
    // so an allocation form number can't simply be reused here.
    void (*Release)(int32_t form, void* p, uint32_t n, uint32_t alignment);
    int32_t (*Library)(int32_t what, uint32_t n);
    int32_t (*AccessSlot)(int32_t number);
    void (*ReleaseAllServices)();
    HINSTANCE (*ModuleInstance)(uint32_t token, int32_t* code);
};

// The assertion needs a void function and leaves only Find, so SetUp goes on to look up the
// remaining names. The failure still counts as fatal, and gtest then skips the test body, so a
// null entry is not called.
template <typename F>
void Find(HMODULE module, const char* name, F& f) {
    f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    ASSERT_NE(f, nullptr) << name;
}

class ModuleStatics : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.Load(ProbePath())) << "cannot load " << ProbePath();
        // Many tests expect the debug output to be empty, which would prove nothing if the text
        // were not being captured.
        ASSERT_TRUE(host.debugOutputCaptured);
        HMODULE m = host.Module();
        Find(m, "ProbeUseBasicServices", probe.UseBasicServices);
        Find(m, "ProbeMemoryWatch", probe.Watch);
        Find(m, "ProbeAllocate", probe.Allocate);
        Find(m, "ProbeRelease", probe.Release);
        Find(m, "ProbeLibrary", probe.Library);
        Find(m, "ProbeAccessSlot", probe.AccessSlot);
        Find(m, "ProbeReleaseAllServices", probe.ReleaseAllServices);
        Find(m, "ProbeModuleInstance", probe.ModuleInstance);
    }
    void UseHostServices() { probe.UseBasicServices(host.BasicServicesTable()); }
    // The live host block that holds `p`, or null.
    uint8_t* BlockHolding(const void* p, uint32_t* size = nullptr) const {
        for (const auto& [block, bytes] : host.liveBlocks) {
            auto* base = static_cast<uint8_t*>(block);
            // Half-open range: a pointer one past the last byte does not belong to the block.
            if (p >= base && p < base + bytes) {
                if (size) *size = bytes;
                return base;
            }
        }
        return nullptr;
    }

    StandInHost host;
    Probe probe{};
};

// Indexed directly by slot number, hence the null at 0. Each entry is the service name, a space
// and the version, spelled as the host's event log writes it after "acquire " or "release ".
const char* const slotNames[17] = {
    nullptr,
    "3f6c2a1e-8b4d-4e7a-9c15-2d8e6b0a4f71 2",
    "a91d5e47-0c3b-4f28-b6e9-57d10c8a2e34 2",
    "6be04f83-d2a9-4c1e-8f57-e3b9a06d1c28 2",
    "d4a87c19-5f6e-4b03-a2d8-91c4e7f3b560 1",
    "0e5b93d6-7a12-4c8f-b3e4-c6f28d19a7b5 1",
    "Lumetra UIHooks Suite for Plug-ins 1",
    "Lumetra Handle Suite for Plug-ins 2",
    "CV ZString Suite 1",
    "KX Access Suite 3",
    "Lumetra GetFileList Suite for Plug-ins 4",
    "Lumetra Buffer Suite for Plug-ins 1",
    "Lumetra ChannelPorts Suite for Plug-ins 3",
    "KX Runtime Suite 5",
    "Lumetra Property Suite for Plug-ins 1",
    "Lumetra Alias Utility Suite 1",
    "Lumetra Resource Suite for Plug-ins 3",
};

}  // namespace

// ---- load and unload

TEST_F(ModuleStatics, LoadingAndUnloadingAnUnusedModuleCallsNothing) {
    // Ends the load made by SetUp, so the log covers two full cycles. The module is never given
    // basic services here, and its static destructors must cope with that.
    host.Unload();
    ASSERT_TRUE(host.Load(ProbePath()));
    host.Unload();
    EXPECT_TRUE(host.eventLog.empty());
}

TEST_F(ModuleStatics, EachSlotAcquiresItsNameAndVersionOnFirstAccess) {
    UseHostServices();
    for (int32_t slot = 1; slot <= 16; ++slot) {
        SCOPED_TRACE(slot);
        host.eventLog.clear();
        EXPECT_EQ(probe.AccessSlot(slot), 0);
        // The log is cleared once per slot, before both accesses, so a second acquisition would
        // show up as an extra event.
        EXPECT_EQ(probe.AccessSlot(slot), 0);
        EXPECT_EQ(host.eventLog, Events{std::string("acquire ") + slotNames[slot]});
    }
}

TEST_F(ModuleStatics, AtUnloadSlotsReleaseFromSixteenDownThenTheTrackerReports) {
    UseHostServices();
    // The order is mixed and 9 comes twice, so the expected list can only come from slot numbers,
    // not from the order of use, and slot 9 must still be released just once.
    for (int32_t slot : {3, 16, 9, 1, 12, 9, 7, 6}) ASSERT_EQ(probe.AccessSlot(slot), 0);
    void* left[2];
    ASSERT_EQ(probe.Allocate(0, 10, 0, &left[0]), 0);
    ASSERT_EQ(probe.Allocate(1, 20, 0, &left[1]), 0);

    host.eventLog.clear();
    host.Unload();
    // Seven distinct slots were used, so seven releases come first, from 16 down to 1. The tracker
    // then prints one INDEX line and one MEMORY line for each of the two blocks still held. Slots
    // destroyed after the tracker would change this order.
    const Events expected = {
        std::string("release ") + slotNames[16], std::string("release ") + slotNames[12],
        std::string("release ") + slotNames[9],  std::string("release ") + slotNames[7],
        std::string("release ") + slotNames[6],  std::string("release ") + slotNames[3],
        std::string("release ") + slotNames[1],  "debug MW:INDEX NOT ZERO!\n",
        "debug MW:MEMORY NOT ZERO!\n",           "debug MW:MEMORY NOT ZERO!\n",
    };
    EXPECT_EQ(host.eventLog, expected);
    EXPECT_EQ(host.liveBlocks.size(), 2u);  // reported, not freed
}

namespace {

std::vector<std::pair<std::string, int32_t>> secondTableReleases;
// A table entry is a plain function pointer with no room for a context, so the calls are recorded
// in a namespace-scope vector, which the test must clear before use.
int32_t RecordRelease(const char* name, int32_t version) {
    secondTableReleases.emplace_back(name, version);
    return 0;
}

}  // namespace

TEST_F(ModuleStatics, UnloadReleasesThroughTheMostRecentBasicServices) {
    UseHostServices();
    ASSERT_EQ(probe.AccessSlot(10), 0);
    void* entries[8];
    std::memcpy(entries, host.BasicServicesTable(), sizeof entries);
    // Entry 1 is the release operation; the other copied entries still lead to the host. The
    // module works through this array during Unload, so `entries` has to stay alive until then.
    entries[1] = reinterpret_cast<void*>(&RecordRelease);
    probe.UseBasicServices(entries);
    secondTableReleases.clear();
    host.Unload();
    // Slot 10 was acquired through the host's own table, yet the release goes to the replacement:
    // a slot does not remember which table it was acquired from.
    EXPECT_TRUE(host.released.empty());
    ASSERT_EQ(secondTableReleases.size(), 1u);
    EXPECT_EQ(secondTableReleases[0].first, "Lumetra GetFileList Suite for Plug-ins");
    EXPECT_EQ(secondTableReleases[0].second, 4);
}

TEST_F(ModuleStatics, ReleaseAllServicesTakesTheHandleSlotBeforeTheUiHooksSlot) {
    UseHostServices();
    for (int32_t slot = 16; slot >= 1; --slot) ASSERT_EQ(probe.AccessSlot(slot), 0);
    host.eventLog.clear();
    probe.ReleaseAllServices();
    // Ascending order except that 7 comes before 6. This differs from unloading, where the
    // destructors run from 16 down and so reach 7 before 6 without a special case.
    Events expected;
    for (int32_t slot : {1, 2, 3, 4, 5, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16})
        expected.push_back(std::string("release ") + slotNames[slot]);
    EXPECT_EQ(host.eventLog, expected);
    host.eventLog.clear();
    host.Unload();
    EXPECT_TRUE(host.eventLog.empty());  // nothing held any more
}

TEST_F(ModuleStatics, SlotFailuresAreThrownAsUnsigned32BitCodes) {
    // The probe returns the thrown unsigned code as int32_t, and the cast turns it back. A host
    // code of -77 makes the same trip: thrown as 0xFFFFFFB3, returned as -77.
    EXPECT_EQ(static_cast<uint32_t>(probe.AccessSlot(9)), 0x5061726Du);  // before any host call
    EXPECT_TRUE(host.eventLog.empty());
    UseHostServices();
    host.refusedServices["KX Runtime Suite"] = -77;
    EXPECT_EQ(probe.AccessSlot(13), -77);
    host.refusedServices.clear();
    EXPECT_EQ(probe.AccessSlot(13), 0);
    // The refused request and the repeated one are both recorded. Slot 9 adds nothing because it
    // failed before reaching the host.
    EXPECT_EQ(host.acquired.size(), 2u);
}

// ---- the replaced operators

TEST_F(ModuleStatics, EveryAllocationFormDrawsATrackedHostBlockThatEveryMatchingReleaseFormGivesBack) {
    UseHostServices();
    MemoryWatch* watch = probe.Watch();
    // Every allocation form of a family is paired with every release form of the same family,
    // which makes 24 + 24 + 4 + 4 = 56 round trips. Plain and aligned forms are never mixed, since
    // their block layouts differ.
    struct Family {
        const char* name;
        std::vector<int32_t> allocForms, releaseForms;
        uint32_t alignment;
    };
    const Family families[] = {
        {"plain", {0, 1, 2, 3}, {0, 1, 2, 3, 4, 5}, 0},
        {"aligned to 64", {4, 5, 6, 7}, {6, 7, 8, 9, 10, 11}, 64},
        {"aligned to 32", {4, 6}, {6, 9}, 32},
        {"aligned to 4096", {5, 7}, {8, 11}, 4096},
    };
    const uint32_t n = 40;
    for (const Family& f : families) {
        for (int32_t allocForm : f.allocForms) {
            for (int32_t releaseForm : f.releaseForms) {
                SCOPED_TRACE(std::string(f.name) + ": new form " + std::to_string(allocForm) + ", delete form " +
                             std::to_string(releaseForm));
                host.allocSizes.clear();
                void* p = nullptr;
                ASSERT_EQ(probe.Allocate(allocForm, n, f.alignment, &p), 0);
                ASSERT_EQ(host.allocSizes.size(), 1u);
                uint32_t blockSize = 0;
                uint8_t* base = BlockHolding(p, &blockSize);
                ASSERT_NE(base, nullptr);
                EXPECT_EQ(watch->trackedCount, 1);
                // The tracker stores the address just past the four leading bytes, not the host's
                // block address, while the stored size is that of the whole block. For aligned
                // forms this is not the caller's pointer either.
                EXPECT_EQ(watch->trackedPointers[0], base + 4);
                EXPECT_EQ(watch->trackedSizes[0], blockSize);
                if (f.alignment == 0) {
                    EXPECT_EQ(blockSize, n + 8);
                    EXPECT_EQ(p, base + 4);
                } else {
                    // Room for the worst alignment shift and one stored pointer, plus four bytes
                    // at each end. With 4-byte pointers, 40 bytes aligned to 64 need 40 + 63 + 4 +
                    // 8 = 115.
                    EXPECT_EQ(blockSize, n + f.alignment - 1 + sizeof(void*) + 8);
                    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % f.alignment, 0u);
                    // The caller's bytes lie inside the tracked block's own.
                    EXPECT_GE(static_cast<uint8_t*>(p), base + 4 + sizeof(void*));
                    // With the same numbers, p is at most 4 + 4 + 63 = 71 bytes into the block, so
                    // the data ends by byte 111 and leaves the last four bytes alone.
                    EXPECT_LE(static_cast<uint8_t*>(p) + n, base + blockSize - 4);
                }
                // Writes every requested byte. If these overlapped the tracker's own bytes, the
                // release would add a debug event and the log would no longer be just "free".
                std::memset(p, 0, n);
                host.eventLog.clear();
                probe.Release(releaseForm, p, n, f.alignment);
                EXPECT_EQ(host.eventLog, Events{"free"});
                EXPECT_TRUE(host.liveBlocks.empty());
                EXPECT_EQ(watch->trackedCount, 0);
            }
        }
    }
    EXPECT_EQ(host.unknownFrees, 0);
}

TEST_F(ModuleStatics, NothrowFormsReturnNullWhereTheOthersThrow) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        uint32_t n, alignment;
        int32_t thrown;
        bool asksHost;
    };
    // The wrapping sizes are the smallest that overflow 32 bits: 0xFFFFFFF8 + 8 is 0, and for
    // alignment 64, 0xFFFFFFB5 + 63 + 4 + 8 is 0 too. Unchecked, the host would be asked for a
    // tiny block, so these cases must fail without a host call.
    const Case cases[] = {
        {"no basic services", [this] { probe.UseBasicServices(nullptr); }, 16, 0, -50, false},
        {"no basic services, aligned", [this] { probe.UseBasicServices(nullptr); }, 16, 32, -50, false},
        {"host refuses", [this] { host.refuseAllAllocations = true; }, 16, 0, -108, true},
        {"host refuses, aligned", [this] { host.refuseAllAllocations = true; }, 16, 64, -108, true},
        {"success without a block", [this] { host.succeedWithoutBlock = true; }, 16, 0, -108, true},
        {"success without a block, aligned", [this] { host.succeedWithoutBlock = true; }, 16, 64, -108, true},
        {"total would wrap", [] {}, 0xFFFFFFF8u, 0, -108, false},
        {"largest size", [] {}, 0xFFFFFFFFu, 0, -108, false},
        {"aligned total would wrap", [] {}, 0xFFFFFFFFu - 8 - 63 - 3, 64, -108, false},
    };
    for (const Case& c : cases) {
        for (bool nothrow : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (nothrow ? ", nothrow" : ""));
            // Undoes the previous case, which may have taken the services away or set one of the
            // refusal flags; arrange then sets only what this case needs.
            UseHostServices();
            host.refuseAllAllocations = false;
            host.succeedWithoutBlock = false;
            c.arrange();
            const int calls = host.allocCalls;
            for (int32_t form : {0, 1}) {
                // For example, form 1 as nothrow and aligned is 1 + 2 + 4 = 7.
                const int32_t f = form + (nothrow ? 2 : 0) + (c.alignment ? 4 : 0);
                // A non-null start value, so that the null seen afterwards must have been written
                // by the probe.
                void* p = reinterpret_cast<void*>(1);
                EXPECT_EQ(probe.Allocate(f, c.n, c.alignment, &p), nothrow ? 0 : c.thrown) << f;
                EXPECT_EQ(p, nullptr) << f;
            }
            // Both forms of a pair ask the host once each, or not at all when the failure is found
            // beforehand.
            EXPECT_EQ(host.allocCalls - calls, c.asksHost ? 2 : 0);
            EXPECT_EQ(probe.Watch()->trackedCount, 0);
        }
    }
    EXPECT_TRUE(host.debugOutput.empty());
    EXPECT_TRUE(host.liveBlocks.empty());
}

TEST_F(ModuleStatics, ReleasingNullPassesNullToTheHostOnlyWhenItsServicesAreKnown) {
    for (int32_t form = 0; form < 12; ++form) probe.Release(form, nullptr, 0, 16);
    EXPECT_TRUE(host.eventLog.empty());
    UseHostServices();
    for (int32_t form = 0; form < 12; ++form) probe.Release(form, nullptr, 0, 16);
    // One null free for each of the twelve forms; the tracker must not report null as an unknown
    // pointer.
    EXPECT_EQ(host.nullFrees, 12);
    EXPECT_TRUE(host.debugOutput.empty());
}

TEST_F(ModuleStatics, TheStandardLibrarysAllocationsAreHostBlocksToo) {
    UseHostServices();
    struct Case {
        const char* name;
        int32_t what;
        uint32_t n;
        uint32_t expectedBlock;  // one block of this total size among those asked for
    };
    // The block sizes follow the operators' arithmetic: 100 characters and a terminator plus 8 is
    // 109, 50 four-byte elements plus 8 is 208, and three 64-byte elements with the alignment
    // overhead are 192 + 63 + 4 + 8 = 267. Zero means that no particular size is checked.
    const Case cases[] = {
        {"string", 0, 100, 101 + 8},
        {"string stream", 1, 300, 0},
        {"vector", 2, 50, 50 * 4 + 8},
        {"over-aligned vector", 3, 3, 3 * 64 + 63 + 4 + 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.allocSizes.clear();
        EXPECT_EQ(probe.Library(c.what, c.n), 0);
        EXPECT_FALSE(host.allocSizes.empty());
        if (c.expectedBlock) {
            // Searched for rather than compared with the whole list, because the library may ask
            // for further blocks of its own.
            EXPECT_NE(std::find(host.allocSizes.begin(), host.allocSizes.end(), c.expectedBlock), host.allocSizes.end());
        }
        EXPECT_TRUE(host.liveBlocks.empty());
        EXPECT_EQ(probe.Watch()->trackedCount, 0);

        host.refuseAllAllocations = true;
        // The refusal has to travel out through the library code as the operators' own code, and
        // unwinding must give back whatever was already allocated.
        EXPECT_EQ(probe.Library(c.what, c.n), -108);
        host.refuseAllAllocations = false;
        EXPECT_TRUE(host.liveBlocks.empty());
    }
    host.Unload();
    // front() is evaluated only when the expectation fails, that is, when there is at least one
    // entry.
    EXPECT_TRUE(host.debugOutput.empty()) << host.debugOutput.front();
}

TEST_F(ModuleStatics, TheModulesTrackerKeepsOrderAndReportsADamagedBlock) {
    UseHostServices();
    void* a;
    void* b;
    void* c;
    ASSERT_EQ(probe.Allocate(0, 1, 0, &a), 0);
    ASSERT_EQ(probe.Allocate(1, 2, 0, &b), 0);
    ASSERT_EQ(probe.Allocate(2, 3, 0, &c), 0);
    probe.Release(3, b, 2, 0);
    MemoryWatch* watch = probe.Watch();
    ASSERT_EQ(watch->trackedCount, 2);
    // Releasing b from the middle closes the gap: c moves from index 2 to 1 and the vacated last
    // entry is nulled. A swap with the last entry would look the same here with three blocks.
    EXPECT_EQ(watch->trackedPointers[0], a);
    EXPECT_EQ(watch->trackedPointers[1], c);
    EXPECT_EQ(watch->trackedPointers[2], nullptr);

    static_cast<uint8_t*>(c)[3] = 0;  // one byte past the request
    probe.Release(0, c, 3, 0);
    // The damage is reported, but the block is still freed, as the empty liveBlocks below
    // confirms.
    EXPECT_EQ(host.debugOutput, std::vector<std::string>{"MW:BAD SIGNATURE AT END!\n"});
    probe.Release(0, a, 1, 0);
    EXPECT_TRUE(host.liveBlocks.empty());
}

// ---- the module instance lookup

namespace {

// Thread body for the step that needs only a thread start: Windows then calls DllMain of the
// loaded DLLs again, with the same module handle.
DWORD WINAPI DoNothing(void*) { return 0; }

}  // namespace

TEST_F(ModuleStatics, TheModuleInstanceFollowsTheHostsAnswersAndDllMain) {
    const HMODULE self = host.Module();
    // Made-up handle values; this test only compares them.
    const auto fallback = reinterpret_cast<HMODULE>(0x11110000);
    const auto preferred = reinterpret_cast<HMODULE>(0x22220000);
    const uint32_t token = 0x70C0FFEE;
    struct Step {
        const char* name;
        std::function<void()> arrange;
        uint32_t token;
        HMODULE expected;
        uint32_t thrown;
        int accessCalls, handleCalls;  // calls to the access service's two operations
    };
    AccessServiceAnswers& a = host.access;
    // The steps run in order and build on each other, as each arrange changes only some answers.
    // Where GetAccessForPlugin fails or gives a null token, the expected fallback is the handle
    // kept from the step before, since no module handles are requested. A failing
    // GetAccessModuleHandles, by contrast, replaces the kept handle with null.
    const Step steps[] = {
        {"before any lookup: DllMain's handle", [] {}, 0, self, 0, 0, 0},
        {"no basic services", [] {}, token, nullptr, 0x5061726Du, 0, 0},
        {"null token, still DllMain's", [this] { UseHostServices(); }, 0, self, 0, 0, 0},
        {"access service refused", [this] { host.refusedServices["KX Access Suite"] = -9; }, token, nullptr, 0xFFFFFFF7u, 0, 0},
        {"both handles", [&] { host.refusedServices.clear(); a.moduleHandlesCode = 0; a.fallbackHandle = fallback; a.preferredHandle = preferred; }, token, preferred, 0, 1, 1},
        {"null token keeps the found one", [] {}, 0, preferred, 0, 0, 0},
        {"only the fallback handle", [&] { a.onlyFallbackHandle = true; }, token, fallback, 0, 1, 1},
        {"GetAccessForPlugin fails", [&] { a.accessForPluginCode = 3; }, token, fallback, 0, 1, 0},
        {"null access token", [&] { a.accessForPluginCode = 0; a.accessToken = 0; }, token, fallback, 0, 1, 0},
        {"GetAccessModuleHandles fails", [&] { a.accessToken = 0xACCE55; a.moduleHandlesCode = 1; }, token, nullptr, 0, 1, 1},
        {"null token after the failure", [] {}, 0, nullptr, 0, 0, 0},
        {"a thread starts: DllMain again", [] { HANDLE t = CreateThread(nullptr, 0, &DoNothing, nullptr, 0, nullptr); WaitForSingleObject(t, INFINITE); CloseHandle(t); }, 0, self, 0, 0, 0},
        {"both handles null", [&] { a.moduleHandlesCode = 0; a.onlyFallbackHandle = true; a.fallbackHandle = nullptr; }, token, nullptr, 0, 1, 1},
    };
    // Steps whose lookup throws must leave the kept handle alone.
    HMODULE kept = self;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.arrange();
        const int accessBefore = a.accessForPluginCalls, handlesBefore = a.moduleHandlesCalls;
        // Not a code that any step expects, so a probe that left it unwritten would be noticed.
        int32_t code = -1;
        const HMODULE found = probe.ModuleInstance(s.token, &code);
        EXPECT_EQ(static_cast<uint32_t>(code), s.thrown);
        if (s.thrown == 0) {
            EXPECT_EQ(found, s.expected);
            kept = found;
        }
        // A null token returns the kept handle without asking the host. Because the call counts
        // are compared after this line, they cover that too.
        EXPECT_EQ(probe.ModuleInstance(0, &code), kept);
        EXPECT_EQ(a.accessForPluginCalls - accessBefore, s.accessCalls);
        EXPECT_EQ(a.moduleHandlesCalls - handlesBefore, s.handleCalls);
    }
    // One acquisition served every lookup after the refusal.
    EXPECT_EQ(host.acquired.size(), 2u);
}

TEST_F(ModuleStatics, EachFilterCallLooksUpTheInstanceWithItsRecordsToken) {
    const auto preferred = reinterpret_cast<HMODULE>(0x33330000);
    int32_t code;
    host.access.moduleHandlesCode = 0;
    host.access.preferredHandle = preferred;
    // UseHostServices is not called in this test, so the basic services needed for the lookup have
    // to arrive with the host's call itself.
    host.Call(2);
    EXPECT_EQ(probe.ModuleInstance(0, &code), preferred);
    EXPECT_EQ(host.access.tokensSeen, std::vector<uint32_t>{0x70C0FFEE});

    host.access.moduleHandlesCode = 1;
    host.Call(4);
    // The second call must look the instance up again and store the failure as null, not keep the
    // handle found by the first.
    EXPECT_EQ(probe.ModuleInstance(0, &code), nullptr);
    EXPECT_EQ(host.access.tokensSeen.size(), 2u);
}
