#pragma once
// The render command's side of the parameters dialog: from a second thread
// it answers the dialog the Start call shows (or leaves it to the person at
// the display) and reports what the dialog held when it closed.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "testhost/DialogAnswerer.h"

namespace render {

struct ParametersRequest {
    // Typed into the fields before OK is pressed; empty leaves the value the
    // dialog shows (after a fresh load the plug-in's own 40 and 20).
    std::string amount, size;
    // Nothing is typed or pressed: the person at the display answers.
    bool byPerson = false;
};

struct ParametersReport {
    bool shown = false;    // the dialog appeared
    bool refused = false;  // it warned about the values typed (then it was cancelled)
    std::string amount, size;  // the fields as last seen before the dialog closed
    std::string shownAmount, shownSize;  // the fields as the dialog appeared, before anything was typed
    std::vector<std::string> failures;  // the answering went wrong (the dialog was then closed)
};

class ParametersAnswer {
public:
    // Starts watching for the dialog at once; the calling thread is the host's.
    explicit ParametersAnswer(ParametersRequest request);
    ~ParametersAnswer();
    // Call once Start has returned: stops waiting for a dialog that did not
    // come, and reports.
    ParametersReport Finish();
    // The dialog has changed (shown, hidden, closed): the answering thread
    // looks at once instead of at its next poll. From any thread.
    void Wake() { answerer_->Wake(); }

private:
    void Answer(testhost::DialogAnswerer& a);

    ParametersRequest request_;
    ParametersReport report_;
    std::atomic<bool> startReturned_{false};
    std::unique_ptr<testhost::DialogAnswerer> answerer_;
};

}  // namespace render
