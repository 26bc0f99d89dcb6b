/*
 * Plays the host's side of a plug-in run. The constructor fills the service tables and sets a
 * first document, Load maps the DLL and fills the records, and Call hands one record to the entry
 * point. While that runs, the plug-in calls back into HostCallbacks, whose functions find the
 * active host, log what they were passed and answer from its public switches. Pixels travel from
 * the document into a guarded buffer, or are pointed at in place, and copied ones return to the
 * document only through CommitDelivered.
 */
#include "testhost/StandInHost.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "testhost/ImportPatch.h"
#include "testhost/ServiceTable.h"

namespace testhost {

namespace {

StandInHost& Host() { return OneActive<StandInHost>::Required(); }

// These tables belong to the process, not to one host. No entry of the generic table is ever set,
// so acquiring a service nobody offered succeeds, but calling any function in it hits the trap.
ServiceTableOf<16> genericServiceTable;
ServiceTableOf<16> accessServiceTable;
ServiceTableOf<16> fileListServiceTable;

constexpr const char* accessServiceName = "KX Access Suite";
constexpr const char* fileListServiceName = "Lumetra GetFileList Suite for Plug-ins";

}  // namespace

// The host functions the plug-in calls: plain C functions, as the host's are.
struct HostCallbacks {
    static uint8_t CancelTest() {
        ++Host().cancelTestCalls;
        return Host().cancelAnswer;
    }
    // The code is stored before afterDelivery runs, so that hook can also read lastDeliveryCode.
    static int16_t RequestData() {
        StandInHost& h = Host();
        if (h.beforeDelivery) h.beforeDelivery();
        h.lastDeliveryCode = h.DeliverRequest();
        if (h.afterDelivery) h.afterDelivery(h.lastDeliveryCode);
        return h.lastDeliveryCode;
    }

    // The attempt is logged before the refusal check, so `acquired` holds refused calls too while
    // `granted` holds only successes. A refusal leaves *table unwritten. The version is recorded
    // but does not affect the answer.
    static int32_t AcquireService(const char* name, int32_t version, const void** table) {
        StandInHost& h = Host();
        h.acquired.push_back({name, version});
        h.eventLog.push_back("acquire " + std::string(name) + " " + std::to_string(version));
        auto refused = h.refusedServices.find(name);
        if (refused != h.refusedServices.end()) return refused->second;
        auto offered = h.offered_.find(name);
        *table = offered != h.offered_.end() ? offered->second : &genericServiceTable;
        h.granted.push_back({name, version});
        return 0;
    }
    static int32_t ReleaseService(const char* name, int32_t version) {
        Host().released.push_back({name, version});
        Host().eventLog.push_back("release " + std::string(name) + " " + std::to_string(version));
        return 0;
    }
    static int32_t AllocHostBlock(uint32_t size, void** block) {
        StandInHost& h = Host();
        const int number = ++h.allocCalls;
        h.allocSizes.push_back(size);
        h.eventLog.push_back("alloc " + std::to_string(size));
        // Refused calls still use up a number: with refusedAllocations {2}, the second call fails
        // and the next one is number 3. Neither a refusal nor succeedWithoutBlock writes *block.
        if (h.refuseAllAllocations || h.refusedAllocations.count(number)) return -108;
        if (h.succeedWithoutBlock) return 0;
        // malloc(0) may return null, which would look like a failure, so an empty request gets one
        // byte; it is still listed with size 0.
        void* p = std::malloc(size ? size : 1);
        if (!p) return -108;
        h.liveBlocks[p] = size;
        *block = p;
        return 0;
    }
    static int32_t FreeHostBlock(void* block) {
        StandInHost& h = Host();
        ++h.freeCalls;
        h.eventLog.push_back(block ? "free" : "free null");
        if (!block) {
            ++h.nullFrees;
            return 0;
        }
        auto it = h.liveBlocks.find(block);
        if (it == h.liveBlocks.end()) {
            ++h.unknownFrees;  // never handed out, or freed twice: keep it, do not crash
            return 0;
        }
        h.liveBlocks.erase(it);
        std::free(block);
        return 0;
    }

