// ombrel_render: renders a picture through the plug-in DLL, driven by the
// stand-in host as the editor would drive it.
//   ombrel_render [--amount N] [--size N] [--interactive] IN OUT
// The Start call shows the plug-in's parameters dialog; it is answered from a
// second thread with N (1 to 100) for the amount and size given, and with the
// values the dialog shows for those not given. With --interactive the person
// at the display answers it. IN is a PNG or JPEG, OUT the PNG to write. Every
// failure is one line on stderr and a non-zero exit, and OUT is then left as
// it was.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "testhost/PluginDiscovery.h"
#include "testhost/StandInHost.h"
#include "testhost/render/ImageFile.h"
#include "testhost/render/ParametersAnswer.h"

namespace {

struct Options {
    std::string in, out;
    std::string amount, size;  // empty: as the dialog shows it
    bool interactive = false;
};

int Fail(const std::string& message) {
    std::fprintf(stderr, "ombrel_render: %s\n", message.c_str());
    return 1;
}

// The values the plug-in renders with; 0, which its dialog accepts, renders
// nothing, so it is refused here with the rest.
bool IsDropParameter(const char* text) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    return *text >= '0' && *text <= '9' && !*end && v >= 1 && v <= 100;
}

bool Parse(int argc, char** argv, Options& options, std::string& problem) {
    std::string positional[2];
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--amount" || arg == "--size") {
            if (i + 1 >= argc || !IsDropParameter(argv[i + 1])) {
                problem = arg + " takes a whole number from 1 to 100";
                return false;
            }
            (arg == "--amount" ? options.amount : options.size) = std::to_string(std::atoi(argv[++i]));
        } else if (arg == "--interactive") {
            options.interactive = true;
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
        problem = "usage: ombrel_render [--amount N] [--size N] [--interactive] IN OUT";
        return false;
    }
    if (options.interactive && !(options.amount.empty() && options.size.empty())) {
        problem = "--interactive leaves the amount and size to the dialog; give no --amount or --size with it";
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

// The host's requestData, timed: rendering starts when the plug-in asks for
// the pixels, after its dialog has closed.
using RequestData = int16_t (*)();
RequestData hostRequestData = nullptr;
LARGE_INTEGER requestedAt{};

int16_t TimedRequestData() {
    QueryPerformanceCounter(&requestedAt);
    return hostRequestData();
}

// What the dialog said, as the reason nothing was rendered.
std::string WhyNothingRendered(const render::ParametersReport& dialog) {
    if (!dialog.failures.empty()) return "answering the parameters dialog failed: " + dialog.failures.front();
    if (!dialog.shown) return "the parameters dialog did not appear (can Wine open windows on this display?)";
    if (dialog.refused)
        return "the parameters dialog refused amount " + dialog.amount + " and size " + dialog.size;
    if (dialog.amount == "0" || dialog.size == "0")
        return "amount " + dialog.amount + " and size " + dialog.size + " render nothing (both must be 1 to 100)";
    return "the parameters dialog was cancelled, so nothing was rendered";
}

// The image modes the plug-in's property list names.
const char* ImageModeOf(const testhost::Document& picture) { return picture.planes <= 2 ? "GrayScaleMode" : "RGBMode"; }

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string problem;
    if (!Parse(argc, argv, options, problem)) return Fail(problem);

    testhost::Document picture;
    if (!render::ReadPicture(options.in, picture, problem)) return Fail("cannot read " + options.in + ": " + problem);

    testhost::StandInHost host;
    if (!testhost::LoadAsHostDoes(host, ImageModeOf(picture), &problem)) return Fail(problem);
    // The host names the plug-in's module, so its dialog can be shown.
    host.access.moduleHandlesCode = 0;
    host.SetDocument(picture);
    host.AttachWideBlock(true);  // 32-bit coordinates, for pictures past 32767 pixels
    namespace L = testhost::layout;
    hostRequestData = reinterpret_cast<RequestData>(host.Filter().GetPtr(L::requestData));
    host.Filter().PutPtr(L::requestData, reinterpret_cast<const void*>(&TimedRequestData));

    // The host clears the result cell before each call; Parameters, Prepare
    // and Finish leave it alone when they succeed.
    const int16_t parameters = host.Call(1, 0);
    const int16_t prepare = parameters ? parameters : host.Call(2, 0);
    if (prepare) return Fail("the plug-in refused to prepare (result " + std::to_string(prepare) + ")");

    render::ParametersRequest request;
    request.amount = options.amount;
    request.size = options.size;
    request.byPerson = options.interactive;
    render::ParametersAnswer answer(request);
    LARGE_INTEGER started, ended;
    QueryPerformanceCounter(&started);
    const int16_t start = host.Call(3, 0);
    QueryPerformanceCounter(&ended);
    const render::ParametersReport dialog = answer.Finish();
    if (!dialog.failures.empty() || dialog.refused) return Fail(WhyNothingRendered(dialog));
    if (start) return Fail("the plug-in's Start returned " + std::to_string(start));
    if (host.requestDataCalls == 0) return Fail(WhyNothingRendered(dialog));
    const int16_t finish = host.Call(5, 0);
    if (finish) return Fail("the plug-in's Finish returned " + std::to_string(finish));

    host.CommitDelivered();
    if (!render::WritePicture(options.out, host.GetDocument(), problem))
        return Fail("cannot write " + options.out + ": " + problem);

    std::printf("%d x %d pixels, %d plane%s; amount %s, size %s; Start took %.1f ms, %.1f ms of it rendering\n",
                picture.width, picture.height, picture.planes, picture.planes == 1 ? "" : "s",
                dialog.amount.c_str(), dialog.size.c_str(), Milliseconds(started, ended),
                Milliseconds(requestedAt, ended));
    return 0;
}
