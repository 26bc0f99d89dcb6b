// Shows one of the plug-in's dialogs through the stand-in host, for a person
// at a display or for a screenshot:
//   ombrel_show_dialog about|parameters [--hold FILE]
// With --hold the dialog is closed by the program itself: once it is up, its
// window rectangle is printed ("READY left top width height"), and it is
// closed when FILE exists (or after a minute).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "dialogs/PackedParameters.h"
#include "testhost/DialogAnswerer.h"
#include "testhost/PluginDiscovery.h"
#include "testhost/StandInHost.h"

using namespace testhost;

namespace {

int Usage() {
    std::fprintf(stderr, "usage: ombrel_show_dialog about|parameters [--hold FILE]\n");
    return 2;
}

DialogAnswerer::Script HoldUntil(const std::string& file, int closingItem) {
    return [file, closingItem](DialogAnswerer& a) {
        HWND d = WaitForDialog(a.HostThread());
        // Let the dialog paint before anyone looks at it.
        RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Sleep(300);
        RECT r{};
        GetWindowRect(d, &r);
        std::printf("READY %ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
        std::fflush(stdout);
        try {
            WaitFor([&] { return GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES; }, "the hold file",
                    60000);
        } catch (const AnswerFailure&) {
        }
        PostCommand(d, closingItem);
        WaitFor([d] { return IsGone(d); }, "the dialog to close");
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string which = argv[1];
    std::string hold;
    for (int i = 2; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--hold") == 0) hold = argv[i + 1];
    if (which != "about" && which != "parameters") return Usage();

    StandInHost host;
    std::string problem;
    if (!LoadAsHostDoes(host, "RGBMode", &problem)) {
        std::fprintf(stderr, "ombrel_show_dialog: %s\n", problem.c_str());
        return 1;
    }
    host.access.moduleHandlesCode = 0;  // the host names the plug-in's module: dialogs can be shown

    std::unique_ptr<DialogAnswerer> answerer;
    if (!hold.empty()) answerer = std::make_unique<DialogAnswerer>(HoldUntil(hold, which == "about" ? IDCANCEL : 1003));

    if (which == "about") {
        host.Call(0);
    } else {
        auto proc = reinterpret_cast<DLGPROC>(reinterpret_cast<void*>(GetProcAddress(host.Module(), "_SetupDlgProc@16")));
        const INT_PTR result = DialogBoxParamA(host.Module(), MAKEINTRESOURCEA(101), nullptr, proc, PackDropParameters(40, 20));
        std::printf("parameters dialog ended with %ld\n", static_cast<long>(result));
    }
    if (answerer) {
        answerer->Join();
        for (const auto& f : answerer->Failures()) std::fprintf(stderr, "ombrel_show_dialog: %s\n", f.c_str());
        if (!answerer->Failures().empty()) return 1;
    }
    return 0;
}
