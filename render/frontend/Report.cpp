/*
 * Prints finished pictures to stdout and failures to stderr, each under the one lock that also
 * guards the counts, so lines from several threads come out whole. Summary reads back what Written
 * and Failed have gathered, so it belongs after the last of them.
 */
#include "render/frontend/Report.h"

#include <cstdio>

namespace frontend {

std::string Megabytes(uint64_t bytes) {
    char text[32];
    // Decimal megabytes, not units of 2^20: 1572864 bytes give "1.6 MB". The largest uint64_t
    // still fits the 32 characters.
    std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
    return text;
}

std::string Report::Prefix(int index) const {
    // With index 3 of 12 this is "[3/12] ".
    return total_ > 1 ? "[" + std::to_string(index) + "/" + std::to_string(total_) + "] " : "";
}

void Report::Written(int index, const std::string& text) {
    std::lock_guard<std::mutex> hold(lock_);
    ++written_;
    std::printf("%s%s\n", Prefix(index).c_str(), text.c_str());
    std::fflush(stdout);
}

void Report::Failed(int index, const std::string& input, const std::string& cause) {
    std::lock_guard<std::mutex> hold(lock_);
    ++failed_;
    failedInputs_.push_back(input);
    std::fprintf(stderr, "%s: %s%s: %s\n", program_.c_str(), Prefix(index).c_str(), input.c_str(), cause.c_str());
    std::fflush(stderr);
}

void Report::Problem(const std::string& text) {
    std::lock_guard<std::mutex> hold(lock_);
    std::fprintf(stderr, "%s: %s\n", program_.c_str(), text.c_str());
    std::fflush(stderr);
}

void Report::Summary() {
    std::lock_guard<std::mutex> hold(lock_);
    if (total_ <= 1) return;
    std::string line = std::to_string(written_) + " of " + std::to_string(total_) + " pictures written";
    if (failed_ > 0) {
        line += "; " + std::to_string(failed_) + " failed:";
        for (const std::string& input : failedInputs_) line += " " + input;
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace frontend
