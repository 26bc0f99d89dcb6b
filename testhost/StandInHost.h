#pragma once
// A host of our own that loads the plug-in DLL and drives it as the image
// editor would: it builds the records as raw bytes, offers the basic and
// named services, delivers pixels on request and reads the result cell. It
// records what the plug-in did and can be told to fail at any service.
//
// One StandInHost is active per process at a time: the host functions the
// plug-in calls take no context argument, so they find it through a global.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "testhost/OneActive.h"
#include "testhost/RawRecord.h"
#include "testhost/RecordLayout.h"

namespace testhost {

// The document the filter runs on: interleaved 8-bit samples, tightly packed.
struct Document {
    int32_t width = 0, height = 0, planes = 0;
    std::vector<uint8_t> pixels;

    uint8_t& At(int32_t x, int32_t y, int32_t k) {
        return pixels[(static_cast<size_t>(y) * width + x) * planes + k];
    }
    // A deterministic pattern that differs per plane, for tests that only
    // need pixels with structure.
    static Document Pattern(int32_t width, int32_t height, int32_t planes);
};

// What the host hands over in requestData, with guard bytes on both sides.
struct DeliveredArea {
    HostRect rect{};
    int32_t firstPlane = 0, planes = 0;
    int32_t rowStride = 0;
    std::vector<uint8_t> storage;  // guard, rows * rowStride bytes, guard
    std::vector<uint8_t> storageAsDelivered;  // `storage` as requestData handed it over
    // Set when the rows were handed over in the document itself (then
    // `storage` is empty and the plug-in's writes are the document's).
    uint8_t* inPlace = nullptr;

    static constexpr size_t guardSize = 256;
    static constexpr uint8_t guardByte = 0xC7;
    uint8_t* Pixels() { return inPlace ? inPlace : storage.data() + guardSize; }
    size_t Size() const {
        return inPlace ? static_cast<size_t>(rect.bottom - rect.top) * rowStride : storage.size() - 2 * guardSize;
    }
    bool GuardsIntact() const;
    uint8_t At(int32_t x, int32_t y, int32_t k) const {
        return storage[guardSize + static_cast<size_t>(y) * rowStride + static_cast<size_t>(x) * planes + k];
    }
};

struct ServiceCall {
    std::string name;
    int32_t version;
    bool operator==(const ServiceCall& o) const { return name == o.name && version == o.version; }
};

// The access service's answers (used to find the module instance).
struct AccessServiceAnswers {
    int32_t accessForPluginCode = 0;
    uint32_t accessToken = 0xACCE55;
    int32_t moduleHandlesCode = 1;  // refused by default: no module instance, so no dialog
    HMODULE fallbackHandle = nullptr;
    HMODULE preferredHandle = nullptr;  // null: the loaded plug-in's own handle
    bool onlyFallbackHandle = false;    // leave preferredHandle null in the answer
    int accessForPluginCalls = 0;
    int moduleHandlesCalls = 0;
    std::vector<uint32_t> tokensSeen;
};

class StandInHost {
public:
    StandInHost();
    ~StandInHost();
    StandInHost(const StandInHost&) = delete;
    StandInHost& operator=(const StandInHost&) = delete;

    static StandInHost* Active();

    // ---- the module
    // The plug-in next to the running program, unless OMBREL_PLUGIN names one.
    static std::string DefaultPluginPath();
    bool Load(const std::string& path = DefaultPluginPath(), const char* entryName = "PluginMain");
    void Unload();
    HMODULE Module() const { return module_; }
    bool Loaded() const { return module_ != nullptr; }
    // Builds the records as Load does, for tests that drive plug-in code
    // linked into the test program instead of a loaded DLL.
    void PrepareRecords() { BuildRecords(); }

    // ---- calls
    // Calls PluginMain with the about record (selector 0) or the filter
    // record (any other), the result cell holding `cellBefore`. Returns the
    // cell's value afterwards.
    static constexpr int16_t untouchedCell = 0x5A5A;
    int16_t Call(int32_t selector, int16_t cellBefore = untouchedCell);
    // Parameters, Prepare, Start, Finish: the sequence of one filter run.
    // Returns the result of Start (the others leave the cell alone or fail first).
    int16_t RunFilter();
    // Passes a null record (or a null result cell) instead of the host's.
    bool passNullRecord = false;
    bool passNullResultCell = false;

    RawRecord& Filter() { return filter_; }
    RawRecord& Wide() { return wide_; }
    RawRecord& About() { return about_; }
    // Whether the filter record points at the 32-bit block (it starts unmarked).
    void AttachWideBlock(bool attach);
    bool WideBlockInUse() const;

