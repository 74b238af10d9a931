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

// What runs the program so that it cannot read a file its mode keeps from it. An ordinary user needs
// nothing ({}, true). The superuser reads every file: the program runs as the superuser without the
// powers to pass by a file's mode, rather than as another user, who might not reach the program's
// own libraries and resources when the build lies in a folder only its owner may enter. Answers
// false with *why set where that cannot be done here (no setpriv, or no right to give up powers).
bool PrefixWithoutReadOverride(std::vector<std::string>* prefix, std::string* why);

} // namespace kvtest
