#pragma once
// The render command's command line: inputs are positional, every other
// value belongs to an option (Options.h declares them; ParseCommandLine.h
// reads them).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace frontend {

// What a result's name adds to its input's stem when --suffix does not say.
constexpr const char* defaultSuffix = "-rain";
// The name that stands for standard input as the input, or standard output as -o.
constexpr const char* standardStream = "-";

struct CommandLine {
    std::vector<std::string> inputs;  // empty, and no --files-from: the bundled sample, where there is one; "-": standard input
    std::string output;               // -o: the one input's result; "-": standard output
    std::string outDir;               // --out-dir: where every result goes
    std::string filesFrom;            // --files-from: a list of inputs; "-": standard input
    bool nullSeparated = false;       // --null: its names end with NUL, not a newline
    bool recursive = false;           // --recursive: folders are walked, results keep the inputs' folders
    std::string suffix = defaultSuffix;  // what a result's name adds to its input's stem
    std::string format;               // --format: the results' extension (".png"); empty: by name
    bool noClobber = false;           // --no-clobber: a result already in place is kept
    int amount = 0, size = 0;         // 0: as the parameters dialog shows it
    int quality = 0;                  // 0: the output format's default
    bool lossless = false;            // --lossless: WebP results lossless
    uint32_t pattern = 1;             // the filter's application in one load whose drops each picture gets
    bool patternEach = false;         // picture k of the inputs gets pattern k instead
    bool patternGiven = false;        // --pattern was given
    int seed = -1;                    // --seed: each picture's pattern picked from its pixels and this; -1: none
    bool mask = false;                // --mask: beside each result a picture of where its drops fell
    int jobs = 0;                     // --jobs: servers at once; 0: as ServerCount.h chooses
    bool strip = false;               // --strip: results carry only the colour profile of the input's metadata
    bool interactive = false, about = false;
    bool quiet = false, verbose = false;  // what is printed besides the failures
    bool help = false, version = false;
    std::string generate;  // --generate: the text for the build to print instead of rendering
    std::string installedIn;  // --installed-in: the root of the install the manual page is for
};

// The refusal of -o for `inputs` inputs, more than its one.
std::string OneResultOnly(size_t inputs);

// The pattern the picture at 1-based `index` among the inputs gets.
uint32_t PatternOf(const CommandLine& line, int index);

}  // namespace frontend
