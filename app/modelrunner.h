// The program's main command until the application shell exists: loads each model file given and
// reports what it holds, or the default template when none is given.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Loads every path (the template when the list is empty) into a model of its own and prints one
// status line and one line of counts per model on out; a file that does not load is reported on err.
// Answers 0 when every file loaded, 1 otherwise.
int RunModelFiles(const std::vector<std::string>& paths, const std::string& templatePath, std::ostream& out,
                  std::ostream& err);
// The default template beside the program: <program folder>/Templates/default.kvr.
std::string DefaultTemplatePath(const char* argv0);
