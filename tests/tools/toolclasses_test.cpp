#include "tools/toolclasses.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/childrun.h"
#include "tests/support/recordingview_helpers.h"
#include "tools/inference/inputpointfinder.h"
#include "tools/toolsviewhost.h"
#include "view/commands/command.h"
#include "view/tool.h"
#include "view/viewhost.h"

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
    EXPECT_EQ(SetViewHost(nullptr), nullptr) << "a view host was in place before the registration";
    RegisterToolClasses();
    CCommand* pDolly = AddRefCommandById(kDollyCommandId);
    ASSERT_NE(pDolly, nullptr);
    EXPECT_EQ(&GetViewHost(), &ToolsViewHost::shared());
    RegisterToolClasses();
    EXPECT_EQ(&GetViewHost(), &ToolsViewHost::shared());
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

// Hears what the view's tool base asks of the layers above it.
class FinderDistanceHost : public IViewHost
{
public:
    void SetFinderDistance(CInputPointFinder* pFinder, double distance) override
    {
        m_handed.emplace_back(pFinder, distance);
    }

    std::vector<std::pair<CInputPointFinder*, double>> m_handed;
};

// A tool hands the distance to the finder of its own view through the view's host, whichever host is
// installed: the shared distance each time it is set, and again as the tool is activated. A view
// without a finder asks nothing.
TEST(ToolClasses, TheFinderDistanceGoesThroughTheViewsHost)
{
    const double shared = CTool::s_inferenceDistance;
    FinderDistanceHost host;
    IViewHost* pPrevious = SetViewHost(&host);
    ToolOnAView onAView;
    onAView.tool.SetInferenceDistance(3.5);
    onAView.tool.SetInferenceDistance(0.25);
    onAView.tool.OnActivate();
    kvtest::RecordingView bare;
    CTool withoutFinder;
    withoutFinder.SetView(&bare);
    withoutFinder.SetInferenceDistance(7.0);
    EXPECT_EQ(SetViewHost(pPrevious), &host);
    CTool::s_inferenceDistance = shared;

    CInputPointFinder* const pFinder = &onAView.finder;
    const std::vector<std::pair<CInputPointFinder*, double>> expected = {
        {pFinder, 3.5}, {pFinder, 0.25}, {pFinder, 0.25}};
    EXPECT_EQ(host.m_handed, expected);
    EXPECT_EQ(onAView.finder.m_inferenceDistance, 0.0) << "the distance went round the host";
}

} // namespace
