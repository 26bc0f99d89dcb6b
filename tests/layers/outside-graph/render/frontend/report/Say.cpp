// Fixture: what the command prints stands on nothing of the front end.
#include "render/frontend/picture/Picture.h"
