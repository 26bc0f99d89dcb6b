/*
 * Reads a whole WebP into memory, lets a callback alter it as a mux, and writes the assembled
 * result over the same descriptor only if the callback changed something.
 */
#include "render/frontend/picture/WebpFileEdit.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "render/frontend/picture/WholeFile.h"

namespace frontend {

bool EditWebpFile(int fd, const char* writing, const std::function<WebpEdit(WebPMux*, std::string&)>& edit,
                  std::string& problem) {
    std::vector<uint8_t> data;
    if (!ReadWhole(fd, data, problem)) return false;
    const WebPData whole{data.data(), data.size()};
    // The 0 makes the mux refer to data without copying it, so data is declared first and
    // destroyed last.
    const std::unique_ptr<WebPMux, decltype(&WebPMuxDelete)> mux(WebPMuxCreate(&whole, 0), WebPMuxDelete);
    if (!mux) {
        problem = "libwebpmux cannot read the WebP it wrote";
        return false;
    }
    switch (edit(mux.get(), problem)) {
        case WebpEdit::unchanged: return true;
        case WebpEdit::failed: return false;
        case WebpEdit::changed: break;
    }
    WebPData assembled{};
    const bool written = WebPMuxAssemble(mux.get(), &assembled) == WEBP_MUX_OK &&
                         Rewrite(fd, assembled.bytes, assembled.size, problem);
    // Rewrite gives its own reason; these words cover a failed assembly, which leaves problem
    // untouched.
    if (!written && problem.empty()) problem = std::string("libwebpmux cannot ") + writing;
    WebPDataClear(&assembled);
    return written;
}

}  // namespace frontend
