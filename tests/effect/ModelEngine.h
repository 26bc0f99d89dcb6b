#pragma once
// A second, deliberately plain rendition of the drop run, written from the
// formulas rather than from effect/: its own random sequence, placement,
// lens, zone table and smoothing, on a picture addressed by column, row and
// plane. It knows nothing of clipping: every drop must fit its area with its
// one-pixel ring (an area at least 2 x dropSize + 2 pixels wide and high, rows
// that hold their pixels), and Run says false otherwise. The engine's pinned
// run is checked against it, so that the pin is not the engine's word alone.
// RunClipped is the same run on any area and buffer, written from the
// clipping rules as effect/DirectDrops.h states them (drops that meet an
// edge, rows that overlap or are padded, a buffer shorter than its rows):
// the fuzz target holds the engine to it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace model {

struct Picture {
    int32_t width, height, planes, stride;
    std::vector<uint8_t> out, work;  // the host's pixels, the run's copy

    uint8_t& Out(int32_t x, int32_t y, int32_t p) { return out[static_cast<size_t>(y) * stride + x * planes + p]; }
    uint8_t& Work(int32_t x, int32_t y, int32_t p) { return work[static_cast<size_t>(y) * stride + x * planes + p]; }
};

class Sequence {
public:
    explicit Sequence(uint32_t state) : state_(state) {}
    int32_t Next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int32_t>((state_ >> 16) & 0x7FFF);
    }
    uint32_t State() const { return state_; }

private:
    uint32_t state_;
};

struct PlacedDrop {
    int32_t cx, cy, r;
};

// One band of the zone table: pixels at dist >= ratio x radius that no
// earlier band took; within it the first interval (low, high] holding the
// angle gives the offset.
struct Zone {
    double low, high;
    int32_t offset;
};
struct Band {
    double ratio;
    std::vector<Zone> zones;
};

inline const std::vector<Band>& Bands() {
    static const std::vector<Band> bands = {
        {0.9, {{-2.25, 0.0, -80}, {-2.5, -2.25, -40}, {0.0, 0.25, -40}}},
        {0.8, {{-1.5, -0.75, -40}, {-0.75, 0.1, -30}, {-2.35, -1.5, -30}}},
        {0.7, {{-2.0, -0.1, -20}, {1.9, 2.5, 70}}},
        {0.6, {{-1.75, -0.5, -20}, {-0.25, 0.0, 20}, {-2.25, -2.0, 20}}},
        {0.5, {{-0.5, -0.25, 30}, {-2.0, -1.75, 30}}},
        {0.4, {{-1.75, -0.5, 40}}},
        {0.3, {{-2.25, 0.0, 30}}},
        {0.2, {{-1.75, -0.5, 20}}},
    };
    return bands;
}

inline int32_t Shade(double dist, double radius, double angle) {
    for (const Band& band : Bands()) {
        if (!(dist >= band.ratio * radius)) continue;
        for (const Zone& z : band.zones)
            if (z.low < angle && angle <= z.high) return z.offset;
        return 0;  // a band reached is the pixel's band, shaded or not
    }
    return 0;
}

inline uint8_t Clamp255(int32_t v) { return static_cast<uint8_t>(v > 255 ? 255 : v < 0 ? 0 : v); }

inline PlacedDrop Place(Sequence& random, int32_t width, int32_t height, int32_t dropSize) {
    const int64_t a = random.Next(), b = random.Next(), c = random.Next();
    PlacedDrop d{static_cast<int32_t>(static_cast<double>(a * width) / 32767.0),
                 static_cast<int32_t>(static_cast<double>(b * height) / 32767.0),
                 static_cast<int32_t>(static_cast<double>(c * dropSize) / 32767.0)};
    if (d.cx + d.r >= width) d.cx = width - d.r - 2;
    if (d.cy + d.r >= height) d.cy = height - d.r - 2;
    if (d.cx < d.r) d.cx = d.r + 1;
    if (d.cy < d.r) d.cy = d.r + 1;
    return d;
}

inline bool Fits(const Picture& pic, const PlacedDrop& d) {
    return d.cx - d.r >= 0 && d.cy - d.r >= 0 && d.cx + d.r < pic.width && d.cy + d.r < pic.height;
}

