/*
 * Starts the running program again with a filter for one test, waits for it to end, and returns
 * what it printed by way of a temporary file named after the parent's process id.
 */
#include "tests/support/childrun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport
{

int runChild(const std::string& test, const std::vector<std::string>& environment, std::string* err)
{
    const std::string errPath = ::testing::TempDir() + "child_" + std::to_string(::getpid()) + ".err";
    // The caller's entries go in front of the inherited ones, so a lookup that takes the first
    // match, as glibc's getenv does, finds them first.
    std::vector<std::string> env = environment;
    for (char** e = environ; *e != nullptr; ++e)
        env.push_back(*e);
    std::vector<char*> envp;
    // The pointers refer into the strings of env, which must not change from here until the spawn.
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=" + test;
    char* argv[] = {self.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's test report goes to its standard output: kept with its error stream, so that a child
    // that fails says which of its checks did.
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    // Stays -1 if the spawn fails; otherwise it is the raw wait status, where exit code 1 reads as
    // 256.
    int status = -1;
    pid_t child = -1;
    if (posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data()) == 0)
        ::waitpid(child, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(errPath);
    err->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove(errPath.c_str());
    return status;
}

} // namespace testsupport
