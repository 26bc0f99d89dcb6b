#include "render/server/RenderJob.h"

#include <windows.h>

#include <cstdlib>
#include <new>
#include <utility>

#include "dialogs/PackedParameters.h"
#include "testhost/ImportPatch.h"
#include "testhost/PluginDiscovery.h"
#include "render/server/ParametersAnswer.h"
#include "render/server/ServerTrace.h"

namespace render {

namespace {

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The plug-in copies the delivered pixels into a block of its own, and when
// that block cannot be had it renders nothing yet reports success. So the
// server takes a block of that size before Start and gives it up only when
// the plug-in asks for the pixels, right before the plug-in allocates its
// copy: a picture with no room for its second copy fails plainly instead.
void* workingCopyReserve = nullptr;

// The parameters dialog as the plug-in's own call saw it: whether it was
// created, and what it ended with (amount in the low half, size in the
// high, -1 when cancelled). The answering thread only polls, so a dialog
// answered within its polling interval would otherwise be misreported.
INT_PTR dialogEnd = -1;
bool dialogEnded = false, dialogCreated = false;
DLGPROC pluginDialogProcedure = nullptr;

INT_PTR CALLBACK WatchedDialogProcedure(HWND dialog, UINT message, WPARAM first, LPARAM second) {
    if (message == WM_INITDIALOG) dialogCreated = true;
    return pluginDialogProcedure(dialog, message, first, second);
}

INT_PTR WINAPI WatchedDialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC procedure, LPARAM value) {
    pluginDialogProcedure = procedure;
    dialogEnd = DialogBoxParamA(instance, name, owner, procedure ? &WatchedDialogProcedure : nullptr, value);
    dialogEnded = true;
    return dialogEnd;
}

// The host's requestData, timed: rendering starts when the plug-in asks for
// the pixels, after its dialog has closed.
using RequestData = int16_t (*)();
RequestData hostRequestData = nullptr;
LARGE_INTEGER requestedAt{};

int16_t TimedRequestData() {
    QueryPerformanceCounter(&requestedAt);
    TraceStage("rendering");
    std::free(workingCopyReserve);
    workingCopyReserve = nullptr;
    return hostRequestData();
}

JobOutcome Failed(std::string message, int32_t resultCode = 0) {
    JobOutcome outcome;
    outcome.resultCode = resultCode;
    outcome.message = std::move(message);
    return outcome;
}

std::string PlainResult(int16_t code) {
    switch (code) {
        case -108: return "ran out of memory";
        case -128: return "was cancelled";
        default: return "failed with result " + std::to_string(code);
    }
}

// What the dialog said, as the reason nothing was rendered.
std::string WhyNothingRendered(const ParametersReport& dialog) {
    if (!dialog.failures.empty()) return "answering the parameters dialog failed: " + dialog.failures.front();
    if (!dialog.shown) return "the parameters dialog did not appear (can Wine open windows on this display?)";
    if (dialog.refused) return "the parameters dialog refused amount " + dialog.amount + " and size " + dialog.size;
    if (dialog.amount == "0" || dialog.size == "0")
        return "amount " + dialog.amount + " and size " + dialog.size + " render nothing (both must be 1 to 100)";
    return "the parameters dialog was cancelled, so nothing was rendered";
}

std::string Typed(int32_t value) { return value == 0 ? std::string() : std::to_string(value); }

JobOutcome Drive(testhost::StandInHost& host, const renderprotocol::JobHeader& job) {
    namespace L = testhost::layout;
    dialogEnded = dialogCreated = false;
    const bool dialogWatched = testhost::PatchImport(host.Module(), "user32.dll", "DialogBoxParamA",
                                                     reinterpret_cast<const void*>(&WatchedDialogBoxParamA));
    hostRequestData = reinterpret_cast<RequestData>(host.Filter().GetPtr(L::requestData));
    host.Filter().PutPtr(L::requestData, reinterpret_cast<const void*>(&TimedRequestData));

    // The host clears the result cell before each call; Parameters, Prepare
    // and Finish leave it alone when they succeed.
    const int16_t parameters = host.Call(1, 0);
    if (parameters) return Failed("the plug-in's Parameters call " + PlainResult(parameters), parameters);
    const int16_t prepare = host.Call(2, 0);
    if (prepare) return Failed("the plug-in's Prepare call " + PlainResult(prepare), prepare);

    workingCopyReserve = std::malloc(static_cast<size_t>(renderprotocol::ImageBytes(job.width, job.height, job.planes)));
    if (!workingCopyReserve) return Failed("there is not enough memory for the plug-in's working copy of the picture");
    struct ReserveRelease {
        ~ReserveRelease() {
            std::free(workingCopyReserve);
            workingCopyReserve = nullptr;
        }
    } releaseOnEveryPath;

    ParametersRequest request;
    request.amount = Typed(job.amount);
    request.size = Typed(job.size);
    request.byPerson = (job.flags & renderprotocol::personAnswersFlag) != 0;
    ParametersAnswer answer(request);
    LARGE_INTEGER started, ended;
    QueryPerformanceCounter(&started);
    const int16_t start = host.Call(3, 0);
    QueryPerformanceCounter(&ended);
    ParametersReport dialog = answer.Finish();
    dialog.shown = dialog.shown || dialogCreated;
    if (!dialog.failures.empty() || dialog.refused) return Failed(WhyNothingRendered(dialog));
    if (start) return Failed("the plug-in's Start call " + PlainResult(start), start);
    if (host.requestDataCalls == 0) return Failed(WhyNothingRendered(dialog));
    const int16_t finish = host.Call(5, 0);
    if (finish) return Failed("the plug-in's Finish call " + PlainResult(finish), finish);

    JobOutcome outcome;
    outcome.done = true;
    renderprotocol::DoneHeader& h = outcome.header;
    h.width = job.width;
    h.height = job.height;
    h.planes = job.planes;
    if (dialogWatched && dialogEnded && dialogEnd >= 0) {
        h.amount = PackedDropAmount(static_cast<int32_t>(dialogEnd));
        h.size = PackedDropSize(static_cast<int32_t>(dialogEnd));
    } else {  // the fields as last seen
        h.amount = std::atoi(dialog.amount.c_str());
        h.size = std::atoi(dialog.size.c_str());
    }
    h.reserved = 0;
    h.startMilliseconds = Milliseconds(started, ended);
    h.renderMilliseconds = Milliseconds(requestedAt, ended);
    return outcome;
}

}  // namespace

