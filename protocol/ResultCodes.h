#pragma once
#include <cstdint>

// Selectors the host calls PluginMain with.
enum : int16_t {
    selectorAbout = 0,
    selectorParameters = 1,
    selectorPrepare = 2,
    selectorStart = 3,
    selectorContinue = 4,
    selectorFinish = 5,
};

// Codes for the host's 16-bit result cell.
constexpr int16_t errParam = -50;
constexpr int16_t errMemFull = -108;
constexpr int16_t errUserCanceled = -128;
constexpr int16_t errBadParameters = -30100;
constexpr int16_t errHostInsufficient = -30900;
// 'Parm': thrown when a service is needed before the host handed its table.
constexpr uint32_t errNoBasicServices = 0x5061726D;
