/*
 * Carries out the property reads and writes behind the accessors by sending them through two small
 * wrappers around the property service. Plain values are read into a local and decoded only on
 * success, except where the caller's cell goes straight to the host. Handle values are taken into
 * an owning guard, converted or copied, and destroyed on return, except where the handle is passed
 * through to the caller. Both the property slot and the handle slot must be obtainable for the
 * handle shapes that copy or create.
 */
#include "hostutil/PropertyForms.h"

#include <cstring>

#include "host/ServiceSlots.h"
#include "hostutil/Fixed16.h"
#include "hostutil/HandleGuards.h"
#include "hostutil/PropertyService.h"
#include "protocol/ResultCodes.h"

namespace {

// Callers here pass exactly one of the two cells and null for the other, which selects a plain or
// a handle read.
int16_t Read(uint32_t key, int32_t index, int32_t* plainValue, HostHandle* handleValue) {
    return propertySlot.Access()->ReadProperty(hostVendorSignature, key, index, plainValue, handleValue);
}

// The index is fixed at 0, so the write shapes cannot address an indexed property.
int16_t Write(uint32_t key, int32_t plainValue, HostHandle handleValue) {
    return propertySlot.Access()->WriteProperty(hostVendorSignature, key, 0, plainValue, handleValue);
}

// The plain-value shapes: read into a local starting at 0 and hand it to
// `store` only on success.
template <typename Store>
int16_t ReadValueThen(uint32_t key, Store store) {
    int32_t value = 0;
    const int16_t code = Read(key, 0, &value, nullptr);
    // The value goes on as unsigned so that the shifts in the callbacks bring in zeros and not
    // copies of the sign bit.
    if (code == 0) store(static_cast<uint32_t>(value));
    return code;
}

// The text shapes: `convert` runs only for a successful read with a handle.
template <typename Convert>
int16_t ReadHandleThen(uint32_t key, int32_t index, Convert convert) {
    HostHandle handle = nullptr;
    const int16_t code = Read(key, index, nullptr, &handle);
    // Success without a handle returns 0 here and convert does not run, so the caller's text stays
    // as it was.
    if (code != 0 || !handle) return code;
    // The guard must exist before convert runs: growing the string can throw, and the handle is
    // still destroyed then.
    OwnedHandle owned(handle);
    return convert(owned.Get());
}

// The first `count` bytes of the handle into `out`, when the handle is
// that long and can be locked. Reading a shorter block would go past the
// host's memory.
int16_t CopyLeadingBytes(HostHandle handle, void* out, int32_t count) {
    // A size of 0 or less, meaning no usable block, is also caught here because count is positive.
    if (handleSlot.Access()->HandleSize(handle) < count) return errHostInsufficient;
    HandleLock lock(handle);
    if (!lock.Address()) return errHostInsufficient;
    std::memcpy(out, lock.Address(), static_cast<size_t>(count));
    return 0;
}

uint8_t Bit(uint32_t value, int bit) { return static_cast<uint8_t>((value >> bit) & 1); }

}  // namespace

int16_t ReadPlainInto(uint32_t key, int32_t& value) { return Read(key, 0, &value, nullptr); }

int16_t ReadPlainCopied(uint32_t key, int32_t& value) {
    return ReadValueThen(key, [&](uint32_t v) { value = static_cast<int32_t>(v); });
}

int16_t ReadFlag(uint32_t key, uint8_t& flag) {
    // Comparing before narrowing matters: a plain cast to uint8_t would turn 0x100 into 0.
    return ReadValueThen(key, [&](uint32_t v) { flag = v != 0 ? 1 : 0; });
}

int16_t ReadThreeFlags(uint32_t key, uint8_t& bit0, uint8_t& bit1, uint8_t& bit2) {
    return ReadValueThen(key, [&](uint32_t v) {
        // For example, 6 gives 0, 1, 1.
        bit0 = Bit(v, 0);
        bit1 = Bit(v, 1);
        bit2 = Bit(v, 2);
    });
}

int16_t ReadVersion(uint32_t key, int32_t& major, int32_t& minor, int32_t& fix) {
    return ReadValueThen(key, [&](uint32_t v) {
        // The top half is not masked or signed: 0x80000000 gives major 32768.
        major = static_cast<int32_t>(v >> 16);
        minor = static_cast<int32_t>((v >> 8) & 0xFF);
        fix = static_cast<int32_t>(v & 0xFF);
    });
}

int16_t ReadFixedPair(uint32_t firstKey, uint32_t secondKey, double& first, double& second) {
    const int16_t code = ReadValueThen(firstKey, [&](uint32_t v) { first = FromFixed16(v); });
    if (code != 0) return code;
    return ReadValueThen(secondKey, [&](uint32_t v) { second = FromFixed16(v); });
}

int16_t WriteFixedPair(uint32_t firstKey, uint32_t secondKey, double first, double second) {
    // The cast keeps the bits: 40000.0 becomes 0x9C400000, negative as int32_t, and ReadFixedPair
    // gets 40000.0 back from the same bits because it decodes them as unsigned.
    const int16_t code = WritePlain(firstKey, static_cast<int32_t>(ToFixed16(first)));
    if (code != 0) return code;
    return WritePlain(secondKey, static_cast<int32_t>(ToFixed16(second)));
}

int16_t ReadText(uint32_t key, int32_t index, std::string& text) {
    return ReadHandleThen(key, index, [&](HostHandle h) { return CopyHandleToText(h, text); });
}

int16_t ReadWideText(uint32_t key, int32_t index, std::u16string& text) {
    return ReadHandleThen(key, index, [&](HostHandle h) { return CopyHandleToWideText(h, text); });
}

int16_t ReadCountedText(uint32_t key, CountedText& text) {
    return ReadHandleThen(key, 0, [&](HostHandle h) { return CopyHandleToCountedText(h, text); });
}

int16_t ReadHandle(uint32_t key, int32_t index, HostHandle& handle) { return Read(key, index, nullptr, &handle); }

int16_t ReadTwoWordRecord(uint32_t key, int32_t index, uint32_t (&words)[2]) {
    HostHandle handle = nullptr;
    // The host's own code is dropped here, so callers cannot tell a refused read from a missing
    // handle.
    if (Read(key, index, nullptr, &handle) != 0 || !handle) return errHostInsufficient;
    OwnedHandle owned(handle);
    // words is a reference to an array, so sizeof gives the full 8 bytes; with a pointer parameter
    // it would give the pointer's size.
    return CopyLeadingBytes(owned.Get(), words, sizeof words);
}

int16_t ReadThreeHalfwordRecord(uint32_t key, int16_t (&words)[3]) {
    HostHandle handle = nullptr;
    const int16_t code = Read(key, 0, nullptr, &handle);
    if (code != 0 || !handle) return code;
    OwnedHandle owned(handle);
    return CopyLeadingBytes(owned.Get(), words, sizeof words);
}

int16_t WritePlain(uint32_t key, int32_t value) { return Write(key, value, nullptr); }

int16_t WriteHandle(uint32_t key, HostHandle handle) { return Write(key, 0, handle); }

int16_t WriteText(uint32_t key, const std::string& text) {
    HostHandle handle = nullptr;
    // The result can be ignored because the handle is null after every failure, which the next
    // line tests.
    CopyTextToNewHandle(text, handle);
    if (!handle) return errHostInsufficient;
    OwnedHandle owned(handle);
    // The write finishes before the guard destroys the handle, so the host sees a live handle
    // throughout the call.
    return Write(key, 0, owned.Get());
}
