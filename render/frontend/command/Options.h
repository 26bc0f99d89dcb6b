#pragma once
// The command's options, each declared once, as one row of one table: its
// forms, its value and range, its default and its text. The parser, --help,
// the manual page and the bash completion are all made from this table, so
// adding an option is adding a row (Options.cpp).
#include <functional>
#include <string>
#include <vector>

#include "render/frontend/command/CommandLine.h"

namespace frontend {

// What a shell offers for an option's value.
enum class Completion { none, file, folder, words };

struct Option {
    std::string name;                // the long form without its dashes ("out-dir"); empty for none
    char letter = 0;                 // the short form's letter ('o' for -o); 0 for none
    std::string value;               // the value's placeholder ("DIR"); empty for an option without one
    std::string valueMeaning;        // what the value is, for a refusal ("a folder")
    int least = 0, most = 0;         // a whole number's range; most 0 when the value is no number
    std::vector<std::string> words;  // words the value may be, besides a number in the range; completed
    std::string help;                // what it does, in sentences, wrapped where it is shown
    std::string byDefault;           // what holds without it; empty when nothing needs saying
    Completion completion = Completion::none;
    bool once = false;         // refused when given twice
    bool hidden = false;       // for the build alone: in no text and no completion
    bool endsOptions = false;  // "--": every argument after it is an input
    // Takes `value` (empty for an option without one) into the line; false
    // when it is not a value the option takes.
    std::function<bool(const Option&, const std::string& value, CommandLine&)> take;

    // The rows' beginnings, by what the option takes.
    static Option Number(std::string name, int least, int most, int CommandLine::*field);
    static Option Text(std::string name, char letter, std::string value, std::string meaning,
                       std::string CommandLine::*field);
    static Option Switch(std::string name, char letter, bool CommandLine::*field);
    // The rest of a row, each returning the row.
    Option Placeholder(std::string text) &&;
    Option Words(std::vector<std::string> list) &&;
    Option Says(std::string text) &&;
    Option ByDefault(std::string text) &&;
    Option Completes(Completion kind) &&;
    Option Once() &&;
    Option Hidden() &&;
    Option Takes(std::function<bool(const Option&, const std::string&, CommandLine&)> how) &&;

    bool TakesValue() const { return !value.empty(); }
    bool IsNumber() const { return most > 0; }
};

// Every option, in the order --help and the manual list them.
const std::vector<Option>& Options();

// "-o OUT", "--amount N", "-h, --help", "--".
std::string FormsOf(const Option& option);
// "--amount", or "-o" for an option with no long form: how messages name it.
std::string OptionName(const Option& option);
// What --help and the manual say of it: its text, range and default.
std::string OptionText(const Option& option);
// "a whole number from 1 to 100, or each": what a refusal says it takes.
std::string WhatItTakes(const Option& option);
// "1 to 100".
std::string RangeText(int least, int most);

}  // namespace frontend
