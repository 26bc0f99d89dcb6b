#pragma once
// What the command is and does, beyond its options, in sections of
// paragraphs: --help prints those meant for it, the manual page all of them.
#include <string>
#include <vector>

namespace frontend {

struct ManualSection {
    std::string title;                    // "EXIT STATUS"
    std::vector<std::string> paragraphs;  // plain sentences, wrapped where shown
    bool inHelp = false;                  // also in --help, not in the manual page alone
    std::string helpLead = {};             // what --help puts before the first paragraph, for its title
};

// The command's one-line summary, for the manual's NAME.
const char* CommandSummary();
// What follows the command's name in its synopsis; the checkout's renders
// its bundled sample when given no picture.
std::string SynopsisArguments(bool checkout);
// The description first, then the sections after the options.
ManualSection Description(bool checkout);
// `privateFolder`: where the installed command keeps its server and DLL,
// which FILES names.
std::vector<ManualSection> SectionsAfterOptions(bool checkout, const std::string& privateFolder);

}  // namespace frontend
