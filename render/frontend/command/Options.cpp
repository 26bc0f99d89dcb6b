/*
 * Holds the table of the command's options and the functions that turn an entry into text. An
 * entry starts from a factory (Number, Text or Switch), which installs a `take` function that
 * checks a value and stores it in a CommandLine field; chained modifiers then add wording, words,
 * flags or another `take`. ManPage walks the table and prints OptionText for the entries that are
 * not hidden. Ranges are kept once, in the entry, and both the check and the printed text read
 * them from there.
 */
#include "render/frontend/command/Options.h"

#include <algorithm>
#include <utility>

#include "protocol/DropParameters.h"
#include "render/frontend/picture/OutputFormat.h"

namespace frontend {

namespace {

// The patterns: the command reaches any in a time bounded by the plug-in's
// random sequence, which repeats; the largest keeps the number short.
constexpr int leastPattern = 1, mostPattern = 1000000000;
// Seeds: any whole number the table's numbers hold.
constexpr int leastSeed = 0, mostSeed = 2147483647;
// Servers at once.
constexpr int leastJobs = 1, mostJobs = 64;

// A whole number from `least` to `most`, in decimal digits only.
bool WholeNumberIn(const std::string& text, int least, int most, int& value) {
    // The length test also keeps stoll from overflowing: at most as many digits as `most` has, 10
    // for the largest seed. It counts leading zeros too, so with a limit of 64 "08" is 8 but "008"
    // is refused.
    if (text.empty() || text.size() > std::to_string(most).size()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    // As many digits as `most` may still be past what an int holds.
    const long long number = std::stoll(text);
    // Compared while still a long long: 2147483648 has the ten digits the seed's limit has and
    // passes the length test, but must be refused before the cast to int. `value` is untouched on
    // failure.
    if (number < least || number > most) return false;
    value = static_cast<int>(number);
    return true;
}

// A drop value: its range is the plug-in's own (the dialog accepts 0 as
// well, but the plug-in then renders nothing), its default the dialog's.
Option DropValue(const DropParameter& p, int CommandLine::*field) {
    // Name, range, meaning and default all come from the parameter's own record, so a change there
    // reaches both the check and the help.
    return Option::Number(p.name, p.least, p.most, field)
        .Says(p.meaning)
        .ByDefault("as the dialog shows, " + std::to_string(p.initial));
}

// Needs its own function because a Number's usual one takes digits alone. Nothing in `line`
// changes unless the value is good.
bool TakePattern(const Option& option, const std::string& value, CommandLine& line) {
    // "each" leaves this at the least pattern, 1, as the number is not parsed then.
    int pattern = option.least;
    if (value != "each" && !WholeNumberIn(value, option.least, option.most, pattern)) return false;
    // Set on every call, so a later --pattern 5 undoes an earlier --pattern each. The cast below
    // loses nothing, since the range starts at 1.
    line.patternEach = value == "each";
    line.pattern = static_cast<uint32_t>(pattern);
    line.patternGiven = true;
    return true;
}

// Any text without a folder in it, nothing too.
bool TakeSuffix(const Option&, const std::string& value, CommandLine& line) {
    // Replaces Text's usual check, which would refuse the empty suffix.
    if (value.find('/') != std::string::npos) return false;
    line.suffix = value;
    return true;
}

// The extensions --format is completed with, as a user types them: without
// their dot.
std::vector<std::string> FormatWords() {
    // Relies on each extension in the table beginning with its dot, which substr(1) drops: ".png"
    // becomes "png".
    std::vector<std::string> words;
    for (const OutputFormat& format : OutputFormats())
        for (const std::string& extension : format.extensions) words.push_back(extension.substr(1));
    return words;
}

// "png" or ".png": kept as the extension a result takes.
bool TakeFormat(const Option&, const std::string& value, CommandLine& line) {
    // Both spellings end up with one dot, and an empty value becomes "." alone, which the size
    // test below refuses.
    const std::string extension = !value.empty() && value[0] == '.' ? value : "." + value;
    const OutputFormat* format = nullptr;
    // A second dot is refused, so "tar.gz" fails. The "x" gives FormatOfName a whole file name to
    // judge, "x.png" for png; only its yes or no counts here, not the format it finds.
    if (extension.size() < 2 || extension.find('.', 1) != std::string::npos || !FormatOfName("x" + extension, format))
        return false;
    line.format = extension;
    return true;
}

}  // namespace

// Built on the first call and kept until the program ends, so references to its entries stay
// valid.
const std::vector<Option>& Options() {
    // ManPage lists the entries in this order. An option whose values don't fit its factory's
    // check must have Takes in its chain, as --suffix, --format and --pattern do.
    static const std::vector<Option> options = {
        Option::Text("", 'o', "OUT", "the output file's name", &CommandLine::output)
            .Says("the result of the one IN (its extension picks the format); -o - sends it to standard "
                  "output (give --format)")
            .Completes(Completion::file)
            .Once(),
        Option::Text("out-dir", 0, "DIR", "a folder", &CommandLine::outDir)
            .Says("results of any number of INs go to DIR/NAME-rain.EXT")
            .ByDefault("beside each IN")
            .Completes(Completion::folder)
            .Once(),
        Option::Text("files-from", 0, "LIST", "a file that lists the inputs (- for standard input)",
                     &CommandLine::filesFrom)
            .Says("the INs named in the file LIST, one a line (- reads it from standard input), after the "
                  "INs given as arguments")
            .Completes(Completion::file)
            .Once(),
        Option::Switch("null", 0, &CommandLine::nullSeparated)
            .Says("LIST's names each end with a NUL byte instead of a newline (as find -print0 writes them)"),
        Option::Switch("recursive", 0, &CommandLine::recursive)
            .Says("walks each folder IN for the pictures it reads (by their extensions); every result keeps "
                  "the folders of its IN's name below DIR (without --out-dir, it goes beside its IN)"),
        Option::Text("suffix", 0, "S", "what a result's name adds to its input's (no /; '' for nothing)",
                     &CommandLine::suffix)
            .Says("a result's name is NAME + S + EXT ('' keeps NAME, where the result would not replace its IN)")
            .ByDefault(defaultSuffix)
            .Takes(TakeSuffix),
        Option::Text("format", 0, "EXT", "an extension the command writes: " + std::string(WritableExtensions()),
                     &CommandLine::format)
            .Says("the results' format, by its extension: " + std::string(WritableExtensions()) +
                  " (the dot may be left out)")
            .ByDefault("by the result's name")
            .Words(FormatWords())
            .Takes(TakeFormat),
        Option::Switch("no-clobber", 'n', &CommandLine::noClobber)
            .Says("keeps every result that is there already and skips its picture, counted in the summary; with "
                  "--mask only where its mask is there too: a result or mask there alone is kept, and the other "
                  "made beside it if the one there is what this run makes (the picture fails if not)"),
        DropValue(dropAmountParameter, &CommandLine::amount),
        DropValue(dropSizeParameter, &CommandLine::size),
        Option::Number("quality", leastQuality, mostQuality, &CommandLine::quality)
            .Placeholder("Q")
            .Says(QualityFormats() +
                  " quality (refused when no result takes it, and named on the line of a result that does not)")
            .ByDefault(std::to_string(defaultQuality)),
        Option::Switch("lossless", 0, &CommandLine::lossless)
            .Says("WebP results lossless (a lossless WebP IN's result is lossless without it; refused when no "
                  "result is WebP)"),
        Option::Number("pattern", leastPattern, mostPattern, nullptr)
            .Placeholder("K")
            .Words({"each"})
            .Says("the drops of the filter's K-th application in one session of the editor, on this "
                  "picture with these values (each: the k-th IN gets pattern k); reaching it costs a dialog "
                  "and about 70 ns a drop of the K - 1 runs before it: 0.8 ms a run for 12 MP at 40 and 20")
            .ByDefault(std::to_string(leastPattern) + ", the first")
            .Takes(TakePattern),
        Option::Number("seed", leastSeed, mostSeed, &CommandLine::seed)
            .Placeholder("S")
            .Says("each picture gets drops of its own, picked from its pixels and S alone among the "
                  "first patterns: the same in any batch, order or split, another S another set; it costs a "
                  "dialog and at most 2^20 drops of earlier runs to reach, some 75 ms"),
        Option::Number("jobs", leastJobs, mostJobs, &CommandLine::jobs)
            .Says("render on N servers at once")
            .ByDefault("from the processors, the memory and the pictures; 1 with --interactive"),
        Option::Switch("mask", 0, &CommandLine::mask)
            .Says("beside each result R.EXT a one-plane PNG R-mask.png of where its drops fell: 255 on every "
                  "pixel inside a drop's circle, 0 elsewhere"),
        Option::Switch("strip", 0, &CommandLine::strip)
            .Says("results without EXIF, XMP, IPTC or text (the ICC profile stays)"),
        Option::Switch("interactive", 0, &CommandLine::interactive)
            .Says("you answer the parameters dialog at your display"),
        Option::Switch("about", 0, &CommandLine::about).Says("shows the plug-in's about box at your display"),
        Option::Switch("quiet", 'q', &CommandLine::quiet)
            .Says("prints nothing but failures (and the summary of a batch in which a picture failed)"),
        Option::Switch("verbose", 'v', &CommandLine::verbose)
            .Says("also prints each picture's planes and what its render took"),
        Option::Switch("help", 'h', &CommandLine::help).Says("prints the options and what they do"),
        Option::Switch("version", 0, &CommandLine::version).Says("prints the version"),
        // For the build: the manual page and the completion the package ships.
        Option::Text("generate", 0, "WHAT", "man or complete-bash", &CommandLine::generate)
            .Words({"man", "complete-bash"})
            .Hidden(),
        // For the build: the root the page's FILES are under (the install's
        // prefix; by default the one this program is installed in).
        Option::Text("installed-in", 0, "DIR", "a folder", &CommandLine::installedIn).Hidden(),
        [] {
            // Made by hand because no factory fits: it has no name, letter or value, and nothing
            // here gives it a `take`. Code that goes through the table has to look at endsOptions
            // before those, as FormsOf and OptionName do.
            Option ends;
            ends.endsOptions = true;
            ends.help = "ends the options: every argument after it is an input (for a file whose name begins with -)";
            return ends;
        }(),
    };
    return options;
}

// With a null `field` no `take` is installed, so the chain must supply one with Takes, as
// --pattern does.
Option Option::Number(std::string name, int least, int most, int CommandLine::*field) {
    Option option;
    option.name = std::move(name);
    option.value = "N";
    option.least = least;
    option.most = most;
    if (field)
        option.take = [field](const Option& o, const std::string& value, CommandLine& line) {
            // The range is read from the option passed in, not captured: the modifiers move the
            // entry on, so a reference to the local `option` would dangle.
            return WholeNumberIn(value, o.least, o.most, line.*field);
        };
    return option;
}

// The usual check refuses an empty value and, where words were given, anything that is not exactly
// one of them.
Option Option::Text(std::string name, char letter, std::string value, std::string meaning,
                    std::string CommandLine::*field) {
    Option option;
    option.name = std::move(name);
    option.letter = letter;
    option.value = std::move(value);
    option.valueMeaning = std::move(meaning);
    // The words are looked up in `o` when a value arrives, because Words adds them only after this
    // function was made.
    option.take = [field](const Option& o, const std::string& value, CommandLine& line) {
        if (value.empty()) return false;
        if (!o.words.empty() && std::find(o.words.begin(), o.words.end(), value) == o.words.end()) return false;
        line.*field = value;
        return true;
    };
    return option;
}

// The value is ignored and the field can only become true, so repeating a switch changes nothing
// and no switch turns itself off.
Option Option::Switch(std::string name, char letter, bool CommandLine::*field) {
    Option option;
    option.name = std::move(name);
    option.letter = letter;
    option.take = [field](const Option&, const std::string&, CommandLine& line) {
        line.*field = true;
        return true;
    };
    return option;
}

// The modifiers work on temporaries only (&&) and hand the entry on by moving it, which lets a
// table entry be written as one chain. A named Option would have to be passed through std::move
// first.
Option Option::Placeholder(std::string text) && {
    value = std::move(text);
    return std::move(*this);
}
// Also sets the completion, so a Completes later in the chain would override it. For a Text the
// words are the only values its usual check takes. A Number's usual check does not look at them,
// and a Takes may accept more: --format lists "png" but takes ".png" too.
Option Option::Words(std::vector<std::string> list) && {
    words = std::move(list);
    completion = Completion::words;
    return std::move(*this);
}
Option Option::Says(std::string text) && {
    help = std::move(text);
    return std::move(*this);
}
// Wording only: it sets no value in CommandLine, so a default changed there has to be changed here
// as well.
Option Option::ByDefault(std::string text) && {
    byDefault = std::move(text);
    return std::move(*this);
}
Option Option::Completes(Completion kind) && {
    completion = kind;
    return std::move(*this);
}
Option Option::Once() && {
    once = true;
    return std::move(*this);
}
Option Option::Hidden() && {
    hidden = true;
    return std::move(*this);
}
// Replaces the factory's check entirely, so `how` must do all the validation: return false for a
// bad value, and otherwise store it.
Option Option::Takes(std::function<bool(const Option&, const std::string&, CommandLine&)> how) && {
    take = std::move(how);
    return std::move(*this);
}

std::string RangeText(int least, int most) { return std::to_string(least) + " to " + std::to_string(most); }

// "-q, --quiet" for both forms, "-o OUT" for a letter alone, "--seed S" for a name alone. Forms in
// ManPage.cpp builds the same shape with roff fonts, so keep the two in step.
std::string FormsOf(const Option& option) {
    if (option.endsOptions) return "--";
    std::string forms;
    if (option.letter) forms = std::string("-") + option.letter;
    if (!option.name.empty()) forms += (forms.empty() ? "--" : ", --") + option.name;
    return option.TakesValue() ? forms + " " + option.value : forms;
}

// One form only, the long name if there is one: "--quiet", but "-o" for the output file.
std::string OptionName(const Option& option) {
    if (option.endsOptions) return "--";
    return option.name.empty() ? std::string("-") + option.letter : "--" + option.name;
}

// Appends what the entry knows to its help, so the help itself should not repeat the range or the
// default. For --pattern the additions are ", 1 to 1000000000", ", or each" and " (default: 1, the
// first)".
std::string OptionText(const Option& option) {
    std::string text = option.help;
    if (option.IsNumber()) text += ", " + RangeText(option.least, option.most);
    // Only a number's words are added, as exceptions to its range; a Text's help has to name its
    // own.
    for (const std::string& word : option.words)
        if (option.IsNumber()) text += ", or " + word;
    if (!option.byDefault.empty()) text += " (default: " + option.byDefault + ")";
    return text;
}

// For --jobs this gives "a whole number from 1 to 64", and --pattern adds ", or each". A Text
// returns its meaning as written, so --generate's "man or complete-bash" must be edited along with
// its words.
std::string WhatItTakes(const Option& option) {
    if (!option.IsNumber()) return option.valueMeaning;
    std::string takes = "a whole number from " + RangeText(option.least, option.most);
    for (const std::string& word : option.words) takes += ", or " + word;
    return takes;
}

}  // namespace frontend
