// The module's modal call as the module makes it, through a test build of
// the module (services_probe.dll: the objects of Ombrel.dll with probe entry
// points): the activation context it keeps is the one the platform built
// from the module's own manifest, that context is active while the dialog
// exists, and the call creates none of its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "testhost/StandInHost.h"

namespace {

std::string ProbePath() {
    std::string path = testhost::StandInHost::DefaultPluginPath();
    return path.substr(0, path.find_last_of("\\/") + 1) + "services_probe.dll";
}

using ModalContextProbe = int32_t (*)(int32_t templateNumber, HANDLE* kept, HANDLE* activeInDialog,
                                      int32_t* created);

}  // namespace

TEST(ModuleContext, TheDialogRunsInTheContextOfTheModulesManifest) {
    HMODULE module = LoadLibraryA(ProbePath().c_str());
    ASSERT_NE(module, nullptr) << "cannot load " << ProbePath();
    const auto probe = reinterpret_cast<ModalContextProbe>(
        reinterpret_cast<void*>(GetProcAddress(module, "ProbeModalContext")));
    ASSERT_NE(probe, nullptr);

    // What the platform made of the module's manifest when it loaded the module.
    ACTIVATION_CONTEXT_BASIC_INFORMATION info{};
    ASSERT_TRUE(QueryActCtxW(QUERY_ACTCTX_FLAG_ACTCTX_IS_HMODULE | QUERY_ACTCTX_FLAG_NO_ADDREF, module, nullptr,
                             ActivationContextBasicInformation, &info, sizeof info, nullptr));
    ASSERT_NE(info.hActCtx, nullptr) << "the module carries a manifest of its own";

    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        HANDLE kept = nullptr, active = nullptr;
        int32_t created = -1;
        EXPECT_EQ(probe(16000, &kept, &active, &created), 9);
        EXPECT_EQ(kept, info.hActCtx) << "the context found is the one of the module's manifest";
        EXPECT_EQ(active, info.hActCtx) << "and it is active while the dialog exists";
        EXPECT_EQ(created, 0) << "no context is created when the manifest gives one";
    }
    FreeLibrary(module);
}