    // The call and its token are recorded even when the answer is a failure, which leaves
    // *accessToken unwritten.
    static int32_t GetAccessForPlugin(uint32_t token, uint32_t* accessToken) {
        AccessServiceAnswers& a = Host().access;
        ++a.accessForPluginCalls;
        a.tokensSeen.push_back(token);
        if (a.accessForPluginCode != 0) return a.accessForPluginCode;
        *accessToken = a.accessToken;
        return 0;
    }
    static int32_t GetAccessModuleHandles(uint32_t /*accessToken*/, HMODULE* pair) {
        StandInHost& h = Host();
        AccessServiceAnswers& a = h.access;
        ++a.moduleHandlesCalls;
        if (a.moduleHandlesCode != 0) return a.moduleHandlesCode;
        pair[0] = a.fallbackHandle;
        // The second handle is null if only the fallback is wanted, else the preferred handle if a
        // test set one, else the loaded module.
        pair[1] = a.onlyFallbackHandle ? nullptr : a.preferredHandle ? a.preferredHandle : h.module_;
        return 0;
    }
    static int32_t OpenWebAddress(const char* address) {
        Host().openedAddresses.emplace_back(address);
        return 0;
    }

    // Works without an active host, unlike the other callbacks: the text is then dropped. A null
    // text is logged as an empty string.
    static void WINAPI CaptureDebugString(LPCSTR text) {
        StandInHost* host = StandInHost::Active();
        if (!host) return;
        host->debugOutput.emplace_back(text ? text : "");
        host->eventLog.push_back("debug " + host->debugOutput.back());
    }
};

// The last term adds 90 on alternate 8 by 8 squares and the mask keeps the low byte. Sample (9, 0,
// 1) is 27 + 0 + 71 + 90 = 188; (63, 47, 2) sums to 566 and is stored as 54.
Document Document::Pattern(int32_t width, int32_t height, int32_t planes) {
    Document d{width, height, planes, {}};
    d.pixels.resize(static_cast<size_t>(width) * height * planes);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t k = 0; k < planes; ++k)
                d.At(x, y, k) = static_cast<uint8_t>((x * 3 + y * 5 + k * 71 + ((x / 8 + y / 8) % 2) * 90) & 0xFF);
    return d;
}

// Compares from both ends inwards. Empty storage counts as intact, since nothing was copied out
// (as after an in-place delivery); any other storage too short for two guards does not.
bool DeliveredArea::GuardsIntact() const {
    if (storage.size() < 2 * guardSize) return storage.empty();
    for (size_t i = 0; i < guardSize; ++i)
        if (storage[i] != guardByte || storage[storage.size() - 1 - i] != guardByte) return false;
    return true;
}

StandInHost::StandInHost() {
    basicTable_[0] = reinterpret_cast<void*>(&HostCallbacks::AcquireService);
    basicTable_[1] = reinterpret_cast<void*>(&HostCallbacks::ReleaseService);
    basicTable_[2] = reinterpret_cast<void*>(&UnexpectedServiceEntry);
    basicTable_[3] = reinterpret_cast<void*>(&HostCallbacks::AllocHostBlock);
    basicTable_[4] = reinterpret_cast<void*>(&HostCallbacks::FreeHostBlock);
    for (size_t i = 5; i < 8; ++i) basicTable_[i] = reinterpret_cast<void*>(&UnexpectedServiceEntry);

    accessServiceTable.entries[2] = reinterpret_cast<void*>(&HostCallbacks::GetAccessForPlugin);
    accessServiceTable.entries[6] = reinterpret_cast<void*>(&HostCallbacks::GetAccessModuleHandles);
    fileListServiceTable.entries[3] = reinterpret_cast<void*>(&HostCallbacks::OpenWebAddress);
    OfferService(accessServiceName, &accessServiceTable);
    OfferService(fileListServiceName, &fileListServiceTable);

    // Load does not rewrite the document's fields in the records, so this document, or one set
    // later but before Load, stays in force after it.
    SetDocument(Document::Pattern(64, 48, 3));
}

StandInHost::~StandInHost() {
    Unload();
}

