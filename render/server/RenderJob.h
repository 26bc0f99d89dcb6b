#pragma once
// One job of the render server: a picture rendered by a freshly loaded
// plug-in, driven as the editor drives it (Parameters, Prepare, Start with
// its parameters dialog, Finish), then unloaded, so every picture gets the
// plug-in's first-run pattern whatever came before it, or the K-th
// application's pattern that the job asks for (PatternRuns.h says how it is
// reached).
//
// The plug-in is loaded before the picture's memory is taken: it then always
// lands at its own base address, and the picture and the plug-in's working
// copy share the same free space job after job instead of a relocated
// module splitting it.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "testhost/StandInHost.h"
#include "render/protocol/RenderProtocol.h"
#include "render/server/RunDrops.h"

namespace render {

// The image mode, among those the plug-in's property list names, of a
// picture of `planes` planes (gray or RGB, with or without alpha).
const char* ImageModeOf(uint32_t planes);

struct JobOutcome {
    bool done = false;
    renderprotocol::DoneHeader header{};  // when done
    int32_t resultCode = 0;               // when not: the plug-in's result, 0 if none
    std::string message;                  // when not: why, in plain words
};

class RenderJob {
public:
    // Loads the plug-in for a picture of the job's planes.
    explicit RenderJob(const renderprotocol::JobHeader& job);
    RenderJob(const RenderJob&) = delete;
    RenderJob& operator=(const RenderJob&) = delete;

    // For a job past the first pattern: the runs that bring the plug-in's
    // random sequence to where the job's pattern starts, made before the
    // picture's memory is taken. A failure among them is the job's outcome.
    void ReachPattern();
    // For a job whose pattern is picked once its pixels are in
    // (pickedPatternFlag): the dialogs that come before any run (the
    // person's, then the stand-in values typed), made while the pixels
    // arrive, so that after them only the runs are left to make...
    void PrepareForPick();
    // ...once the pick is known: the pattern it selects, reached.
    void ReachPicked(uint64_t pick);
    // The pattern the job's run draws, from 1.
    uint32_t Pattern() const { return pattern_; }
    // Takes the picture's memory in the stand-in host's document; false when
    // there is not enough. `kept`, a block an earlier job gave back, is the
    // memory when it is the picture's size (its pages are then in place
    // already, and nothing needs clearing: every byte is read into); of
    // another size it is given up first.
    bool HoldPicture(std::vector<uint8_t>&& kept = {});
    // The picture's memory, once the job is done with it, for the next job.
    std::vector<uint8_t> GiveBackPicture() { return std::move(host_.GetDocument().pixels); }
    // The document's pixels, to be filled before Render and read after it:
    // the rendered picture, delivered to the plug-in in place.
    uint8_t* Pixels() { return host_.GetDocument().pixels.data(); }
    size_t Bytes() const;
    // Renders the held picture and unloads the plug-in. The plug-in's
    // request for the pixels first waits for `pixelsReady`, and is refused
    // when it says they did not come whole.
    JobOutcome Render(const std::function<bool()>& pixelsReady = [] { return true; });
    // After a done Render: the drops its run drew that cover a pixel
    // (RunDrops.h), from the drops drawn before it in this load.
    bool ForEachCoveringDrop(const JobOutcome& rendered, const DropsTaker& take) const;
    // Why the plug-in did not load; empty when it did.
    const std::string& LoadProblem() const { return loadProblem_; }

private:
    JobOutcome TypeStandIns();
    JobOutcome TypeStandInsInto();
    JobOutcome DrawBefore(uint32_t pattern);
    JobOutcome DrawBeforeInto(uint32_t pattern);
    JobOutcome WithPictureAside(const std::function<JobOutcome()>& runs);
    // Times `step`, adding to what reaching the pattern took, and keeps its
    // failure as the job's.
    void Reaching(const std::function<JobOutcome()>& step);

    renderprotocol::JobHeader job_;
    testhost::StandInHost host_;
    std::string loadProblem_;  // empty when the plug-in loaded
    std::string reachProblem_;       // why reaching the pattern failed; empty when it did not
    bool standInsTyped_ = false;     // the dialog holds the stand-in values: the job's own are typed in
    int32_t amount_ = 0, size_ = 0;  // what every run of the session uses, once the stand-ins are typed
    uint32_t pattern_ = 1;
    uint64_t drawnBefore_ = 0;  // drops the plug-in drew in this load before the job's run
    double patternMilliseconds_ = 0;
    const std::function<bool()>* pixelsReady_ = nullptr;  // during Render
};

// Renders a tiny picture once, before any large one: the first dialog of a
// process leaves allocations of the display's behind for good, and made
// while a large picture is held they would split the free space a later
// picture and its working copy need (only after this does a picture near
// the limit render job after job). With `render` false only loads the
// plug-in (for a process whose pictures are all small, see
// warmUpAboveBytes). False, with `problem` set, when the plug-in does not
// load.
bool WarmUpProcess(std::string* problem, bool render = true);

}  // namespace render
