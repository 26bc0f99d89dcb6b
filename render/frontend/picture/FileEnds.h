#pragma once
// Whether a file holds the whole of its picture, from its structure alone:
// libvips reads only the header before the pixels are wanted, and a
// truncated file would otherwise be found out only while it renders.
#include <cstddef>
#include <cstdint>

namespace frontend {

// endMissing: the file ends where its picture could, but without the mark
// that ends it (a PNG's IEND, a JPEG's EOI); whether every pixel is there
// only decoding tells.
enum class Completeness { complete, endMissing, truncated, unknown };

// PNG: the chunks run to IEND. JPEG: the markers and scans run to EOI.
// WebP: the RIFF size fits the file. TIFF: the first page's strips or
// tiles lie within the file. Other formats: unknown.
Completeness CompletenessOf(const uint8_t* bytes, size_t size);

}  // namespace frontend
