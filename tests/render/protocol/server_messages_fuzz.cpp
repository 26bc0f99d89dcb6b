// libFuzzer target for the front end's reader of the server's messages
// (render/protocol/ServerMessages.h). Each input is the size of the job
// the front end sent and whether it asked for the drops, then the bytes the
// server wrote: a greeting and the answers, each DONE followed by its
// pixels and, when asked for, its drops, read as the batch reads them.
// The stream gives what it has and then fails, filling a read partly as a
// broken pipe does.
//
// The second opinion is a reading of the same bytes written here from the
// protocol's description (RenderProtocol.h): for every message it must
// agree on the kind, the fields and where the next message starts. A FAIL's
// text must reach the report as one line within the protocol's bound.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "render/protocol/RenderProtocol.h"
#include "render/protocol/ServerMessages.h"

namespace {

namespace rp = renderprotocol;
using rp::ServerAnswer;
using rp::ServerGreeting;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "server_messages_fuzz: %s\n", what);
    std::abort();
}

class Stream {
public:
    Stream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Read(void* into, size_t bytes) {
        const size_t moved = bytes < size_ - at_ ? bytes : size_ - at_;
        if (moved > 0) std::memcpy(into, data_ + at_, moved);
        at_ += moved;
        return moved == bytes;
    }
    size_t At() const { return at_; }

private:
    const uint8_t* data_;
    size_t size_, at_ = 0;
};

// The reading from the description: a message at `at` of `bytes`.
class Reference {
public:
    explicit Reference(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    uint32_t U32(size_t at) const { return Fits(at, 4) ? Le(at, 4) : 0; }
    bool Fits(size_t at, uint64_t length) const { return at <= bytes_.size() && length <= bytes_.size() - at; }

    ServerGreeting::Kind Greeting(size_t& at, std::string& text) const {
        if (!Fits(at, 4)) return ServerGreeting::broken;
        const uint32_t tag = U32(at);
        at += 4;
        if (tag == rp::helloTag) {
            const bool whole = Fits(at, 16);
            const bool same = whole && U32(at) == rp::protocolVersion && Le(at + 8, 8) == rp::maxImageBytes;
            at += 16;
            return same ? ServerGreeting::ready : ServerGreeting::unlike;
        }
        if (tag == rp::failTag) return Fail(at, text) ? ServerGreeting::refused : ServerGreeting::cutShort;
        return ServerGreeting::unknown;
    }

    ServerAnswer::Kind Answer(size_t& at, const rp::JobHeader& sent, std::string& text, uint64_t& pixels) const {
        if (!Fits(at, 4)) return ServerAnswer::broken;
        const uint32_t tag = U32(at);
        at += 4;
        if (tag == rp::failTag) return Fail(at, text) ? ServerAnswer::failed : ServerAnswer::broken;
        if (tag != rp::doneTag || !Fits(at, 48)) return ServerAnswer::broken;
        const uint32_t width = U32(at), height = U32(at + 4), planes = U32(at + 8);
        at += 48;
        pixels = uint64_t{width} * height * planes;
        return width == sent.width && height == sent.height && planes == sent.planes ? ServerAnswer::done
                                                                                     : ServerAnswer::otherSize;
    }

    // DRPS messages up to the empty one; `drops` gets those of each whole
    // message. False when one breaks off or is something else.
    bool Drops(size_t& at, std::vector<rp::DropRecord>& drops) const {
        for (;;) {
            if (!Fits(at, 8)) return false;
            const uint32_t tag = U32(at), count = U32(at + 4);
            at += 8;
            if (tag != rp::dropsTag || count > rp::dropsPerMessage) return false;
            if (count == 0) return true;
            if (!Fits(at, uint64_t{count} * 12)) return false;
            for (uint32_t i = 0; i < count; ++i, at += 12)
                drops.push_back({int32_t(U32(at)), int32_t(U32(at + 4)), int32_t(U32(at + 8))});
        }
    }

private:
    uint64_t Le(size_t at, int count) const {
        uint64_t v = 0;
        for (int i = count - 1; i >= 0; --i) v = v << 8 | bytes_[at + size_t(i)];
        return v;
    }
    // A FAIL after its tag: result code, length, text of that length.
    bool Fail(size_t& at, std::string& text) const {
        if (!Fits(at, 8)) return false;
        const uint32_t length = U32(at + 4);
        at += 8;
        if (length > rp::maxFailTextBytes || !Fits(at, length)) return false;
        text.assign(reinterpret_cast<const char*>(bytes_.data() + at), length);
        at += length;
        for (char& c : text)
            if (c == '\r' || c == '\n') c = ' ';
        return true;
    }

    const std::vector<uint8_t>& bytes_;
};

void CheckText(const std::string& got, const std::string& want) {
    if (got != want) Fail("a FAIL's text differs from the reference reading");
    if (got.find_first_of("\r\n") != std::string::npos || got.size() > rp::maxFailTextBytes)
        Fail("a FAIL's text is not one line within the bound");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    rp::JobHeader sent{};
    sent.width = in.ConsumeIntegralInRange<uint32_t>(1, 16);
    sent.height = in.ConsumeIntegralInRange<uint32_t>(1, 16);
    sent.planes = in.ConsumeIntegralInRange<uint32_t>(1, 4);
    sent.flags = in.ConsumeBool() ? rp::dropsWantedFlag : 0;
    const std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();

    Stream stream(bytes.data(), bytes.size());
    const auto read = [&stream](void* into, size_t count) { return stream.Read(into, count); };
    const Reference reference(bytes);
    size_t at = 0;
    std::string text;

    const ServerGreeting greeting = rp::ReadGreeting(read);
    if (greeting.kind != reference.Greeting(at, text)) Fail("the greeting's kind differs from the reference reading");
    if (greeting.kind == ServerGreeting::refused) CheckText(greeting.text, text);
    if (greeting.kind != ServerGreeting::ready) return 0;
    if (stream.At() != at) Fail("the greeting ends elsewhere than in the reference reading");

    for (;;) {
        uint64_t pixels = 0;
        const ServerAnswer answer = rp::ReadAnswer(read, sent.width, sent.height, sent.planes);
        const ServerAnswer::Kind want = reference.Answer(at, sent, text, pixels);
        if (answer.kind != want) Fail("an answer's kind differs from the reference reading");
        if (answer.kind == ServerAnswer::broken) return 0;
        if (answer.kind == ServerAnswer::otherSize) return 0;  // the link is given up
        if (stream.At() != at) Fail("an answer ends elsewhere than in the reference reading");
        if (answer.kind == ServerAnswer::failed) {
            CheckText(answer.text, text);
            continue;
        }
        // The pixels of a DONE, as the batch reads them.
        if (!reference.Fits(at, pixels)) return 0;
        std::vector<uint8_t> sink(pixels);
        if (!stream.Read(sink.data(), sink.size())) Fail("the pixels of a whole DONE did not read");
        at += pixels;
        if (!(sent.flags & rp::dropsWantedFlag)) continue;
        std::vector<rp::DropRecord> got, described;
        const bool whole = rp::ReadDrops(read, [&got](const rp::DropRecord& drop) { got.push_back(drop); });
        if (whole != reference.Drops(at, described)) Fail("the drops' end differs from the reference reading");
        if (got.size() != described.size() ||
            (!got.empty() && std::memcmp(got.data(), described.data(), got.size() * 12) != 0))
            Fail("the drops differ from the reference reading");
        if (!whole) return 0;
        if (stream.At() != at) Fail("the drops end elsewhere than in the reference reading");
    }
}
