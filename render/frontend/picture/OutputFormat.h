#pragma once
// The formats results are written in, chosen by the output's extension.
#include <string>

namespace frontend {

enum class OutputFormat { png, jpeg, tiff, webp };

// The format an output name's extension stands for (case-insensitive);
// false when it names none that can be written.
bool FormatOfName(const std::string& path, OutputFormat& format);
// The extensions that can be written, for a refusal: ".png, .jpg, ...".
const char* WritableExtensions();
// The extension a default output takes from its input: the input's own
// when it is writable, else the one of the format libvips read it as
// (`loader`, e.g. "jpegload"), else .png.
std::string DefaultExtension(const std::string& input, const std::string& loader);

bool HoldsAlpha(OutputFormat format);
// Whether --quality means something for a result in `format` (`lossless`:
// a WebP written lossless, where libvips would read it as effort instead).
bool TakesQuality(OutputFormat format, bool lossless);
// "PNG", "JPEG", "TIFF", "WebP".
const char* FormatName(OutputFormat format);
// The quality used for the lossy formats when none is given.
constexpr int defaultQuality = 90;

}  // namespace frontend
