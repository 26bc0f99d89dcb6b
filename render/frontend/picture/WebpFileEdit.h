#pragma once
// A finished WebP result edited chunk by chunk through libwebpmux and put
// back in place, for the mends libvips leaves to be made after it has
// written the file (WebpExifHeader.h, ExifRemoval.h).
#include <webp/mux.h>

#include <functional>
#include <string>

namespace frontend {

enum class WebpEdit { unchanged, changed, failed };

// Opens the complete WebP file open (read and write) as `fd` as a mux and
// has `edit` change it; a changed mux is assembled and written back over
// the file. `edit` says failed with its own words in `problem`; `writing`
// names the edit in the words of a failure to write the result ("write the
// WebP without its EXIF"). False with `problem` in plain words.
bool EditWebpFile(int fd, const char* writing, const std::function<WebpEdit(WebPMux*, std::string&)>& edit,
                  std::string& problem);

}  // namespace frontend
