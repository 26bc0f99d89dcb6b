#pragma once
// The messages between the render command's front end and its server, the
// Windows program that plays the editor under Wine. Both ends include this
// file (the front end from its native build), so it holds only standard
// C++17.
//
// Every message is a 4-byte tag, then that tag's fixed header, then for JOB_
// and DONE width x height x planes pixel bytes (rows packed, planes
// interleaved, 8-bit samples) and for FAIL textBytes of UTF-8 text (one line,
// no CR or LF). All binary and little-endian, as both ends' machines are.
// A JOB_'s pixels are followed by one more tag, KEEP or DROP: the front end
// sends rows while it decodes them, and only at the end knows whether the
// file held the whole picture; after DROP the server answers FAIL without
// rendering (the front end pads the pixels it could not decode). A job
// whose pattern is picked from its pixels (pickedPatternFlag) has PICK and
// its header in place of KEEP. A DONE for a job with dropsWantedFlag is
// followed by the drops the run drew, in DRPS messages of up to
// dropsPerMessage drops each, the last one empty.
//
//   server -> front:  HELO once when ready; per job DONE (with its DRPS) or FAIL
//   front -> server:  JOB_ per image; BYE_ (or end of file) to finish
//
// A FAIL answers one job and the server waits for the next; a FAIL instead
// of HELO, or after a malformed message, is followed by the server exiting
// non-zero. End of file or BYE_ ends it with status 0.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace renderprotocol {

constexpr uint32_t protocolVersion = 4;

// The largest width x height x planes the 32-bit server takes (768 MiB:
// 201 megapixels RGBA, 268 RGB). It holds the image twice, the document and
// the plug-in's working copy, besides the plug-in's own tables, in the
// address space a large-address-aware program has under Wine, measured by
// ./bench.sh --capacity (docs/performance.md), with a margin for what
// another display or Wine may take. Also keeps rows x stride well below
// 2^31 for the plug-in.
constexpr uint64_t maxImageBytes = uint64_t{768} << 20;
// A server told that no picture of its command is larger than this
// (ombrel_render_server --largest BYTES) skips the tiny first render that
// keeps a process' first dialog from splitting the room a picture near the
// limit needs (WarmUpProcess in render/server/RenderJob.h): pictures this
// small and their working copies fit whatever the dialog left, and the
// servers of a batch, which all start at once, greet sooner instead of all
// showing a first dialog on one display together.
constexpr uint64_t warmUpAboveBytes = maxImageBytes / 4;
constexpr const char* largestArgument = "--largest";
// ombrel_render_server --about shows the plug-in's about box and exits.
constexpr const char* aboutArgument = "--about";
// How the server begins a line of its trace on standard error (OMBREL_TRACE=1):
// the front end prints such a line among its own trace rather than as the
// server's words.
constexpr const char* traceMark = "trace ";
// Longer FAIL texts are a broken stream, not a message.
constexpr uint32_t maxFailTextBytes = 4096;

// A tag as the 32-bit value its four bytes make when read little-endian.
constexpr uint32_t Tag(const char (&c)[5]) {
    return uint32_t(uint8_t(c[0])) | (uint32_t(uint8_t(c[1])) << 8) | (uint32_t(uint8_t(c[2])) << 16) |
           (uint32_t(uint8_t(c[3])) << 24);
}
constexpr uint32_t helloTag = Tag("HELO");
constexpr uint32_t jobTag = Tag("JOB_");
constexpr uint32_t doneTag = Tag("DONE");
constexpr uint32_t failTag = Tag("FAIL");
constexpr uint32_t byeTag = Tag("BYE_");
// After a JOB_'s pixels: render them, or answer FAIL and wait for the next job.
constexpr uint32_t keepTag = Tag("KEEP");
constexpr uint32_t dropTag = Tag("DROP");
// In place of KEEP: render, at the pattern the pick selects.
constexpr uint32_t pickTag = Tag("PICK");
// After a DONE's pixels: drops of the run.
constexpr uint32_t dropsTag = Tag("DRPS");
constexpr uint32_t dropsPerMessage = 1u << 16;

// The planes a picture may have, as the plug-in takes them: gray, gray and
// alpha, RGB, RGBA.
constexpr uint32_t leastPlanes = 1, mostPlanes = 4;

// JOB_ flags.
constexpr uint32_t personAnswersFlag = 1u << 0;  // the person at the display answers the dialog
// The pattern is not the header's but picked from the pixels: PICK, with a
// hash of them, follows them. The server then answers the parameters
// dialogs before any run while the pixels come in, and picks after them.
constexpr uint32_t pickedPatternFlag = 1u << 1;
// The DONE is followed by the drops the run drew that cover a pixel.
constexpr uint32_t dropsWantedFlag = 1u << 2;

