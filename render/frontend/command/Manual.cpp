/*
 * Supplies the manual's wording as data: a summary, a synopsis and titled sections of plain
 * paragraphs, with no layout of their own. ManPage asks for them in page order, puts the options
 * between the description and the later sections, and does the roff escaping itself, so the
 * strings here carry no markup. The checkout flag picks between two variants of the synopsis, the
 * description and FILES; ManPage passes false. Sections are built anew on each call and returned
 * by value, so a caller may alter its copy.
 */
#include "render/frontend/command/Manual.h"

#include "render/frontend/picture/OutputFormat.h"

namespace frontend {

const char* CommandSummary() { return "render rain drops into pictures through the Ombrel plug-in"; }

// The brackets mark what may be left out: a checkout can do without an IN, the installed command
// needs at least one. The command's name is not part of the text, since ManPage prints it in bold
// on the line before.
std::string SynopsisArguments(bool checkout) { return checkout ? "[options] [IN...]" : "[options] IN..."; }

ManualSection Description(bool checkout) {
    ManualSection description{"DESCRIPTION",
                              {"Renders rain drops into each picture IN through the Ombrel plug-in, as the "
                               "editor would: each drop a small lens that magnifies what lies under it."},
                              true};
    // Added to the first paragraph, not as a second one, so the sentence opens with a space and
    // relies on the initializer above having given one paragraph.
    if (checkout)
        description.paragraphs[0] += " With no IN, the bundled sample samples/coffee.png, into out/ of the checkout.";
    return description;
}

// `privateFolder` is put as it is at the start of the last FILES paragraph, and goes unused when
// `checkout` is true.
std::vector<ManualSection> SectionsAfterOptions(bool checkout, const std::string& privateFolder) {
    // The order here is the order on the page. The formats are read from the table of output
    // formats, so a new one needs no edit here, but that table must hold at least one format with
    // one extension, as front() is called unchecked. Keep newlines out of a paragraph: ManPage's
    // Roff guards only its first character, so a later line that began with a dot would be taken
    // for a request.
    std::vector<ManualSection> sections = {
        {"RESULTS",
         {"Without -o or --out-dir each result goes beside its IN, as NAME-rain.EXT, in the folder the IN is "
          "in. EXT is the input's own when it is one that is written, " + OutputFormats().front().extensions.front() +
              " otherwise (--format names another, --suffix another -rain). Inputs are never overwritten. Results that would be one file (one name, or "
          "two the folder's file system takes for one, as FAT takes IMG.JPG and img.jpg) fail their pictures "
          "before any work, and the others are rendered; an input that is another input's result, as in a "
          "second run over a folder, is left out and written anew (or kept, with --no-clobber).",
          "Under --recursive with --out-dir DIR a result keeps the folders of its input's name, less a leading "
          "/ and any ., below DIR: photos/a/b.jpg gives DIR/photos/a/b-rain.jpg, whether the folder photos was "
          "walked or the file named; a walk takes no results from DIR for inputs. Those folders are made as a "
          "result is written into them: a picture that fails leaves none behind. With --no-clobber a file or "
          "link already where a result goes stays as it is, also one that another command puts there while "
          "this one renders, so a data set split over several commands, or stopped and run again, is made once. "
          "With --mask too, a picture is skipped only when its mask is there as well; a result there alone is "
          "given its mask, and a mask alone its result, when the one there is what this run makes of the "
          "picture (it fails otherwise, the file there kept), so a set made without masks can be given them.",
          "A result replaces a file already there that you may write, and keeps its permission bits; a "
          "symbolic link is written through (the file it leads to is replaced, the link stays). A link that "
          "leads nowhere, a folder, a named pipe, a device or a socket is refused before any work."},
         true},
        {"FORMATS",
         {"Reads what libvips reads (PNG, JPEG, TIFF, WebP, GIF, PNM and more; of several pages or frames, "
          "the first); writes " + WritableExtensions() + ", chosen by the result's extension."},
         true},
        {"OUTPUT",
         {"One line for each picture as it is written, [k/N] before it in a batch: the input, the result, "
          "the size, the drop values and what was converted; a batch ends with a summary. A picture that "
          "fails is one line on standard error with its cause, in its turn, and the others go on."},
         true},
        {"PIPES",
         {"- as the one IN reads the picture from standard input; -o - sends the result to standard output, "
          "and every line then goes to standard error. The result is sent only once it is whole: a picture "
          "that fails sends nothing. A reader that goes away before the end has a part of it, and the "
          "command says how much was sent and ends with status 1."},
         true},
        {"EXIT STATUS",
         {"0 when every result was written, 1 when any failed, 2 for a command line that cannot be run, "
          "128 + the signal when stopped by one (129 SIGHUP, 130 SIGINT, 131 SIGQUIT, 143 SIGTERM); the "
          "results already whole are then put in place with their lines, the unfinished removed. Ctrl-Z "
          "suspends the command with its servers; fg resumes them."},
         true,
         "Exit status: "},
        {"ENVIRONMENT",
         {"DISPLAY: the display --interactive and --about show their dialogs on. Renders need none: their "
          "dialogs are answered on a private Xvfb.",
          "XDG_CACHE_HOME, XDG_RUNTIME_DIR: where the command keeps its state (FILES).",
          "OMBREL_TRACE=1: prints when each stage of the command happens."},
         false},
    };
    // FILES differs between the variants, so it is appended after the shared list. ENVIRONMENT
    // refers to it by this title: rename both together.
    if (checkout)
        sections.push_back({"FILES",
                            {"The render prefix, the record of its display and its locks are kept in the "
                             "checkout's Windows build tree (render-prefix)."},
                            false});
    else
        sections.push_back(
            {"FILES",
             {"$XDG_CACHE_HOME/ombrel/render-prefix (~/.cache/ombrel/render-prefix without XDG_CACHE_HOME): the "
              "Wine prefix the plug-in runs in, made on first use, which the command says in one line. "
              "Removing it is safe: the next command makes it again.",
              "$XDG_RUNTIME_DIR/ombrel: the record of the prefix's private display, and the locks of the "
              "commands that use it (/run/user/UID/ombrel without XDG_RUNTIME_DIR, as from cron, where the "
              "system made that folder; beside the prefix without either).",
              privateFolder + ": the plug-in, Ombrel.dll, its render server and the scripts that run it under "
                              "Wine."},
             false});
    // Appended after FILES so that it ends the page in both variants.
    sections.push_back({"SEE ALSO", {"vips(1), wine(1), Xvfb(1)"}, false});
    return sections;
}

}  // namespace frontend
