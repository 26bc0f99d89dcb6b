#include "effect/WorkerThreads.h"

#include <emmintrin.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <thread>

#include "effect/FloatingPointState.h"

namespace {

// Room for the engine's few stack buffers, the math library and, in the
// checking build, the sanitizers' larger frames.
constexpr size_t workerStackBytes = size_t{1} << 20;

// Below this, a thread more costs more than it saves on a one-pass job:
// starting and joining one takes tens of microseconds (more under Wine),
// about what one thread fills or copies in so many bytes.
constexpr int64_t bytesPerExtraThread = int64_t{4} << 20;

struct Team {
    TeamWork work;
    void* context;
    FloatingPointState floatingPoint;
    std::atomic<int32_t> members{0};  // 0 until every thread that can start has
};

struct Member {
    Team* team;
    int32_t index;
    pthread_t thread;
};

void* MemberMain(void* argument) {
    const Member& member = *static_cast<Member*>(argument);
    Team& team = *member.team;
    ApplyFloatingPointState(team.floatingPoint);
    int32_t members = 0;
    for (int spins = 0; (members = team.members.load(std::memory_order_acquire)) == 0; ++spins) {
        if (spins < 64) _mm_pause();
        else sched_yield();
    }
    team.work(team.context, member.index, members);
    return nullptr;
}

struct SliceRun {
    SliceWork work;
    void* context;
    int32_t slices;
    std::atomic<int32_t> next{0};
};

void TakeSlices(void* context, int32_t, int32_t) {
    SliceRun& run = *static_cast<SliceRun*>(context);
    for (int32_t slice; (slice = run.next.fetch_add(1, std::memory_order_relaxed)) < run.slices;)
        run.work(run.context, slice);
}

}  // namespace

int32_t MachineThreads() {
    static std::atomic<int32_t> known{0};
    int32_t n = known.load(std::memory_order_relaxed);
    if (n == 0) {
        const unsigned reported = std::thread::hardware_concurrency();
        n = reported < 1 ? 1 : reported > unsigned{maxWorkerThreads} ? maxWorkerThreads : static_cast<int32_t>(reported);
        known.store(n, std::memory_order_relaxed);
    }
    return n;
}

int32_t ThreadsWorthUsing(int64_t bytes) {
    const int64_t worth = bytes / bytesPerExtraThread + 1;
    const int32_t machine = MachineThreads();
    return worth < machine ? static_cast<int32_t>(worth) : machine;
}

int32_t RunTeam(int32_t threads, TeamWork work, void* context) {
    if (threads > maxWorkerThreads) threads = maxWorkerThreads;
    Team team{work, context, CurrentFloatingPointState()};
    Member members[maxWorkerThreads];
    int32_t started = 1;  // the calling thread
    if (threads > 1) {
        pthread_attr_t attributes;
        const bool haveAttributes = pthread_attr_init(&attributes) == 0;
        if (haveAttributes) pthread_attr_setstacksize(&attributes, workerStackBytes);
        for (; started < threads; ++started) {
            Member& m = members[started];
            m.team = &team;
            m.index = started;
            if (pthread_create(&m.thread, haveAttributes ? &attributes : nullptr, &MemberMain, &m) != 0) break;
        }
        if (haveAttributes) pthread_attr_destroy(&attributes);
    }
    team.members.store(started, std::memory_order_release);
    work(context, 0, started);
    for (int32_t i = 1; i < started; ++i) pthread_join(members[i].thread, nullptr);
    return started;
}

void RunSlices(int32_t slices, int32_t threads, SliceWork work, void* context) {
    if (slices <= 0) return;
    if (threads <= 0) threads = MachineThreads();
    if (threads > slices) threads = slices;
    SliceRun run{work, context, slices};
    RunTeam(threads, &TakeSlices, &run);
}
