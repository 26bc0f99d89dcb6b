#include "render/server/ParametersAnswer.h"

namespace render {

using namespace testhost;

namespace {

constexpr int amountItem = 1000, sizeItem = 1001, okItem = 1002, cancelItem = 1003;
// A person may take their time; the wait for them only ends with the dialog.
constexpr int personMs = 24 * 60 * 60 * 1000;
// The dialog answers a press at once; this bounds a dialog that does not.
constexpr int closingMs = 30000;

HWND FindParametersDialog(DWORD thread) {
    for (HWND d : DialogsOfThread(thread))
        if (GetDlgItem(d, amountItem) && GetDlgItem(d, okItem)) return d;
    return nullptr;
}

HWND OwnedBoxOf(DWORD thread, HWND dialog) {
    for (HWND d : DialogsOfThread(thread))
        if (GetWindow(d, GW_OWNER) == dialog) return d;
    return nullptr;
}

}  // namespace

ParametersAnswer::ParametersAnswer(ParametersRequest request) : request_(std::move(request)) {
    answerer_ = std::make_unique<DialogAnswerer>([this](DialogAnswerer& a) { Answer(a); });
}

ParametersAnswer::~ParametersAnswer() {
    startReturned_ = true;
    answerer_.reset();
}

ParametersReport ParametersAnswer::Finish() {
    startReturned_ = true;
    answerer_->Join();
    report_.failures = answerer_->Failures();
    return report_;
}

void ParametersAnswer::Answer(DialogAnswerer& a) {
    const DWORD host = a.HostThread();
    HWND d = nullptr;
    // Start may end without a dialog (no module instance, no display): the
    // wait then ends with the call.
    WaitFor([&] { return (d = FindParametersDialog(host)) != nullptr || startReturned_; }, "the parameters dialog",
            personMs);
    if (!d) return;
    report_.shown = true;
    // Kept only when the dialog is still there after the reading, so the
    // texts of a window already gone never replace the last ones seen.
    const auto look = [&] {
        std::string amount = ItemText(d, amountItem), size = ItemText(d, sizeItem);
        if (IsGone(d)) return;
        report_.amount = std::move(amount);
        report_.size = std::move(size);
    };

    look();
    report_.shownAmount = report_.amount;
    report_.shownSize = report_.size;

    if (request_.byPerson) {
        WaitFor(
            [&] {
                look();
                return IsGone(d);
            },
            "the person to close the parameters dialog", personMs);
        return;
    }

    if (!request_.amount.empty()) SetItemText(d, amountItem, request_.amount);
    if (!request_.size.empty()) SetItemText(d, sizeItem, request_.size);
    look();
    PressItem(d, okItem);
    HWND box = nullptr;
    WaitFor([&] { return IsGone(d) || (box = OwnedBoxOf(host, d)) != nullptr; }, "the parameters dialog to close",
            closingMs);
    if (!box) return;
    // The values were refused: nothing is to be rendered, so the dialog is
    // cancelled once its warning is out of the way.
    report_.refused = true;
    PressItem(box, IDOK);
    WaitFor([box] { return IsGone(box); }, "the warning to close", closingMs);
    PressItem(d, cancelItem);
    WaitFor([d] { return IsGone(d); }, "the parameters dialog to close", closingMs);
}

}  // namespace render
