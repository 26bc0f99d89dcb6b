// The module's version, in one place for the version resource.
#pragma once

#define OMBREL_VERSION_MAJOR 9
#define OMBREL_VERSION_MINOR 0
#define OMBREL_VERSION_PATCH 0
#define OMBREL_VERSION_BUILD 0
#define OMBREL_VERSION_TEXT "9.0"

#define OMBREL_COMPANY "Corvane Systems Incorporated"
#define OMBREL_PRODUCT "Ombrel"
#define OMBREL_RIGHTS "Copyright (C) 2019-2026 Corvane Systems Incorporated. All rights reserved."
