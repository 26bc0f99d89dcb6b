#include "render/server/RenderJob.h"

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "dialogs/PackedParameters.h"
#include "protocol/DropParameters.h"
#include "protocol/ResultCodes.h"
#include "testhost/ImportPatch.h"
#include "testhost/PluginDiscovery.h"
#include "render/server/ParametersAnswer.h"
#include "render/server/PatternRuns.h"
#include "render/server/ServerTrace.h"

namespace render {

namespace {

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The plug-in copies the delivered pixels into a block of its own, and when
// that block cannot be had its Start fails with errMemFull, after the dialog
// has been answered. So the server takes a block of that size before Start
// and gives it up only when the plug-in asks for the pixels, right before the
// plug-in allocates its copy: a picture with no room for its second copy is
// refused before the dialog, and the room it needs is there once it asks.
void* workingCopyReserve = nullptr;

// The parameters dialog as the plug-in's own call saw it: whether it was
// created, and what it ended with (amount in the low half, size in the
// high, -1 when cancelled). The answering thread only polls, so a dialog
// answered within its polling interval would otherwise be misreported.
INT_PTR dialogEnd = -1;
bool dialogEnded = false, dialogCreated = false, dialogWatched = false;
DLGPROC pluginDialogProcedure = nullptr;
// The answer of the Start call under way, woken as its dialog is shown,
// hidden, activated or destroyed, so that it sees each change at once.
ParametersAnswer* answerUnderWay = nullptr;

INT_PTR CALLBACK WatchedDialogProcedure(HWND dialog, UINT message, WPARAM first, LPARAM second) {
    if (message == WM_INITDIALOG) dialogCreated = true;
    const INT_PTR result = pluginDialogProcedure(dialog, message, first, second);
    // After the plug-in's own handling, when the change has been made.
    if (answerUnderWay && (message == WM_WINDOWPOSCHANGED || message == WM_ACTIVATE || message == WM_DESTROY))
        answerUnderWay->Wake();
    return result;
}

INT_PTR WINAPI WatchedDialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC procedure, LPARAM value) {
    pluginDialogProcedure = procedure;
    dialogEnd = DialogBoxParamA(instance, name, owner, procedure ? &WatchedDialogProcedure : nullptr, value);
    dialogEnded = true;
    return dialogEnd;
}

// When the plug-in asked for the pixels, after its dialog has closed, and
// they were there: the start of the rendering. Before it the host may have
// waited for the rest of them to arrive, which is not the plug-in's time.
LARGE_INTEGER requestedAt{};
double pixelsAwaitedMilliseconds = 0;

JobOutcome Failed(std::string message, int32_t resultCode = 0) {
    JobOutcome outcome;
    outcome.resultCode = resultCode;
    outcome.message = std::move(message);
    return outcome;
}

std::string PlainResult(int16_t code) {
    switch (code) {
        case errMemFull: return "ran out of memory";
        case errUserCanceled: return "was cancelled";
        default: return "failed with result " + std::to_string(code);
    }
}

// What the dialog said, as the reason nothing was rendered.
static_assert(dropAmountParameter.least == dropSizeParameter.least && dropAmountParameter.most == dropSizeParameter.most,
              "the message below gives one range for both");
std::string WhyNothingRendered(const ParametersReport& dialog) {
    if (!dialog.failures.empty()) return "answering the parameters dialog failed: " + dialog.failures.front();
    if (!dialog.shown) return "the parameters dialog did not appear (can Wine open windows on this display?)";
    if (dialog.refused) return "the parameters dialog refused amount " + dialog.amount + " and size " + dialog.size;
    if (dialog.amount == "0" || dialog.size == "0")
        return "amount " + dialog.amount + " and size " + dialog.size + " render nothing (both must be " +
               std::to_string(dropAmountParameter.least) + " to " + std::to_string(dropAmountParameter.most) + ")";
    return "the parameters dialog was cancelled, so nothing was rendered";
}

std::string Typed(int32_t value) { return value == 0 ? std::string() : std::to_string(value); }

// The host's code for pixels it will not hand over: the plug-in then draws
// nothing, but has stored what its dialog returned.
constexpr int16_t pixelsWithheld = -1;

// One application of the filter, as the host makes it.
struct Application {
    ParametersRequest dialog;  // how its dialog is answered
    // False: the host names no module instance, so the plug-in shows no
    // dialog and draws with the values it has stored.
    bool dialogShown = true;
    // False: the host refuses the plug-in's request for the pixels.
    bool pixelsGiven = true;
};

// Parameters, Prepare, Start and Finish, with `reserve` bytes held for the
// plug-in's working copy until it asks for the pixels. Done when the
// plug-in drew (or, without pixels, asked for them once its dialog had
// closed); `shown` receives what the dialog held when it appeared.
JobOutcome Apply(testhost::StandInHost& host, const Application& application, size_t reserve,
                 ParametersReport* shown = nullptr) {
    dialogEnded = dialogCreated = false;
    pixelsAwaitedMilliseconds = 0;
    host.requestDataCalls = 0;
    host.access.moduleHandlesCode = application.dialogShown ? 0 : 1;
    host.requestDataCode = application.pixelsGiven ? 0 : pixelsWithheld;

    // The host clears the result cell before each call; Parameters, Prepare
    // and Finish leave it alone when they succeed.
    const int16_t parameters = host.Call(selectorParameters, 0);
    if (parameters) return Failed("the plug-in's Parameters call " + PlainResult(parameters), parameters);
    const int16_t prepare = host.Call(selectorPrepare, 0);
    if (prepare) return Failed("the plug-in's Prepare call " + PlainResult(prepare), prepare);

    struct ReserveRelease {
        ~ReserveRelease() {
            std::free(workingCopyReserve);
            workingCopyReserve = nullptr;
        }
    } releaseOnEveryPath;
    if (application.pixelsGiven) {
        workingCopyReserve = std::malloc(reserve);
        if (!workingCopyReserve)
            return Failed("there is not enough memory for the plug-in's working copy of the picture");
    }

    std::unique_ptr<ParametersAnswer> answer;
    if (application.dialogShown) answer = std::make_unique<ParametersAnswer>(application.dialog);
    LARGE_INTEGER started, ended;
    struct UnderWay {
        explicit UnderWay(ParametersAnswer* answer) { answerUnderWay = answer; }
        ~UnderWay() { answerUnderWay = nullptr; }
    };
    int16_t start = 0;
    {
        const UnderWay underWay(answer.get());
        QueryPerformanceCounter(&started);
        start = host.Call(selectorStart, 0);
        QueryPerformanceCounter(&ended);
    }
    ParametersReport dialog;
    if (answer) {
        dialog = answer->Finish();
        dialog.shown = dialog.shown || dialogCreated;
        if (shown) *shown = dialog;
        if (!dialog.failures.empty() || dialog.refused) return Failed(WhyNothingRendered(dialog));
    }
    const int16_t expected = application.pixelsGiven ? 0 : pixelsWithheld;
    if (start && start != expected) return Failed("the plug-in's Start call " + PlainResult(start), start);
    if (host.requestDataCalls == 0)
        return Failed(answer ? WhyNothingRendered(dialog) : "the plug-in did not ask for the pixels");
    if (start != expected) return Failed("the plug-in's Start call " + PlainResult(start), start);
    const int16_t finish = host.Call(selectorFinish, 0);
    if (finish) return Failed("the plug-in's Finish call " + PlainResult(finish), finish);

    JobOutcome outcome;
    outcome.done = true;
    renderprotocol::DoneHeader& h = outcome.header;
    const testhost::Document& document = host.GetDocument();
    h.width = static_cast<uint32_t>(document.width);
    h.height = static_cast<uint32_t>(document.height);
    h.planes = static_cast<uint32_t>(document.planes);
    if (dialogWatched && dialogEnded && dialogEnd >= 0) {
        h.amount = PackedDropAmount(static_cast<int32_t>(dialogEnd));
        h.size = PackedDropSize(static_cast<int32_t>(dialogEnd));
    } else {  // the fields as last seen
        h.amount = std::atoi(dialog.amount.c_str());
        h.size = std::atoi(dialog.size.c_str());
    }
    h.pattern = 1;
    h.startMilliseconds = Milliseconds(started, ended) - pixelsAwaitedMilliseconds;
    h.renderMilliseconds = Milliseconds(requestedAt, ended);
    h.patternMilliseconds = 0;
    return outcome;
}

ParametersRequest RequestOf(const renderprotocol::JobHeader& job) {
    ParametersRequest request;
    request.amount = Typed(job.amount);
    request.size = Typed(job.size);
    request.byPerson = (job.flags & renderprotocol::personAnswersFlag) != 0;
    return request;
}

}  // namespace

