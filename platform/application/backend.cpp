/*
 * Holds the one display backend in use and answers with a headless one while none is installed.
 * Callers go through backend() each time, so a swap by installBackend shows at their next call.
 */
#include "platform/application/backend.h"

#include <algorithm>

#include "platform/views/screen.h"

namespace platform
{

namespace
{

class HeadlessBackend : public Backend
{
public:
    const char* name() const override { return "headless"; }
    bool hasDisplay() const override { return false; }
    std::unique_ptr<WindowPeer> createWindowPeer(Window&) override { return nullptr; }
    std::unique_ptr<ViewPeer> createViewPeer(View&, int) override { return nullptr; }
    std::vector<Screen> screens() const override { return Screen::virtualDesktop(); }
};

// A static inside a function exists from its first use on, whatever order the program's other
// statics are built in.
std::unique_ptr<Backend>& installed()
{
    static std::unique_ptr<Backend> backend;
    return backend;
}

} // namespace

Backend& backend()
{
    static HeadlessBackend headless;
    std::unique_ptr<Backend>& current = installed();
    return current ? *current : headless;
}

std::unique_ptr<Backend> installBackend(std::unique_ptr<Backend> newBackend)
{
    // Ownership of the old backend passes to the caller; dropping the result destroys it, and
    // references to it end there.
    std::unique_ptr<Backend> previous = std::move(installed());
    installed() = std::move(newBackend);
    // The screens are the new backend's from now on.
    Screen::setScreens({});
    return previous;
}

std::unique_ptr<Backend> makeHeadlessBackend()
{
    return std::make_unique<HeadlessBackend>();
}

bool isHeadless()
{
    return !backend().hasDisplay();
}

bool wantsDisplayBackend(const std::vector<std::string>& arguments, const char* display,
                         const char* waylandDisplay)
{
    // The switch wins over both variables. An empty variable counts as unset.
    if (std::find(arguments.begin(), arguments.end(), "--headless") != arguments.end())
        return false;
    const bool bX11 = display != nullptr && *display != '\0';
    const bool bWayland = waylandDisplay != nullptr && *waylandDisplay != '\0';
    return bX11 || bWayland;
}

} // namespace platform
