#include "render/frontend/command/ServerMessages.h"

#include <vector>

namespace frontend {

namespace rp = renderprotocol;

namespace {

// The rest of a FAIL after its tag: its text, made one line for the report
// as the protocol has it, or false when the stream broke or the text is
// longer than a message may be.
bool ReadFailText(const ReadBytes& read, std::string& text) {
    rp::FailHeader fail{};
    if (!read(&fail, sizeof fail) || fail.textBytes > rp::maxFailTextBytes) return false;
    text.resize(fail.textBytes);
    if (!read(&text[0], text.size())) return false;
    text = rp::FailText(text);
    return true;
}

}  // namespace

ServerGreeting ReadGreeting(const ReadBytes& read) {
    ServerGreeting greeting;
    uint32_t tag = 0;
    if (!read(&tag, sizeof tag)) return greeting;
    if (tag == rp::helloTag) {
        rp::HelloHeader hello{};
        // The pictures were checked against this end's limit: the server's
        // must be the same, as it is when both ends speak one version.
        greeting.kind = read(&hello, sizeof hello) && hello.protocolVersion == rp::protocolVersion &&
                                hello.maxImageBytes == rp::maxImageBytes
                            ? ServerGreeting::ready
                            : ServerGreeting::unlike;
    } else if (tag == rp::failTag) {
        greeting.kind = ReadFailText(read, greeting.text) ? ServerGreeting::refused : ServerGreeting::cutShort;
    } else {
        greeting.kind = ServerGreeting::unknown;
    }
    return greeting;
}

ServerAnswer ReadAnswer(const ReadBytes& read, uint32_t width, uint32_t height, uint32_t planes) {
    ServerAnswer answer;
    uint32_t tag = 0;
    if (!read(&tag, sizeof tag)) return answer;
    if (tag == rp::failTag) {
        if (ReadFailText(read, answer.text)) answer.kind = ServerAnswer::failed;
        return answer;
    }
    if (tag != rp::doneTag || !read(&answer.header, sizeof answer.header)) return answer;
    const rp::DoneHeader& done = answer.header;
    answer.kind = done.width == width && done.height == height && done.planes == planes ? ServerAnswer::done
                                                                                        : ServerAnswer::otherSize;
    return answer;
}

bool ReadDrops(const ReadBytes& read, const std::function<void(const rp::DropRecord&)>& take) {
    std::vector<rp::DropRecord> drops;
    for (;;) {
        uint32_t tag = 0;
        rp::DropsHeader header{};
        if (!read(&tag, sizeof tag) || tag != rp::dropsTag || !read(&header, sizeof header) ||
            header.count > rp::dropsPerMessage)
            return false;
        if (header.count == 0) return true;
        drops.resize(header.count);
        if (!read(drops.data(), drops.size() * sizeof drops[0])) return false;
        for (const rp::DropRecord& drop : drops) take(drop);
    }
}

}  // namespace frontend
