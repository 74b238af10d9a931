// One program per user and display: a start with a display first offers its files to the program
// already running there, which opens them and comes to the front; only when none runs does the start
// become the program, listening for the next start's request. The request channel is a local socket
// in the user's own folder, named for the display however the display is spelt
// (platform/application/openrequest.h), mode 0600, and only a process of the same user is heard on it.
// Free of Qt, as the backend's header is.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform
{

enum class ProgramInstance
{
    HandedOver, // the running program took the files: this start has nothing more to do
    Refused,    // the running program refused them (why says so): this start ends without them
    Listening,  // this start is the program and hears the later starts' requests
    Alone       // this start is the program, but no later start can reach it (why says so)
};

// With the display backend installed. files: absolute paths. onOpen hears each later request's files
// on the main thread, from the run loop; it is kept until stopListeningForOpenRequests.
ProgramInstance handOverOrListen(const std::vector<std::string>& files,
                                 std::function<void(std::vector<std::string>)> onOpen, std::string* why);
// Closes the socket (its file goes with it); later starts run as the program themselves.
void stopListeningForOpenRequests();

} // namespace platform
