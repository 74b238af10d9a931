// The program's main command until the application shell exists: loads each model file given and
// reports what it holds, or the default template when none is given.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Exit statuses of the command.
enum
{
    kExitLoaded = 0,    // every file loaded (or help or the version was asked for)
    kExitNotLoaded = 1, // at least one file did not load
    kExitUsage = 2      // the command line itself is wrong
};

// The whole command: options (-h and --help, --version, --headless, -- to end them), then the model
// files. With a display (and without --headless) the display backend runs meanwhile; without one the
// command says on err that it runs headless. The result goes to out; messages about files and usage
// errors go to err. Answers an exit status.
int RunCommandLine(const std::vector<std::string>& arguments, const std::string& templatePath,
                   std::ostream& out, std::ostream& err);
// Loads every path (the template when the list is empty) into a model of its own and prints one
// status line and one line of counts per model on out; a file that does not load is reported on err.
// Answers kExitLoaded when every file loaded, kExitNotLoaded otherwise.
int RunModelFiles(const std::vector<std::string>& paths, const std::string& templatePath, std::ostream& out,
                  std::ostream& err);
// The default template beside the program: <program folder>/Templates/default.kvr.
std::string DefaultTemplatePath(const char* argv0);
