/*
 * Keeps a record in a byte vector and copies typed values in and out with memcpy, so a field can
 * sit at any offset whatever its alignment. The 16-bit, 32-bit, pointer and rectangle accessors
 * all go through Get and Put, which do not check bounds: the caller must keep offset plus field
 * size within the size given at construction.
 */
#pragma once
// A host record as plain bytes: fields are placed by offset, never through
// the plug-in's own declarations.
#include <cstdint>
#include <cstring>
#include <vector>

namespace testhost {

struct HostRect {
    int32_t top, left, bottom, right;
    bool operator==(const HostRect& o) const {
        return top == o.top && left == o.left && bottom == o.bottom && right == o.right;
    }
};

struct HostPoint {
    int32_t v, h;
    bool operator==(const HostPoint& o) const { return v == o.v && h == o.h; }
};

class RawRecord {
public:
    explicit RawRecord(size_t size, uint8_t fill = 0) : bytes_(size, fill) {}

    uint8_t* Data() { return bytes_.data(); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

    template <typename T>
    T Get(size_t offset) const {
        T value;
        std::memcpy(&value, bytes_.data() + offset, sizeof value);
        return value;
    }
    template <typename T>
    void Put(size_t offset, T value) {
        std::memcpy(bytes_.data() + offset, &value, sizeof value);
    }

    int16_t Get16(size_t offset) const { return Get<int16_t>(offset); }
    int32_t Get32(size_t offset) const { return Get<int32_t>(offset); }
    void Put16(size_t offset, int16_t v) { Put(offset, v); }
    void Put32(size_t offset, int32_t v) { Put(offset, v); }
    // A pointer takes sizeof(void*) bytes, four in a 32-bit build; the layout relies on that where
    // pluginToken at 0x178 directly follows basicServices at 0x174.
    void* GetPtr(size_t offset) const { return Get<void*>(offset); }
    void PutPtr(size_t offset, const void* p) { Put(offset, p); }

    // Rectangles as top, left, bottom, right at increasing offsets.
    HostRect GetRect16(size_t o) const { return {Get16(o), Get16(o + 2), Get16(o + 4), Get16(o + 6)}; }
    // Each side is cut to its low 16 bits, so 40000 reads back through GetRect16 as -25536.
    void PutRect16(size_t o, HostRect r) {
        Put16(o, static_cast<int16_t>(r.top));
        Put16(o + 2, static_cast<int16_t>(r.left));
        Put16(o + 4, static_cast<int16_t>(r.bottom));
        Put16(o + 6, static_cast<int16_t>(r.right));
    }
    HostRect GetRect32(size_t o) const { return {Get32(o), Get32(o + 4), Get32(o + 8), Get32(o + 12)}; }
    void PutRect32(size_t o, HostRect r) {
        Put32(o, r.top);
        Put32(o + 4, r.left);
        Put32(o + 8, r.bottom);
        Put32(o + 12, r.right);
    }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace testhost
