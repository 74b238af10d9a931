// A screen image added through the model window on an X server, as a user adds one: Window > Screen
// Images, a click on the panel's Add, a picture chosen, the wizard's Next on every page and Finish.
// The first frame the window presents after Finish shows the picture laid half see-through over the
// view, as every later frame does, not a block of black. The panel follows the window that becomes main,
// however it was made: a recovered model's window gets its own list and its own Add.
#include <gtest/gtest.h>

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/inspectors/screenimagewizard.h"
#include "app/inspectors/watermarkscontroller.h"
#include "app/modelview/documentwindowcontroller.h"
#include "app/modelview/korvantaglview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/shell/modelrunner.h"
#include "appkit/inspector.h"
#include "appkit/inspectormanager.h"
#include "model/root/korvantamodel.h"
#include "model/styles/watermarkmanager.h"
#include "platform/application/alert.h"
#include "platform/application/filepanel.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/button.h"
#include "platform/views/segmentedcontrol.h"
#include "platform/views/tableview.h"
#include "platform/views/window.h"
#include "tests/app/window/frontwindow_helpers.h"
#include "tests/app/window/redbox_helpers.h"
#include "tests/app/window/window_helpers.h"

namespace fs = std::filesystem;

// A namespace of its own: the window tests are compiled together.
namespace screenimagewindow
{

// The open panel answers with the picture, as the user chooses it.
class PictureChooser : public platform::FilePanelPresenter
{
public:
    explicit PictureChooser(fs::path picture) : m_picture(std::move(picture)) {}
    platform::FilePanelAnswer run(const platform::FilePanelRequest&) override
    {
        platform::FilePanelAnswer answer;
        answer.code = platform::kOKButton;
        answer.paths = {m_picture.string()};
        return answer;
    }

private:
    fs::path m_picture;
};

template <class T> T* Find(platform::View& root, const std::function<bool(T&)>& wanted)
{
    if (auto* pFound = dynamic_cast<T*>(&root); pFound != nullptr && wanted(*pFound))
        return pFound;
    for (platform::View* pSubview : root.subviews())
        if (T* pFound = Find<T>(*pSubview, wanted))
            return pFound;
    return nullptr;
}

// A click at a point of a view (its own coordinates, y up), through the view's window.
void ClickIn(platform::View& view, platform::Point point)
{
    QWidget* pContent = platform::qt::widgetOfWindowPeer(view.window()->peer());
    const platform::Point base = view.convertPointToView(point, nullptr);
    Click(pContent, QPoint(static_cast<int>(std::lround(base.x)),
                           static_cast<int>(std::lround(pContent->height() - base.y))));
}

// The RGB of the presented frame's pixel at the fractions of the view's width and height, from its
// bottom left; empty when the frame cannot be read.
std::vector<int> PresentedPixel(KorvantaGLView& view, double fx, double fy)
{
    const double scale = view.backingScaleFactor();
    const int width = static_cast<int>(std::lround(view.bounds().width * scale));
    const int height = static_cast<int>(std::lround(view.bounds().height * scale));
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    if (!view.readPixels({0.0, 0.0, double(width), double(height)}, rgba.data(), true))
        return {};
    return PixelAt(rgba, width, static_cast<int>(fx * width), static_cast<int>(fy * height));
}

// A click on the panel's Add with the picture chosen, and the wizard that follows stepped through from
// its own loop, Next on each page and Finish on the last; whether Finish was clicked.
bool AddThroughWizard(WatermarksController& panel, const fs::path& picture)
{
    platform::Window* pPanelWindow = panel.activeTableView()->window();
    if (pPanelWindow == nullptr)
        return false;
    platform::SegmentedControl* pSegments = Find<platform::SegmentedControl>(
        *pPanelWindow->contentView(), [](platform::SegmentedControl&) { return true; });
    if (pSegments == nullptr)
        return false;
    struct OwnPanelsBack
    {
        std::unique_ptr<platform::FilePanelPresenter> own;
        ~OwnPanelsBack() { platform::setFilePanelPresenter(std::move(own)); }
    } back{platform::setFilePanelPresenter(std::make_unique<PictureChooser>(picture))};
    bool bFinished = false;
    platform::RunLoop::Id next = 0;
    std::function<void()> step;
    step = [&]
    {
        next = 0;
        ScreenImageWizard* pWizard = panel.runningWizard();
        if (pWizard != nullptr && pWizard->wizardWindow()->isVisible())
        {
            const std::string title = pWizard->viewIndex() + 1 == pWizard->viewCount() ? "Finish" : "Next";
            platform::Button* pButton =
                Find<platform::Button>(*pWizard->wizardWindow()->contentView(),
                                       [&](platform::Button& button) { return button.title() == title; });
            if (pButton == nullptr)
                return;
            bFinished = title == "Finish";
            const platform::Rect b = pButton->bounds();
            ClickIn(*pButton, {b.x + b.width / 2, b.y + b.height / 2});
            if (bFinished)
                return;
        }
        next = platform::RunLoop::main().performAfterDelay(0.1, step, platform::kModalPanelRunLoopMode);
    };
    next = platform::RunLoop::main().performAfterDelay(0.1, step, platform::kModalPanelRunLoopMode);
    const platform::Rect s = pSegments->bounds();
    ClickIn(*pSegments, {pSegments->widthForSegment(0) / 2, s.y + s.height / 2});
    // A step still waiting for a wizard that never came must not outlive what it refers to.
    if (next != 0)
        platform::RunLoop::main().cancelTimer(next);
    Settle();
    return bFinished;
}

// Window > Screen Images, chosen in the window until the panel shows expanded or collapsed as asked (a
// start may bring it back as the last run left it; once shown, the item collapses and expands it).
bool ShowPanel(QWidget* pWindow, bool bExpanded)
{
    const int wanted = bExpanded ? 1 : -1;
    for (int i = 0; i < 3 && appkit::RKInspector::state(WatermarksController::kClassName) != wanted; ++i)
    {
        if (!ChooseMenuItem(pWindow, "Window", "Screen Images"))
            return false;
        Settle();
    }
    return appkit::RKInspector::state(WatermarksController::kClassName) == wanted;
}

} // namespace screenimagewindow

