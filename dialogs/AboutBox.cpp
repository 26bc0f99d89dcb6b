#include "dialogs/AboutBox.h"

void ShowAboutBox(PluginToken, int32_t) {}
