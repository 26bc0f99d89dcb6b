#pragma once
// Work spread over a few threads that live only inside one call: they are
// started by the call and all joined before it returns, nothing of them
// outlives it.
//
// Rules for the work handed over:
// - It must not throw (a worker has nowhere to send an exception) and must
//   not allocate through the global operator new: inside the plug-in that is
//   the host's allocator, which is neither locked nor callable off the host's
//   thread. The threads themselves are POSIX threads with their state on the
//   caller's stack, so starting them allocates nothing through it either.
// - Every worker starts under the calling thread's floating-point control
//   state (x87 control word and MXCSR), so it computes what the caller would.
// - A thread that cannot be started is simply not used: the work runs on the
//   threads that did start, on the calling thread alone if need be.
#include <cstdint>

// The most threads one call uses, the calling thread included.
constexpr int32_t maxWorkerThreads = 64;

// The processors this machine offers, at least 1, at most maxWorkerThreads.
int32_t MachineThreads();

// How many threads, the calling thread included, pay off for work that
// one thread does in `microseconds`: 1 for short work and on a machine with
// one processor.
int32_t ThreadsForWork(int64_t microseconds);

// The time of a first fill or copy of a fresh block of `bytes` bytes, whose
// pages fault in one by one.
int64_t FreshFillMicroseconds(int64_t bytes);

// One member's share of team work: `member` runs from 0 (the calling thread)
// to the team's size - 1.
using TeamWork = void (*)(void* context, int32_t member);

// Runs `work` on up to `threads` threads at once, the calling thread as
// member 0, and returns when every member has returned; the result is the
// number of members that ran (at least 1). Members start one after another
// (starting a thread can take a millisecond, under Wine), each as soon as
// it exists: the calling thread starts one and goes to work, and every new
// thread starts up to two more first. A thread that cannot be started is
// missing with all the members it would have started, so the work must not
// count on any member but 0.
int32_t RunTeam(int32_t threads, TeamWork work, void* context);

// One slice of divisible work, `slice` in 0 .. slices - 1.
using SliceWork = void (*)(void* context, int32_t slice);

// Runs work(context, s) once for every slice s on up to `threads` threads
// (the calling thread included; 0 picks MachineThreads()), each thread taking
// the next slice not yet taken, and returns when all slices are done.
void RunSlices(int32_t slices, int32_t threads, SliceWork work, void* context);

// The same for a callable taking the slice number, e.g. a lambda.
template <class Work>
void RunSlices(int32_t slices, int32_t threads, Work& work) {
    RunSlices(
        slices, threads, [](void* context, int32_t slice) { (*static_cast<Work*>(context))(slice); }, &work);
}