using namespace screenimagewindow;

// A picture over the view, laid at half strength, then another as a background image, at full
// strength under the view and so under the first picture's half.
TEST(ScreenImageWindowTest, ANewScreenImageShowsWholeFromTheFirstFrameAfterFinish)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_screenimagewindow_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    ASSERT_TRUE(WriteRedBox(dir / "box.kvr"));
    const struct
    {
        const char* what;
        QColor colour;
        bool bBackground;
    } cases[] = {{"over the view", QColor(0, 160, 255), false},
                 {"as a background image", QColor(255, 200, 0), true}};
    for (const auto& c : cases)
    {
        QImage picture(64, 32, QImage::Format_RGB32);
        picture.fill(c.colour);
        ASSERT_TRUE(
            picture.save(QString::fromStdString((dir / (std::string(c.what) + ".png")).string()), "PNG"));
    }
    struct Seen
    {
        bool bTicked = false, bFinished = false;
        std::vector<int> first, redrawn;
    } seen[2];
    // Left of the box, half way up: the background before, the pictures over it after.
    constexpr double kX = 0.05, kY = 0.5;
    std::vector<int> before;
    const ProgramRun run = RunUntilModelWindowShows(
        dir / "box.kvr",
        [&](KorvantaController& controller)
        {
            KorvantaGLView* pView = controller.mainView();
            ASSERT_NE(pView, nullptr);
            pView->setKeepsPresentedFrame(true);
            ASSERT_TRUE(pView->displayGL());
            before = PresentedPixel(*pView, kX, kY);

            QWidget* pWindow = platform::qt::widgetOfWindowPeer(controller.window()->peer())->window();
            ASSERT_TRUE(ChooseMenuItem(pWindow, "Window", "Screen Images"));
            Settle();
            auto* pPanel = dynamic_cast<WatermarksController*>(
                appkit::RKInspectorManager::inspectorForClass(WatermarksController::kClassName, false));
            ASSERT_NE(pPanel, nullptr);
            ASSERT_NE(pPanel->activeTableView(), nullptr);
            platform::Window* pPanelWindow = pPanel->activeTableView()->window();
            ASSERT_NE(pPanelWindow, nullptr);
            platform::SegmentedControl* pSegments = Find<platform::SegmentedControl>(
                *pPanelWindow->contentView(), [](platform::SegmentedControl&) { return true; });
            ASSERT_NE(pSegments, nullptr);
            for (int k = 0; k < 2; ++k)
            {
                const auto& c = cases[k];
                Seen& one = seen[k];
                struct OwnPanelsBack
                {
                    std::unique_ptr<platform::FilePanelPresenter> own;
                    ~OwnPanelsBack() { platform::setFilePanelPresenter(std::move(own)); }
                } back{platform::setFilePanelPresenter(
                    std::make_unique<PictureChooser>(dir / (std::string(c.what) + ".png")))};
                // The wizard runs modally inside the click on Add: its pages are stepped through from
                // its own loop, Next on each and Finish on the last.
                platform::RunLoop::Id next = 0;
                std::function<void()> step;
                step = [&]
                {
                    next = 0;
                    ScreenImageWizard* pWizard = pPanel->runningWizard();
                    if (pWizard != nullptr && pWizard->wizardWindow()->isVisible())
                    {
                        platform::Button* pBox = pWizard->controls().background;
                        if (c.bBackground && pBox != nullptr &&
                            pBox->isDescendantOf(pWizard->views()[pWizard->viewIndex()]))
                        {
                            // The box's square, at its left.
                            ClickIn(*pBox, {8.0, pBox->bounds().height / 2});
                            one.bTicked = pBox->state() != 0;
                        }
                        const std::string title =
                            pWizard->viewIndex() + 1 == pWizard->viewCount() ? "Finish" : "Next";
                        platform::Button* pButton = Find<platform::Button>(
                            *pWizard->wizardWindow()->contentView(),
                            [&](platform::Button& button) { return button.title() == title; });
                        if (pButton == nullptr)
                            return;
                        one.bFinished = title == "Finish";
                        const platform::Rect b = pButton->bounds();
                        ClickIn(*pButton, {b.x + b.width / 2, b.y + b.height / 2});
                        if (one.bFinished)
                            return;
                    }
                    next = platform::RunLoop::main().performAfterDelay(0.1, step,
                                                                       platform::kModalPanelRunLoopMode);
                };
                next =
                    platform::RunLoop::main().performAfterDelay(0.1, step, platform::kModalPanelRunLoopMode);
                const platform::Rect s = pSegments->bounds();
                ClickIn(*pSegments, {pSegments->widthForSegment(0) / 2, s.y + s.height / 2});
                // A step still waiting for a wizard that never came must not outlive what it refers to.
                if (next != 0)
                    platform::RunLoop::main().cancelTimer(next);
                // What the window shows once the wizard has gone, before anything else asks for a frame.
                Settle();
                one.first = PresentedPixel(*pView, kX, kY);
                ASSERT_TRUE(pView->displayGL());
                one.redrawn = PresentedPixel(*pView, kX, kY);
            }
            controller.korvantaDocument()->updateChangeCount(platform::kChangeCleared);
        });
    EXPECT_EQ(run.status, 0) << run.errors;
    ASSERT_TRUE(run.bActed);
    ASSERT_EQ(before.size(), 3u);
    const auto rgb = [](const QColor& c) { return std::vector<int>{c.red(), c.green(), c.blue()}; };
    // An opaque picture over the view at half strength, a background image at full strength.
    const std::vector<int> over = rgb(cases[0].colour), under = rgb(cases[1].colour);
    std::vector<int> expected[2];
    for (int i = 0; i < 3; ++i)
    {
        expected[0].push_back((over[i] + before[i]) / 2);
        expected[1].push_back((over[i] + under[i]) / 2);
    }
    for (int k = 0; k < 2; ++k)
    {
        SCOPED_TRACE(cases[k].what);
        EXPECT_EQ(seen[k].bTicked, cases[k].bBackground);
        EXPECT_TRUE(seen[k].bFinished);
        ASSERT_EQ(seen[k].first.size(), 3u);
        ASSERT_EQ(seen[k].redrawn.size(), 3u);
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_NEAR(seen[k].first[i], expected[k][i], 8) << "the first frame after Finish";
            EXPECT_NEAR(seen[k].redrawn[i], expected[k][i], 8) << "a frame drawn later";
        }
    }

    platform::UserDefaults::standard().setFile(saved);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// A second window opens beside the first, its model made active before the window becomes main: by
