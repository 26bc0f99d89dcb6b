/*
 * Builds the --help text from top to bottom: the usage line, the description, the options in two
 * columns, then the manual's sections marked for help. All but the usage line and the options'
 * forms is filled by Wrapped, which breaks only at spaces and counts characters rather than bytes.
 */
#include "render/frontend/command/HelpText.h"

#include <algorithm>

#include "render/frontend/command/Manual.h"
#include "render/frontend/command/Options.h"
#include "render/frontend/wine/Places.h"

namespace frontend {

namespace {

constexpr size_t width = 79;       // one column spare: a full line never wraps on its own
constexpr size_t textColumn = 18;  // where the options' texts begin

// Columns a UTF-8 text takes, one for each character.
size_t Columns(const std::string& text) {
    size_t columns = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted: "é" is two bytes and
    // one column.
    for (unsigned char c : text) columns += (c & 0xC0) != 0x80;
    return columns;
}

std::string Paragraphs(const ManualSection& section) {
    std::string text;
    // The lead goes before the first paragraph only, as `text` is empty just then.
    for (const std::string& paragraph : section.paragraphs)
        text += Wrapped((text.empty() ? section.helpLead : "") + paragraph, 0, 0, width) + "\n";
    return text;
}

}  // namespace

std::string Wrapped(const std::string& text, size_t column, size_t indent, size_t lineWidth) {
    std::string out;
    size_t at = 0;
    bool lineEmpty = true;
    while (at < text.size()) {
        // For the last word find gives npos; without the min, end + 1 would wrap to 0 and the loop
        // would start over for ever.
        const size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        // With 70 columns taken and a width of 79, a word of 8 still fits (70 + 1 + 8) and one of
        // 9 goes to the next line. An empty line takes a word of any length.
        if (!lineEmpty && column + 1 + Columns(word) > lineWidth) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += Columns(word);
        lineEmpty = false;
    }
    return out;
}

std::string HelpText(const std::string& program, bool checkout) {
    std::string text = "usage: " + program + " " + SynopsisArguments(checkout) + "\n";
    text += Paragraphs(Description(checkout)) + "\n";
    for (const Option& option : Options()) {
        if (option.hidden) continue;
        std::string line = "  " + FormsOf(option);
        // Two spaces at least part the forms from the text: forms of 14 columns make 2 + 14 + 2 =
        // 18 and share the line, forms of 15 put the text on the next.
        if (Columns(line) + 2 > textColumn) {
            line += "\n" + std::string(textColumn, ' ');
        } else {
            line.resize(textColumn, ' ');
        }
        text += line + Wrapped(OptionText(option), textColumn, textColumn, width) + "\n";
    }
    for (const ManualSection& section : SectionsAfterOptions(checkout, PrivateFolderOf(OwnInstallRoot())))
        if (section.inHelp) text += "\n" + Paragraphs(section);
    return text;
}

}  // namespace frontend
