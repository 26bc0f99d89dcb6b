// The modal call on a platform without activation contexts: the kernel's
// functions are looked up by name at first use, so this program hides them
// (its own import of GetProcAddress answers "not found" for those six names)
// before the first dialog. Its own program: the lookup happens once per process.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "DialogTestSupport.h"
#include "dialogs/DialogProcs.h"
#include "dialogs/ModalDialog.h"
#include "testhost/ImportPatch.h"

using namespace testhost;
using namespace dialogtest;

namespace {

std::set<std::string> lookedUp;

FARPROC WINAPI GetProcAddressWithoutActivationContexts(HMODULE module, LPCSTR name) {
    static const std::set<std::string> hidden = {"QueryActCtxW",   "CreateActCtxW",          "ActivateActCtx",
                                                 "DeactivateActCtx", "FindActCtxSectionStringW", "GetModuleHandleExW"};
    if (reinterpret_cast<uintptr_t>(name) > 0xFFFF && hidden.count(name)) {
        lookedUp.insert(name);
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return GetProcAddress(module, name);
}

}  // namespace

TEST(ModalDialogFallback, WithoutActivationContextsDialogsAreShownDirectly) {
    PluginLibrary plugin;
    ASSERT_TRUE(plugin.Ready());
    ASSERT_TRUE(PatchImport(GetModuleHandleA(nullptr), "kernel32.dll", "GetProcAddress",
                            reinterpret_cast<const void*>(&GetProcAddressWithoutActivationContexts)));
    ASSERT_FALSE(actCtxUnavailable);

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        DialogAnswerer answerer(AnswerParameters("100", "100"));
        const int32_t result = ShowModalDialog(plugin.module, 101, nullptr, &SetupDlgProc, 20 * 65536 + 40);
        answerer.Join();
        for (const auto& f : answerer.Failures()) ADD_FAILURE() << f;
        EXPECT_EQ(result, 6553700);
        EXPECT_TRUE(actCtxUnavailable);
        EXPECT_EQ(moduleActCtx, INVALID_HANDLE_VALUE);  // never looked up
        if (run == 0) {
            EXPECT_EQ(lookedUp, std::set<std::string>{"QueryActCtxW"});
            lookedUp.clear();
        } else {
            EXPECT_TRUE(lookedUp.empty());  // later calls go straight to the dialog
        }
    }
}
