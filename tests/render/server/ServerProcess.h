#pragma once
// The render server as its front end meets it, for the tests: a child
// process with its standard input and output as pipes, spoken to in the
// render protocol.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/protocol/RenderProtocol.h"

namespace rendertest {

struct Reply {
    uint32_t tag = 0;  // 0: the server closed its output instead
    renderprotocol::HelloHeader hello{};
    renderprotocol::DoneHeader done{};
    renderprotocol::FailHeader fail{};
    std::vector<uint8_t> pixels;  // DONE
    std::string text;             // FAIL
    // From the start of the last SendJob to this reply's first byte, on the
    // clock the server times its Start with: the server's Start lies within.
    double millisecondsSinceJob = 0;
};

class ServerProcess {
public:
    // Starts ombrel_render_server.exe from the test program's folder with
    // `arguments` (none: the protocol).
    explicit ServerProcess(const std::string& arguments = "");
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    DWORD Id() const { return id_; }
    void Send(const void* bytes, size_t size);
    void SendTag(uint32_t tag) { Send(&tag, sizeof tag); }
    // As Send, for bytes the server may refuse to read: false once it has
    // stopped reading (it answers a malformed message and ends).
    bool Offer(const void* bytes, size_t size);
    // JOB_, its header and pixels, and the tag after them (KEEP: render them).
    void SendJob(const renderprotocol::JobHeader& job, const std::vector<uint8_t>& pixels,
                 uint32_t verdict = renderprotocol::keepTag);
    // A job whose pattern is picked (pickedPatternFlag in its header): PICK
    // and `pick` after its pixels.
    void SendPickedJob(const renderprotocol::JobHeader& job, const std::vector<uint8_t>& pixels, uint64_t pick);
    // Reads one message; pixels and text are read whole for DONE and FAIL.
    Reply Read();
    // After the DONE of a job with dropsWantedFlag: its DRPS messages, to
    // the empty one, each within the bound.
    std::vector<renderprotocol::DropRecord> ReadDrops();
    // Reads exactly `size` bytes; false when the server's output ended first.
    bool ReadExactly(void* bytes, size_t size);
    void CloseInput();
    // The exit status, or STILL_ACTIVE when it has not ended within `ms`.
    DWORD WaitForExit(DWORD ms = 20000);

private:
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
    HANDLE toServer_ = nullptr, fromServer_ = nullptr;
    LARGE_INTEGER jobSentAt_{};
};

// A job with the pixels of the stand-in host's pattern.
struct PatternJob {
    renderprotocol::JobHeader header;
    std::vector<uint8_t> pixels;
};
PatternJob MakeJob(uint32_t width, uint32_t height, uint32_t planes, int32_t amount = 0, int32_t size = 0,
                   uint32_t flags = 0, uint32_t pattern = 0);

}  // namespace rendertest
