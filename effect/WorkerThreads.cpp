#include "effect/WorkerThreads.h"

#include <pthread.h>

#include <atomic>
#include <thread>

#include "effect/FloatingPointState.h"

namespace {

// Room for the engine's few stack buffers, the math library and, in the
// checking build, the sanitizers' larger frames.
constexpr size_t workerStackBytes = size_t{1} << 20;

// What threads cost, measured under Wine, where the plug-in is tested:
// starting one takes about 0.7 ms, one after another (natively some 20 us),
// and the first new thread runs about 2.5 ms after the call began. So T
// threads finish work W in about W / T + 0.7 ms x T, least for T near
// sqrt(W / 0.7 ms), and work under some 8 ms gains nothing.
constexpr int64_t threadStartMicroseconds = 700;
constexpr int64_t shortestWorthMicroseconds = 8000;
// A fresh page faults in at about 4 us per 4 KiB on these machines.
constexpr int64_t bytesPerFreshMicrosecond = 1024;

struct Member;

struct Team {
    TeamWork work;
    void* context;
    int32_t size;
    FloatingPointState floatingPoint;
    pthread_attr_t* attributes;
    Member* members;
    std::atomic<int32_t> ran{1};
};

struct Member {
    Team* team;
    int32_t index;
    bool started;
    pthread_t thread;
};

void* MemberMain(void* argument);

// Member 0 starts member 1; member m >= 1 starts 2m and 2m + 1.
void StartChildren(Team& team, int32_t index) {
    const int32_t first = index == 0 ? 1 : 2 * index;
    const int32_t last = index == 0 ? 1 : 2 * index + 1;
    for (int32_t child = first; child <= last && child < team.size; ++child) {
        Member& m = team.members[child];
        m.team = &team;
        m.index = child;
        m.started = pthread_create(&m.thread, team.attributes, &MemberMain, &m) == 0;
    }
}

void JoinChildren(Team& team, int32_t index) {
    const int32_t first = index == 0 ? 1 : 2 * index;
    const int32_t last = index == 0 ? 1 : 2 * index + 1;
    for (int32_t child = first; child <= last && child < team.size; ++child)
        if (team.members[child].started) pthread_join(team.members[child].thread, nullptr);
}

void* MemberMain(void* argument) {
    const Member& member = *static_cast<Member*>(argument);
    Team& team = *member.team;
    ApplyFloatingPointState(team.floatingPoint);
    team.ran.fetch_add(1, std::memory_order_relaxed);
    StartChildren(team, member.index);
    team.work(team.context, member.index);
    JoinChildren(team, member.index);
    return nullptr;
}

struct SliceRun {
    SliceWork work;
    void* context;
    int32_t slices;
    std::atomic<int32_t> next{0};
};

void TakeSlices(void* context, int32_t) {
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

int32_t ThreadsForWork(int64_t microseconds) {
    if (microseconds < shortestWorthMicroseconds) return 1;
    const int64_t ratio = microseconds / threadStartMicroseconds;
    int64_t threads = 1;
    while ((threads + 1) * (threads + 1) <= ratio && threads < maxWorkerThreads) ++threads;
    const int32_t machine = MachineThreads();
    return threads < machine ? static_cast<int32_t>(threads) : machine;
}

int64_t FreshFillMicroseconds(int64_t bytes) { return bytes / bytesPerFreshMicrosecond; }

int32_t RunTeam(int32_t threads, TeamWork work, void* context) {
    if (threads > maxWorkerThreads) threads = maxWorkerThreads;
    if (threads <= 1) {
        work(context, 0);
        return 1;
    }
    Member members[maxWorkerThreads] = {};
    pthread_attr_t attributes;
    const bool haveAttributes = pthread_attr_init(&attributes) == 0;
    if (haveAttributes) pthread_attr_setstacksize(&attributes, workerStackBytes);
    Team team{work, context, threads, CurrentFloatingPointState(), haveAttributes ? &attributes : nullptr, members};
    StartChildren(team, 0);
    work(context, 0);
    JoinChildren(team, 0);
    if (haveAttributes) pthread_attr_destroy(&attributes);
    return team.ran.load(std::memory_order_relaxed);
}

void RunSlices(int32_t slices, int32_t threads, SliceWork work, void* context) {
    if (slices <= 0) return;
    if (threads <= 0) threads = MachineThreads();
    if (threads > slices) threads = slices;
    SliceRun run{work, context, slices};
    RunTeam(threads, &TakeSlices, &run);
}
