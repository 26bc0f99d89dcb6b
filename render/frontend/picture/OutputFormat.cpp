#include "render/frontend/picture/OutputFormat.h"

#include <strings.h>

namespace frontend {

namespace {

struct Extension {
    const char* text;
    OutputFormat format;
};
constexpr Extension extensions[] = {
    {".png", OutputFormat::png},   {".jpg", OutputFormat::jpeg},  {".jpeg", OutputFormat::jpeg},
    {".jpe", OutputFormat::jpeg},  {".jfif", OutputFormat::jpeg}, {".tif", OutputFormat::tiff},
    {".tiff", OutputFormat::tiff}, {".webp", OutputFormat::webp},
};

std::string ExtensionOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    // A leading dot names a hidden file, not an extension.
    if (dot == (slash == std::string::npos ? 0 : slash + 1)) return {};
    return path.substr(dot);
}

}  // namespace

bool FormatOfName(const std::string& path, OutputFormat& format) {
    const std::string extension = ExtensionOf(path);
    for (const Extension& e : extensions)
        if (strcasecmp(extension.c_str(), e.text) == 0) {
            format = e.format;
            return true;
        }
    return false;
}

const char* WritableExtensions() { return ".png, .jpg, .jpeg, .jpe, .jfif, .tif, .tiff and .webp"; }

std::string DefaultExtension(const std::string& input, const std::string& loader) {
    OutputFormat format;
    if (FormatOfName(input, format)) return ExtensionOf(input);
    if (loader.compare(0, 4, "jpeg") == 0) return ".jpg";
    if (loader.compare(0, 4, "tiff") == 0) return ".tif";
    if (loader.compare(0, 4, "webp") == 0) return ".webp";
    return ".png";
}

bool HoldsAlpha(OutputFormat format) { return format != OutputFormat::jpeg; }

bool TakesQuality(OutputFormat format, bool lossless) {
    return format == OutputFormat::jpeg || (format == OutputFormat::webp && !lossless);
}

const char* FormatName(OutputFormat format) {
    switch (format) {
        case OutputFormat::png: return "PNG";
        case OutputFormat::jpeg: return "JPEG";
        case OutputFormat::tiff: return "TIFF";
        case OutputFormat::webp: return "WebP";
    }
    return "";
}

}  // namespace frontend
