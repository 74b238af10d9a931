#include "appkit/appkitclasses.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "appkit/textviewer.h"
#include "platform/application/backend.h"
#include "platform/base/autorelease.h"
#include "platform/views/window.h"
#include "tests/support/childrun.h"

namespace
{

// Set in the process the test runs itself again in, where nothing has registered yet.
constexpr char kChild[] = "KV_APPKIT_CLASSES_CHILD";

// The kit's nibs are there once the program calls the kit's registration, and not before: the shared
// text viewer finds no window until then.
TEST(AppKitClasses, TheNibsComeWithTheKitsCallAndNotBefore)
{
    if (std::getenv(kChild) == nullptr)
    {
        std::string err;
        const int status = testsupport::runChild("AppKitClasses.TheNibsComeWithTheKitsCallAndNotBefore",
                                                 {std::string(kChild) + "=1"}, &err);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run of its own failed: " << err;
        return;
    }
    std::unique_ptr<platform::Backend> previous = platform::installBackend(platform::makeHeadlessBackend());
    appkit::TextViewer& viewer = appkit::TextViewer::sharedInstance();
    EXPECT_EQ(viewer.window(), nullptr);
    appkit::RegisterAppKitClasses();
    ASSERT_NE(viewer.window(), nullptr);
    viewer.window()->close();
    platform::drainAutoreleasePool();
    platform::installBackend(std::move(previous));
}

} // namespace
