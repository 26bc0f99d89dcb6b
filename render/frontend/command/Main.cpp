// The render command's front end: reads and writes the pictures, checks
// everything it can before Wine starts, and has the server under Wine
// render them through the plug-in. run.sh builds it and runs it.
#include <malloc.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "render/frontend/command/BashCompletion.h"
#include "render/frontend/command/Batch.h"
#include "render/frontend/command/CommandLine.h"
#include "render/frontend/command/HelpText.h"
#include "render/frontend/command/Inputs.h"
#include "render/frontend/command/ManPage.h"
#include "render/frontend/command/ParseCommandLine.h"
#include "render/frontend/wine/Display.h"
#include "render/frontend/picture/Picture.h"
#include "render/frontend/picture/PictureLimit.h"
#include "render/frontend/wine/Places.h"
#include "render/frontend/command/Plan.h"
#include "render/frontend/wine/Processes.h"
#include "render/frontend/wine/RenderPrefix.h"
#include "render/frontend/report/Report.h"
#include "render/frontend/report/ShownName.h"
#include "render/frontend/command/ServerCount.h"
#include "render/frontend/wine/ServerLink.h"
#include "render/frontend/command/Signals.h"
#include "render/frontend/command/TempFiles.h"
#include "render/frontend/report/Trace.h"
#include "render/protocol/RenderProtocol.h"
#include "resources/Version.h"

namespace {

using namespace frontend;

int Refuse(const std::string& problem, int status) {
    Say(problem);
    return status;
}

int ShowAbout(const Places& places) {
    std::string display, problem;
    if (!MakeStateFolders(places, problem)) return Refuse(problem, 1);
    DisplayLease lease(places);
    if (!lease.Personal(display, problem)) return Refuse(problem, 1);
    if (!PrepareRenderPrefix(places, display, problem)) return Refuse(problem, 1);
    ServerLink link;
    if (!link.Start(places, display, {renderprotocol::aboutArgument}, problem)) return Refuse(problem, 1);
    const int status = link.Finish(-1);
    return status == 0 ? 0 : Refuse(link.WhyStopped(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    const char* slash = std::strrchr(argv[0], '/');
    const std::string program = slash ? slash + 1 : argv[0];
    SetProgramName(program);
    signal(SIGPIPE, SIG_IGN);
    HandleSignals();
    // libvips' worker threads would each keep a malloc arena of freed strips,
    // and pictures' buffers would stay mapped after they are freed: the
    // memory of a batch would grow by both, picture after picture.
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MMAP_THRESHOLD, 1 << 20);

    CommandLine line;
    std::string problem;
    if (!ParseCommandLine(argc, argv, line, problem)) return Refuse(problem, 2);
    SetQuiet(line.quiet);
    if (line.help || line.version || !line.generate.empty()) {
        // Each stands alone: nothing is rendered.
        const std::string text = line.help            ? HelpText(program, !FindPlaces().installed)
                                 : line.version       ? program + " " + OMBREL_VERSION_TEXT + "\n"
                                 : line.generate == "man"
                                     ? ManPage(OMBREL_VERSION_TEXT,
                                               PrivateFolderOf(line.installedIn.empty() ? OwnInstallRoot()
                                                                                        : line.installedIn))
                                                          : BashCompletion();
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    const Places places = FindPlaces();
    if (line.inputs.empty() && line.filesFrom.empty() && places.sample.empty() && !line.about)
        return Refuse("no picture given: " + program + " IN... renders each IN (--help tells more)", 2);
    // A dialog for the person needs the person's display: without one the
    // command line cannot be run.
    std::string personsDisplay;
    if ((line.about || line.interactive) && !PersonsDisplay(personsDisplay, problem)) return Refuse(problem, 2);
    if (line.about) return ShowAbout(places);
    if (!StartImageLibrary(argv[0])) return Refuse("cannot start libvips", 1);

    std::vector<Input> inputs;
    if (!GatherInputs(line, places, inputs, problem)) return Refuse(problem, 2);
    if (inputs.empty()) {
        Say("nothing to render: no picture is named or found");
        return 0;
    }
    std::vector<std::string> leftOut;
    std::vector<Target> targets;
    if (!PlanTargets(line, places, inputs, targets, leftOut, problem)) return Refuse(problem, 2);
    if (!leftOut.empty()) {
        std::string names;
        for (const std::string& input : leftOut) names += " " + ShownWord(input);
        Note("left out, being the results of other inputs:" + names);
    }
    std::vector<std::string> targetPaths;
    for (const Target& target : targets)
        if (!target.toStandardOutput) targetPaths.push_back(target.file);
    RemoveAbandonedTempFiles(targetPaths);
    if (line.output == standardStream) KeepStandardOutputForResult();

    // Everything that can be told from the files alone is told before Wine
    // starts, and said in the pictures' order.
    std::vector<std::string> names;
    for (const Input& input : inputs) names.push_back(input.name);
    Report report(names);
    std::vector<Job> jobs, rendered;
    for (size_t i = 0; i < inputs.size(); ++i) {
        Job job;
        job.index = int(i + 1);
        job.input = inputs[i].name;
        job.file = inputs[i].file;
        job.target = targets[i];
        job.refused = job.target.problem;
        const bool readable =
            job.refused.empty() && !job.target.kept && ReadHeader(job.file, job.header, job.refused);
        if (readable) job.refused = SizeProblem(job.header);
        jobs.push_back(job);
        if (readable && job.refused.empty()) rendered.push_back(job);
    }

    Trace("inputs checked");
    std::string notRendered, ended;  // why none was, why the batch ended early
    if (!rendered.empty()) {
        DisplayLease lease(places);
        std::string display;
        if (!MakeStateFolders(places, problem) ||
            !(line.interactive ? lease.Personal(display, problem) : lease.Shared(display, problem)) ||
            !PrepareRenderPrefix(places, display, problem)) {
            notRendered = problem;
        } else {
            // Started here, on the thread that lives as long as the
            // command: a server ends with the thread that started it.
            // Told the largest picture, a server may spare itself a warm-up.
            const std::vector<std::string> arguments = {renderprotocol::largestArgument,
                                                        std::to_string(LargestPictureBytes(rendered))};
            std::vector<std::unique_ptr<ServerLink>> servers;
            std::vector<ServerLink*> started;
            const int count = ServerCount(line, rendered);
            const std::vector<int> usable = UsableProcessorList();
            for (int i = 0; i < count; ++i) {
                servers.push_back(std::make_unique<ServerLink>());
                if (servers.back()->Start(places, display, arguments, problem, ServerProcessors(usable, i, count)))
                    started.push_back(servers.back().get());
            }
            Trace("server started");
            if (started.empty())
                notRendered = problem;
            else
                ended = RenderJobs(jobs, line, started, report);
            std::set<int> statuses;
            for (const auto& server : servers) statuses.insert(server->Finish(10000));
            for (const int status : statuses)
                if (status > 0 && report.FailedCount() == 0 && ended.empty())
                    Say("the render server ended with status " + std::to_string(status) +
                        " after every picture was written");
        }
    }
    if (rendered.empty() || !notRendered.empty())
        for (const Job& job : jobs) {
            if (job.target.kept) report.Kept(job.index, job.input, job.target.path);
            else report.Failed(job.index, job.input, job.refused.empty() ? "not rendered: " + notRendered : job.refused);
        }
    Trace("done");
    report.Summary(ended);
    return report.FailedCount() || !ended.empty() ? 1 : 0;
}
