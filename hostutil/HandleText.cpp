/*
 * Moves text between host handles and strings byte for byte. Plain and wide strings share one
 * template per direction and differ only in character width, while counted text has its own copy
 * because its buffer is fixed. Reads check the size, lock and copy; writes create, lock and copy.
 * The lock guard unlocks on return.
 */
#include "hostutil/HandleText.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "host/ServiceSlots.h"
#include "hostutil/HandleGuards.h"
#include "protocol/ResultCodes.h"

namespace {

template <typename Char>
int16_t CopyHandleToString(HostHandle handle, std::basic_string<Char>& text) {
    text.clear();
    const int32_t size = handleSlot.Access()->HandleSize(handle);
    if (size <= 0) return errHostInsufficient;
    HandleLock lock(handle);
    if (!lock.Address()) return errHostInsufficient;
    // Copied bytewise: the host's block need not be aligned for Char.
    const size_t count = static_cast<size_t>(size) / sizeof(Char);
    // A 7-byte handle read as 16-bit characters gives count 3; a 1-byte one gives 0 and still
    // returns success. If this allocation throws, the guard unlocks the handle.
    text.assign(count, Char{});
    if (count) std::memcpy(&text[0], lock.Address(), count * sizeof(Char));
    return 0;
}

template <typename Char>
int16_t CopyStringToNewHandle(const std::basic_string<Char>& text, HostHandle& handle) {
    handle = nullptr;
    const size_t length = text.size();
    // The handle's size is a signed 32-bit count of bytes.
    if (length == 0 || length > static_cast<size_t>(std::numeric_limits<int32_t>::max()) / sizeof(Char))
        return errHostInsufficient;
    // The cast cannot overflow: at two bytes per character the check above admits at most
    // 1073741823 characters, which is 2147483646 bytes.
    const int32_t bytes = static_cast<int32_t>(length * sizeof(Char));
    HandleService* service = handleSlot.Access();
    handle = service->CreateHandle(bytes);
    if (!handle) return errHostInsufficient;
    HandleLock lock(handle);
    // A refused lock leaves the guard nothing to unlock, so the handle can be destroyed while the
    // guard is still in scope.
    if (!lock.Address()) {
        service->DestroyHandle(handle);
        handle = nullptr;
        return errHostInsufficient;
    }
    std::memcpy(lock.Address(), text.data(), static_cast<size_t>(bytes));
    return 0;
}

}  // namespace

int16_t CopyHandleToText(HostHandle handle, std::string& text) { return CopyHandleToString(handle, text); }

int16_t CopyHandleToWideText(HostHandle handle, std::u16string& text) { return CopyHandleToString(handle, text); }

int16_t CopyHandleToCountedText(HostHandle handle, CountedText& text) {
    text[0] = 0;
    const int32_t size = handleSlot.Access()->HandleSize(handle);
    if (size <= 0) return errHostInsufficient;
    HandleLock lock(handle);
    if (!lock.Address()) return errHostInsufficient;
    // One byte is kept for the length, so 300 bytes are cut to 255, which still fits text[0].
    const int32_t count = std::min<int32_t>(size, sizeof(CountedText) - 1);
    std::memcpy(&text[1], lock.Address(), static_cast<size_t>(count));
    text[0] = static_cast<uint8_t>(count);
    return 0;
}

int16_t CopyTextToNewHandle(const std::string& text, HostHandle& handle) {
    return CopyStringToNewHandle(text, handle);
}

int16_t CopyWideTextToNewHandle(const std::u16string& text, HostHandle& handle) {
    return CopyStringToNewHandle(text, handle);
}
