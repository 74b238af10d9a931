/*
 * Runs platform::Workspace and checks how file names and program names reach the programs it
 * starts. The first test lets launch start /bin/cp and watches the disk for its result. The second
 * swaps in a recording launcher, so openFile starts nothing and its arguments can be compared.
 */
#include "platform/workspace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(Workspace, StartsProgramsWithoutAShell)
{
    const fs::path dir = fs::temp_directory_path() / ("kv_workspace_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // A name full of shell syntax reaches the program as one argument.
    const fs::path file = dir / "a b;touch pwned$(x).jpg";
    std::ofstream(file) << "x";
    const fs::path marker = dir / "marker";
    EXPECT_TRUE(platform::Workspace::launch("/bin/cp", {file.string(), marker.string()}));
    // The copy may still be running when launch returns, so the marker is polled for up to 200 x
    // 10 ms, two seconds.
    for (int i = 0; i < 200 && !fs::exists(marker); ++i)
        usleep(10000);
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_FALSE(fs::exists(dir / "pwned.jpg"));
    EXPECT_FALSE(platform::Workspace::launch("/no/such/program", {file.string()}));
    EXPECT_FALSE(platform::Workspace::openFile(dir / "missing.jpg", "/bin/true"));
    fs::remove_all(dir);
}

TEST(Workspace, OpensFilesThroughTheLauncher)
{
    const fs::path file =
        fs::temp_directory_path() / ("kv_workspace_open_" + std::to_string(::getpid()) + ".png");
    std::ofstream(file) << "x";
    std::vector<std::string> seen;
    auto previous = platform::Workspace::setLauncher(
        [&](const std::string& program, const std::vector<std::string>& arguments)
        {
            seen.push_back(program);
            seen.insert(seen.end(), arguments.begin(), arguments.end());
            return true;
        });
    EXPECT_TRUE(platform::Workspace::openFile(file, ""));
    EXPECT_TRUE(platform::Workspace::openFile(file, "/usr/bin/gimp"));
    EXPECT_EQ(seen, (std::vector<std::string>{"xdg-open", file.string(), "/usr/bin/gimp", file.string()}));
    // The launcher outlives this test and the lambda refers to the local seen, so the previous one
    // must be back before the test returns.
    platform::Workspace::setLauncher(previous);
    fs::remove(file);
}
