// ombrel_render: renders a picture through the plug-in DLL, driven by the
// stand-in host as the editor would drive it.
//   ombrel_render [--amount N] [--size N] IN OUT
// IN is a PNG or JPEG, OUT the PNG to write. Every failure is one line on
// stderr and a non-zero exit, and OUT is then left as it was.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "testhost/StandInHost.h"
#include "testhost/render/ImageFile.h"

namespace {

struct Options {
    std::string in, out;
    int amount = 0, size = 0;  // 0: not given
};

int Fail(const std::string& message) {
    std::fprintf(stderr, "ombrel_render: %s\n", message.c_str());
    return 1;
}

bool ParseNumber(const char* text, int& value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < 0 || v > 65535) return false;
    value = static_cast<int>(v);
    return true;
}

bool Parse(int argc, char** argv, Options& options, std::string& problem) {
    std::string positional[2];
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--amount" || arg == "--size") {
            if (i + 1 >= argc || !ParseNumber(argv[i + 1], arg == "--amount" ? options.amount : options.size)) {
                problem = arg + " takes a number from 0 to 65535";
                return false;
            }
            ++i;
        } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
            problem = "unknown option " + arg;
            return false;
        } else if (count < 2) {
            positional[count++] = arg;
        } else {
            problem = "too many arguments";
            return false;
        }
    }
    if (count != 2) {
        problem = "usage: ombrel_render [--amount N] [--size N] IN OUT";
        return false;
    }
    options.in = positional[0];
    options.out = positional[1];
    return true;
}

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string problem;
    if (!Parse(argc, argv, options, problem)) return Fail(problem);
    if (options.amount || options.size)
        return Fail("--amount and --size are answered in the parameters dialog, which this build does not have yet");

    testhost::Document picture;
    if (!render::ReadPicture(options.in, picture, problem)) return Fail("cannot read " + options.in + ": " + problem);

    testhost::StandInHost host;
    if (!host.Load()) return Fail("cannot load the plug-in " + testhost::StandInHost::DefaultPluginPath());
    host.SetDocument(picture);
    host.AttachWideBlock(true);  // 32-bit coordinates, for pictures past 32767 pixels

    // The host clears the result cell before each call; Parameters, Prepare
    // and Finish leave it alone when they succeed.
    const int16_t parameters = host.Call(1, 0);
    const int16_t prepare = parameters ? parameters : host.Call(2, 0);
    if (prepare) return Fail("the plug-in refused to prepare (result " + std::to_string(prepare) + ")");
    LARGE_INTEGER started, ended;
    QueryPerformanceCounter(&started);
    const int16_t start = host.Call(3, 0);
    QueryPerformanceCounter(&ended);
    if (start) return Fail("the plug-in's Start returned " + std::to_string(start));
    if (host.requestDataCalls == 0) return Fail("the plug-in rendered nothing (its parameters were refused)");
    const int16_t finish = host.Call(5, 0);
    if (finish) return Fail("the plug-in's Finish returned " + std::to_string(finish));

    host.CommitDelivered();
    if (!render::WritePicture(options.out, host.GetDocument(), problem))
        return Fail("cannot write " + options.out + ": " + problem);

    std::printf("%d x %d pixels, %d plane%s; Start took %.1f ms\n", picture.width, picture.height, picture.planes,
                picture.planes == 1 ? "" : "s", Milliseconds(started, ended));
    return 0;
}
