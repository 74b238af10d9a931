// The decimal separator is read once per process, so tests of other separators run their checks in
// a child process whose user defaults name the separator before anything reads it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

#include "platform/base/defaults.h"

// Runs checks (which answer the text of their failures, empty when all held) with the given
// separator setting and ends the process: status 0 when all held. Call it inside EXPECT_EXIT.
[[noreturn]] inline void RunWithDecimalSeparator(const char* separator,
                                                 const std::function<std::string()>& checks)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kv_separator_" + std::to_string(::getpid()) + ".conf");
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.setFile(file);
    defaults.setString("NSDecimalSeparator", separator);
    const std::string failures = checks();
    std::filesystem::remove(file);
    std::fputs(failures.c_str(), stderr);
    std::exit(failures.empty() ? 0 : 1);
}

// Appends a line to failures when the two texts differ.
inline void CheckText(std::string& failures, const std::string& what, const std::string& actual,
                      const std::string& expected)
{
    if (actual != expected)
        failures += what + ": \"" + actual + "\" instead of \"" + expected + "\"\n";
}
