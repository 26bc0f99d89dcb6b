#pragma once
// The bash completion of the installed command, made from the options'
// table: the build prints it with --generate complete-bash.
#include <string>

namespace frontend {

std::string BashCompletion();

}  // namespace frontend