const char* ImageModeOf(uint32_t planes) { return planes <= 2 ? "GrayScaleMode" : "RGBMode"; }

RenderJob::RenderJob(const renderprotocol::JobHeader& job) : job_(job) {
    if (!testhost::LoadAsHostDoes(host_, ImageModeOf(job.planes), &loadProblem_)) {
        loadProblem_ = "cannot load the plug-in: " + loadProblem_;
        return;
    }
    host_.deliverInPlace = true;  // the picture is held once, in the document
    // The dialog's end is watched, and the pixels' request timed, for every
    // run of this load.
    dialogWatched = testhost::PatchImport(host_.Module(), "user32.dll", "DialogBoxParamA",
                                          reinterpret_cast<const void*>(&WatchedDialogBoxParamA));
    host_.beforeDelivery = [this] {
        LARGE_INTEGER asked;
        QueryPerformanceCounter(&asked);
        // Pixels that did not come whole are not delivered: the plug-in
        // then draws nothing.
        if (pixelsReady_ && host_.requestDataCode == 0 && !(*pixelsReady_)()) host_.requestDataCode = pixelsWithheld;
        QueryPerformanceCounter(&requestedAt);
        pixelsAwaitedMilliseconds = Milliseconds(asked, requestedAt);
        std::free(workingCopyReserve);
        workingCopyReserve = nullptr;
        // The job's own run, not one that only leads to its pattern.
        if (host_.requestDataCode == 0) TraceStage("rendering");
    };
}

