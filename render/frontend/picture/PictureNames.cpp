/*
 * Gathers the suffixes libvips' loaders claim and compares the ends of file names with them. The
 * set is built on the first query and kept from then on.
 */
#include "render/frontend/picture/PictureNames.h"

#include <strings.h>
#include <vips/vips.h>

#include <cstring>
#include <set>

namespace frontend {

namespace {

// Compares prefixes, so "svgload" also rules out "svgload_buffer".
bool LeftOut(const char* loader) {
    for (const char* family : {"csvload", "matrixload", "matload", "pdfload", "svgload"})
        if (std::strncmp(loader, family, std::strlen(family)) == 0) return true;
    return false;
}

// Returns null even after a match: anything else would end vips_foreign_map's walk before the
// remaining loaders.
void* Collect(void* loaderClass, void* into, void*) {
    const auto* foreign = static_cast<VipsForeignClass*>(loaderClass);
    if (LeftOut(VIPS_OBJECT_CLASS(foreign)->nickname) || !foreign->suffs) return nullptr;
    for (const char* const* suffix = foreign->suffs; *suffix; ++suffix)
        static_cast<std::set<std::string>*>(into)->insert(*suffix);
    return nullptr;
}

const std::set<std::string>& PictureExtensions() {
    static const std::set<std::string> extensions = [] {
        std::set<std::string> found;
        vips_foreign_map("VipsForeignLoad", Collect, &found, nullptr);
        return found;
    }();
    return extensions;
}

}  // namespace

bool IsPictureName(const std::string& name) {
    // The name must be longer than the extension: this keeps the subtraction from wrapping, and a
    // file called just ".png" does not count.
    for (const std::string& extension : PictureExtensions())
        if (name.size() > extension.size() &&
            strcasecmp(name.c_str() + name.size() - extension.size(), extension.c_str()) == 0)
            return true;
    return false;
}

}  // namespace frontend
