// A model whose texture and screen image do not decode, given on the command line, on an X server
// (ctest starts this program under xvfb-run): its window opens with the model, one alert on it names
// both pictures (in the box's own words: the title bar names the program), Return (a key through the
// window system) dismisses it, and no other alert follows.
#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelview/documentwindowcontroller.h"
#include "app/shell/modelrunner.h"
#include "foundation/ustring.h"
#include "platform/application/application.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/views/window.h"
#include "tests/app/window/window_helpers.h"
#include "tests/support/picture_helpers.h"

namespace fs = std::filesystem;

namespace
{

struct Seen
{
    std::string title;
    std::string alert;
    int alerts = 0;
    int materials = -1;
};

} // namespace

TEST(DroppedPicturesWindowTest, OneAlertNamesThePicturesLeftOutAndTheModelOpens)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_droppedpictures_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    const fs::path path = dir / "pictures.kvr";
    {
        auto* pModel = new CKorvantaModel;
        kvtest::AddTexturedMaterial(*pModel, u"wood.png", kvtest::kPngSignature, FileImage::kFormatPNG,
                                    tavrel::utils::CColor(1, 2, 3, 255));
        kvtest::AddScreenImage(*pModel, u"Logo", kvtest::GifCutShort(), FileImage::kFormatGIF);
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(pModel->SaveFile(ustring(path.string()).c_str()));
        ::testing::internal::GetCapturedStderr();
        pModel->Release();
    }

    Seen seen;
    auto& loop = platform::RunLoop::main();
    std::function<void()> look;
    // The window, then its alert, answered with Return; then a while for a second alert that must not
    // come, and the window closed as its close button does.
    int quietLooks = 0;
    QPointer<QMessageBox> answered;
    look = [&]
    {
        auto& controller = KorvantaDocumentController::shared();
        KorvantaDocument* pDocument =
            controller.documents().size() == 1 ? controller.documents()[0] : nullptr;
        platform::Window* pWindow = pDocument != nullptr && pDocument->firstWindowController() != nullptr
                                        ? pDocument->firstWindowController()->window()
                                        : nullptr;
        if (pWindow == nullptr || !pWindow->isVisible())
        {
            loop.performAfterDelay(0.1, look);
            return;
        }
        if (QMessageBox* pBox = ShownBox())
        {
            if (pBox != answered)
            {
                if (++seen.alerts == 1)
                {
                    seen.title = pWindow->title().utf8();
                    seen.alert =
                        (pBox->informativeText().isEmpty() ? pBox->text()
                                                           : pBox->text() + "\n" + pBox->informativeText())
                            .toStdString();
                    seen.materials =
                        pDocument->GetModel()->GetRootComponent()->GetMaterialManager()->GetCount();
                }
                answered = pBox;
                QTest::keyClick(pBox->windowHandle(), Qt::Key_Return);
            }
            loop.performAfterDelay(0.1, look);
            return;
        }
        if (seen.alerts == 0 || ++quietLooks < 10)
        {
            loop.performAfterDelay(0.1, look);
            return;
        }
        pWindow->performClose(nullptr);
    };
    loop.performAfterDelay(0.1, look);
    const platform::RunLoop::Id guard =
        loop.performAfterDelay(30.0, [] { platform::Application::shared().terminate(); });

    std::ostringstream out, err;
    const int status = RunCommandLine({path.string()}, out, err);
    loop.cancelTimer(guard);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(seen.title, "pictures - Korvanta");
    EXPECT_EQ(seen.alerts, 1);
    EXPECT_EQ(seen.alert,
              "The picture of the texture \u201Cwood.png\u201D was left out: it could not be read.\n"
              "The picture of the screen image \u201CLogo\u201D was left out: it could not be read.");
    EXPECT_EQ(seen.materials, 1);
    EXPECT_EQ(err.str(), "");
    EXPECT_TRUE(KorvantaDocumentController::shared().documents().empty());

    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}