size_t RenderJob::Bytes() const {
    return static_cast<size_t>(renderprotocol::ImageBytes(job_.width, job_.height, job_.planes));
}

bool RenderJob::HoldPicture(std::vector<uint8_t>&& kept) {
    testhost::Document picture{static_cast<int32_t>(job_.width), static_cast<int32_t>(job_.height),
                               static_cast<int32_t>(job_.planes), {}};
    if (kept.size() == Bytes()) picture.pixels.swap(kept);
    std::vector<uint8_t>().swap(kept);
    try {
        picture.pixels.resize(Bytes());
    } catch (const std::bad_alloc&) {
        return false;
    }
    host_.SetDocument(std::move(picture));
    host_.AttachWideBlock(true);  // 32-bit coordinates, for pictures past 32767 pixels
    return true;
}

void RenderJob::Reaching(const std::function<JobOutcome()>& step) {
    if (!loadProblem_.empty() || !reachProblem_.empty()) return;
    LARGE_INTEGER started, ended;
    QueryPerformanceCounter(&started);
    JobOutcome outcome;
    try {
        outcome = step();
    } catch (const std::bad_alloc&) {
        outcome = Failed("there was not enough memory to reach pattern " + std::to_string(pattern_));
    }
    QueryPerformanceCounter(&ended);
    patternMilliseconds_ += Milliseconds(started, ended);
    if (!outcome.done)
        reachProblem_ = outcome.message.empty() ? "pattern " + std::to_string(pattern_) + " could not be reached"
                                                : outcome.message;
}

void RenderJob::ReachPattern() {
    if (job_.pattern <= 1) return;
    pattern_ = job_.pattern;
    Reaching([this] { return TypeStandIns(); });
    Reaching([this] { return DrawBefore(pattern_); });
}

void RenderJob::PrepareForPick() { Reaching([this] { return TypeStandIns(); }); }

void RenderJob::ReachPicked(uint64_t pick) {
    if (!standInsTyped_) return;  // the preparation failed: that is the job's outcome
    pattern_ = PickedPattern(pick, static_cast<int32_t>(job_.width), static_cast<int32_t>(job_.height), amount_,
                             size_);
    Reaching([this] { return DrawBefore(pattern_); });
}

// Every run of the session uses the values of the job's own: those typed,
// and for the others what the dialog shows after a fresh load, or what the
// person confirms in a first dialog. The first stand-in run types the
// stand-in values into its dialog and draws nothing (its pixels are
// withheld); the runs of DrawBefore, shown no dialog, draw with them.
JobOutcome RenderJob::TypeStandIns() {
    return WithPictureAside([this] { return TypeStandInsInto(); });
}

