#pragma once
// What --help prints, made from the options' table and the manual's
// sections, wrapped to 80 columns.
#include <string>

namespace frontend {

// `program` as the command was run ("ombrel", "run.sh").
std::string HelpText(const std::string& program, bool checkout);

// `text` filled into lines of at most `width` columns, the first beginning
// at `column` (already taken by what stands before it on the line), the
// others indented to `indent`; words longer than a line stand alone.
std::string Wrapped(const std::string& text, size_t column, size_t indent, size_t width);

}  // namespace frontend