StandInHost* StandInHost::Active() { return OneActive<StandInHost>::Find(); }

std::string StandInHost::DefaultPluginPath() {
    if (const char* named = std::getenv("OMBREL_PLUGIN")) return named;
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path);
    // Keeps everything up to the last separator. With no separator, npos + 1 wraps to 0, the whole
    // string is erased and the bare DLL name remains.
    dir.erase(dir.find_last_of("\\/") + 1);
    return dir + "Ombrel.dll";
}

// Whatever was loaded goes first, so a failed Load leaves no module and no entry point. The import
// is patched once the DLL is mapped, so debug strings it emits while being loaded are not
// captured. BuildRecords resets many fields, so changes a test makes to those must come after
// Load.
bool StandInHost::Load(const std::string& path, const char* entryName) {
    Unload();
    module_ = LoadLibraryA(path.c_str());
    if (!module_) return false;
    entry_ = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(GetProcAddress(module_, entryName)));
    if (!entry_) {
        Unload();
        return false;
    }
    debugOutputCaptured = PatchImport(module_, "kernel32.dll", "OutputDebugStringA",
                                      reinterpret_cast<const void*>(&HostCallbacks::CaptureDebugString));
    BuildRecords();
    return true;
}

// Can be called repeatedly. Logs, counters and liveBlocks are kept, so blocks the plug-in left
// behind can still be counted afterwards.
void StandInHost::Unload() {
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
    entry_ = nullptr;
}

void StandInHost::OfferHostFunctions(bool requestData, bool cancelTest) {
    const auto own = [](auto function) { return reinterpret_cast<const void*>(function); };
    filter_.PutPtr(layout::requestData, requestData ? own(&HostCallbacks::RequestData) : nullptr);
    filter_.PutPtr(layout::cancelTest, cancelTest ? own(&HostCallbacks::CancelTest) : nullptr);
}

// Fields not written here keep what they held: the 0xEE fill from construction, or the rectangles
// and plane counts from SetDocument. Both records carry the same service table and token.
void StandInHost::BuildRecords() {
    using namespace layout;
    OfferHostFunctions(true, true);
    filter_.Put32(prepareReplyA, 0x11111111);
    filter_.Put32(prepareReplyB, 0x22222222);
    filter_.PutRect16(outRect, {0, 0, 0, 0});
    filter_.Put16(outFirstPlane, 0);
    filter_.Put16(outLastPlane, 0);
    filter_.PutPtr(outPixels, nullptr);
    filter_.Put32(outRowStride, 0);
    filter_.Put16(dataCase, 1);
    filter_.Put16(tileHeight, 64);
    filter_.Put16(tileWidth, 64);
    filter_.PutPtr(basicServices, basicTable_);
    filter_.Put32(pluginToken, 0x70C0FFEE);
    about_.PutPtr(aboutBasicServices, basicTable_);
    about_.Put32(aboutPluginToken, 0x70C0FFEE);
    wide_.Put32(wideUses32BitCoords, 0);
    wide_.PutRect32(wideOutRect, {0, 0, 0, 0});
}

void StandInHost::AttachWideBlock(bool attach) {
    filter_.PutPtr(layout::wideCoordBlock, attach ? wide_.Data() : nullptr);
}

// Both the pointer and the flag are needed. The host itself only ever clears the flag, so
// attaching the block is not enough to switch to 32-bit coordinates.
bool StandInHost::WideBlockInUse() const {
    return filter_.GetPtr(layout::wideCoordBlock) != nullptr && wide_.Get32(layout::wideUses32BitCoords) != 0;
}

// The 16-bit rectangle cannot hold sides above 32767; the wide block has them in full. The wide
// block is detached at the end, so AttachWideBlock has to be called after this.
void StandInHost::SetDocument(Document doc) {
    document_ = std::move(doc);
    const HostRect whole{0, 0, document_.height, document_.width};
    filter_.PutRect16(layout::filterRect, whole);
    wide_.PutRect32(layout::wideFilterRect, whole);
    filter_.Put16(layout::imagePlanes, static_cast<int16_t>(document_.planes));
    filter_.Put16(layout::casePlanes, static_cast<int16_t>(document_.planes));
    AttachWideBlock(false);
}

