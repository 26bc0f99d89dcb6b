#pragma once
// The X display the parameters dialog appears on. All the Windows programs
// of one Wine prefix must use one display at a time (Wine's desktop process
// of the prefix lives on the display it started on, and programs of the
// prefix on another display fail with X errors). So the commands of one
// checkout share one private Xvfb per render prefix: the first that needs it
// starts it, each holds a shared lock on it while it runs, and a watcher
// started with it stops it by its process id once no command holds the
// lock (also when the commands were killed outright). A dialog for the person at the display
// (--interactive, --about) takes the prefix alone, on the person's display,
// and waits for the commands rendering on the Xvfb to end.
#include <sys/types.h>

#include <string>

#include "render/frontend/wine/Places.h"

namespace frontend {

bool DisplayOpens(const std::string& name);
// The person's display in DISPLAY, if it opens; else false with `problem`.
bool PersonsDisplay(std::string& display, std::string& problem);

class DisplayLease {
public:
    explicit DisplayLease(const Places& places);  // the render prefix and how to start its Xvfb
    ~DisplayLease();  // Release()
    DisplayLease(const DisplayLease&) = delete;
    DisplayLease& operator=(const DisplayLease&) = delete;

    // The prefix's shared Xvfb, started when none runs.
    bool Shared(std::string& display, std::string& problem);
    // The person's display in DISPLAY, with the prefix to this command alone.
    bool Personal(std::string& display, std::string& problem);
    // Lets go of the display.
    void Release();

private:
    std::string prefix_, records_, xvfb_, watcher_;
    int users_ = -1;  // flock: shared while rendering on the Xvfb, exclusive for a person's display
    bool shared_ = false;
};

// For the signal handler's thread: releases the person's display, once the
// prefix's Wine has left it, when a lease holds it.
void ReleaseDisplayForExit();

}  // namespace frontend
