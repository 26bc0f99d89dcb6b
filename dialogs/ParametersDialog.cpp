#include "dialogs/ParametersDialog.h"

int32_t ShowParametersDialog(HINSTANCE, int32_t) { return -1; }
