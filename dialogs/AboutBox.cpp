#include "dialogs/AboutBox.h"

#include <memory>
#include <string>

#include "host/ModuleInstance.h"
#include "host/ServiceSlots.h"
#include "resources/ResourceIds.h"

namespace {
constexpr int textCapacity = 256;
constexpr char scheme[] = "http://";
}  // namespace

PIAboutBox::~PIAboutBox() = default;

void PIAboutBox::OnDialogInit() {
    char text[textCapacity] = {};
    // The instance kept by the lookup ShowModal made for the host's token.
    LoadStringA(GetModuleInstance(0), static_cast<UINT>(GetDialogId()), text, textCapacity);
    SetDlgItemTextA(GetDialogWindow(), IDC_ABOUT_TEXT, text);
}

void PIAboutBox::OnItemCommand(int32_t item) {
    if (item != IDC_MAIN_SITE && item != IDC_PARTNER_SITE) return;
    // Host memory through the module's global new[]; the guard gives it back
    // on every path, also when the service below cannot be acquired.
    std::unique_ptr<char[]> caption(new char[textCapacity]());
    GetDlgItemTextA(GetDialogWindow(), item, caption.get(), textCapacity);
    const std::string address = scheme + std::string(caption.get());
    fileListSlot.Access()->OpenWebAddress(address.c_str());
}

void PIAboutBox::OnDialogMessage(uint32_t message, uint32_t first, int32_t /*second*/) {
    const auto character = first & 0xFF;
    if ((message == WM_CHAR && (character == 27 || character == 13)) || message == WM_LBUTTONDOWN)
        EndDialog(GetDialogWindow(), 0);
}

void ShowAboutBox(PluginToken token, int32_t dialogNumber) {
    PIAboutBox box;
    box.ShowModal(token, "Generic About Box", dialogNumber);
}