JobOutcome RenderJob::TypeStandInsInto() {
    host_.SetDocument(testhost::Document{1, 1, 1, {0}});
    const ParametersRequest asked = RequestOf(job_);
    int32_t amount = job_.amount, size = job_.size;
    if (asked.byPerson) {
        const JobOutcome answered = Apply(host_, Application{asked, true, false}, 0);
        if (!answered.done) return answered;
        amount = answered.header.amount;
        size = answered.header.size;
    }
    ParametersReport shown;
    const ParametersRequest standIn{std::to_string(standInAmount), std::to_string(standInSize), false};
    const JobOutcome typed = Apply(host_, Application{standIn, true, false}, 0, &shown);
    if (!typed.done) return typed;
    if (amount == 0) amount = std::atoi(shown.shownAmount.c_str());
    if (size == 0) size = std::atoi(shown.shownSize.c_str());
    amount_ = amount;
    size_ = size;
    standInsTyped_ = true;
    return typed;
}

// A picture already held (a picked pattern's, its pixels perhaps still
// coming into its memory) waits aside while the stand-in runs have the
// document, and is the document again after them: its memory stays where
// it is.
JobOutcome RenderJob::WithPictureAside(const std::function<JobOutcome()>& runs) {
    testhost::Document held = std::move(host_.GetDocument());
    struct HeldBack {
        testhost::StandInHost& host;
        testhost::Document& held;
        ~HeldBack() {
            if (held.pixels.empty()) return;
            host.SetDocument(std::move(held));
            host.AttachWideBlock(true);
        }
    } putBack{host_, held};
    return runs();
}

// The stand-in runs that draw the drops of the runs before `pattern`'s
// (PatternRuns.h).
JobOutcome RenderJob::DrawBefore(uint32_t pattern) {
    return WithPictureAside([this, pattern] { return DrawBeforeInto(pattern); });
}

JobOutcome RenderJob::DrawBeforeInto(uint32_t pattern) {
    uint64_t remaining = DropsBeforePattern(pattern, static_cast<int32_t>(job_.width),
                                            static_cast<int32_t>(job_.height), amount_, size_);
    while (remaining > 0) {
        const uint64_t before = remaining;
        const StandInArea area = NextStandInArea(remaining);
        const size_t bytes = static_cast<size_t>(area.width) * static_cast<size_t>(area.height);
        host_.SetDocument(testhost::Document{area.width, area.height, 1, std::vector<uint8_t>(bytes)});
        host_.AttachWideBlock(true);
        const JobOutcome drawn = Apply(host_, Application{{}, false, true}, bytes);
        if (!drawn.done) return drawn;
        drawnBefore_ += before - remaining;
    }
    JobOutcome reached;
    reached.done = true;
    return reached;
}

JobOutcome RenderJob::Render(const std::function<bool()>& pixelsReady) {
    pixelsReady_ = &pixelsReady;
    JobOutcome outcome;
    if (!loadProblem_.empty()) {
        outcome = Failed(loadProblem_);
    } else if (!reachProblem_.empty()) {
        outcome = Failed(reachProblem_);
    } else {
        // Once the stand-in values are in the dialog, the session's own are
        // typed in, as the person would find them.
        const ParametersRequest request = standInsTyped_
                                              ? ParametersRequest{std::to_string(amount_), std::to_string(size_), false}
                                              : RequestOf(job_);
        try {
            outcome = Apply(host_, Application{request, true, true}, Bytes());
            outcome.header.pattern = pattern_;
            outcome.header.patternMilliseconds = patternMilliseconds_;
        } catch (const std::bad_alloc&) {
            outcome = Failed("there was not enough memory to render the picture");
        }
    }
    pixelsReady_ = nullptr;
    host_.Unload();
    return outcome;
}

bool RenderJob::ForEachCoveringDrop(const JobOutcome& rendered, const DropsTaker& take) const {
    const renderprotocol::DoneHeader& done = rendered.header;
    return render::ForEachCoveringDrop(drawnBefore_, static_cast<int32_t>(done.width),
                                       static_cast<int32_t>(done.height), done.amount, done.size, take);
}

bool WarmUpProcess(std::string* problem, bool render) {
    RenderJob tiny(renderprotocol::JobHeader{8, 8, 3, 0, 0, 0, 0});
    *problem = tiny.LoadProblem();
    if (!problem->empty()) return false;
    // Whether it renders does not matter here (without a display it cannot):
    // the jobs that follow report their own failures.
    if (render && tiny.HoldPicture()) tiny.Render();
    return true;
}

}  // namespace render
