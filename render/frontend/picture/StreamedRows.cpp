/*
 * Moves pixels through libvips strip by strip instead of waiting for a whole picture. On the way
 * out, SinkRows runs vips_sink_disc, whose strips WriteStrip passes to the caller's callback. On
 * the way in, ImageOfArrivingRows wraps a buffer that is still being filled, and GenerateArrived
 * blocks each region until its rows are there. PassedThrough builds that stage, and can do so for
 * other generate functions.
 */
#include "render/frontend/picture/StreamedRows.h"

#include <vector>

namespace frontend {

using vips::VImage;

namespace {

struct Sink {
    const std::function<bool(const uint8_t*, size_t)>& rows;
    bool stopped = false;
    std::vector<uint8_t> packed;  // for a region whose rows are not adjacent
};

// libvips calls this from one thread at a time, in row order.
int WriteStrip(VipsRegion* region, VipsRect* area, void* a) {
    Sink& sink = *static_cast<Sink*>(a);
    const size_t rowBytes = size_t(VIPS_REGION_SIZEOF_LINE(region));
    const size_t skip = size_t(VIPS_REGION_LSKIP(region));
    const auto* first = reinterpret_cast<const uint8_t*>(VIPS_REGION_ADDR(region, area->left, area->top));
    const size_t bytes = rowBytes * size_t(area->height);
    // Rows may lie further apart than they are long: ten rows of 300 bytes, 320 apart, are packed
    // into 3000. The buffer is reused by the next strip, so the callback must not keep the
    // pointer.
    if (skip != rowBytes) {
        sink.packed.resize(bytes);
        for (int y = 0; y < area->height; ++y)
            std::copy(first + y * skip, first + y * skip + rowBytes, sink.packed.data() + y * rowBytes);
        first = sink.packed.data();
    }
    if (sink.rows(first, bytes)) return 0;
    // The nonzero return makes vips_sink_disc fail; this flag lets SinkRows tell a refusal by the
    // callback from an error in libvips.
    sink.stopped = true;
    vips_error("ombrel", "stopped");
    return -1;
}

// Each region waits for its rows, then is a window onto them.
int GenerateArrived(VipsRegion* out, void* seq, void*, void* b, gboolean*) {
    auto* in = static_cast<VipsRegion*>(seq);
    const auto* pixels = static_cast<const ArrivingPixels*>(b);
    const VipsRect& r = out->valid;
    // Rows are counted from the top of the picture: a region at row 32 of height 16 waits for 48.
    if (!pixels->WaitForRows(r.top + r.height)) {
        vips_error("ombrel", "the rendered picture broke off");
        return -1;
    }
    if (vips_region_prepare(in, &r)) return -1;
    return vips_region_region(out, in, &r, r.left, r.top);
}

}  // namespace

bool SinkRows(const VImage& image, const std::function<bool(const uint8_t*, size_t)>& rows, bool& stopped) {
    Sink sink{rows, false, {}};
    const bool ok = vips_sink_disc(image.get_image(), WriteStrip, &sink) == 0;
    stopped = sink.stopped;
    return ok;
}

VImage ImageOfArrivingRows(const ArrivingPixels& pixels) {
    const VImage memory = VImage::new_from_memory(const_cast<uint8_t*>(pixels.Data()), pixels.Bytes(),
                                                  pixels.Width(), pixels.Height(), pixels.Planes(),
                                                  VIPS_FORMAT_UCHAR);
    return PassedThrough(memory, GenerateArrived, const_cast<ArrivingPixels*>(&pixels));
}

VImage PassedThrough(const VImage& image, VipsGenerateFn generate, void* b) {
    VipsImage* in = image.get_image();
    VipsImage* out = vips_image_new();
    if (vips_image_pipelinev(out, VIPS_DEMAND_STYLE_THINSTRIP, in, nullptr) ||
        vips_image_generate(out, vips_start_one, generate, vips_stop_one, in, b)) {
        g_object_unref(out);
        throw vips::VError();
    }
    // The new image holds its input for as long as it lives.
    g_object_ref(in);
    // This hands one reference over to the new image, hence the one taken just before.
    vips_object_local(out, in);
    return VImage(out);
}

}  // namespace frontend
