/*
 * Defines the shared pointer through which the layers reach the host.
 */
#include "protocol/HostBasicServices.h"

HostBasicServices* basicServices = nullptr;
