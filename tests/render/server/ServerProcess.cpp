/*
 * Runs the render server as a child process over two pipes and speaks its tagged messages for the
 * tests. A job goes out as tag, header, pixels and closing tag; Read then turns the next message
 * into a Reply, and ReadDrops takes any drops that follow it. Replies carry no job number, so they
 * must be read in the order the server sends them. A broken or oversized message is recorded as a
 * test failure, not thrown.
 */
#include "tests/render/server/ServerProcess.h"

#include <gtest/gtest.h>

#include "testhost/StandInHost.h"
#include "render/server/PipeStream.h"

namespace rendertest {

namespace rp = renderprotocol;

namespace {

// Cuts after the last separator, so C:\t\tests.exe gives C:\t\. With no separator, npos + 1 is 0
// and the folder becomes empty.
std::string ServerPath() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path);
    dir.erase(dir.find_last_of("\\/") + 1);
    return dir + "ombrel_render_server.exe";
}

// The test program's own handle may not be inheritable, so the child is given a copy that is. The
// copy stays null if duplication fails.
HANDLE Inheritable(HANDLE h) {
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS);
    return copy;
}

constexpr DWORD pipeBytes = 1 << 20;

}  // namespace

ServerProcess::ServerProcess(const std::string& arguments) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE serverIn = nullptr, serverOut = nullptr;
    if (!CreatePipe(&serverIn, &toServer_, &inherit, pipeBytes) ||
        !CreatePipe(&fromServer_, &serverOut, &inherit, pipeBytes)) {
        ADD_FAILURE() << "cannot make the server's pipes";
        return;
    }
    // The child must not inherit the test's ends: holding a copy of its own input's write end, it
    // would never see end of input after CloseInput.
    SetHandleInformation(toServer_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(fromServer_, HANDLE_FLAG_INHERIT, 0);
    HANDLE serverErr = Inheritable(GetStdHandle(STD_ERROR_HANDLE));

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = serverIn;
    startup.hStdOutput = serverOut;
    startup.hStdError = serverErr;
    PROCESS_INFORMATION info{};
    std::string command = "\"" + ServerPath() + "\"" + (arguments.empty() ? "" : " " + arguments);
    if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
        CloseHandle(info.hThread);
        process_ = info.hProcess;
        id_ = info.dwProcessId;
    } else {
        ADD_FAILURE() << "cannot start " << command << " (error " << GetLastError() << ")";
    }
    // The server's ends are its own now: its exit closes them.
    CloseHandle(serverIn);
    // Left open here, this write end would keep a read waiting after the server has exited.
    CloseHandle(serverOut);
    if (serverErr) CloseHandle(serverErr);
}

ServerProcess::~ServerProcess() {
    // End of input comes before the wait, so that a server waiting for its next message ends by
    // itself instead of using up the timeout.
    CloseInput();
    if (process_) {
        if (WaitForExit() == STILL_ACTIVE) TerminateProcess(process_, 99);  // this test's own child only
        CloseHandle(process_);
    }
    if (fromServer_) CloseHandle(fromServer_);
}

void ServerProcess::Send(const void* bytes, size_t size) {
    // A fatal assertion leaves only this function, so SendJob still tries its remaining parts.
    ASSERT_TRUE(toServer_ && render::WriteAll(toServer_, bytes, size)) << "the server stopped reading";
}

bool ServerProcess::Offer(const void* bytes, size_t size) {
    return toServer_ && render::WriteAll(toServer_, bytes, size);
}

void ServerProcess::SendJob(const rp::JobHeader& job, const std::vector<uint8_t>& pixels, uint32_t verdict) {
    // Taken before the first byte goes, so a Start that begins while pixels are still arriving is
    // within the measured time.
    QueryPerformanceCounter(&jobSentAt_);
    SendTag(rp::jobTag);
    Send(&job, sizeof job);
    Send(pixels.data(), pixels.size());
    SendTag(verdict);
}

void ServerProcess::SendPickedJob(const rp::JobHeader& job, const std::vector<uint8_t>& pixels, uint64_t pick) {
    SendJob(job, pixels, rp::pickTag);
    const rp::PickHeader header{pick};
    Send(&header, sizeof header);
}

