/*
 * Starts a program with posix_spawn under an environment built from scratch, waits for it to end,
 * then reads back the files that took its two output streams. PrefixWithoutReadOverride works out
 * the words to put before the program when the tests run as root. A caller passes them to
 * RunProgram as its prefix, once the answer is true.
 */
#include "tests/support/program_helpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace kvtest
{

namespace
{

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& home, const std::filesystem::path& folder,
                      const std::vector<std::string>& prefix, const std::vector<std::string>& extra)
{
    std::vector<std::string> argv = prefix;
    argv.push_back(program.string());
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    // The pointers lead into the strings of argv, so argv must not grow or change from here until
    // the spawn.
    for (std::string& argument : argv)
        args.push_back(argument.data());
    args.push_back(nullptr);

    std::vector<std::string> env = {"HOME=" + home.string(),
                                    "XDG_CONFIG_HOME=" + (home / "config").string(),
                                    "XDG_DATA_HOME=" + (home / "data").string(),
                                    "TMPDIR=" + home.string(),
                                    "TZ=UTC",
                                    "LP_NUM_THREADS=0",
                                    "PATH=/usr/bin:/bin"};
    env.insert(env.end(), extra.begin(), extra.end());
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(name))
            env.push_back(std::string(name) + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const std::string outPath = (folder / "stdout").string();
    const std::string errPath = (folder / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ProgramRun run;
    // No search along PATH is made, so the first word, of the prefix if there is one, has to be a
    // path. With the four setpriv words in front, args[0] is setpriv and the program is args[4].
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
    {
        ADD_FAILURE() << "cannot start " << args[0];
        return run;
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    // Read only after the wait, when the program has written all it will; files, unlike pipes,
    // cannot fill up and stall it meanwhile.
    run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    return run;
}

bool PrefixWithoutReadOverride(std::vector<std::string>* prefix, std::string* why)
{
    prefix->clear();
    if (::geteuid() != 0)
        return true;
    if (!std::filesystem::exists("/usr/bin/setpriv"))
    {
        *why = "running as root without setpriv";
        return false;
    }
    // Root regains its powers at each exec, from the bounding and the inheritable sets, so both
    // must lose them. The closing "--" keeps setpriv from taking the program's own arguments as
    // options.
    const std::vector<std::string> giveUp = {"/usr/bin/setpriv",
                                             "--bounding-set=-dac_override,-dac_read_search",
                                             "--inh-caps=-dac_override,-dac_read_search", "--"};
    std::string probe;
    for (const std::string& word : giveUp)
        probe += word + " ";
    // Tried on a harmless command first, so that a refusal by setpriv is not mistaken for a
    // failure of the program.
    if (std::system((probe + "/bin/true").c_str()) != 0)
    {
        *why = "running as root without the right to give up capabilities";
        return false;
    }
    *prefix = giveUp;
    return true;
}

} // namespace kvtest
