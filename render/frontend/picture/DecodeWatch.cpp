/*
 * Sorts libvips' warnings by the picture whose decode gave them. A thread-local pointer, set by
 * WatchedThread for a scope and by GenerateWatched for one region, tells OnWarning which watch to
 * write to; without it, only shared counts go up. Seen compares those counts with the ones
 * WatchedThread noted at the start. The handler has to be installed by WatchWarnings before any of
 * this has an effect.
 */
#include "render/frontend/picture/DecodeWatch.h"

#include <cstring>
#include <mutex>

#include "render/frontend/picture/StreamedRows.h"

namespace frontend {

using vips::VImage;

namespace {

thread_local DecodeWatch* watching = nullptr;
thread_local bool readingPixels = false;  // within the Watched stage
std::mutex warningLock;
// Guarded by warningLock: the warnings no marked thread took, counted.
uint64_t unmarkedTileErrors = 0, unmarkedOthers = 0;
std::string unmarkedPixelWarning;

bool IsTileError(const char* message) { return std::strstr(message, "error in tile") != nullptr; }

// libjpeg's warnings come at the end of a read as a count and then the
// library's error buffer, which is shared: neither is a decoder's words
// (JpegCheck.h reads a JPEG's).
bool AreWords(const char* message) { return *message && std::strncmp(message, "read gave ", 10) != 0; }

void OnWarning(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
    if (!message) return;
    std::lock_guard<std::mutex> hold(warningLock);
    const bool tile = IsTileError(message);
    if (watching) {
        if (tile) watching->tileLost = true;
        // The first words are kept; later ones do not replace them.
        if (!tile && readingPixels && AreWords(message) && watching->pixelWarning.empty())
            watching->pixelWarning = message;
        return;
    }
    ++(tile ? unmarkedTileErrors : unmarkedOthers);
    if (!tile && AreWords(message)) unmarkedPixelWarning = message;
}

int GenerateWatched(VipsRegion* out, void* seq, void*, void* b, gboolean*) {
    auto* in = static_cast<VipsRegion*>(seq);
    // Put back afterwards rather than cleared: this may run inside a WatchedThread's scope, whose
    // mark has to outlast the call.
    DecodeWatch* const before = watching;
    const bool wasReading = readingPixels;
    watching = static_cast<DecodeWatch*>(b);
    readingPixels = true;
    // This computes the rows, so the warnings of decoding them come while the mark is set.
    const int failed = vips_region_prepare(in, &out->valid);
    watching = before;
    readingPixels = wasReading;
    return failed ? -1 : vips_region_region(out, in, &out->valid, out->valid.left, out->valid.top);
}

}  // namespace

WatchedThread::WatchedThread(DecodeWatch& watch) : before_(watching) {
    {
        std::lock_guard<std::mutex> hold(warningLock);
        watch.unmarkedTilesBefore = unmarkedTileErrors;
        watch.unmarkedOthersBefore = unmarkedOthers;
    }
    watching = &watch;
}

WatchedThread::~WatchedThread() { watching = before_; }

VImage Watched(const VImage& image, DecodeWatch& watch) { return PassedThrough(image, GenerateWatched, &watch); }

DecodeWatch Seen(const DecodeWatch& watch) {
    std::lock_guard<std::mutex> hold(warningLock);
    // Copied under the lock, as another thread's warning may be writing to the watch.
    DecodeWatch seen = watch;
    // With 3 counted at the start and 4 now, the tile counts as lost for each decode that began at
    // 3.
    seen.tileLost = seen.tileLost || unmarkedTileErrors != watch.unmarkedTilesBefore;
    if (unmarkedOthers != watch.unmarkedOthersBefore && seen.pixelWarning.empty())
        seen.pixelWarning = unmarkedPixelWarning;
    return seen;
}

void WatchWarnings() {
    g_log_set_handler("VIPS", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO),
                      OnWarning, nullptr);
}

}  // namespace frontend
