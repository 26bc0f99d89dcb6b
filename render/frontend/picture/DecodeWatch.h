#pragma once
// What libvips' decoders warn of while one picture is decoded. libvips'
// warnings are not shown (the errors reported say more), but a part of a
// picture that could not be decoded is only a warning to libvips (it goes
// on with the rest), and a result with a hole in it is no success; what
// libpng met, it says only in a warning. A warning names no picture, and
// pictures are decoded on several threads at once: the thread that decodes
// a picture is marked for its whole decode, and the rows pass a stage of
// their own (Watched) that marks the thread while libvips computes them
// from the file, where the warning is given. One given on an unmarked
// thread counts for every decode under way.
#include <cstdint>
#include <string>
#include <vips/vips8>

namespace frontend {

struct DecodeWatch {
    bool tileLost = false;     // a tile could not be decoded, and libvips went on
    std::string pixelWarning;  // the decoder's first words while it read pixels, tile errors aside
    uint64_t unmarkedTilesBefore = 0, unmarkedOthersBefore = 0;  // the unmarked ones counted before
};

// Marks this thread as decoding for `watch` while it lives, so that what
// its decoder warns of while it opens the file counts for no other
// picture; made before the image, and so gone after it, whose closing may
// warn too.
class WatchedThread {
public:
    explicit WatchedThread(DecodeWatch& watch);
    ~WatchedThread();
    WatchedThread(const WatchedThread&) = delete;
    WatchedThread& operator=(const WatchedThread&) = delete;

private:
    DecodeWatch* before_;
};

// `image` with its regions computed on threads marked for `watch`.
vips::VImage Watched(const vips::VImage& image, DecodeWatch& watch);

// `watch` with what unmarked threads warned of since it was made.
DecodeWatch Seen(const DecodeWatch& watch);

// Sends libvips' warnings here; once, when the library starts.
void WatchWarnings();

}  // namespace frontend
