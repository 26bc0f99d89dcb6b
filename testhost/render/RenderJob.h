#pragma once
// One job of the render server: the picture rendered by a freshly loaded
// plug-in, driven as the editor drives it (Parameters, Prepare, Start with
// its parameters dialog, Finish), then unloaded, so every picture gets the
// plug-in's first-run pattern whatever came before it.
#include <cstdint>
#include <string>

#include "testhost/StandInHost.h"
#include "testhost/render/RenderProtocol.h"

namespace render {

struct JobOutcome {
    bool done = false;
    renderprotocol::DoneHeader header{};  // when done
    int32_t resultCode = 0;               // when not: the plug-in's result, 0 if none
    std::string message;                  // when not: why, in plain words
};

// Renders `picture` (job.width x job.height x job.planes, already read) in
// place. The picture is handed to the stand-in host for the run and given
// back with the rendered pixels, or as it was when the job fails.
JobOutcome RenderPicture(const renderprotocol::JobHeader& job, testhost::Document& picture);

}  // namespace render
