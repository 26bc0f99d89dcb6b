#include "render/frontend/command/Signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "render/frontend/command/InOrder.h"
#include "render/frontend/wine/Display.h"
#include "render/frontend/wine/Processes.h"
#include "render/frontend/report/Report.h"
#include "render/frontend/command/TempFiles.h"

namespace frontend {

namespace {

std::atomic<bool> stopping{false};

// Once a stop signal is taken, the work it cuts short (a server killed, a
// result unfinished) must not end the command first with another status.
void WaitForStopAtExit() {
    if (stopping)
        for (;;) pause();
}

const char* NameOf(int sig) {
    switch (sig) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "SIGQUIT";
    }
}

// The results that are whole but wait for an earlier picture are put in
// place with their lines first, in the pictures' order: finished work is
// never thrown away. Bounded: a line may block on output nobody reads.
void SayFinishedForExit() {
    struct Done {
        std::mutex lock;
        std::condition_variable changed;
        bool done = false;
    };
    const auto done = std::make_shared<Done>();
    std::thread([done] {
        InOrder::SayWaitingForExit();
        std::lock_guard<std::mutex> hold(done->lock);
        done->done = true;
        done->changed.notify_all();
    }).detach();
    std::unique_lock<std::mutex> hold(done->lock);
    done->changed.wait_for(hold, std::chrono::seconds(3), [&] { return done->done; });
}

[[noreturn]] void Stop(int sig) {
    stopping = true;
    SayFinishedForExit();
    // Closed then: a picture failing because its server was just killed
    // is not news, and a result is either committed and said, or removed.
    CloseOutputForExit();
    StopTrackedChildren();
    RemoveAllTempFilesForExit();
    ReleaseDisplayForExit();
    SayStoppedForExit(std::string("stopped by ") + NameOf(sig));
    _exit(128 + sig);
}

// The programs the command started run in process groups of their own, so
// the terminal's SIGTSTP reaches the command alone: it stops them first,
// then itself. SIGSTOP rather than SIGTSTP for itself: the kernel drops a
// SIGTSTP to a process group without a shell (setsid, nohup), and the
// command would keep running with its server stopped.
void Suspend() {
    SignalTrackedChildren(SIGSTOP);
    // At this thread: it stops on its way out of the call, before it goes
    // on (a SIGSTOP to the process would stop this thread only later).
    raise(SIGSTOP);
    // Here once continued (fg, or SIGCONT from anyone).
    SignalTrackedChildren(SIGCONT);
}

// A fault (a bug of the command or of a library it calls) cannot be
// handled, only cleaned up after: the unfinished results go, and the
// command then dies of the fault as it would have. Its own stack, so that
// a stack overflow of the main thread still comes here.
void AfterFault(int sig) {
    RemoveTempFilesAfterFault();
    signal(sig, SIG_DFL);
    raise(sig);
}

void CleanUpAfterFaults() {
    static char faultStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = faultStack;
    stack.ss_size = sizeof faultStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = AfterFault;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigaction(sig, &action, nullptr);
}

}  // namespace

void HandleSignals() {
    CleanUpAfterFaults();
    sigset_t taken;
    sigemptyset(&taken);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT}) sigaddset(&taken, sig);
    pthread_sigmask(SIG_BLOCK, &taken, nullptr);
    std::atexit(WaitForStopAtExit);
    std::thread([taken] {
        for (;;) {
            int sig = 0;
            if (sigwait(&taken, &sig) != 0) continue;
            if (sig == SIGTSTP) Suspend();
            else if (sig == SIGCONT) SignalTrackedChildren(SIGCONT);
            else Stop(sig);
        }
    }).detach();
}

}  // namespace frontend
