#pragma once
// The installed command's manual page, in roff (man(7)), made from the
// options' table and the manual's sections: the build prints it with
// --generate man.
#include <string>

namespace frontend {

// `privateFolder` as SectionsAfterOptions (Manual.h) takes it.
std::string ManPage(const std::string& version, const std::string& privateFolder);

}  // namespace frontend
