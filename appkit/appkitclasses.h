// The window kit's registration: the nibs it builds in code, which a program of the kit registers once
// as it starts (the application through its own registration, the kit's tests in their set-up).
// Registering again replaces the same entries.
#pragma once

namespace appkit
{

void RegisterAppKitClasses();

} // namespace appkit