// The hook runs before the record is chosen, so it may still change passNullRecord. If the plug-in
// writes nothing, or gets no cell, the result is cellBefore.
int16_t StandInHost::Call(int32_t selector, int16_t cellBefore) {
    if (!entry_) throw std::logic_error("no plug-in loaded");
    if (beforeCall) beforeCall(selector);
    int16_t cell = cellBefore;
    void* record = passNullRecord ? nullptr : selector == 0 ? about_.Data() : filter_.Data();
    entry_(selector, record, nullptr, passNullResultCell ? nullptr : &cell);
    return cell;
}

// All four calls are made whatever the earlier ones answered.
int16_t StandInHost::RunFilter() {
    Call(1);
    Call(2);
    const int16_t result = Call(3);
    Call(5);
    return result;
}

int16_t StandInHost::DeliverRequest() {
    using namespace layout;
    ++requestDataCalls;
    const bool wide = WideBlockInUse();
    // The request is noted before any refusal, so a test can see what was asked for even when
    // nothing is delivered.
    requestedRect = wide ? wide_.GetRect32(wideOutRect) : filter_.GetRect16(outRect);
    requestedFirstPlane = filter_.Get16(outFirstPlane);
    requestedLastPlane = filter_.Get16(outLastPlane);
    if (requestDataCode != 0) return requestDataCode;

    const HostRect r = overrideDelivered ? deliveredRect : requestedRect;
    const int32_t planes = requestedLastPlane - requestedFirstPlane + 1;
    if (deliverInPlace && DeliverInPlace(r, planes)) return 0;
    // Without this, Pixels() would still point into the document after an earlier in-place
    // delivery.
    delivered_.inPlace = nullptr;
    const int64_t width = static_cast<int64_t>(r.right) - r.left;
    const int64_t height = static_cast<int64_t>(r.bottom) - r.top;
    const int64_t packed = width * (planes > 0 ? planes : 0) + rowPadding;
    const int64_t stride = layoutRowStride && *layoutRowStride > 0 ? *layoutRowStride : packed;
    // Past 2^31 rows or row bytes the product below could leave 64 bits.
    const bool huge = width > INT32_MAX || height > INT32_MAX || stride > INT32_MAX;
    // Oversized requests become INT64_MAX and fail the limit below; an empty rectangle gives 0 and
    // is delivered as guards only. A 64 by 48 request with 3 planes and no padding has stride 192
    // and 9216 bytes, 9728 with both guards.
    const int64_t bytes = huge ? INT64_MAX : (width > 0 && height > 0 && stride > 0) ? height * stride : 0;
    if (planes <= 0 || bytes > (int64_t{1} << 30)) return -108;  // more than this host will hand out

    delivered_.rect = r;
    delivered_.firstPlane = requestedFirstPlane;
    delivered_.planes = planes;
    delivered_.rowStride = static_cast<int32_t>(stride);
    delivered_.storage.assign(static_cast<size_t>(bytes) + 2 * DeliveredArea::guardSize, DeliveredArea::guardByte);
    uint8_t* out = delivered_.Pixels();
    // Rows that lie wholly in the document with all of its planes are one
    // block copy; the rest are built sample by sample.
    const bool wholePlanes = requestedFirstPlane == 0 && planes == document_.planes;
    const bool columnsInside = r.left >= 0 && r.right <= document_.width;
    for (int64_t y = 0; y < height && bytes; ++y) {
        const int64_t dy = r.top + y;
        const int64_t rowBytes = width * planes;
        // The last condition matters when rows overlap: with 192 row bytes, stride 100 and 48 rows
        // the buffer has 4800 bytes, so row 46 ends at 4792 and fits, while row 47 would end at
        // 4892 and goes through the checked loop.
        if (wholePlanes && columnsInside && dy >= 0 && dy < document_.height && y * stride + rowBytes <= bytes) {
            std::memcpy(out + y * stride, &document_.At(r.left, static_cast<int32_t>(dy), 0),
                        static_cast<size_t>(rowBytes));
            for (int64_t p = rowBytes; p < stride && y * stride + p < bytes; ++p) out[y * stride + p] = 0xA5;
            continue;
        }
        for (int64_t x = 0; x < width; ++x) {
            for (int32_t k = 0; k < planes; ++k) {
                const int64_t dx = r.left + x, dy = r.top + y, dk = requestedFirstPlane + k;
                // Samples outside the document or its planes are delivered as 0.
                const bool inside = dx >= 0 && dy >= 0 && dx < document_.width && dy < document_.height &&
                                    dk >= 0 && dk < document_.planes;
                const int64_t at = y * stride + x * planes + k;
                if (at < bytes)  // overlapping rows: the last row's tail lies past the buffer
                    out[at] = inside ? document_.At(static_cast<int32_t>(dx), static_cast<int32_t>(dy),
                                                    static_cast<int32_t>(dk))
                                     : 0;
            }
        }
        // Row padding keeps a recognisable value so stray writes show.
        for (int64_t p = width * planes; p < stride; ++p) out[y * stride + p] = 0xA5;
    }
    // Taken after samples and padding are in place and before the plug-in can write, so comparing
    // the two shows every byte it changed.
    delivered_.storageAsDelivered = delivered_.storage;
    filter_.PutPtr(outPixels, reportNoPixels ? nullptr : out);
    // rowStrideOverride wins, then layoutRowStride even when zero or negative, then the real
    // stride.
    filter_.Put32(outRowStride, rowStrideOverride ? rowStrideOverride
                                : layoutRowStride ? *layoutRowStride
                                                  : delivered_.rowStride);
    // The rectangle goes back in the form the request was read from; it differs from the request
    // when overrideDelivered is set.
    if (wide)
        wide_.PutRect32(wideOutRect, r);
    else
        filter_.PutRect16(outRect, r);
    return 0;
}