// The lens and its shading: the working copy is only read, the output only
// written.
inline void Lens(Picture& pic, const PlacedDrop& d) {
    if (d.r <= 0) return;  // its scale would be 0 / ln 1
    const double k = 0.4;
    const double scale = d.r / std::log(d.r * k + 1.0);
    for (int32_t y = d.cy - d.r; y < d.cy + d.r; ++y)
        for (int32_t x = d.cx - d.r; x < d.cx + d.r; ++x) {
            const int32_t dx = x - d.cx, dy = y - d.cy;
            const double dist = std::sqrt(static_cast<double>(dx * dx) + static_cast<double>(dy * dy));
            const double angle = std::atan2(static_cast<double>(d.cy - y), static_cast<double>(x - d.cx));
            if (!(d.r > dist)) continue;
            const double from = (std::exp(dist / scale) - 1.0) / k;
            int32_t sx = static_cast<int32_t>(std::cos(angle) * from + d.cx);
            int32_t sy = static_cast<int32_t>(d.cy - std::sin(angle) * from);
            sx = sx < 0 ? 0 : sx >= pic.width ? pic.width - 1 : sx;
            sy = sy < 0 ? 0 : sy >= pic.height ? pic.height - 1 : sy;
            const int32_t offset = Shade(dist, static_cast<double>(d.r), angle);
            for (int32_t p = 0; p < pic.planes; ++p) pic.Out(x, y, p) = Clamp255(pic.Work(sx, sy, p) + offset);
        }
}

