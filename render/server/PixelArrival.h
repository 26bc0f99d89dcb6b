#pragma once
// A job's pixels and the verdict after them, read on a thread of their own
// while the plug-in is loaded and its dialog answered: the front end sends
// the job's header as soon as it starts decoding, so the rows arrive over
// the whole decoding, and the dialog needs none of them. The plug-in's
// request for the pixels waits for them (Wait).
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <thread>

#include "render/protocol/JobRequests.h"

namespace render {

struct Arrived {
    renderprotocol::ReadResult pixels = renderprotocol::ReadResult::failed;
    renderprotocol::Verdict verdict;
    // Whole and to be rendered.
    bool Usable() const {
        return pixels == renderprotocol::ReadResult::complete && verdict.kind == renderprotocol::Verdict::keep;
    }
};

class PixelArrival {
public:
    // Reads the pixels of `job` into `into`, or reads past them when `into`
    // is null, and then the job's verdict.
    PixelArrival(HANDLE in, uint8_t* into, const renderprotocol::JobHeader& job);
    ~PixelArrival();  // waits for the reading
    PixelArrival(const PixelArrival&) = delete;
    PixelArrival& operator=(const PixelArrival&) = delete;

    // Waits until the pixels and their verdict are read (or broke off).
    const Arrived& Wait();

private:
    Arrived arrived_;
    std::thread reader_;
};

}  // namespace render
