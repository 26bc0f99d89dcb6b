/*
 * Builds the text of a bash script from the table of options. One pass over the table gathers two
 * things: the list of all forms offered when a word starts with a dash, and the case branches that
 * complete the value after an option. Both are then spliced into the fixed text of the function,
 * so a new option in the table needs no change here.
 */
#include "render/frontend/command/BashCompletion.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "render/frontend/command/Options.h"

namespace frontend {

namespace {

// The forms an option is given by, without its value: "-h|--help".
std::string Pattern(const Option& option) {
    // The bar is there only when both forms are: letter o with name output gives "-o|--output", a
    // name alone just "--output".
    std::string forms;
    if (option.letter) forms = std::string("-") + option.letter;
    if (!option.name.empty()) forms += (forms.empty() ? "--" : "|--") + option.name;
    return forms;
}

std::string Words(const std::vector<std::string>& words) {
    std::string list;
    for (const std::string& word : words) list += (list.empty() ? "" : " ") + word;
    return list;
}

}  // namespace

std::string BashCompletion() {
    // The options whose values are completed alike share one case.
    std::vector<std::pair<std::string, std::string>> valueCases;  // reply, patterns
    std::string everyForm;
    for (const Option& option : Options()) {
        if (option.hidden) continue;
        // The bare "--" has no letter, name or value to complete, so it is listed by hand and
        // skips the rest.
        if (option.endsOptions) {
            everyForm += (everyForm.empty() ? "" : " ") + std::string("--");
            continue;
        }
        if (option.letter) everyForm += (everyForm.empty() ? "-" : " -") + std::string(1, option.letter);
        if (!option.name.empty()) everyForm += (everyForm.empty() ? "--" : " --") + option.name;
        if (!option.TakesValue()) continue;
        std::string reply;
        switch (option.completion) {
            case Completion::file: reply = "compgen -f -- \"$cur\""; break;
            case Completion::folder: reply = "compgen -d -- \"$cur\""; break;
            // The words stand between single quotes in the script and compgen splits them at
            // blanks, so a word can hold neither.
            case Completion::words: reply = "compgen -W '" + Words(option.words) + "' -- \"$cur\""; break;
            case Completion::none: break;
        }
        // An option with nothing to suggest still gets a branch, which empties the reply; without
        // it the script would go on to offer file names. mapfile takes one reply per line, which
        // keeps a name with spaces whole.
        reply = reply.empty() ? "COMPREPLY=()" : "mapfile -t COMPREPLY < <(" + reply + ")";
        // Searched in order rather than kept in a map, so the branches follow the table. If -a and
        // -b both take files, the second joins the first as "-a|-b".
        const auto same = std::find_if(valueCases.begin(), valueCases.end(),
                                       [&](const auto& c) { return c.first == reply; });
        if (same == valueCases.end())
            valueCases.emplace_back(reply, Pattern(option));
        else
            same->second += "|" + Pattern(option);
    }
    std::string cases;
    // Each branch returns, so the script gets past esac only when the word before takes no value.
    for (const auto& c : valueCases) cases += "        " + c.second + ")\n            " + c.first + "\n            return ;;\n";
    return "# bash completion for ombrel, made from its table of options (ombrel --generate complete-bash)\n"
           "_ombrel() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} i\n"
           "    # bash splits --name=value at the '=': the value is completed as after --name.\n"
           "    if [[ $cur == = && $prev == --* ]]; then\n"
           "        cur=\n"
           "    elif [[ $prev == = && $COMP_CWORD -gt 1 && ${COMP_WORDS[COMP_CWORD-2]} == --* ]]; then\n"
           "        prev=${COMP_WORDS[COMP_CWORD-2]}\n"
           "    fi\n"
           "    # After --, every argument is an input.\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        if [[ ${COMP_WORDS[i]} == -- ]]; then\n"
           "            mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
           "            return\n"
           "        fi\n"
           "    done\n"
           "    case $prev in\n" +
           cases +
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        mapfile -t COMPREPLY < <(compgen -W '" + everyForm + "' -- \"$cur\")\n"
           "    else\n"
           "        mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
           "    fi\n"
           "}\n"
           "complete -o filenames -F _ombrel ombrel\n";
}

}  // namespace frontend
