#pragma once
// The formats results are written in, one row each in OutputFormats(): the
// extensions that choose it, how libvips writes it and what its files hold.
// The encoder, the output's checks, --help and the manual's list
// (output_format_test holds the manual to it) all read the table, so a new
// format is one row.
#include <string>
#include <vector>

namespace vips {
class VImage;
class VTarget;
}  // namespace vips

namespace frontend {

struct Metadata;

// --quality as libvips' savers take it, and the quality when none is given.
constexpr int leastQuality = 1, mostQuality = 100, defaultQuality = 90;

// Which of its input's metadata a result carries over.
struct CarriedMetadata {
    bool icc = false, exif = false, xmp = false, iptc = false, pngText = false;
};

struct OutputFormat {
    const char* name;                     // as the lines and --help say it, e.g. "JPEG"
    std::vector<std::string> extensions;  // lower case, with the dot; a default output takes the first
    const char* loader;                   // how libvips' loaders of it begin ("jpeg"): an input they read
                                          // gets the first extension
    const char* how;                      // what the saver's options make of it, for the manual; or ""
    bool alpha;                           // holds an alpha plane; without one, alpha is flattened onto white
    bool quality;                         // --quality applies (to a lossy one)
    bool lossless;                        // can be written lossless (--lossless, or its input is)
    CarriedMetadata carries;              // what the result holds of its input's
    CarriedMetadata saved;                // what of it libvips' saver writes (the rest, `finish`)
    bool pngStream;                       // written as PNG chunks, which FileTarget mends (PngExifOnce.h)
    // Writes `image` to `target`: lossless when `lossless` (where it can
    // be), else at `quality` where quality applies.
    void (*save)(vips::VImage& image, vips::VTarget& target, int quality, bool lossless);
    // Writes into the finished file open as `fd` what libvips' saver does
    // not write, or not rightly, of the metadata `written`; or null. What it
    // leaves out goes to `notes`; false with `problem`.
    bool (*finish)(int fd, const Metadata& written, std::string& notes, std::string& problem);
};

// Every format, in the order --help and refusals name them; the first is
// also the default output's format for an input of none of them.
const std::vector<OutputFormat>& OutputFormats();

// The format an output name's extension stands for (case-insensitive);
// false when it names none that can be written.
bool FormatOfName(const std::string& path, const OutputFormat*& format);
// The extensions that can be written, for a refusal: ".png, .jpg, ...".
std::string WritableExtensions();
// The same by format, for --help: ".png, .jpg/.jpeg, ...".
std::string ExtensionsByFormat();
// The formats --quality applies to, for --help: "JPEG and lossy WebP".
std::string QualityFormats();
// The formats that can be written lossless, for --lossless: "WebP".
std::string LosslessFormats();
// Whether --quality means something for a result in `format` (`lossless`:
// written lossless, where libvips would read it as effort instead).
bool TakesQuality(const OutputFormat& format, bool lossless);
// The extension a default output takes from its input: the input's own
// when it is writable, else the first of the format libvips read it as
// (`loader`, e.g. "jpegload"), else the first format's.
std::string DefaultExtension(const std::string& input, const std::string& loader);

}  // namespace frontend
