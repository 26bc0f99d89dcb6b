#pragma once
// What the render server says to the front end: its greeting (HELO, or a
// FAIL when it cannot start) and its answer to each job (a DONE's header
// and pixels, with the run's drops where the job asks for them, or a
// FAIL's text). The server's writers and the front end's
// readers, on any stream, in standard C++ only, so that the build machine
// fuzzes the very reader the front end runs and the stand-in test server
// writes what the server writes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "render/protocol/RenderProtocol.h"

namespace renderprotocol {

// `write(const void* from, size_t bytes)` moves exactly `bytes` or returns
// false.
template <class Write>
bool WriteHello(Write&& write) {
    return WriteMessage(write, helloTag, HelloHeader{protocolVersion, 0, maxImageBytes});
}

// A DONE's pixels are `header`'s width x height x planes bytes.
template <class Write>
bool WriteDone(Write&& write, const DoneHeader& header, const void* pixels) {
    return WriteMessage(write, doneTag, header) &&
           write(pixels, size_t(ImageBytes(header.width, header.height, header.planes)));
}

// A DRPS of `count` drops after a DONE's pixels; an empty one ends them.
template <class Write>
bool WriteDrops(Write&& write, const DropRecord* drops, size_t count) {
    return WriteMessage(write, dropsTag, DropsHeader{uint32_t(count)}) &&
           (count == 0 || write(static_cast<const void*>(drops), count * sizeof *drops));
}

template <class Write>
bool WriteFail(Write&& write, int32_t resultCode, const std::string& problem) {
    const std::string text = FailText(problem);
    return WriteMessage(write, failTag, FailHeader{resultCode, uint32_t(text.size())}) &&
           write(static_cast<const void*>(text.data()), text.size());
}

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

struct ServerAnswer {
    enum Kind {
        done,       // `header` is the DONE's; its pixels follow
        failed,     // FAIL: `text`, one line
        otherSize,  // a DONE for a picture of another size than the job's
        broken,     // another tag, or the stream ended or failed: the link says why
    } kind = broken;
    DoneHeader header{};
    std::string text;
};

// `read(void* into, size_t bytes)` moves exactly `bytes` or returns false.
// The rest of a FAIL after its tag: its text, made one line as the
// protocol has it, or false when the stream broke or the text is longer
// than a message may be.
template <class Read>
bool ReadFailText(Read&& read, std::string& text) {
    FailHeader fail{};
    if (!read(&fail, sizeof fail) || fail.textBytes > maxFailTextBytes) return false;
    text.resize(fail.textBytes);
    if (!read(&text[0], text.size())) return false;
    text = FailText(text);
    return true;
}

template <class Read>
ServerGreeting ReadGreeting(Read&& read) {
    ServerGreeting greeting;
    uint32_t tag = 0;
    if (!read(&tag, sizeof tag)) return greeting;
    if (tag == helloTag) {
        HelloHeader hello{};
        // The pictures were checked against the front end's limit: the
        // server's must be the same, as it is when both ends speak one version.
        greeting.kind = read(&hello, sizeof hello) && hello.protocolVersion == protocolVersion &&
                                hello.maxImageBytes == maxImageBytes
                            ? ServerGreeting::ready
                            : ServerGreeting::unlike;
    } else if (tag == failTag) {
        greeting.kind = ReadFailText(read, greeting.text) ? ServerGreeting::refused : ServerGreeting::cutShort;
    } else {
        greeting.kind = ServerGreeting::unknown;
    }
    return greeting;
}

// The answer to a job of a picture of that size; a DONE's pixels are the
// caller's to read.
template <class Read>
ServerAnswer ReadAnswer(Read&& read, uint32_t width, uint32_t height, uint32_t planes) {
    ServerAnswer answer;
    uint32_t tag = 0;
    if (!read(&tag, sizeof tag)) return answer;
    if (tag == failTag) {
        if (ReadFailText(read, answer.text)) answer.kind = ServerAnswer::failed;
        return answer;
    }
    if (tag != doneTag || !read(&answer.header, sizeof answer.header)) return answer;
    const DoneHeader& done = answer.header;
    answer.kind = done.width == width && done.height == height && done.planes == planes ? ServerAnswer::done
                                                                                        : ServerAnswer::otherSize;
    return answer;
}

// After a DONE's pixels, for a job that asked for its drops: each drop of
// its DRPS messages to `take`, up to the empty one. False when the stream
// broke or holds something else.
template <class Read, class Take>
bool ReadDrops(Read&& read, Take&& take) {
    std::vector<DropRecord> drops;
    for (;;) {
        uint32_t tag = 0;
        DropsHeader header{};
        if (!read(&tag, sizeof tag) || tag != dropsTag || !read(&header, sizeof header) ||
            header.count > dropsPerMessage)
            return false;
        if (header.count == 0) return true;
        drops.resize(header.count);
        if (!read(drops.data(), drops.size() * sizeof drops[0])) return false;
        for (const DropRecord& drop : drops) take(drop);
    }
}

}  // namespace renderprotocol