const char* ImageModeOf(uint32_t planes) { return planes <= 2 ? "GrayScaleMode" : "RGBMode"; }

RenderJob::RenderJob(const renderprotocol::JobHeader& job) : job_(job) {
    if (!testhost::LoadAsHostDoes(host_, ImageModeOf(job.planes), &loadProblem_)) {
        loadProblem_ = "cannot load the plug-in: " + loadProblem_;
        return;
    }
    host_.access.moduleHandlesCode = 0;  // the host names the plug-in's module, so its dialog can be shown
    host_.deliverInPlace = true;         // the picture is held once, in the document
}

size_t RenderJob::Bytes() const {
    return static_cast<size_t>(renderprotocol::ImageBytes(job_.width, job_.height, job_.planes));
}

bool RenderJob::HoldPicture() {
    testhost::Document picture{static_cast<int32_t>(job_.width), static_cast<int32_t>(job_.height),
                               static_cast<int32_t>(job_.planes), {}};
    try {
        picture.pixels.resize(Bytes());
    } catch (const std::bad_alloc&) {
        return false;
    }
    host_.SetDocument(std::move(picture));
    host_.AttachWideBlock(true);  // 32-bit coordinates, for pictures past 32767 pixels
    return true;
}

JobOutcome RenderJob::Render() {
    JobOutcome outcome;
    if (!loadProblem_.empty()) {
        outcome = Failed(loadProblem_);
    } else {
        try {
            outcome = Drive(host_, job_);
        } catch (const std::bad_alloc&) {
            outcome = Failed("there was not enough memory to render the picture");
        }
    }
    host_.Unload();
    return outcome;
}

bool SettleProcess(std::string* problem) {
    RenderJob tiny(renderprotocol::JobHeader{8, 8, 3, 0, 0, 0});
    *problem = tiny.LoadProblem();
    if (!problem->empty()) return false;
    // Whether it renders does not matter here (without a display it cannot):
    // the jobs that follow report their own failures.
    if (tiny.HoldPicture()) tiny.Render();
    return true;
}

}  // namespace render
