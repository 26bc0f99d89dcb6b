#pragma once
// What the user reads: one line per picture as it completes (with [k/N] in
// a batch), each failure with its cause, and a summary ending a batch.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace frontend {

// "72.0 MB".
std::string Megabytes(uint64_t bytes);

class Report {
public:
    Report(std::string program, int total) : program_(std::move(program)), total_(total) {}

    void Written(int index, const std::string& text);
    void Failed(int index, const std::string& input, const std::string& cause);
    // A problem of the whole command, not of one picture.
    void Problem(const std::string& text);
    void Summary();
    int FailedCount() const { return failed_; }

private:
    std::string Prefix(int index) const;

    std::mutex lock_;
    std::string program_;
    int total_ = 0, written_ = 0, failed_ = 0;
    std::vector<std::string> failedInputs_;
};

}  // namespace frontend
