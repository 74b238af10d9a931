// A model whose texture and screen image do not decode, given on the command line, on an X server
// (ctest starts this program under xvfb-run): its window opens with the model, one alert on it names
// both pictures (in the box's own words: the title bar names the program), Return (a key through the
// window system) dismisses it, and no other alert follows; the alert and its button are on the screen,
// also when it names a hundred pictures. So does a model of the pictures hostile
// files are made of: a PNG whose text chunk declares 2 GB, a JPEG whose decoder would take more than
// the budget, and one whose scans would take more work than a model's pictures may. Each suite runs
// in a program of its own, as the program ends with its last window.
#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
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
#include "model/materials/picturereadscope.h"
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
    // Whether the alert and its button were on the screen, its words all there.
    bool onScreen = false;
};

// Opens the model as the program does when given it, answers the one alert with Return and closes
// the window.
Seen OpenAndAnswer(const fs::path& path, int& status, std::string& errors)
{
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
                    const QRect screen = pBox->screen()->availableGeometry();
                    const QAbstractButton* pButton = pBox->buttons().value(0);
                    seen.onScreen =
                        pBox->height() <= screen.height() && pButton != nullptr &&
                        screen.contains(QRect(pButton->mapToGlobal(QPoint(0, 0)), pButton->size()));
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
    status = RunCommandLine({path.string()}, out, err);
    loop.cancelTimer(guard);
    errors = err.str();
    return seen;
}

// Writes the model the fill makes, opens it as the program does under the picture budget given, and
// expects its window and the one alert on it.
void ExpectOneAlertAndTheModel(const char* file, const std::function<void(CKorvantaModel&)>& fill,
                               uint64_t budget, const char* alert, int materials)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_droppedpictures_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    const fs::path path = dir / file;
    {
        auto* pModel = new CKorvantaModel;
        fill(*pModel);
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(pModel->SaveFile(ustring(path.string()).c_str()));
        ::testing::internal::GetCapturedStderr();
        pModel->Release();
    }
    CPictureReadScope::SetModelBudget(budget);
    int status = -1;
    std::string errors;
    const Seen seen = OpenAndAnswer(path, status, errors);
    CPictureReadScope::SetModelBudget(256ull << 20);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(seen.title, path.stem().string() + " - Korvanta");
    EXPECT_EQ(seen.alerts, 1);
    EXPECT_EQ(seen.alert, alert);
    EXPECT_EQ(seen.materials, materials);
    EXPECT_TRUE(seen.onScreen);
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(KorvantaDocumentController::shared().documents().empty());
    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}

} // namespace

TEST(DroppedPicturesWindowTest, OneAlertNamesThePicturesLeftOutAndTheModelOpens)
{
    ExpectOneAlertAndTheModel(
        "pictures.kvr",
        [](CKorvantaModel& model)
        {
            kvtest::AddTexturedMaterial(model, u"wood.png", kvtest::kPngSignature, FileImage::kFormatPNG,
                                        tavrel::utils::CColor(1, 2, 3, 255));
            kvtest::AddScreenImage(model, u"Logo", kvtest::GifCutShort(), FileImage::kFormatGIF);
        },
        256ull << 20,
        "The picture of the texture \u201Cwood.png\u201D was left out: it could not be read.\n"
        "The picture of the screen image \u201CLogo\u201D was left out: it could not be read.",
        1);
}

// A budget of 16 MB allows 128 M samples of work: the JPEG's hundred scans take 147 M.
TEST(HostilePicturesWindowTest, OneAlertNamesThePicturesLeftOutAndTheModelOpens)
{
    const kvtest::Pixels text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'};
    ExpectOneAlertAndTheModel(
        "hostile.kvr",
        [&text](CKorvantaModel& model)
        {
            kvtest::AddTexturedMaterial(model, u"chunk.png",
                                        kvtest::PngDeclaringChunk("tEXt", 0x7ffffff0, text),
                                        FileImage::kFormatPNG, tavrel::utils::CColor(1, 2, 3, 255));
            kvtest::AddTexturedMaterial(model, u"scans.jpg", kvtest::ProgressiveJpegOfScans(1024, 1024, 9),
                                        FileImage::kFormatJPEG, tavrel::utils::CColor(1, 2, 3, 255));
            kvtest::AddScreenImage(model, u"Huge", kvtest::ProgressiveJpegOfScans(9000, 9000, 0),
                                   FileImage::kFormatJPEG);
        },
        16u << 20,
        "The picture of the texture \u201Cchunk.png\u201D was left out: it could not be read.\n"
        "The picture of the texture \u201Cscans.jpg\u201D was left out: it would take too long to decode.\n"
        "The picture of the screen image \u201CHuge\u201D was left out: the model\u2019s pictures would take "
        "more "
        "than 16 MB.",
        2);
}

// A hundred screen images that do not decode: the alert names each, and stays on the screen with its
// button, its words scrolling inside it.
TEST(ManyPicturesWindowTest, OneAlertNamesAHundredPicturesAndStaysOnTheScreen)
{
    std::string alert;
    for (int i = 0; i < 100; ++i)
        alert += std::string(i == 0 ? "" : "\n") + "The picture of the screen image \u201CLogo " +
                 std::to_string(i) + "\u201D was left out: it could not be read.";
    ExpectOneAlertAndTheModel(
        "many.kvr",
        [](CKorvantaModel& model)
        {
            for (int i = 0; i < 100; ++i)
                kvtest::AddScreenImage(model, ustring("Logo " + std::to_string(i)).c_str(),
                                       kvtest::GifCutShort(), FileImage::kFormatGIF);
        },
        256ull << 20, alert.c_str(), 0);
}
