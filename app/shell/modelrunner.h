// The program's main command until the application shell exists: loads each model file given and
// reports what it holds, or the default template when none is given.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/modelview/runcontext.h"

// Exit statuses of the command.
enum
{
    kExitLoaded = 0,    // every file loaded (or help or the version was asked for)
    kExitNotLoaded = 1, // at least one file did not load, or an output could not be written
    kExitUsage = 2      // the command line itself is wrong
};

class KorvantaDocument;
struct PrintRequest;
struct SnapshotRequest;

// The whole command: options (-h and --help, --version, --headless, --snapshot with --size, -- to end
// them), then the model files, which the application opens as its launch's open-file request. With a display
// (and without
// --headless) the documents show their windows; without one the command says on err that it runs
// headless. Help and version go to out, usage errors to err. Answers an exit status: a usage error
// 2, else 0 when every file opened and 1 when one did not (each such file named on err, or in its
// alert, with what is wrong).
// bOwnsProcess: the command is all the process does (the program's own main), so a snapshot, a
// print without a display or a headless open, once its output is written and the streams flushed, ends the
// process at once instead of taking the model apart piece by piece.
int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                   bool bOwnsProcess = false);
// What a run with an output of its own does with the documents its launch opened, in place of its
// usual course; answers the exit status.
using HeadlessAction = std::function<int(const std::vector<KorvantaDocument*>& documents)>;
// The application's run, of the kind the run context says; the documents it makes are made in that
// run. Launch with the files, then headless the two report lines of each open document on out and
// the end; with a display the end comes when the last document closes (or at once when none opened).
// A run with an output of its own (a picture, a print) runs the action instead, headless or with the
// windows shown, and ends after it; such a run sets up only what it draws with (no sounds, plug-ins
// or colour panel), and a picture's opens the documents without their windows. A path not named as a
// model file is named on err and not opened. Answers 0 when every file opened, else 1; or the
// action's status for a run with an output of its own.
// bEndsProcess: once the run has ended normally, the process ends with its status, the documents
// still open (only for a headless action that kept nothing, in a process that does nothing after).
int RunApplication(const std::vector<std::string>& paths, const RunContext& run, std::ostream& out,
                   std::ostream& err, const HeadlessAction& headless = {}, bool bEndsProcess = false);
// --snapshot: opens the one model headless and writes its picture. Answers 0, or 1 when the model
// does not open (its alert says why) or the picture cannot be written.
int RunSnapshot(const SnapshotRequest& request, std::ostream& out, std::ostream& err,
                bool bEndsProcess = false);
// --print: opens the one model (with its window when there is a display) and prints it to the PDF
// file. Answers 0, or 1 when the model does not open (its alert says why) or the file cannot be
// written.
int RunPrint(const PrintRequest& request, bool bDisplay, std::ostream& out, std::ostream& err,
             bool bEndsProcess = false);
// The files a later start handed over (absolute paths), each opened in its window as a file given on
// the command line (one window per file: an open file's window comes to the front); without files the
// front window comes forward. The files that cannot be opened are said in one alert for them all.
void OpenHandedOverFiles(const std::vector<std::string>& files);
// The status line and the counts of an open document, named by its file as given, or its title.
void ReportDocument(KorvantaDocument& document, std::ostream& out);