// The square goes back into the working copy, then every pixel of the disk
// takes the 1 2 1 / 2 4 2 / 1 2 1 mean of the working copy where it lies
// strictly between 0 and 255.
inline void Smooth(Picture& pic, const PlacedDrop& d) {
    for (int32_t y = d.cy - d.r; y < d.cy + d.r; ++y)
        for (int32_t x = d.cx - d.r; x < d.cx + d.r; ++x)
            for (int32_t p = 0; p < pic.planes; ++p) pic.Work(x, y, p) = pic.Out(x, y, p);
    const int32_t weights[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    for (int32_t y = d.cy - d.r; y < d.cy + d.r; ++y)
        for (int32_t x = d.cx - d.r; x < d.cx + d.r; ++x) {
            const int32_t dx = x - d.cx, dy = y - d.cy;
            if (!(d.r > std::sqrt(static_cast<double>(dx * dx + dy * dy)))) continue;
            for (int32_t p = 0; p < pic.planes; ++p) {
                int32_t sum = 0;
                for (int32_t j = -1; j <= 1; ++j)
                    for (int32_t i = -1; i <= 1; ++i) sum += weights[j + 1][i + 1] * pic.Work(x + i, y + j, p);
                const int32_t mean = sum >> 4;
                if (mean > 0 && mean < 255) pic.Out(x, y, p) = static_cast<uint8_t>(mean);
            }
        }
}

// A whole run: the drop count, then each drop placed, lensed and smoothed in
// turn. `drops` receives the drops as placed; false when one does not fit.
inline bool Run(Picture& pic, Sequence& random, int32_t dropAmount, int32_t dropSize,
                std::vector<PlacedDrop>* drops = nullptr) {
    const int64_t count =
        int64_t{pic.width} * pic.height * dropAmount / (int64_t{dropSize} * dropSize * 100) + 1;
    for (int64_t i = 0; i < count; ++i) {
        const PlacedDrop d = Place(random, pic.width, pic.height, dropSize);
        if (!Fits(pic, d)) return false;
        Lens(pic, d);
        Smooth(pic, d);
        if (drops) drops->push_back(d);
    }
    return true;
}

// ---- any area: the clipping rules
// Buffers addressed by sample index, with the area's size and the last
// index both hold.
struct Buffers {
    int32_t width, height, planes, stride, last;
    uint8_t *out, *work;

    // A pixel is addressable when it lies in the area and all its samples in the buffers.
    bool Addressable(int64_t x, int64_t y) const {
        return x >= 0 && x < width && y >= 0 && y < height && y * stride + x * planes + planes - 1 <= last;
    }
    int64_t Index(int64_t x, int64_t y, int64_t p) const { return y * stride + x * planes + p; }
    int64_t InBuffer(int64_t index) const { return index < 0 ? 0 : index > last ? last : index; }
};

// The lens: addressable pixels of the square strictly inside the disk; the
// source pixel is clamped to the area, its sample index to the buffer.
inline void LensClipped(Buffers& b, const PlacedDrop& d) {
    if (d.r <= 0) return;
    const double k = 0.4;
    const double scale = d.r / std::log(d.r * k + 1.0);
    for (int64_t y = std::max<int64_t>(int64_t{d.cy} - d.r, 0); y < std::min<int64_t>(int64_t{d.cy} + d.r, b.height); ++y)
        for (int64_t x = std::max<int64_t>(int64_t{d.cx} - d.r, 0); x < std::min<int64_t>(int64_t{d.cx} + d.r, b.width); ++x) {
            if (!b.Addressable(x, y)) continue;
            const int64_t dx = x - d.cx, dy = y - d.cy;
            const double dist = std::sqrt(static_cast<double>(dx * dx) + static_cast<double>(dy * dy));
            if (!(d.r > dist)) continue;
            const double angle = std::atan2(static_cast<double>(d.cy - y), static_cast<double>(x - d.cx));
            const double from = (std::exp(dist / scale) - 1.0) / k;
            int64_t sx = static_cast<int64_t>(std::cos(angle) * from + d.cx);
            int64_t sy = static_cast<int64_t>(d.cy - std::sin(angle) * from);
            sx = sx < 0 ? 0 : sx >= b.width ? b.width - 1 : sx;
            sy = sy < 0 ? 0 : sy >= b.height ? b.height - 1 : sy;
            const int32_t offset = Shade(dist, static_cast<double>(d.r), angle);
            for (int64_t p = 0; p < b.planes; ++p)
                b.out[b.Index(x, y, p)] = Clamp255(b.work[b.InBuffer(b.Index(sx, sy, p))] + offset);
        }
}

// The copy-back of the square's addressable pixels, then the mean of the
// ring, read at the column and row clamped to the area and the index
// clamped to the buffer, written where it lies in 1..254.
inline void SmoothClipped(Buffers& b, const PlacedDrop& d) {
    if (d.r <= 0) return;
    const int64_t top = std::max<int64_t>(int64_t{d.cy} - d.r, 0), bottom = std::min<int64_t>(int64_t{d.cy} + d.r, b.height);
    const int64_t left = std::max<int64_t>(int64_t{d.cx} - d.r, 0), right = std::min<int64_t>(int64_t{d.cx} + d.r, b.width);
    for (int64_t y = top; y < bottom; ++y)
        for (int64_t x = left; x < right; ++x)
            if (b.Addressable(x, y))
                for (int64_t p = 0; p < b.planes; ++p) b.work[b.Index(x, y, p)] = b.out[b.Index(x, y, p)];
    const auto at = [&b](int64_t x, int64_t y, int64_t p) -> int32_t {
        x = x < 0 ? 0 : x >= b.width ? b.width - 1 : x;
        y = y < 0 ? 0 : y >= b.height ? b.height - 1 : y;
        return b.work[b.InBuffer(b.Index(x, y, p))];
    };
    const int32_t weights[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    for (int64_t y = top; y < bottom; ++y)
        for (int64_t x = left; x < right; ++x) {
            if (!b.Addressable(x, y)) continue;
            const int64_t dx = x - d.cx, dy = y - d.cy;
            if (!(d.r > std::sqrt(static_cast<double>(dx * dx + dy * dy)))) continue;
            for (int64_t p = 0; p < b.planes; ++p) {
                int32_t sum = 0;
                for (int32_t j = -1; j <= 1; ++j)
                    for (int32_t i = -1; i <= 1; ++i) sum += weights[j + 1][i + 1] * at(x + i, y + j, p);
                const int32_t mean = sum >> 4;
                if (mean > 0 && mean < 255) b.out[b.Index(x, y, p)] = static_cast<uint8_t>(mean);
            }
        }
}

// A whole run on any area: the drop count, then each drop placed, lensed
// and smoothed in turn, as far as the area and the buffers reach.
inline void RunClipped(Buffers& b, Sequence& random, int32_t dropAmount, int32_t dropSize) {
    const int64_t count = int64_t{b.width} * b.height * dropAmount / (int64_t{dropSize} * dropSize * 100) + 1;
    for (int64_t i = 0; i < count; ++i) {
        const PlacedDrop d = Place(random, b.width, b.height, dropSize);
        LensClipped(b, d);
        SmoothClipped(b, d);
    }
}

}  // namespace model
