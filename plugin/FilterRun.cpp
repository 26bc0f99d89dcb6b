#include "plugin/FilterRun.h"

#include <cstdlib>
#include <limits>
#include <memory>

#include "dialogs/PackedParameters.h"
#include "dialogs/ParametersDialog.h"
#include "effect/ScatterDrops.h"
#include "plugin/FloatingPointScope.h"
#include "plugin/ModuleState.h"
#include "plugin/RectAccess.h"
#include "protocol/DropParameters.h"
#include "protocol/ResultCodes.h"

DropParametersPrompt askDropParameters = &ShowParametersDialog;

bool DropParametersUsable(int32_t amount, int32_t size) {
    return InRange(dropAmountParameter, amount) && InRange(dropSizeParameter, size);
}

namespace {

// The run's copy of the delivered pixels, from the C runtime heap (not the
// host's blocks): it lives only inside this call.
struct FreeWorkingCopy {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
};
using WorkingCopy = std::unique_ptr<uint8_t, FreeWorkingCopy>;

// Asks the host for no further data when the run ends, on every path that
// may have made a request, a failure thrown by the dialog included.
struct OutputRequestWithdrawal {
    ~OutputRequestWithdrawal() { WriteOutRect({0, 0, 0, 0}); }
};

// Shows the dialog when the module's instance is known and stores its
// answer; says whether the run goes on to render.
bool ChooseDropParameters() {
    if (dialogInstance) {
        const int32_t answer = askDropParameters(dialogInstance, PackDropParameters(dropAmount, dropSize));
        if (answer < 0) return false;  // cancelled, or no dialog could be shown
        // Stored before the test, so the next dialog shows a refused pair again.
        dropAmount = PackedDropAmount(answer);
        dropSize = PackedDropSize(answer);
    }
    // Without the dialog the stored pair may be one an earlier dialog
    // returned and the run refused: it is refused again rather than handed
    // to the engine, which is built for the declared ranges.
    return DropParametersUsable(dropAmount, dropSize);
}

// Requests the whole filter area, copies what the host delivers and paints
// the drops into the host's buffer.
void RenderFilterArea(HostFilterBlock* record, const Rect32& filterRect) {
    WriteOutRect(filterRect);
    record->outFirstPlane = 0;
    record->outLastPlane = static_cast<int16_t>(planeCount - 1);

    const int16_t delivered = record->requestData();
    SetResult(delivered);
    if (delivered != 0) return;  // the host's code is the call's result

    // The delivered area, which may be smaller than the one requested.
    const Rect32 outRect = ReadOutRect();
    const int32_t rowStride = record->outRowStride;
    if (outRect.bottom <= outRect.top || outRect.right <= outRect.left || rowStride <= 0) return;
    // A host that reports success without pixels gives nothing to work on.
    if (!record->outPixels) return;

    // Formed in 64 bits: a size past what an index of the engine (and this
    // process) can address is a copy that cannot be had, like a refused
    // allocation. Either way the host must not record a filter that did
    // nothing as a success.
    const int64_t bytes = (int64_t{outRect.bottom} - outRect.top) * rowStride;
    if (bytes > std::numeric_limits<int32_t>::max()) {
        SetResult(errMemFull);
        return;
    }
    const WorkingCopy working(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes))));
    if (!working) {
        SetResult(errMemFull);
        return;
    }
    lastSampleIndex = static_cast<int32_t>(bytes - 1);

    {
        // The copy is made by the threads that then draw: the fresh block's
        // pages fault in on first touch, one by one per thread, so the
        // faults spread over the cores with the drawing's threads.
        const FloatingPointScope renderingPrecision;
        CopyAndScatterDrops(record->outPixels, outRect, rowStride, working.get(),
                            DropSettings{planeCount, lastSampleIndex, dropAmount, dropSize});
    }

    if (record->cancelTest && (record->cancelTest() & 0xFF) != 0) SetResult(errUserCanceled);
}

}  // namespace

void RunStart() {
    HostFilterBlock* record = currentRecord;
    if (record->tileHeight == 0 || record->tileWidth == 0 || !record->requestData) {
        SetResult(errBadParameters);
        return;
    }
    const Rect32 filterRect = ReadFilterRect();
    planeCount = record->dataCase > 2 ? record->casePlanes : record->imagePlanes;
    if (planeCount <= 0) return;

    const OutputRequestWithdrawal endOfRun;
    if (!ChooseDropParameters()) return;
    RenderFilterArea(record, filterRect);
}
