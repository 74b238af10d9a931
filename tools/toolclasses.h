// The tools layer's registration: its commands, and the view's host that hands the input-point finders
// their distance (toolsviewhost.h), installed once as a program of the tools starts (the application
// through its own registration, which then puts its own host, derived from the tools', in place; the
// tools' tests in their set-up). Registering again keeps the commands and installs the same host.
#pragma once

void RegisterToolClasses();
