// The platform tests run twice: as they are (headless), and with KV_PLATFORM_BACKEND=qt under the Qt
// backend on Qt's off-screen platform, where every window and view has a peer. A test that passes
// headless must pass there unchanged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/qt/qtbackend.h"

namespace
{

class QtBackendEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Nothing is shown: Qt's off-screen platform unless the run names another.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        std::string error;
        ASSERT_TRUE(platform::installQtBackend(m_argc, m_argv, &error)) << error;
    }
    void TearDown() override { platform::uninstallQtBackend(); }

private:
    char m_name[16] = "platform_tests";
    char* m_argv[2] = {m_name, nullptr};
    int m_argc = 1;
};

const char* backendAsked()
{
    const char* name = std::getenv("KV_PLATFORM_BACKEND");
    return name != nullptr ? name : "";
}

[[maybe_unused]] ::testing::Environment* const s_environment =
    std::strcmp(backendAsked(), "qt") == 0 ? ::testing::AddGlobalTestEnvironment(new QtBackendEnvironment)
                                           : nullptr;

} // namespace
