// The workspace: opening a file with an application or with the desktop's default one, and opening a
// web, mail or file URL with the desktop's default handler. Programs are
// started directly (fork and exec) with the file as one argument, never through a shell, so no
// character of a file name can steer a command.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform
{

// How a started program is watched: whether what it writes reaches our own output and error streams
// (by default it goes nowhere: the user reads the program's own messages, not its helpers'), and what
// to do, from the main run loop, when it ends with a failure.
struct LaunchOptions
{
    bool bKeepsOutput = false;
    std::function<void()> whenItFails;
};

class Workspace
{
public:
    // Starts a program with the arguments; true once the program is running. Tests put a recorder
    // in place of the real starter.
    using Launcher =
        std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>;

    // Opens the file with the application (an executable path or a name found on PATH); with an
    // empty application, with the desktop's default opener. False when the file does not exist or
    // the program could not be started.
    static bool openFile(const std::filesystem::path& file, const std::string& application);
    // Opens the URL with the desktop's default opener. Only http and https URLs with a host, mailto
    // URLs and file URLs of an existing local file are opened; any other scheme, and text holding
    // spaces or control characters, is refused (false) and nothing starts.
    static bool openURL(const std::string& url, const LaunchOptions& options = {});
    // Replaces the starter; an empty one restores the real one. Answers the previous.
    static Launcher setLauncher(Launcher launcher);
    // The real starter: a detached child that execs the program, reporting exec failures back, and
    // a failing end as the options ask.
    static bool launch(const std::string& program, const std::vector<std::string>& arguments,
                       const LaunchOptions& options = {});
};

// The UTF-8 text with every byte outside the URL characters as a percent escape (upper-case hex):
// letters, digits and ! $ & ' ( ) * + , - . / : ; = ? @ _ ~ stay; everything else, "%" and "#"
// among it, is escaped, as the Mac's default escaping does.
std::string addingPercentEscapes(const std::string& text);
// The file URL of a path ("file://" and the absolute path, escaped; "?" too, so that it stays part
// of the path).
std::string fileURLWithPath(const std::filesystem::path& path);

} // namespace platform