bool StandInHost::DeliverInPlace(const HostRect& r, int32_t planes) {
    using namespace layout;
    const bool inside = r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
                        r.right <= document_.width && r.bottom <= document_.height;
    // Row padding or a chosen stride cannot be honoured inside the document, so those requests
    // fall back to a copy. Nothing has been changed when this returns false.
    if (!inside || requestedFirstPlane != 0 || planes != document_.planes || rowPadding != 0 || layoutRowStride)
        return false;
    const int64_t stride = int64_t{document_.width} * document_.planes;
    if (stride > INT32_MAX) return false;
    // Drops the old buffer, so the storage is empty and firstPlane is 0, as the check above
    // demands.
    delivered_ = DeliveredArea{};
    delivered_.rect = r;
    delivered_.planes = planes;
    delivered_.rowStride = static_cast<int32_t>(stride);
    // In a document 64 wide with 3 planes, left 2 and top 1 give byte (1 * 64 + 2) * 3 = 198.
    delivered_.inPlace = &document_.At(r.left, r.top, 0);
    filter_.PutPtr(outPixels, reportNoPixels ? nullptr : delivered_.inPlace);
    filter_.Put32(outRowStride, rowStrideOverride ? rowStrideOverride : delivered_.rowStride);
    if (WideBlockInUse())
        wide_.PutRect32(wideOutRect, r);
    else
        filter_.PutRect16(outRect, r);
    return true;
}

// The rectangle is in document coordinates while the buffer counts from its corner: with left 10,
// document column 12 comes from delivered column 2. Positions outside the document are skipped.
void StandInHost::CommitDelivered() {
    if (delivered_.inPlace) return;
    const HostRect r = delivered_.rect;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x)
            for (int32_t k = 0; k < delivered_.planes; ++k) {
                const int32_t dk = delivered_.firstPlane + k;
                if (x >= 0 && y >= 0 && x < document_.width && y < document_.height && dk < document_.planes)
                    document_.At(x, y, dk) = delivered_.At(x - r.left, y - r.top, k);
            }
}

// Summed in 64 bits, because two blocks of 0x80000000 bytes would wrap a 32-bit total to 0.
uint64_t StandInHost::liveBytes() const {
    uint64_t total = 0;
    for (const auto& b : liveBlocks) total += b.second;
    return total;
}

}  // namespace testhost
