// The display backend over Qt 6 Widgets. This header is free of Qt so that the program and the tests
// can install the backend without compiling against Qt.
#pragma once

#include <string>

namespace platform
{

// Starts Qt (or takes the application object already running) and installs the backend, the run
// loop's waiter and the screens. False, with the reason, when the display cannot be reached: the
// connection is tried before Qt starts, because Qt's X11 plugin ends the process when it cannot
// connect. The caller then stays headless. Qt is given a copy of the arguments.
bool installQtBackend(int& argc, char** argv, std::string* error);
// Frees every peer's Qt side, restores the headless backend and the polling waiter, and ends the
// application object this module started.
void uninstallQtBackend();
// Whether the Qt backend is the one in use.
bool isQtBackendInstalled();
// Why the X display named (DISPLAY's value) takes no connection; empty when it takes one.
std::string displayConnectionProblem(const char* display);
// Whether a session bus can be there: an address in DBUS_SESSION_BUS_ADDRESS (one that names a socket
// path where no socket is names none), else the socket "bus" in XDG_RUNTIME_DIR. Without one there is
// no global menu bar, and Qt is not to start its bus connection to look for one.
bool sessionBusMayBeThere(const char* address, const char* runtimeDirectory);
// The session bus address Qt is to be started with when there is no session bus (none named by
// DBUS_SESSION_BUS_ADDRESS, no socket "bus" in XDG_RUNTIME_DIR): one that refuses at once, so that
// the D-Bus library starts no bus of its own (it forks a helper from whichever thread first asks,
// often after a model is loaded, and every page of it becomes copy-on-write). Empty when there is a
// bus, or an address is named: the environment stays as it is.
std::string sessionBusAddressWithoutBus(const char* address, const char* runtimeDirectory);
// The exit status when the X server goes away under the running program: Qt cannot go on without
// it, so the program says so on the error stream and ends with this status.
constexpr int kExitDisplayLost = 3;

} // namespace platform
