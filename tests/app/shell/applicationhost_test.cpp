#include "app/shell/applicationhost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/shell/applicationclasses.h"
#include "appkit/textviewer.h"
#include "foundation/messagelog.h"
#include "foundation/unitsoptions.h"
#include "model/options/optionsmanager.h"
#include "platform/application/backend.h"
#include "platform/base/autorelease.h"
#include "platform/qt/qtbackend.h"
#include "platform/views/textview.h"
#include "tests/support/recordingview_helpers.h"
#include "tools/inference/inputpointfinder.h"
#include "view/tool.h"

namespace
{

void CloseViewer()
{
    if (appkit::TextViewer* pViewer = appkit::TextViewer::currentInstance();
        pViewer != nullptr && pViewer->isWindowLoaded())
        pViewer->window()->close();
    platform::drainAutoreleasePool();
}

// The application's registration puts its host in the place of every host the layers below installed,
// and that host keeps their answers: the tools' finders take their distance, the model's prototypes
// take the stored units defaults.
TEST(ApplicationHostTest, ReplacesTheHostsOfTheLayersBelowAndKeepsTheirAnswers)
{
    RegisterApplicationClasses();
    ApplicationHost& host = ApplicationHost::shared();
    EXPECT_EQ(&GetViewHost(), static_cast<IViewHost*>(&host));
    EXPECT_EQ(&GetModelHost(), static_cast<IModelHost*>(&host));
    EXPECT_EQ(&GetFoundationHost(), static_cast<IFoundationHost*>(&host));

    kvtest::RecordingView view;
    CInputPointFinder finder(&view);
    view.answers.pInputPointFinder = &finder;
    CTool tool;
    tool.SetView(&view);
    const double shared = CTool::s_inferenceDistance;
    tool.SetInferenceDistance(4.5);
    CTool::s_inferenceDistance = shared;
    EXPECT_EQ(finder.m_inferenceDistance, 4.5);

    const int saved = CUnitsOptions::GetLengthPrecision();
    CUnitsOptions::SetLengthPrecision(saved == 3 ? 2 : 3);
    CUnitsOptions::StoreDefaults();
    const int stored = COptionsManager::GetInstance()
                           ->GetProviderByName(u"UnitsOptions")
                           ->GetValue(CString(u"LengthPrecision"))
                           .AsInt();
    CUnitsOptions::SetLengthPrecision(saved);
    CUnitsOptions::StoreDefaults();
    EXPECT_EQ(stored, saved == 3 ? 2 : 3);
}

// Headless, the message log and other reports go to the error stream, as the foundation's own host
// sends them; with a display they show in the text viewer's window, and nothing goes to the stream.
TEST(ApplicationHostTest, TextsShowInTheViewerOnlyWithADisplay)
{
    RegisterApplicationClasses();
    ASSERT_TRUE(platform::isHeadless());
    ::testing::internal::CaptureStderr();
    ShowTextViewer(u"Log", u"entry");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Log\nentry\n");
    EXPECT_EQ(appkit::TextViewer::currentInstance(), nullptr);

    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    std::string error;
    ASSERT_TRUE(platform::installQtBackend(argc, argv, &error)) << error;
    ::testing::internal::CaptureStderr();
    ShowTextViewer(u"Log", u"second entry");
    const std::string written = ::testing::internal::GetCapturedStderr();
    appkit::TextViewer* pViewer = appkit::TextViewer::currentInstance();
    const bool bShown = pViewer != nullptr && pViewer->isWindowLoaded() && pViewer->window()->isVisible();
    const platform::String title = bShown ? pViewer->window()->title() : platform::String();
    const platform::String text = bShown ? pViewer->textView()->string() : platform::String();
    CloseViewer();
    platform::uninstallQtBackend();
    EXPECT_TRUE(bShown);
    EXPECT_EQ(title, platform::String(u"Log"));
    EXPECT_EQ(text, platform::String(u"second entry"));
    EXPECT_EQ(written.find("second entry"), std::string::npos) << written;
}

} // namespace
