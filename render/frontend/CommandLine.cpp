/*
 * Turns the argument list into a CommandLine in a single pass, then checks the combinations of
 * options once that pass is over, so the order in which options are given does not matter.
 * Arguments that are not options collect as inputs in the order given. The first error ends the
 * parse with its message in `problem`, and by then the line may be partly filled. A field whose
 * option is absent is left untouched, so the caller passes a freshly made CommandLine. No file is
 * looked at here.
 */
#include "render/frontend/CommandLine.h"

#include <cstring>

namespace frontend {

namespace {

// The drop values and the quality: a whole number from 1 to 100. The dialog
// accepts 0 for the drop values, but the plug-in then renders nothing.
bool PercentValue(const std::string& text, int& value) {
    // Three characters are enough for 100, and the limit keeps std::stoi from overflowing: "1000"
    // stops here, while "007" passes and gives 7.
    if (text.empty() || text.size() > 3) return false;
    // std::stoi alone would accept a sign, leading spaces or trailing text such as "5x".
    for (char c : text)
        if (c < '0' || c > '9') return false;
    value = std::stoi(text);
    // A number out of range is already stored by now: "150" leaves 150 in `value`, so the caller
    // must give up on false.
    return value >= 1 && value <= 100;
}

}  // namespace

const char* UsageText() {
    // The defaults named here are plain text; the parser itself stores none of them, so a changed
    // default must be changed here too.
    return "usage: ./run.sh [options] [IN...]\n"
           "Renders rain drops into each picture IN through the Ombrel plug-in, as the\n"
           "editor would; with no IN, the bundled sample samples/coffee.png.\n"
           "\n"
           "  -o OUT          the result of the one IN (its extension picks the format)\n"
           "  --out-dir DIR   results of any number of INs go to DIR/NAME-rain.EXT\n"
           "                  (without -o or --out-dir: out/NAME-rain.EXT in the repository)\n"
           "  --amount N      drop amount in percent, 1 to 100 (default: as the dialog shows, 40)\n"
           "  --size N        largest drop radius, 1 to 100 (default: as the dialog shows, 20)\n"
           "  --quality Q     JPEG and WebP quality, 1 to 100 (default 90)\n"
           "  --interactive   you answer the parameters dialog at your display\n"
           "  --about         shows the plug-in's about box at your display\n"
           "  --help          this text\n"
           "  --              ends the options: every argument after it is an input\n"
           "                  (for a file whose name begins with -)\n"
           "\n"
           "Reads what libvips reads (PNG, JPEG, TIFF, WebP, GIF's first frame, PNM and\n"
           "more); writes .png, .jpg/.jpeg, .tif/.tiff and .webp. EXT is the input's own\n"
           "when it is one of those, .png otherwise. Inputs are never overwritten.\n"
           "Exit status: 0 when every result was written, 1 when any failed, 2 for a\n"
           "command line that cannot be run, 128 + the signal when stopped by one\n"
           "(129 SIGHUP, 130 SIGINT, 131 SIGQUIT, 143 SIGTERM). Ctrl-Z suspends the\n"
           "command with its server; fg resumes both.\n";
}

bool ParseCommandLine(int argc, char** argv, CommandLine& line, std::string& problem) {
    bool optionsEnded = false;
    bool valuesGiven = false;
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
        // Only long options split, at the first '=': "--out-dir=a=b" gives the value "a=b", while
        // "-o=x" ends as an unknown option.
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
            // An inline value skips the test below, so "--out-dir=--odd" can name a folder that
            // begins with dashes.
            if (hasInlineValue) {
                out = inlineValue;
                return true;
            }
            if (i + 1 >= argc) return false;
            const std::string next = argv[i + 1];
            if (next.compare(0, 2, "--") == 0 || next == "-o" || next == "-h") return false;
            // Moves the loop's own index on, or the value would be read again as an input.
            out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--amount" || arg == "--size" || arg == "--quality") {
            int& target = arg == "--amount" ? line.amount : arg == "--size" ? line.size : line.quality;
            if (!value(text) || !PercentValue(text, target)) {
                problem = arg + " takes a whole number from 1 to 100";
                return false;
            }
            // Quality is not among the dialog's values, so it may go with --interactive.
            if (arg != "--quality") valuesGiven = true;
        } else if (arg == "-o" || arg == "--out-dir") {
            std::string& target = arg == "-o" ? line.output : line.outDir;
            // An inline value can be empty, as in "--out-dir="; refusing it lets an empty target
            // mean "not given yet" below.
            if (!value(text) || text.empty()) {
                problem = arg + (arg == "-o" ? " takes the output file's name" : " takes a folder");
                return false;
            }
            if (!target.empty()) {
                problem = arg + " is given twice";
                return false;
            }
            target = text;
        } else if (arg == "--interactive" && !hasInlineValue) {
            line.interactive = true;
        } else if (arg == "--about" && !hasInlineValue) {
            line.about = true;
        } else if ((arg == "--help" || arg == "-h") && !hasInlineValue) {
            line.help = true;
        } else {
            // Quotes argv[i] because `arg` has lost its "=value": "--help=x" is reported whole.
            problem = "unknown option " + std::string(argv[i]) + " (--help lists them)";
            return false;
        }
    }
    // Help skips the checks of combinations, but a bad option anywhere on the line has already
    // failed.
    if (line.help) return true;
    // argc counts the program's name, so --about alone makes 2.
    if (line.about && (argc > 2)) {
        problem = "--about takes nothing else";
        return false;
    }
    if (line.interactive && valuesGiven) {
        problem = "--interactive leaves the amount and size to the dialog; give no --amount or --size with it";
        return false;
    }
    if (!line.output.empty() && !line.outDir.empty()) {
        problem = "give -o for one input or --out-dir for any number, not both";
        return false;
    }
    // No input at all passes with -o, which then names the sample's result.
    if (!line.output.empty() && line.inputs.size() > 1) {
        problem = "-o names the result of one input; for " + std::to_string(line.inputs.size()) +
                  " inputs give --out-dir DIR";
        return false;
    }
    return true;
}

}  // namespace frontend
