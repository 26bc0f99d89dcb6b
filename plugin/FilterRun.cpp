#include "plugin/Handlers.h"

void RunStart() {}
