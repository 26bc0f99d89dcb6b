#include <cstdint>

#include "dialogs/AboutBox.h"
#include "plugin/CallSetup.h"
#include "plugin/FilterRun.h"
#include "plugin/Handlers.h"
#include "plugin/ModuleState.h"
#include "protocol/ErrorBarrier.h"
#include "protocol/ResultCodes.h"
#include "resources/ResourceIds.h"

namespace {

void ServeAbout(const HostAboutBlock* about) {
    TakeAboutCall(about);
    ShowAboutBox(about->pluginToken, IDD_ABOUT);
}

void ServeFilterCall(int16_t selector, HostFilterBlock* record) {
    TakeFilterCall(record);

    switch (selector) {
        case selectorParameters: RunParameters(); break;
        case selectorPrepare: RunPrepare(); break;
        case selectorStart: RunStart(); break;
        case selectorContinue: RunContinue(); break;
        case selectorFinish: RunFinish(); break;
        default: SetResult(errBadParameters); break;
    }
}

}  // namespace

// The host's only way in. Nothing thrown below may unwind into the host: a
// failure becomes the call's result code and the module stays usable.
extern "C" void PluginMain(int32_t selectorWord, void* record, intptr_t* /*data*/, int16_t* result) {
    resultCell = result;
    const auto selector = static_cast<int16_t>(selectorWord);
    try {
        if (!record) {
            // A host that hands no record cannot be served; refuse instead of crashing it.
            if (selector != selectorAbout) SetResult(errBadParameters);
            return;
        }
        if (selector == selectorAbout)
            ServeAbout(static_cast<const HostAboutBlock*>(record));
        else
            ServeFilterCall(selector, static_cast<HostFilterBlock*>(record));
    } catch (...) {
        SetResult(ResultCodeForCurrentException());
    }
}