    // ---- document and delivery
    void SetDocument(Document doc);  // also sets filterRect and imagePlanes
    Document& GetDocument() { return document_; }
    int32_t rowPadding = 0;                 // bytes added to each delivered row
    int32_t rowStrideOverride = 0;          // when non-zero, reported as outRowStride
    bool overrideDelivered = false;         // deliver `deliveredRect` instead of the request
    HostRect deliveredRect{};
    int16_t requestDataCode = 0;            // non-zero: refuse delivery with this code
    uint8_t cancelAnswer = 0;               // cancelTest's answer
    bool reportNoPixels = false;            // deliver, but leave outPixels null
    // When set, the delivered rows are laid out this many bytes apart
    // and this is the reported outRowStride: the buffer really is rows x
    // stride bytes (rows overlap when it is below width x planes; when it
    // is zero or negative the rows are packed and the value only reported).
    // Unlike rowStrideOverride, the report is true to the buffer.
    std::optional<int32_t> layoutRowStride;
    // When set, a request for rows and columns inside the document with all
    // of its planes is answered with a pointer into the document (the stride
    // its row), as an editor does with its own image: nothing of the image's
    // size is copied, and the plug-in's writes land in the document. Other
    // requests are delivered as copies.
    bool deliverInPlace = false;
    int16_t lastDeliveryCode = 0;           // what the last requestData returned
    // Told of every delivery on the plug-in's thread: `beforeDelivery` as the
    // plug-in asks for its pixels (nothing is delivered yet), `afterDelivery`
    // with the code requestData is about to return. For timing a run or for
    // changing the host's circumstances while it renders; the plug-in sees
    // the host's own requestData either way.
    std::function<void()> beforeDelivery;
    std::function<void(int16_t code)> afterDelivery;
    // Puts the host's own requestData and cancelTest into the filter record,
    // or null for one not offered.
    void OfferHostFunctions(bool requestData, bool cancelTest);
    DeliveredArea& Delivered() { return delivered_; }
    int requestDataCalls = 0, cancelTestCalls = 0;
    HostRect requestedRect{};
    int32_t requestedFirstPlane = -1, requestedLastPlane = -1;
    // Copies the delivered pixels back into the document, as a host does when
    // a run has ended (nothing to do for rows delivered in place).
    void CommitDelivered();

    // ---- basic services
    void* BasicServicesTable() { return basicTable_; }
    std::vector<ServiceCall> acquired, released;
    std::vector<ServiceCall> granted;  // the acquisitions that succeeded
    std::map<std::string, int32_t> refusedServices;  // name -> code returned
    void OfferService(const std::string& name, const void* table) { offered_[name] = table; }
    // Blocks
    int allocCalls = 0, freeCalls = 0, nullFrees = 0, unknownFrees = 0;
    std::set<int> refusedAllocations;  // 1-based numbers of AllocHostBlock calls to refuse
    bool refuseAllAllocations = false;
    bool succeedWithoutBlock = false;      // report success but hand out no block
    std::map<void*, uint32_t> liveBlocks;  // block -> size
    std::vector<uint32_t> allocSizes;
    uint64_t liveBytes() const;

    // ---- named services
    AccessServiceAnswers access;
    std::vector<std::string> openedAddresses;  // OpenWebAddress calls

    // ---- debugger output of the plug-in (OutputDebugStringA)
    std::vector<std::string> debugOutput;
    bool debugOutputCaptured = false;  // whether Load found the module's import to patch

    // Every basic-service call and debug string in the order they came:
    // "acquire NAME VERSION", "release NAME VERSION", "alloc SIZE", "free",
    // "free null", "debug TEXT".
    std::vector<std::string> eventLog;

    // Hook for a second thread (dialog answers) or extra checks around a call.
    std::function<void(int32_t selector)> beforeCall;

private:
    friend struct HostCallbacks;
    void BuildRecords();
    int16_t DeliverRequest();
    bool DeliverInPlace(const HostRect& r, int32_t planes);

    OneActive<StandInHost> active_{this, "stand-in host"};
    HMODULE module_ = nullptr;
    using EntryPoint = void (*)(int32_t, void*, intptr_t*, int16_t*);
    EntryPoint entry_ = nullptr;
    RawRecord filter_{layout::hostFilterBlockSize, 0xEE};
    RawRecord wide_{layout::wideCoordBlockSize, 0xEE};
    RawRecord about_{layout::hostAboutBlockSize, 0xEE};
    Document document_;
    DeliveredArea delivered_;
    void* basicTable_[8] = {};
    std::map<std::string, const void*> offered_;
};

}  // namespace testhost
