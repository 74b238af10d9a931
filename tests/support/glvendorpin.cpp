// The GL dispatch library unloads the driver's EGL library in its own destructor, which runs before
// the leak checker looks at the heap at exit. What the driver still holds then (its state for a display
// of an X connection the tests opened and closed) is no longer reachable from any loaded library and
// reads as lost, though it was never ours to free. Kept loaded to the end, the driver's state stays
// reachable and the checker sees only what the tests themselves leave.
#include <dlfcn.h>

#include <gtest/gtest.h>

namespace
{

class KeepGLDriverLoaded : public ::testing::Environment
{
public:
    void TearDown() override
    {
        // Only a library already loaded is touched: a run that drew nothing loads nothing here.
        dlopen("libEGL_mesa.so.0", RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
};

[[maybe_unused]] ::testing::Environment* const g_keepGLDriverLoaded =
    ::testing::AddGlobalTestEnvironment(new KeepGLDriverLoaded);

} // namespace
