#pragma once
// What the user reads: one line per picture as it completes (with [k/N] in
// a batch), each failure with its cause, and a summary ending a batch.
// Every line the command prints goes through here, under one lock, so that
// a stop signal closes the output at a moment when what was said and what
// was written agree, and nothing is said after it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace frontend {

// "72.0 MB".
std::string Megabytes(uint64_t bytes);

// The name the command's messages begin with ("run.sh").
void SetProgramName(std::string name);

// A line of the command's own on stderr, not about one picture: a refusal,
// a problem of the whole command.
void Say(const std::string& text);
// A line of the command's own on stderr that is no failure: what a long
// wait is for. --quiet silences it.
void Note(const std::string& text);
// --quiet: nothing is printed but failures (the summary of a batch only
// when a picture failed).
void SetQuiet(bool quiet);

// From now on every line goes to stderr: standard output carries a result.
void KeepStandardOutputForResult();

class Report {
public:
    // `inputs` as the user gave them; the k-th is picture k.
    explicit Report(std::vector<std::string> inputs);
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // Runs `commit`, which puts picture `index`'s result in place, and when
    // it succeeds prints `text` for it; false when it failed. No stop
    // signal comes between the two.
    bool Written(int index, const std::function<bool()>& commit, const std::string& text);
    // The same for a picture whose result is there already and kept
    // (--no-clobber), `commit` putting only its mask in place (--mask):
    // counted with the kept, as given its mask.
    bool MaskWritten(int index, const std::function<bool()>& commit, const std::string& text);
    void Failed(int index, const std::string& input, const std::string& cause);
    // Picture `index` is skipped, its result `target` being there already
    // (--no-clobber): counted in the summary, and said when it is the only
    // picture.
    void Kept(int index, const std::string& input, const std::string& target);
    // Ends a batch; with `endCause`, why the batch ended early, it also
    // lists the pictures not written.
    void Summary(const std::string& endCause = {});
    int FailedCount() const;

private:
    friend void SayStoppedForExit(const std::string& cause);
    std::string Prefix(int index) const;
    std::string SummaryLine(const std::string& stopCause) const;

    std::vector<std::string> inputs_;
    std::vector<char> state_;  // per picture: 0 not done, 'w' written, 'f' failed, 'k' kept
    int written_ = 0, failed_ = 0, kept_ = 0, givenMasks_ = 0;
};

// For the signal handler's thread: closes the output for good; nothing is
// printed, and no result committed, after it. It waits at most two seconds
// for a line being printed (to a pipe that may never be read).
void CloseOutputForExit();
// Then, once the work is stopped: says why the command stopped and, in a
// batch, how many pictures were written and which were not.
void SayStoppedForExit(const std::string& cause);

}  // namespace frontend