std::vector<rp::DropRecord> ServerProcess::ReadDrops() {
    std::vector<rp::DropRecord> drops;
    for (;;) {
        uint32_t tag = 0;
        rp::DropsHeader header{};
        if (!ReadExactly(&tag, sizeof tag) || !ReadExactly(&header, sizeof header)) {
            ADD_FAILURE() << "the drops broke off";
            return drops;
        }
        EXPECT_EQ(tag, rp::dropsTag);
        EXPECT_LE(header.count, rp::dropsPerMessage);
        // A count of zero is the normal end. The bound is tested again because EXPECT_LE does not
        // stop the resize.
        if (tag != rp::dropsTag || header.count > rp::dropsPerMessage || header.count == 0) return drops;
        const size_t had = drops.size();
        drops.resize(had + header.count);
        // With 5 drops held and a count of 3, the vector grows to 8 and this fills it from index
        // 5.
        if (!ReadExactly(&drops[had], header.count * sizeof drops[0])) {
            ADD_FAILURE() << "the drops broke off";
            return drops;
        }
    }
}

bool ServerProcess::ReadExactly(void* bytes, size_t size) {
    return fromServer_ && render::ReadExactly(fromServer_, bytes, size) == render::ReadResult::complete;
}

Reply ServerProcess::Read() {
    Reply r;
    // A partly read tag is discarded too, so tag 0 covers both cases.
    if (!ReadExactly(&r.tag, sizeof r.tag)) return Reply{};
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    // 25,000 ticks at 10,000,000 a second give 2.5 ms. Before the first SendJob the start is zero,
    // so the figure for HELO means nothing.
    r.millisecondsSinceJob =
        1000.0 * static_cast<double>(now.QuadPart - jobSentAt_.QuadPart) / static_cast<double>(frequency.QuadPart);
    bool whole = true;
    if (r.tag == rp::helloTag) {
        whole = ReadExactly(&r.hello, sizeof r.hello);
    } else if (r.tag == rp::doneTag) {
        whole = ReadExactly(&r.done, sizeof r.done);
        const uint64_t bytes = rp::ImageBytes(r.done.width, r.done.height, r.done.planes);
        EXPECT_LE(bytes, rp::maxImageBytes);
        // Past the bound the pixels stay empty and unread in the pipe, so later reads would be out
        // of step.
        if (whole && bytes <= rp::maxImageBytes) {
            r.pixels.resize(static_cast<size_t>(bytes));
            whole = ReadExactly(r.pixels.data(), r.pixels.size());
        }
    } else if (r.tag == rp::failTag) {
        whole = ReadExactly(&r.fail, sizeof r.fail);
        EXPECT_LE(r.fail.textBytes, rp::maxFailTextBytes);
        if (whole && r.fail.textBytes <= rp::maxFailTextBytes) {
            r.text.resize(r.fail.textBytes);
            whole = ReadExactly(&r.text[0], r.text.size());
        }
    } else {
        ADD_FAILURE() << "the server sent an unknown tag " << std::hex << r.tag;
    }
    EXPECT_TRUE(whole) << "the server's message broke off";
    return r;
}

void ServerProcess::CloseInput() {
    if (toServer_) CloseHandle(toServer_);
    // Null lets the destructor call this again after a test has, and makes later sends fail.
    toServer_ = nullptr;
}

DWORD ServerProcess::WaitForExit(DWORD ms) {
    // A server that never started also gives STILL_ACTIVE.
    if (!process_ || WaitForSingleObject(process_, ms) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD status = STILL_ACTIVE;
    GetExitCodeProcess(process_, &status);
    return status;
}

PatternJob MakeJob(uint32_t width, uint32_t height, uint32_t planes, int32_t amount, int32_t size, uint32_t flags,
                   uint32_t pattern) {
    PatternJob job{{width, height, planes, amount, size, flags, pattern}, {}};
    // The picture depends on the dimensions and planes passed here; the other values go only into
    // the header.
    job.pixels = testhost::Document::Pattern(static_cast<int32_t>(width), static_cast<int32_t>(height),
                                             static_cast<int32_t>(planes))
                     .pixels;
    return job;
}

}  // namespace rendertest
