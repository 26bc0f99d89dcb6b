#pragma once
// How many servers render a batch at once (--jobs, or a default from the
// machine and the pictures), and the memory each one's lane may take.
#include <cstdint>
#include <vector>

#include "render/frontend/command/Job.h"
#include "render/frontend/command/CommandLine.h"

namespace frontend {

// The most a lane takes at its peak for pictures of `pixelBytes` (width x
// height x planes) at most: its server under Wine holding the picture and
// the plug-in's working copy, and the front end holding the memory of one
// result and of one decoded picture's strips besides, with the codecs'
// buffers.
uint64_t LaneBytes(uint64_t pixelBytes);

// The pixel bytes (width x height x planes) of the largest picture.
uint64_t LargestPictureBytes(const std::vector<Job>& jobs);

// --jobs as given, never more than the pictures; without it one server for
// every two processors this command may use (the odd one counted), and as
// many as half the memory available holds lanes for the largest picture: 1
// when either is short, and with --interactive.
int ServerCount(const CommandLine& line, const std::vector<Job>& jobs);

// The processors server `server` (from 0) of `servers` runs on, from
// `usable`, the processors this command may use: with one or two servers
// all of them; with more, a window twice its share wide that begins at its
// share, so neighbouring servers overlap and a busy processor's threads
// still have somewhere to go. Each Start of the plug-in starts as many
// threads as its process may use processors (Wine gives the process'
// affinity to the C runtime), and several Starts often run at once: on
// every processor, eight servers would start eight teams each as large as
// the machine for the same work.
std::vector<int> ServerProcessors(const std::vector<int>& usable, int server, int servers);
// The processors this command may use (its affinity).
std::vector<int> UsableProcessorList();

}  // namespace frontend
