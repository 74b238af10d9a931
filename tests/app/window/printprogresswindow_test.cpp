// A long vector print through the model window on an X server (ctest starts this program under
// xvfb-run): File > Print... on a model of many faces, the print panel answered with a PDF file. The
// progress panel comes up within seconds, the model window goes on drawing while the hidden-line run
// works, and the panel's Cancel, clicked, stops the print: no file is left, and the window takes input
// again. The panel's delay (0.3 s of drawing, which the print operation's own tests hold to) is set to
// none here: a fast machine printed this model within it, no panel came, and the test waited for one.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QWidget>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelview/korvantaglview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/printing/printoptionscontroller.h"
#include "app/shell/modelrunner.h"
#include "foundation/ustring.h"
#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "model/components/component.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "platform/application/application.h"
#include "platform/application/filepanel.h"
#include "platform/application/progresspanel.h"
#include "platform/base/clock.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/printing/printing.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/button.h"
#include "platform/views/window.h"
#include "tests/app/window/window_helpers.h"

namespace fs = std::filesystem;
using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;

namespace
{

// A grid of unit quads in the plane z = 0, columns x rows faces with shared edges, seen at a slant in
// the hidden-line mode; written by the program's own model writer.
bool WriteGrid(const fs::path& path, int columns, int rows)
{
    auto* pModel = new CKorvantaModel(true);
    CKorvantaModel* pPrevious = CKorvantaModel::SetActiveModel(pModel);
    {
        CUndoSuspend suspend(true);
        CComponent* pRoot = pModel->GetRootComponent();
        const auto at = [columns](int x, int y) { return static_cast<size_t>(y) * (columns + 1) + x; };
        std::vector<CVertex*> vertices(static_cast<size_t>(columns + 1) * (rows + 1));
        for (int y = 0; y <= rows; ++y)
            for (int x = 0; x <= columns; ++x)
                vertices[at(x, y)] = new CVertex(CPoint3d(x, y, 0));
        std::vector<CEdge*> across(static_cast<size_t>(columns) * (rows + 1));
        std::vector<CEdge*> up(static_cast<size_t>(columns + 1) * rows);
        for (int y = 0; y <= rows; ++y)
            for (int x = 0; x < columns; ++x)
                pRoot->AddElement(across[static_cast<size_t>(y) * columns + x] =
                                      new CEdge(vertices[at(x, y)], vertices[at(x + 1, y)], false));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x <= columns; ++x)
                pRoot->AddElement(up[at(x, y)] =
                                      new CEdge(vertices[at(x, y)], vertices[at(x, y + 1)], false));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
            {
                CEdge* ring[4] = {across[static_cast<size_t>(y) * columns + x], up[at(x + 1, y)],
                                  across[static_cast<size_t>(y + 1) * columns + x], up[at(x, y)]};
                pRoot->AddElement(new CFace(4, ring, CPlane(0, 0, 1, 0)));
            }
        CCamera camera(CPoint3d(-0.2 * columns, -0.6 * rows, 0.5 * (columns + rows)),
                       CPoint3d(0.5 * columns, 0.5 * rows, 0), tavrel::geometry::CUnitVector3d(0, 0, 1));
        camera.SetPerspective(true);
        pModel->SetCamera(camera);
        pModel->GetRenderingOptions()->SetRenderMode(1);
    }
    const bool bSaved = pModel->SaveFile(ustring(path.string()).c_str());
    CKorvantaModel::SetActiveModel(pPrevious);
    pModel->Release();
    return bSaved;
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// The print panel as the user answers it: to a PDF file, Print.
class PdfFilePanel : public platform::PrintPanelPresenter
{
public:
    PdfFilePanel(fs::path path, double& answeredAt) : m_path(std::move(path)), m_answeredAt(answeredAt) {}
    int run(platform::PrintPanelRequest& request) override
    {
        request.printInfo->setJobDisposition(platform::kPrintSaveJob);
        request.printInfo->setSavePath(m_path.string());
        m_answeredAt = platform::monotonicTime();
        return platform::kOKButton;
    }

private:
    fs::path m_path;
    double& m_answeredAt;
};

struct Seen
{
    std::string reached;
    double answeredAt = -1.0;
    double panelAfter = -1.0;
    bool bPanelOnScreen = false;
    std::string message;
    bool bWindowModal = false;
    int paintsBefore = -1;
    int paintsWhilePrinting = -1;
    bool bDrewWhilePrinting = false;
    double percentAtCancel = -1.0;
    double cancelledAt = -1.0;
    double endedAfterCancel = -1.0;
    bool bSucceeded = true;
    std::string error = "(none)";
    bool bFileLeft = true;
    std::vector<std::string> leftInFolder;
    bool bKeyAgain = false;
    // The longest the run loop stood still while the panel was up.
    double longestStill = 0.0;
    double lastTick = -1.0;
};

// A script of steps: each is tried on every tick until it says it is done. The ticks fire in every
// run-loop mode, so they go on while the print turns the loop in its panel's session.
class Script
{
public:
    using Step = std::function<bool()>;
    void add(std::string name, Step step) { m_steps.push_back({std::move(name), std::move(step)}); }
    void start(Seen& seen)
    {
        m_pSeen = &seen;
        tick();
    }

private:
    void tick()
    {
        const double now = platform::monotonicTime();
        if (platform::shownProgressPanel() != nullptr)
        {
            if (m_pSeen->lastTick >= 0.0)
                m_pSeen->longestStill = std::max(m_pSeen->longestStill, now - m_pSeen->lastTick);
            m_pSeen->lastTick = now;
        }
        if (m_next < m_steps.size() && m_steps[m_next].second())
        {
            m_pSeen->reached = m_steps[m_next].first;
            ++m_next;
        }
        if (m_next >= m_steps.size())
        {
            platform::Application::shared().terminate();
            return;
        }
        // While the print draws, a tick waits for no more than the panel's next turn, so that the first
        // turn with the panel up is seen.
        const double delay = m_pSeen->answeredAt >= 0.0 ? 0.0 : 0.05;
        platform::RunLoop::main().performAfterDelay(
            delay, [this] { tick(); }, platform::kCommonRunLoopModes);
    }

