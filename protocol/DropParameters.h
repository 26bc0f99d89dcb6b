#pragma once
// The two values the parameters dialog asks for, each declared once: its
// name, what it means, the range a run renders with and its value after a
// fresh load. The plug-in's run and module state, the render server and the
// render command's options and help all read them from here. (The dialog
// itself accepts 0 as well; a run with 0 renders nothing and is refused.)
#include <cstdint>

struct DropParameter {
    const char* name;     // as an option of the render command: --amount, --size
    const char* meaning;  // one line for a help text
    int32_t least, most;  // the range a run renders with
    int32_t initial;      // after the module is loaded
};

constexpr DropParameter dropAmountParameter{"amount", "drop amount in percent", 1, 100, 40};
constexpr DropParameter dropSizeParameter{"size", "largest drop radius", 1, 100, 20};

constexpr bool InRange(const DropParameter& parameter, int32_t value) {
    return value >= parameter.least && value <= parameter.most;
}
