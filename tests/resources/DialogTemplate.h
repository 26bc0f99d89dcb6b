#pragma once
// Reads a dialog template (plain or extended form) the way the dialog
// manager does, so the tests can compare it with the designed tables.
#include <cstdint>
#include <string>
#include <vector>

struct TemplateItem {
    uint32_t style = 0, exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    int32_t id = 0;
    std::string className;  // EDIT, STATIC, BUTTON ... (ordinals mapped)
    std::string text;
};

struct DialogTemplate {
    bool extended = false;
    uint32_t helpId = 0, style = 0, exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::string menu, className, title;
    int16_t pointSize = 0;
    uint16_t weight = 0;
    uint8_t italic = 0, charset = 0;
    std::string face;
    std::vector<TemplateItem> items;
    size_t end = 0;  // bytes consumed
};

bool ParseDialogTemplate(const std::vector<uint8_t>& bytes, DialogTemplate* out, std::string* problem);
