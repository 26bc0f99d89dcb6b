#include "render/server/ServerTrace.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/protocol/RenderProtocol.h"

namespace render {

namespace {

int tracedJob = 0;

// Whether the release file exists. Its name is a path of the machine Wine
// runs on, which Wine's own kernel32 turns into a Windows one.
bool Released() {
    const char* const release = std::getenv("OMBREL_TRACE_HOLD_RELEASE");
    using ToDos = WCHAR* (*)(const char*);
    static const auto toDos = reinterpret_cast<ToDos>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    if (!release || !toDos) return false;
    WCHAR* const name = toDos(release);
    if (!name) return false;
    const bool exists = GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES;
    HeapFree(GetProcessHeap(), 0, name);
    return exists;
}

}  // namespace

void TraceJob(int job) { tracedJob = job; }

void TraceStage(const char* stage) {
    static const char* const tracing = std::getenv("OMBREL_TRACE");
    static const char* const hold = std::getenv("OMBREL_TRACE_HOLD");
    // The process' own preparation (a tiny picture rendered once) is no job.
    if (tracedJob == 0 && std::string(stage) == "rendering") return;
    std::string line = std::string("server ") + stage;
    if (tracedJob > 0) line += " " + std::to_string(tracedJob);
    if (tracing && std::string(tracing) == "1") {
        std::fprintf(stderr, "%s%s\n", renderprotocol::traceMark, line.c_str());
        std::fflush(stderr);
    }
    if (hold && line == hold)
        while (!Released()) Sleep(20);
}

}  // namespace render