    std::vector<std::pair<std::string, Step>> m_steps;
    size_t m_next = 0;
    Seen* m_pSeen = nullptr;
};

} // namespace

TEST(PrintProgressWindowTest, ALongVectorPrintShowsItsProgressKeepsTheWindowDrawingAndCancelLeavesNoFile)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_printprogress_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path savedDefaults = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    platform::UserDefaults::standard().setBool(PrintOptionsController::kVectorModeKey, true);
    const fs::path model = dir / "grid.kvr";
    ASSERT_TRUE(WriteGrid(model, 150, 100));
    const fs::path pdf = dir / "grid.pdf";

    const double savedPanelDelay = platform::setProgressPanelDelay(0.0);
    platform::Application::shared().reset();
    auto& loop = platform::RunLoop::main();
    loop.reset();
    Seen seen;
    std::unique_ptr<platform::PrintPanelPresenter> previousPanels;
    PaintCounter counter;
    QPointer<QWidget> pView;
    KorvantaController* pController = nullptr;
    Script script;

    script.add("the model's window",
               [&]
               {
                   KorvantaDocument* pDocument = DocumentOf(model);
                   QWidget* pWindow = WidgetOf(pDocument);
                   if (!Active(pWindow))
                       return false;
                   pController = KorvantaController::controllerForDocument(*pDocument);
                   pView = platform::qt::widgetOfViewPeer(pController->mainView()->peer());
                   if (pView == nullptr)
                       return false;
                   pView->installEventFilter(&counter);
                   // In place of the dialog the program installed as it started.
                   previousPanels =
                       platform::setPrintPanelPresenter(std::make_unique<PdfFilePanel>(pdf, seen.answeredAt));
                   // The menu is chosen on a turn of its own: the print it starts turns the loop, and
                   // the script's ticks go on inside it.
                   QPointer<QWidget> pTarget(pWindow);
                   loop.performAfterDelay(
                       0.0,
                       [pTarget]
                       {
                           if (pTarget != nullptr)
                           {
                               EXPECT_TRUE(ChooseMenuItem(pTarget, QStringLiteral("File"),
                                                          QStringLiteral("Print...")));
                           }
                       },
                       platform::kCommonRunLoopModes);
                   return true;
               });
    // Once the panel is up, one tick does the rest while the print stands still in the panel's turn
    // that called it: the page draws on this thread, so the print cannot end before Cancel is
    // clicked however fast the machine draws.
    script.add("the progress panel on screen, the window drawn meanwhile, Cancel clicked",
               [&]
               {
                   // A print warning first, when the page and the options disagree: Continue.
                   if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                   {
                       QTest::keyClick(pBox, Qt::Key_Return);
                       return false;
                   }
                   platform::ProgressPanel* pPanel = platform::shownProgressPanel();
                   if (pPanel == nullptr || seen.answeredAt < 0.0)
                       return false;
                   QWidget* pWidget = platform::qt::widgetOfWindowPeer(pPanel->window()->peer());
                   seen.bPanelOnScreen = pWidget != nullptr && pWidget->isVisible();
                   if (!seen.bPanelOnScreen)
                       return false;
                   seen.panelAfter = platform::monotonicTime() - seen.answeredAt;
                   seen.message = pPanel->message().utf8();
                   seen.bWindowModal = platform::modalWindow() == pPanel->window();
                   // The view is asked to draw again while the print goes on.
                   seen.paintsBefore = counter.paints;
                   pController->mainView()->setNeedsDisplay(true);
                   const double asked = platform::monotonicTime();
                   while (!(counter.paints > seen.paintsBefore && !pController->mainView()->needsDisplay()) &&
                          platform::monotonicTime() - asked < 60.0)
                       QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                   seen.paintsWhilePrinting = counter.paints;
                   seen.bDrewWhilePrinting =
                       counter.paints > seen.paintsBefore && !pController->mainView()->needsDisplay();
                   seen.percentAtCancel = pPanel->percentDone();
                   QWidget* pButton = platform::qt::widgetOfViewPeer(pPanel->cancelButton()->peer());
                   if (pButton == nullptr)
                       return false;
                   seen.cancelledAt = platform::monotonicTime();
                   Click(pButton, pButton->rect().center());
                   return true;
               });
    script.add("the print over",
               [&]
               {
                   KorvantaDocument* pDocument = DocumentOf(model);
                   if (platform::shownProgressPanel() != nullptr || platform::modalWindow() != nullptr ||
                       pDocument == nullptr)
                       return false;
                   seen.endedAfterCancel = platform::monotonicTime() - seen.cancelledAt;
                   seen.bSucceeded = pDocument->printJob().lastOutcome().bPrinted;
                   seen.error = pDocument->printJob().lastOutcome().error;
                   seen.bFileLeft = fs::exists(pdf);
                   seen.bKeyAgain = platform::Window::keyWindow() == pController->window();
                   seen.leftInFolder.clear();
                   for (const fs::directory_entry& entry : fs::directory_iterator(dir))
                       if (entry.path() != model && entry.path().filename() != "defaults.conf")
                           seen.leftInFolder.push_back(entry.path().filename().string());
                   return true;
               });

    script.start(seen);
    const platform::RunLoop::Id guard = loop.performAfterDelay(
        240.0, [] { platform::Application::shared().terminate(); }, platform::kCommonRunLoopModes);
    std::ostringstream out, err;
    RunCommandLine({model.string()}, out, err);
    loop.cancelTimer(guard);

    EXPECT_EQ(seen.reached, "the print over") << err.str();
    EXPECT_TRUE(seen.bPanelOnScreen);
    EXPECT_GE(seen.panelAfter, 0.0);
    // Within seconds, at the page's first turn: a loaded two-core machine running the sanitizers may take
    // that long to set the print up.
    EXPECT_LT(seen.panelAfter, 3.0);
    EXPECT_EQ(seen.message, "Printing \u201Cgrid\u201D (page 1 of 1)");
    EXPECT_TRUE(seen.bWindowModal);
    EXPECT_TRUE(seen.bDrewWhilePrinting) << seen.paintsBefore << " " << seen.paintsWhilePrinting;
    // Cancelled on its way, not after it had finished.
    EXPECT_GE(seen.percentAtCancel, 0.0);
    EXPECT_LT(seen.percentAtCancel, 100.0);
    EXPECT_GE(seen.endedAfterCancel, 0.0);
    // Soon, not at the end the print would have had.
    EXPECT_LT(seen.endedAfterCancel, 5.0);
    EXPECT_FALSE(seen.bSucceeded);
    EXPECT_EQ(seen.error, "");
    EXPECT_FALSE(seen.bFileLeft);
    EXPECT_TRUE(seen.leftInFolder.empty()) << seen.leftInFolder.front();
    EXPECT_TRUE(seen.bKeyAgain);
    std::cout << "The run loop stood still for at most " << seen.longestStill
              << " s while the panel was up\n";

    platform::setPrintPanelPresenter(std::move(previousPanels));
    platform::setProgressPanelDelay(savedPanelDelay);
    platform::UserDefaults::standard().setFile(savedDefaults);
    fs::remove_all(dir);
}
