#include "render/frontend/command/ManPage.h"

#include <cctype>

#include "render/frontend/command/Manual.h"
#include "render/frontend/command/Options.h"

namespace frontend {

namespace {

// Text as roff prints it: a backslash and a dash (which roff would take for
// a hyphen, and a terminal would not let a user copy as a minus) escaped,
// and nothing at a line's start read as a request.
std::string Roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

std::string Upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// "-h, --help" in bold, a value's placeholder in italics.
std::string Forms(const Option& option) {
    std::string forms;
    if (option.endsOptions) return "\\fB\\-\\-\\fR";
    if (option.letter) forms = std::string("\\fB\\-") + option.letter + "\\fR";
    if (!option.name.empty()) forms += (forms.empty() ? "" : ", ") + std::string("\\fB") + Roff("--" + option.name) + "\\fR";
    if (option.TakesValue()) forms += " \\fI" + Roff(option.value) + "\\fR";
    return forms;
}

std::string Section(const ManualSection& section) {
    std::string text = ".SH " + Roff(section.title) + "\n";
    for (size_t i = 0; i < section.paragraphs.size(); ++i)
        text += (i ? ".PP\n" : "") + Roff(section.paragraphs[i]) + "\n";
    return text;
}

}  // namespace

std::string ManPage(const std::string& version, const std::string& privateFolder) {
    const std::string program = "ombrel";
    std::string page = ".TH " + Upper(program) + " 1 \"\" \"" + Roff(program + " " + version) +
                       "\" \"User Commands\"\n";
    // Left-aligned and unhyphenated: options and file names stay whole.
    page += ".nh\n.ad l\n";
    page += ".SH NAME\n" + program + " \\- " + Roff(CommandSummary()) + "\n";
    page += ".SH SYNOPSIS\n.B " + program + "\n" + Roff(SynopsisArguments(false)) + "\n";
    page += Section(Description(false));
    page += ".SH OPTIONS\n";
    for (const Option& option : Options()) {
        if (option.hidden) continue;
        page += ".TP\n" + Forms(option) + "\n" + Roff(OptionText(option)) + "\n";
    }
    for (const ManualSection& section : SectionsAfterOptions(false, privateFolder)) page += Section(section);
    return page;
}

}  // namespace frontend
