#pragma once
// The server's messages as the front end reads them, from any stream that
// moves exactly the bytes asked for or fails: its greeting, and its answer
// to each job (a DONE's header, whose pixels the caller then reads, or a
// FAIL's text). Nothing here knows pipes or processes, so the build machine
// fuzzes it as it runs.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "render/protocol/RenderProtocol.h"

namespace frontend {

// Moves exactly `bytes` into `into`, or false.
using ReadBytes = std::function<bool(void* into, size_t bytes)>;

struct ServerGreeting {
    enum Kind {
        ready,     // HELO of this protocol version and limit
        refused,   // FAIL instead: `text` says why the server cannot start
        cutShort,  // FAIL instead, whose text broke off: the link says why
        unlike,    // HELO of another version or limit
        unknown,   // another tag
        broken,    // the stream ended or failed: the link says why
    } kind = broken;
    std::string text;
};

ServerGreeting ReadGreeting(const ReadBytes& read);

struct ServerAnswer {
    enum Kind {
        done,       // `header` is the DONE's; its pixels follow
        failed,     // FAIL: `text`, one line
        otherSize,  // a DONE for a picture of another size than the job's
        broken,     // another tag, or the stream ended or failed: the link says why
    } kind = broken;
    renderprotocol::DoneHeader header{};
    std::string text;
};

// The answer to a job of a picture of that size.
ServerAnswer ReadAnswer(const ReadBytes& read, uint32_t width, uint32_t height, uint32_t planes);

// After a DONE's pixels, for a job that asked for its drops: each drop of
// its DRPS messages to `take`, up to the empty one. False when the stream
// broke or holds something else.
bool ReadDrops(const ReadBytes& read, const std::function<void(const renderprotocol::DropRecord&)>& take);

}  // namespace frontend
