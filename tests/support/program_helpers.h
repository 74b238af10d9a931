// Runs the built program as a user runs it, in a scratch home: for tests of its command line, its
// messages and its exit statuses.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kvtest
{

struct ProgramRun
{
    int status = -1; // the exit status; -1 when the program did not exit
    std::string out;
    std::string err;
};

// Runs the program with the arguments and nothing on its input, in the scratch home (HOME, and
// XDG_CONFIG_HOME, XDG_DATA_HOME and TMPDIR inside it), with UTC, Mesa drawing on the calling thread
// and the sanitizer options of the suite; its output streams are kept in files in the folder. prefix:
// what runs the program (another user's identity), before it; extra: more of the environment (a
// display).
ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& home, const std::filesystem::path& folder,
                      const std::vector<std::string>& prefix = {},
                      const std::vector<std::string>& extra = {});

} // namespace kvtest