#pragma pack(push, 1)

struct HelloHeader {
    uint32_t protocolVersion;
    uint32_t reserved;  // 0
    uint64_t maxImageBytes;
};

struct JobHeader {
    uint32_t width, height;
    uint32_t planes;  // leastPlanes to mostPlanes: 1 gray, 2 gray+alpha, 3 RGB, 4 RGBA
    int32_t amount, size;  // typed into the dialog; 0 leaves the value it shows
    uint32_t flags;        // with personAnswersFlag nothing is typed: amount and size are not used
    // Which application of the filter in one load of the plug-in the
    // picture gets the drops of: 1 (or 0) the first, as after a fresh load;
    // K the K-th, every earlier one with the same amount and size on a
    // picture of the same size.
    uint32_t pattern;
};

struct DoneHeader {
    uint32_t width, height, planes;
    int32_t amount, size;  // what the dialog held when OK was pressed
    uint32_t pattern;      // the application whose drops the picture got, from 1
    double startMilliseconds;   // the whole Start call
    double renderMilliseconds;  // Start without the dialog
    double patternMilliseconds;  // reaching the job's pattern before that Start; 0 for the first
};

// After PICK: the pattern is the one this number selects among those the
// server reaches within its bound (render/server/PatternRuns.h).
struct PickHeader {
    uint64_t pick;
};

// After DRPS: `count` DropRecords.
struct DropsHeader {
    uint32_t count;
};

// A drop as the run placed it: its centre's column and row in the picture
// (0 at the top left) and its radius, 1 or more. The pixels strictly inside
// its circle, (x - cx)^2 + (y - cy)^2 < radius^2, are those it may change.
struct DropRecord {
    int32_t cx, cy, radius;
};

struct FailHeader {
    int32_t resultCode;  // the plug-in's result, 0 if none
    uint32_t textBytes;
};

#pragma pack(pop)

static_assert(sizeof(uint32_t) == 4 && sizeof(double) == 8, "the wire sizes");
static_assert(sizeof(HelloHeader) == 16, "HELO header");
static_assert(sizeof(JobHeader) == 28, "JOB_ header");
static_assert(sizeof(DoneHeader) == 48, "DONE header");
static_assert(sizeof(FailHeader) == 8, "FAIL header");
static_assert(sizeof(PickHeader) == 8 && sizeof(DropsHeader) == 4 && sizeof(DropRecord) == 12, "PICK, DRPS");
static_assert(maxImageBytes < (uint64_t{1} << 31), "rows x stride must stay below 2^31 for the plug-in");

constexpr uint64_t ImageBytes(uint32_t width, uint32_t height, uint32_t planes) {
    return uint64_t{width} * height * planes;
}

// Why a job is malformed (the server answers it with FAIL and exits), or
// null when it is well formed. The front end refuses such a picture from
// its header, before sending.
inline const char* JobProblem(const JobHeader& job) {
    static const std::string planes =
        "the image must have " + std::to_string(leastPlanes) + " to " + std::to_string(mostPlanes) + " planes";
    if (job.planes < leastPlanes || job.planes > mostPlanes) return planes.c_str();
    if (job.width == 0 || job.height == 0) return "the image has no pixels";
    // Checked per factor first so the product cannot leave 64 bits.
    if (job.width > maxImageBytes || job.height > maxImageBytes ||
        ImageBytes(job.width, job.height, job.planes) > maxImageBytes)
        return "the image is larger than the 32-bit plug-in can take";
    return nullptr;
}

// A failure's text as FAIL carries it: one line for a person (CR and LF
// become spaces), at most maxFailTextBytes, cut before a whole character so
// that it stays UTF-8.
inline std::string FailText(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    if (text.size() > maxFailTextBytes) {
        size_t cut = maxFailTextBytes;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
    }
    return text;
}

// `write(const void* from, size_t bytes)` moves exactly `bytes` or returns
// false; a message's tag and header go in one write.
template <class Write, class Header>
bool WriteMessage(Write&& write, uint32_t tag, const Header& header) {
    uint8_t head[sizeof tag + sizeof(Header)];
    std::memcpy(head, &tag, sizeof tag);
    std::memcpy(head + sizeof tag, &header, sizeof(Header));
    return write(static_cast<const void*>(head), sizeof head);
}

// A tag alone: BYE_, KEEP, DROP.
template <class Write>
bool WriteTag(Write&& write, uint32_t tag) {
    return write(static_cast<const void*>(&tag), sizeof tag);
}

}  // namespace renderprotocol
