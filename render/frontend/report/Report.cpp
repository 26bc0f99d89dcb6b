/*
 * Turns each picture's outcome into printed lines and tallies, under one mutex so that the two
 * move together. Written, MaskWritten, Failed and Kept each mark a picture in state_ and raise a
 * counter, and SummaryLine builds the batch's closing line from both. On a stop,
 * CloseOutputForExit has to come before SayStoppedForExit, which reads the same state without
 * locking. The mutex is not recursive, so code running under it must not call a function that
 * takes it.
 */
#include "render/frontend/report/Report.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "render/frontend/report/ShownName.h"

namespace frontend {

namespace {

// Never destroyed: the signal handler's thread holds it while exit() runs
// the static destructors.
std::mutex& OutputLock() {
    static auto& lock = *new std::mutex;
    return lock;
}
std::string& Program() {
    static auto& name = *new std::string("run.sh");
    return name;
}
Report* reportInUse = nullptr;  // guarded by OutputLock()
FILE* linesTo = stdout;         // guarded by OutputLock()
bool quietly = false;           // guarded by OutputLock()

void Print(FILE* to, const std::string& line) {
    std::fputs(line.c_str(), to);
    std::fflush(to);
}

}  // namespace

std::string Megabytes(uint64_t bytes) {
    char text[32];
    // Decimal megabytes: 72000000 bytes give "72.0 MB". The largest uint64_t takes 19 characters,
    // so the buffer suffices.
    std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
    return text;
}

void SetProgramName(std::string name) {
    std::lock_guard<std::mutex> hold(OutputLock());
    Program() = std::move(name);
}

void Say(const std::string& text) {
    std::lock_guard<std::mutex> hold(OutputLock());
    Print(stderr, Program() + ": " + text + "\n");
}

void KeepStandardOutputForResult() {
    std::lock_guard<std::mutex> hold(OutputLock());
    linesTo = stderr;
}

void Note(const std::string& text) {
    std::lock_guard<std::mutex> hold(OutputLock());
    if (!quietly) Print(stderr, Program() + ": " + text + "\n");
}

void SetQuiet(bool quiet) {
    std::lock_guard<std::mutex> hold(OutputLock());
    quietly = quiet;
}

// state_ is sized from inputs_, as the parameter is already moved from; this relies on inputs_
// being declared before state_.
Report::Report(std::vector<std::string> inputs) : inputs_(std::move(inputs)), state_(inputs_.size(), 0) {
    std::lock_guard<std::mutex> hold(OutputLock());
    reportInUse = this;
}

Report::~Report() {
    // Once CloseOutputForExit has the lock this blocks, so the report stays alive while
    // SayStoppedForExit reads it.
    std::lock_guard<std::mutex> hold(OutputLock());
    if (reportInUse == this) reportInUse = nullptr;
}

std::string Report::Prefix(int index) const {
    return inputs_.size() > 1 ? "[" + std::to_string(index) + "/" + std::to_string(inputs_.size()) + "] " : "";
}

bool Report::Written(int index, const std::function<bool()>& commit, const std::string& text) {
    std::lock_guard<std::mutex> hold(OutputLock());
    // commit runs with the lock held, so calling Say, Note or Failed inside it would deadlock.
    // When it fails nothing is counted, and the picture stays 0, not done, unless the caller then
    // reports it with Failed.
    if (!commit()) return false;
    ++written_;
    // Pictures count from 1, so picture 1 is state_[0]; an index of 0 would wrap.
    state_[size_t(index - 1)] = 'w';
    if (!quietly) Print(linesTo, Prefix(index) + text + "\n");
    return true;
}

bool Report::MaskWritten(int index, const std::function<bool()>& commit, const std::string& text) {
    std::lock_guard<std::mutex> hold(OutputLock());
    if (!commit()) return false;
    // Raises both counters: givenMasks_ is a part of kept_, so SummaryLine subtracts only kept_ to
    // find what is left.
    ++kept_;
    ++givenMasks_;
    state_[size_t(index - 1)] = 'k';
    if (!quietly) Print(linesTo, Prefix(index) + text + "\n");
    return true;
}

void Report::Failed(int index, const std::string& input, const std::string& cause) {
    std::lock_guard<std::mutex> hold(OutputLock());
    ++failed_;
    state_[size_t(index - 1)] = 'f';
    Print(stderr, Program() + ": " + Prefix(index) + ShownName(input) + ": " + cause + "\n");
}

void Report::Kept(int index, const std::string& input, const std::string& target) {
    std::lock_guard<std::mutex> hold(OutputLock());
    ++kept_;
    state_[size_t(index - 1)] = 'k';
    if (!quietly && inputs_.size() == 1) Print(linesTo, ShownName(input) + " -> " + ShownName(target) + ": kept, there already\n");
}

int Report::FailedCount() const {
    std::lock_guard<std::mutex> hold(OutputLock());
    return failed_;
}

// Takes no lock itself, because Summary calls it with the lock held.
std::string Report::SummaryLine(const std::string& stopCause) const {
    std::string line = std::to_string(written_) + " of " + std::to_string(inputs_.size()) + " pictures written";
    const auto list = [&](char state) {
        std::string names;
        for (size_t i = 0; i < inputs_.size(); ++i)
            if (state_[i] == state) names += " " + ShownWord(inputs_[i]);
        return names;
    };
    if (kept_ > 0) line += "; " + std::to_string(kept_) + " kept, there already";
    // "; 3 kept, there already, 2 of them given their masks"
    if (givenMasks_ > 0)
        line += (givenMasks_ == kept_ ? std::string(", and given ")
                                      : ", " + std::to_string(givenMasks_) + " of them given ") +
                (givenMasks_ == 1 ? "its mask" : "their masks");
    if (failed_ > 0) line += "; " + std::to_string(failed_) + " failed:" + list('f');
    // Each picture may be counted only once, or this unsigned subtraction could wrap. With 5
    // inputs, 2 written, 1 failed and 1 kept, 1 is left, and it is listed only when stopCause is
    // given.
    const size_t notDone = inputs_.size() - size_t(written_) - size_t(failed_) - size_t(kept_);
    if (!stopCause.empty() && notDone > 0)
        line += "; " + std::to_string(notDone) + " not written, " + stopCause + ":" + list(0);
    return line + "\n";
}

void Report::Summary(const std::string& endCause) {
    std::lock_guard<std::mutex> hold(OutputLock());
    if (inputs_.size() > 1 && (!quietly || failed_ > 0 || !endCause.empty())) Print(linesTo, SummaryLine(endCause));
}

void CloseOutputForExit() {
    // Bounded: a thread stuck printing to a pipe nobody reads holds the lock,
    // and the command must still stop what it started.
    for (int tries = 0; tries < 200; ++tries) {
        // Still locked on return, so a later Say or Written blocks. 200 tries 10 ms apart make the
        // two-second bound.
        if (OutputLock().try_lock()) {
            std::fflush(stdout);
            std::fflush(stderr);
            return;
        }
        usleep(10000);
    }
}

void SayStoppedForExit(const std::string& cause) {
    // Plain writes: stdio may have been caught in the middle of a line.
    const std::string said = Program() + ": " + cause + "; unfinished results removed\n";
    (void)!write(2, said.data(), said.size());
    // A batch gets its summary here even when quietly is set.
    if (reportInUse && reportInUse->inputs_.size() > 1) {
        const std::string summary = reportInUse->SummaryLine(cause);
        (void)!write(linesTo == stdout ? 1 : 2, summary.data(), summary.size());
    }
}

}  // namespace frontend
