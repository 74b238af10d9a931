#include "tools/toolclasses.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "tests/support/childrun.h"
#include "tests/support/recordingview_helpers.h"
#include "tools/inference/inputpointfinder.h"
#include "view/commands/command.h"
#include "view/tool.h"

namespace
{

// Set in the process a test runs itself again in, where nothing has registered yet.
constexpr char kChild[] = "KV_TOOL_CLASSES_CHILD";
// The camera dolly's command, which the view invokes for two-point perspective.
constexpr int kDollyCommandId = 10523;

bool InChild()
{
    return std::getenv(kChild) != nullptr;
}

int RunAlone(const char* test, std::string* err)
{
    return testsupport::runChild(test, {std::string(kChild) + "=1"}, err);
}

// A tool on a view whose finder the test owns.
struct ToolOnAView
{
    ToolOnAView()
    {
        view.answers.pInputPointFinder = &finder;
        tool.SetView(&view);
    }

    kvtest::RecordingView view;
    CInputPointFinder finder{&view};
    CTool tool;
};

// Nothing of the tools is there before the program calls the layer's registration, and all of it is
// after; a second call keeps what the first registered.
TEST(ToolClasses, RegisteredByTheLayersCallAndNotBefore)
{
    if (!InChild())
    {
        std::string err;
        const int status = RunAlone("ToolClasses.RegisteredByTheLayersCallAndNotBefore", &err);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run of its own failed: " << err;
        return;
    }
    EXPECT_EQ(AddRefCommandById(kDollyCommandId), nullptr);
    EXPECT_EQ(CTool::s_pSetFinderDistance, nullptr);
    RegisterToolClasses();
    CCommand* pDolly = AddRefCommandById(kDollyCommandId);
    ASSERT_NE(pDolly, nullptr);
    EXPECT_NE(CTool::s_pSetFinderDistance, nullptr);
    RegisterToolClasses();
    CCommand* pAgain = AddRefCommandById(kDollyCommandId);
    EXPECT_EQ(pAgain, pDolly);
    pAgain->Release();
    pDolly->Release();
}

// A program that makes finders without the tools' registration stops the first time a tool hands on a
// distance, naming the call it missed, rather than losing the distance without a word; registered, the
// distance arrives.
TEST(ToolClasses, AProgramThatForgetsStopsWithAMessage)
{
    if (InChild())
    {
        ToolOnAView forgotten;
        forgotten.tool.SetInferenceDistance(2.0);
        ADD_FAILURE() << "the distance was handed on without the tools' registration";
        return;
    }
    std::string err;
    const int status = RunAlone("ToolClasses.AProgramThatForgetsStopsWithAMessage", &err);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << err;
    EXPECT_NE(err.find("the tools layer is not registered: RegisterToolClasses() was not called"),
              std::string::npos)
        << err;

    RegisterToolClasses();
    const double shared = CTool::s_inferenceDistance;
    ToolOnAView registered;
    registered.tool.SetInferenceDistance(2.0);
    EXPECT_EQ(registered.finder.m_inferenceDistance, 2.0);
    CTool::s_inferenceDistance = shared;
}

} // namespace