// the recovery alert's Open, or a file a second start handed over; the panel was left open over the
// first window, or collapsed there and expanded again from the second's Window menu. It shows the second
// model's list, and Add puts the picture there, not into the first model.
TEST(ScreenImageWindowTest, ASecondWindowGetsItsOwnListAndAddHoweverItWasMade)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir =
        fs::temp_directory_path() / ("kv_screenimagerecovered_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    ASSERT_TRUE(WriteRedBox(dir / "box.kvr"));
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(QColor(0, 160, 255));
    ASSERT_TRUE(picture.save(QString::fromStdString((dir / "picture.png").string()), "PNG"));

    const struct
    {
        const char* what;
        bool bRecovered, bReopened;
    } cases[] = {{"recovered, the panel left open", true, false},
                 {"recovered, the panel collapsed and expanded again", true, true},
                 {"handed over, the panel left open", false, false},
                 {"handed over, the panel collapsed and expanded again", false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteRedBox(dir / "AutoSave_plan.kvr"));
        ASSERT_TRUE(WriteRedBox(dir / "plan.kvr"));
        struct Seen
        {
            bool bOpened = false, bFinished = false, bOriginalEdited = true, bSecondEdited = false;
            bool bRowsOfSecond = false;
            int originalBefore = -1, originalCount = -1, secondBefore = -1, secondCount = -1, rows = -1;
        } seen;
        const ProgramRun run = RunUntilModelWindowShows(
            dir / "box.kvr",
            [&](KorvantaController& controller)
            {
                KorvantaDocument* pOriginal = controller.korvantaDocument();
                QWidget* pFirst = platform::qt::widgetOfWindowPeer(controller.window()->peer())->window();
                ASSERT_TRUE(ShowPanel(pFirst, true));
                ASSERT_TRUE(!c.bReopened || ShowPanel(pFirst, false));
                KorvantaDocument* pSecond = nullptr;
                if (c.bRecovered)
                {
                    // The recovery alert's Open.
                    platform::pushAlertAnswer(platform::AlertDefault);
                    pSecond = KorvantaDocumentController::shared().openRecoveredAutoSave(
                        dir / "AutoSave_plan.kvr", true);
                    platform::clearAlertAnswers();
                }
                else
                {
                    OpenHandedOverFiles({(dir / "plan.kvr").string()});
                    pSecond = DocumentOf(dir / "plan.kvr");
                }
                ASSERT_NE(pSecond, nullptr);
                Settle();
                QWidget* pWindow = WidgetOf(pSecond);
                ASSERT_NE(pWindow, nullptr);
                seen.bOpened = true;
                // What the recovery marked is no matter here (nor that a hand-over marks nothing): the Add's
                // own mark is looked at.
                pSecond->updateChangeCount(platform::kChangeCleared);
                ASSERT_TRUE(!c.bReopened || ShowPanel(pWindow, true));
                auto* pPanel = dynamic_cast<WatermarksController*>(
                    appkit::RKInspectorManager::inspectorForClass(WatermarksController::kClassName, false));
                ASSERT_NE(pPanel, nullptr);
                ASSERT_NE(pPanel->activeTableView(), nullptr);
                seen.secondBefore = pSecond->GetModel()->GetWatermarkManager()->GetCount();
                seen.originalBefore = pOriginal->GetModel()->GetWatermarkManager()->GetCount();
                seen.bFinished = AddThroughWizard(*pPanel, dir / "picture.png");
                const std::vector<MacWatermarkRef>& rows = pPanel->watermarks();
                seen.rows = static_cast<int>(rows.size());
                CWatermarkManager* pSecondImages = pSecond->GetModel()->GetWatermarkManager();
                seen.bRowsOfSecond =
                    !rows.empty() && std::all_of(rows.begin(), rows.end(),
                                                 [&](const MacWatermarkRef& row)
                                                 { return row->watermarkManager() == pSecondImages; });
                seen.secondCount = pSecondImages->GetCount();
                seen.originalCount = pOriginal->GetModel()->GetWatermarkManager()->GetCount();
                seen.bSecondEdited = pSecond->isDocumentEdited();
                seen.bOriginalEdited = pOriginal->isDocumentEdited();
                // Closed without the question, as the first window is, so that the run ends.
                pSecond->updateChangeCount(platform::kChangeCleared);
                pSecond->firstWindowController()->window()->performClose(nullptr);
                Settle();
            });
        EXPECT_EQ(run.status, 0) << run.errors;
        ASSERT_TRUE(run.bActed);
        ASSERT_TRUE(seen.bOpened);
        EXPECT_TRUE(seen.bFinished);
        EXPECT_TRUE(seen.bRowsOfSecond) << "the list shows another model's screen images";
        // The picture (with the background images' divider, for the first).
        EXPECT_GT(seen.secondCount, seen.secondBefore);
        EXPECT_EQ(seen.rows, seen.secondCount);
        EXPECT_EQ(seen.originalCount, seen.originalBefore);
        EXPECT_TRUE(seen.bSecondEdited);
        EXPECT_FALSE(seen.bOriginalEdited);
    }

    platform::UserDefaults::standard().setFile(saved);
    std::error_code ec;
    fs::remove_all(dir, ec);
}
