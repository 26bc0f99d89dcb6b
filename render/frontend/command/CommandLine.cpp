#include "render/frontend/command/CommandLine.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "protocol/DropParameters.h"
#include "render/frontend/picture/OutputFormat.h"

namespace frontend {

namespace {

// JPEG and WebP quality, as libvips takes it.
constexpr int leastQuality = 1, mostQuality = 100;

// A whole number from `least` to `most`, in decimal digits only. The dialog
// accepts 0 for the drop values, but the plug-in then renders nothing.
bool WholeNumberIn(const std::string& text, int least, int most, int& value) {
    if (text.empty() || text.size() > std::to_string(most).size()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    value = std::stoi(text);
    return value >= least && value <= most;
}

std::string Range(int least, int most) { return std::to_string(least) + " to " + std::to_string(most); }

// One line of --help for a drop parameter: --NAME N, its meaning, range and
// the value the dialog shows after a fresh load.
std::string ParameterHelp(const DropParameter& p) {
    std::string option = "  --" + std::string(p.name) + " N";
    option.resize(18, ' ');
    return option + p.meaning + ", " + Range(p.least, p.most) + " (default: as the dialog shows, " +
           std::to_string(p.initial) + ")\n";
}

// The patterns: the command reaches any in a time bounded by the plug-in's
// random sequence, which repeats; the largest keeps the number short.
constexpr int leastPattern = 1, mostPattern = 1000000000;
// Servers at once.
constexpr int leastJobs = 1, mostJobs = 64;

// The options that take a whole number in a range: the two drop values
// (with the plug-in's own ranges), the quality and the servers.
struct NumberOption {
    std::string name;
    int least, most;
    int CommandLine::*field;
    bool dropValue;  // one of those --interactive leaves to the dialog
};

const std::vector<NumberOption>& NumberOptions() {
    static const std::vector<NumberOption> options = {
        {"--" + std::string(dropAmountParameter.name), dropAmountParameter.least, dropAmountParameter.most,
         &CommandLine::amount, true},
        {"--" + std::string(dropSizeParameter.name), dropSizeParameter.least, dropSizeParameter.most,
         &CommandLine::size, true},
        {"--quality", leastQuality, mostQuality, &CommandLine::quality, false},
        {"--jobs", leastJobs, mostJobs, &CommandLine::jobs, false},
    };
    return options;
}

// The single-dash options, which are never another option's value.
bool IsShortOption(const std::string& arg) { return arg == "-o" || arg == "-h" || arg == "-n"; }

}  // namespace

std::string OneResultOnly(size_t inputs) {
    return "-o names the result of one input; for " + std::to_string(inputs) + " inputs give --out-dir DIR";
}

uint32_t PatternOf(const CommandLine& line, int index) {
    return line.patternEach ? static_cast<uint32_t>(index) : line.pattern;
}

const std::string& UsageText() {
    static const std::string text =
           "usage: ./run.sh [options] [IN...]\n"
           "Renders rain drops into each picture IN through the Ombrel plug-in, as the\n"
           "editor would; with no IN, the bundled sample samples/coffee.png.\n"
           "\n"
           "  -o OUT          the result of the one IN (its extension picks the format);\n"
           "                  -o - writes it to standard output once whole (needs --format)\n"
           "  --out-dir DIR   results of any number of INs go to DIR/NAME-rain.EXT\n"
           "                  (without -o or --out-dir: out/NAME-rain.EXT in the repository)\n"
           "  --files-from F  the INs listed in file F, one a line (- for standard input)\n"
           "  --null          F's names each end with a NUL byte instead (find -print0)\n"
           "  --recursive     walks each folder IN for the pictures it reads (by extension);\n"
           "                  every result keeps its IN's folders under DIR\n"
           "  --suffix S      a result is NAME + S + EXT (default " + std::string(defaultSuffix) + "; '' keeps NAME)\n"
           "  --format EXT    results in this format: " + WritableExtensions() + "\n"
           "                  (the dot may be left out); by default EXT as below\n"
           "  --no-clobber, -n  keeps every result already there and skips its picture\n"
           + ParameterHelp(dropAmountParameter) + ParameterHelp(dropSizeParameter) +
           "  --quality Q     JPEG and WebP quality, " + Range(leastQuality, mostQuality) + " (default 90)\n"
           "  --pattern K     the drops of the filter's K-th application in one session of\n"
           "                  the editor, on this picture with these values, " + Range(leastPattern, mostPattern) + "\n"
           "                  (default " + std::to_string(leastPattern) + ", the first)\n"
           "  --pattern each  the k-th IN gets pattern k\n"
           "  --jobs N        render on N servers at once, " + Range(leastJobs, mostJobs) + " (default: from the\n"
           "                  processors, the memory and the pictures; 1 with --interactive)\n"
           "  --interactive   you answer the parameters dialog at your display\n"
           "  --about         shows the plug-in's about box at your display\n"
           "  --help, -h      this text\n"
           "  --              ends the options: every argument after it is an input\n"
           "                  (for a file whose name begins with -)\n"
           "  -               as the one IN: the picture on standard input (needs -o)\n"
           "\n"
           "Reads what libvips reads (PNG, JPEG, TIFF, WebP, GIF, PNM and more; of several\n"
           "pages or frames, the first); writes .png, .jpg/.jpeg, .tif/.tiff and .webp.\n"
           "EXT is the input's own when it is one of those, .png otherwise. Inputs are\n"
           "never overwritten.\n"
           "A result replaces a file already there that you may write, and keeps its\n"
           "permission bits; a symbolic link is written through (the file it leads to is\n"
           "replaced, the link stays). A link that leads nowhere, a folder, a named pipe,\n"
           "a device or a socket is refused before any work.\n"
           "Exit status: 0 when every result was written, 1 when any failed, 2 for a\n"
           "command line that cannot be run, 128 + the signal when stopped by one\n"
           "(129 SIGHUP, 130 SIGINT, 131 SIGQUIT, 143 SIGTERM). Ctrl-Z suspends the\n"
           "command with its servers; fg resumes them.\n";
    return text;
}

bool ParseCommandLine(int argc, char** argv, CommandLine& line, std::string& problem) {
    bool optionsEnded = false;
    bool valuesGiven = false;
    bool suffixGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            line.inputs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // --name=value is the same as --name value.
        std::string inlineValue;
        bool hasInlineValue = false;
        if (arg.compare(0, 2, "--") == 0) {
            const auto eq = arg.find('=');
            if (eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg.resize(eq);
                hasInlineValue = true;
            }
        }
        // An option after it is not its value: "--out-dir --amount 5" lacks the folder.
        const auto value = [&](std::string& out) {
            if (hasInlineValue) {
                out = inlineValue;
                return true;
            }
            if (i + 1 >= argc) return false;
            const std::string next = argv[i + 1];
            if (next.compare(0, 2, "--") == 0 || IsShortOption(next)) return false;
            out = argv[++i];
            return true;
        };
        std::string text;
        const auto& numbers = NumberOptions();
        const auto number =
            std::find_if(numbers.begin(), numbers.end(), [&](const NumberOption& o) { return o.name == arg; });
        if (number != numbers.end()) {
            if (!value(text) || !WholeNumberIn(text, number->least, number->most, line.*number->field)) {
                problem = arg + " takes a whole number from " + Range(number->least, number->most);
                return false;
            }
            valuesGiven = valuesGiven || number->dropValue;
        } else if (arg == "--pattern") {
            int pattern = leastPattern;
            if (!value(text) || !(text == "each" || WholeNumberIn(text, leastPattern, mostPattern, pattern))) {
                problem = "--pattern takes a whole number from " + Range(leastPattern, mostPattern) + ", or each";
                return false;
            }
            line.patternEach = text == "each";
            line.pattern = static_cast<uint32_t>(pattern);
        } else if (arg == "-o" || arg == "--out-dir") {
            std::string& target = arg == "-o" ? line.output : line.outDir;
            if (!value(text) || text.empty()) {
                problem = arg + (arg == "-o" ? " takes the output file's name" : " takes a folder");
                return false;
            }
            if (!target.empty()) {
                problem = arg + " is given twice";
                return false;
            }
            target = text;
        } else if (arg == "--files-from") {
            if (!value(text) || text.empty()) {
                problem = "--files-from takes a file that lists the inputs (- for standard input)";
                return false;
            }
            if (!line.filesFrom.empty()) {
                problem = "--files-from is given twice";
                return false;
            }
            line.filesFrom = text;
        } else if (arg == "--suffix") {
            if (!value(text) || text.find('/') != std::string::npos) {
                problem = "--suffix takes what a result's name adds to its input's (no /; '' for none)";
                return false;
            }
            line.suffix = text;
            suffixGiven = true;
        } else if (arg == "--format") {
            // "png" and ".png" alike: the extension a result takes.
            OutputFormat format;
            if (value(text) && !text.empty() && text[0] != '.') text = "." + text;
            if (text.empty() || text.find('.', 1) != std::string::npos || !FormatOfName("x" + text, format)) {
                problem = std::string("--format takes an extension the command writes: ") + WritableExtensions();
                return false;
            }
            line.format = text;
        } else if (arg == "--null" && !hasInlineValue) {
            line.nullSeparated = true;
        } else if (arg == "--recursive" && !hasInlineValue) {
            line.recursive = true;
        } else if ((arg == "--no-clobber" || arg == "-n") && !hasInlineValue) {
            line.noClobber = true;
        } else if (arg == "--interactive" && !hasInlineValue) {
            line.interactive = true;
        } else if (arg == "--about" && !hasInlineValue) {
            line.about = true;
        } else if ((arg == "--help" || arg == "-h") && !hasInlineValue) {
            line.help = true;
        } else {
            problem = "unknown option " + std::string(argv[i]) + " (--help lists them)";
            return false;
        }
    }
    if (line.help) return true;
    if (line.about && (argc > 2)) {
        problem = "--about takes nothing else";
        return false;
    }
    if (line.interactive && valuesGiven) {
        problem = "--interactive leaves the amount and size to the dialog; give no --amount or --size with it";
        return false;
    }
    if (line.interactive && line.jobs > 1) {
        problem = "--interactive shows one picture's dialog at a time; give no --jobs above 1 with it";
        return false;
    }
    if (!line.output.empty() && !line.outDir.empty()) {
        problem = "give -o for one input or --out-dir for any number, not both";
        return false;
    }
    if (!line.output.empty() && line.inputs.size() > 1) {
        problem = OneResultOnly(line.inputs.size());
        return false;
    }
    const bool toStandardOutput = line.output == standardStream;
    if (!line.output.empty() && line.recursive) {
        problem = "--recursive keeps the inputs' folders under the results' folder; give --out-dir DIR, not -o";
        return false;
    }
    if (!line.output.empty() && suffixGiven) {
        problem = "--suffix names results in a folder; -o names the one result itself";
        return false;
    }
    if (toStandardOutput && line.format.empty()) {
        problem = std::string("-o - writes the result to standard output: say its format with --format (") +
                  WritableExtensions() + ", without the dot)";
        return false;
    }
    if (!line.output.empty() && !toStandardOutput && !line.format.empty()) {
        problem = "-o OUT's extension picks the format; --format is for -o - and results in a folder";
        return false;
    }
    if (line.nullSeparated && line.filesFrom.empty()) {
        problem = "--null says how the list of --files-from is separated; give --files-from with it";
        return false;
    }
    const bool standardInput = std::find(line.inputs.begin(), line.inputs.end(), standardStream) != line.inputs.end();
    if (standardInput && (line.inputs.size() > 1 || !line.filesFrom.empty())) {
        problem = "- (standard input) is the one input when given; give no other inputs or --files-from with it";
        return false;
    }
    if (standardInput && line.output.empty()) {
        problem = "the picture on standard input has no name to name its result by: give -o OUT (or -o - --format EXT)";
        return false;
    }
    return true;
}

}  // namespace frontend
