/*
 * Turns the arguments into a CommandLine in two passes of checks. The loop matches each argument
 * to a row of Options() and has that row's `take` store the value; whatever matches no option form
 * becomes an input. The checks after it compare the filled fields with each other, so they do not
 * depend on the order of the arguments. The first refusal sets `problem` and returns false,
 * leaving in `line` what was stored before it.
 */
#include "render/frontend/command/ParseCommandLine.h"

#include <algorithm>
#include <set>
#include <string>

#include "render/frontend/command/Options.h"
#include "render/frontend/picture/OutputFormat.h"

namespace frontend {

namespace {

// The option `arg` names ("--amount", "-o"), or null.
const Option* Named(const std::string& arg) {
    for (const Option& option : Options()) {
        // The whole argument must equal a form, so letters are not bundled and "-oOUT" names
        // nothing. OptionName covers the long form, or the letter of a row without one; the next
        // test covers the letter of a row that has both.
        if (option.endsOptions ? arg == "--" : arg == OptionName(option)) return &option;
        if (option.letter && !option.name.empty() && arg == std::string("-") + option.letter) return &option;
    }
    return nullptr;
}

// Whether `arg` would be read as an option rather than a value: "--out-dir
// --amount 5" lacks the folder.
bool LooksLikeOption(const std::string& arg) { return arg.compare(0, 2, "--") == 0 || Named(arg) != nullptr; }

}  // namespace

bool ParseCommandLine(int argc, char** argv, CommandLine& line, std::string& problem) {
    bool optionsEnded = false;
    std::set<const Option*> given;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" is an input, and so is an empty argument; after "--" everything is, even
        // "--help".
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            line.inputs.push_back(arg);
            continue;
        }
        // --name=value is the same as --name value.
        std::string value;
        bool inlineValue = false;
        // Only the first '=' splits: "--suffix=a=b" gives "--suffix" and "a=b". "--suffix=" gives
        // an empty value, and `inlineValue` keeps the next argument from being taken in its place.
        // "-o=x" is not split and names no option.
        if (arg.compare(0, 2, "--") == 0 && arg.find('=') != std::string::npos) {
            value = arg.substr(arg.find('=') + 1);
            arg.resize(arg.find('='));
            inlineValue = true;
        }
        const Option* option = Named(arg);
        // "--=x" has been cut to "--" by now and must not end the options. The message quotes
        // argv[i] because `arg` has lost its value.
        if (!option || (option->endsOptions && inlineValue)) {
            problem = "unknown option " + std::string(argv[i]) + " (--help lists them)";
            return false;
        }
        if (option->endsOptions) {
            optionsEnded = true;
            continue;
        }
        if (!option->TakesValue() && inlineValue) {
            problem = arg + " takes no value";
            return false;
        }
        if (option->TakesValue() && !inlineValue) {
            // A separate value may start with one dash unless it is itself an option's form; one
            // that starts with "--" has to be written as --name=value.
            if (i + 1 >= argc || LooksLikeOption(argv[i + 1])) {
                problem = arg + " takes " + WhatItTakes(*option);
                return false;
            }
            value = argv[++i];
        }
        // Rows are told apart by address, so the long and the short form of one option count as
        // the same. A row without `once` runs `take` again each time it is given.
        if (option->once && !given.insert(option).second) {
            problem = arg + " is given twice";
            return false;
        }
        if (!option->take(*option, value, line)) {
            problem = arg + " takes " + WhatItTakes(*option);
            return false;
        }
    }
    // Stands before the early return below, since a line with --generate would otherwise never
    // reach it.
    if (!line.installedIn.empty() && line.generate != "man") {
        problem = "--installed-in is for --generate man";
        return false;
    }
    // These lines render nothing, so the conflicts below are not looked at: --help with both
    // --quiet and --verbose passes.
    if (line.help || line.version || !line.generate.empty()) return true;
    // argv holds the program's name and --about, so an argc of 3 already means something was
    // added, even a second --about.
    if (line.about && argc > 2) {
        problem = "--about takes nothing else";
        return false;
    }
    if (line.interactive && (line.amount || line.size)) {
        problem = "--interactive leaves the amount and size to the dialog; give no --amount or --size with it";
        return false;
    }
    // A negative seed means none was given; 0 is a seed like another.
    if (line.seed >= 0 && line.patternGiven) {
        problem = "--seed picks each picture's pattern; give no --pattern with it";
        return false;
    }
    if (line.interactive && line.jobs > 1) {
        problem = "--interactive shows one picture's dialog at a time; give no --jobs above 1 with it";
        return false;
    }
    if (line.quiet && line.verbose) {
        problem = "give --quiet or --verbose, not both";
        return false;
    }
    if (!line.output.empty() && !line.outDir.empty()) {
        problem = "give -o for one input or --out-dir for any number, not both";
        return false;
    }
    // Counts the inputs named as arguments; those listed by --files-from are not in `inputs` here.
    if (!line.output.empty() && line.inputs.size() > 1) {
        problem = OneResultOnly(line.inputs.size());
        return false;
    }
    const bool toStandardOutput = line.output == standardStream;
    if (!line.output.empty() && line.recursive) {
        problem = "--recursive keeps the inputs' folders under the results' folder; give --out-dir DIR, not -o";
        return false;
    }
    // Compares values, so --suffix given with the default text passes beside -o.
    if (!line.output.empty() && line.suffix != defaultSuffix) {
        problem = "--suffix names results in a folder; -o names the one result itself";
        return false;
    }
    if (toStandardOutput && line.format.empty()) {
        problem = "-o - writes the result to standard output: say its format with --format (" +
                  std::string(WritableExtensions()) + ", the dot may be left out)";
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
    // --out-dir does not help here: a result in a folder takes its name from its input.
    if (standardInput && line.output.empty()) {
        problem = "the picture on standard input has no name to name its result by: give -o OUT (or -o - --format EXT)";
        return false;
    }
    return true;
}

}  // namespace frontend
