#include "app/inspectors/watermarkscontroller.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/inspectors/screenimagewizard.h"
#include "app/inspectors/watermarkeditops.h"
#include "appkit/inspector.h"
#include "appkit/inspectormanager.h"
#include "appkit/inspectorpanel.h"
#include "foundation/cexception.h"
#include "model/materials/dib.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/styles/watermark.h"
#include "model/styles/watermarkmanager.h"
#include "model/undo/undomanager.h"
#include "platform/application/alert.h"
#include "platform/application/application.h"
#include "platform/application/filepanel.h"
#include "platform/base/bundle.h"
#include "platform/base/clock.h"
#include "platform/base/notifications.h"
#include "platform/base/runloop.h"
#include "platform/base/valuetransformer.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/menus/menu.h"
#include "platform/qt/qtbackend.h"
#include "platform/views/event.h"
#include "platform/views/popupbutton.h"
#include "platform/views/window.h"
#include "tests/app/appstart_helpers.h"
#include "tests/support/document_helpers.h"

namespace
{

const CString kGrey(KV_TEST_DATA "/image/grey.png");

// An open untitled document with its window, the program's string tables and a scratch folder.
class ScreenImagesTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        m_savedResources = platform::Bundle::main().resourcePath();
        platform::Bundle::main().setResourcePath(KV_TEST_DATA "/../../Resources");
        platform::RunLoop::main().reset();
        platform::clearFilePanelAnswers();
        KorvantaDocumentController::shared().reset();
        platform::Application::shared().reset();
        platform::Application::shared().activate();
        RegisterScreenImagePanels();
        m_pDocument = KorvantaDocumentController::shared().openUntitledDocumentAndDisplay(true);
        ASSERT_NE(m_pDocument, nullptr);
        m_pModel = m_pDocument->GetModel();
        ASSERT_EQ(CKorvantaModel::GetActiveModel(), m_pModel);
    }
    void TearDown() override
    {
        m_panel.reset();
        platform::clearFilePanelAnswers();
        platform::clearAlertAnswers();
        kvtest::CloseAllDocuments();
        CKorvantaModel::SetActiveModel(nullptr);
        platform::Bundle::main().setResourcePath(m_savedResources);
        kvtest::DocumentTest::TearDown();
    }
    CWatermarkManager* Manager() { return m_pModel->GetWatermarkManager(); }
    // A screen image in the model, named, as an overlay or a background image.
    // A screen image the model already has, made as the panel's "+" makes one: with undo recording off.
    CWatermark* Add(const char16_t* name, bool bBackground)
    {
        CUndoSuspend suspend(true);
        CWatermark* pWatermark = CreateWatermarkFromFile(kGrey, name);
        EXPECT_NE(pWatermark, nullptr);
        pWatermark->SetName(name);
        pWatermark->SetBackground(bBackground);
        AddWatermarkToActiveModel(pWatermark);
        return pWatermark;
    }
    // The panel with its nib loaded.
    WatermarksController& Panel()
    {
        if (!m_panel)
        {
            m_panel = std::make_unique<WatermarksController>();
            EXPECT_NE(m_panel->mainView(), nullptr);
        }
        return *m_panel;
    }
    // The rows' names, "-" for the divider.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> names;
        for (const MacWatermarkRef& row : Panel().watermarks())
            names.push_back(row->isDivider() ? "-" : row->name().value_or(CString(u"?")).ToUTF8());
        return names;
    }
    // The manager's list, "-" for the divider.
    std::vector<std::string> List()
    {
        std::vector<std::string> names;
        for (int i = 0; i < Manager()->GetCount(); ++i)
            names.push_back(Manager()->GetAt(i) != nullptr ? Manager()->GetAt(i)->GetName().ToUTF8() : "-");
        return names;
    }
    void AnswerOpenPanel(const CString& path)
    {
        platform::pushFilePanelAnswer({platform::kOKButton, {std::filesystem::path(path.ToUTF8())}});
    }
    // Runs the action while the work queued for the modal run does its part.
    void InModalRun(std::function<void()> work)
    {
        platform::RunLoop::main().performAfterDelay(0.1, std::move(work), platform::kModalPanelRunLoopMode);
    }

    platform::VirtualClockScope m_clock;
    std::filesystem::path m_savedResources;
    KorvantaDocument* m_pDocument = nullptr;
    CKorvantaModel* m_pModel = nullptr;
    std::unique_ptr<WatermarksController> m_panel;
};

TEST_F(ScreenImagesTest, RowsListOverlaysThenTheDividerThenBackgrounds)
{
    EXPECT_TRUE(Rows().empty());
    Add(u"B", true);
    // A lone background image: the divider above it.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"-", "B"}));
    Add(u"A", false);
    Panel().updateWatermarkList();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"A", "-", "B"}));
    EXPECT_EQ(Panel().name(), "Screen Images");
    EXPECT_TRUE(Panel().resizable());
    // The table shows the names, the divider's text included.
    platform::TableView* table = Panel().activeTableView();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->numberOfRows(), 3);
    EXPECT_EQ(Panel().wmArrayController().objectValueForTableColumn(*table, *table->tableColumns()[0], 1),
              platform::String(u"Background Images"));
    EXPECT_FALSE(Panel().watermarks()[0]->thumbnail().empty());
    EXPECT_TRUE(Panel().watermarks()[1]->thumbnail().empty());
    EXPECT_TRUE(Panel().watermarks()[0]->isActive());
    EXPECT_FALSE(Panel().watermarks()[1]->isActive());

    // Changes of the list reach the rows before they are used.
    CWatermark* pC = Add(u"C", false);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"C", "A", "-", "B"}));
    platform::NotificationCenter::defaultCenter().postNotificationName("ViewChangedNotification");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"C", "A", "-", "B"}));
    EXPECT_EQ(Panel().newSelectionIndex(), 0);
    EXPECT_EQ(Panel().wmArrayController().selectionIndex(), 0);
    (void)pC;

    // The value transformer of the nibs.
    auto transformer = platform::ValueTransformer::valueTransformerForName("SingleSelectionArrayTransformer");
    ASSERT_NE(transformer, nullptr);
    EXPECT_TRUE(platform::boolValue(transformer->transformedValue(std::vector<std::any>{1})));
    EXPECT_FALSE(platform::boolValue(transformer->transformedValue(std::vector<std::any>{1, 2})));
    EXPECT_FALSE(platform::boolValue(transformer->transformedValue(std::vector<std::any>{})));
}

TEST_F(ScreenImagesTest, TheDividerIsNeitherSelectedNorEditedNorGivenAMenu)
{
    Add(u"B", true);
    Add(u"A", false);
    platform::TableView* table = Panel().activeTableView();
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(Panel().tableViewShouldSelectRow(*table, 0));
    EXPECT_FALSE(Panel().tableViewShouldSelectRow(*table, 1));
    EXPECT_TRUE(Panel().tableViewShouldSelectRow(*table, 2));
    // A click on the divider leaves the selection where it was.
    Panel().wmArrayController().setSelectionIndex(2);
    const platform::Rect divider = table->rectOfRow(1);
    table->mouseDown(platform::Event::mouseEvent(
        platform::Event::Type::LeftMouseDown,
        table->convertPointToView({divider.x + 4, divider.y + divider.height / 2}, nullptr), 0, 0.0, nullptr,
        1));
    EXPECT_EQ(Panel().wmArrayController().selectionIndex(), 2);
    EXPECT_EQ(table->selectedRows(), (std::vector<int>{2}));

    // Context menus: rows with a screen image only, column 0 only.
    EXPECT_NE(Panel().menuForRow(0, 0), nullptr);
    EXPECT_EQ(Panel().exportWatermark(), Panel().watermarks()[0]->watermark());
    EXPECT_EQ(Panel().menuForRow(1, 0), nullptr);
    EXPECT_EQ(Panel().menuForRow(0, 1), nullptr);
    EXPECT_EQ(Panel().menuForRow(-1, 0), nullptr);
    EXPECT_EQ(Panel().menuForRow(9, 0), nullptr);

    // Editing the divider (selected by program) opens nothing.
    Panel().wmArrayController().setSelectionIndex(1);
    const int windows = static_cast<int>(platform::Window::windows().size());
    Panel().editSelectedWatermark(nullptr);
    EXPECT_EQ(static_cast<int>(platform::Window::windows().size()), windows);
}

TEST_F(ScreenImagesTest, DeletingTheLastScreenImageEmptiesTheTable)
{
    Add(u"A", false);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"A", "-"}));
    // No: nothing goes.
    platform::pushAlertAnswer(platform::AlertAlternate);
    Panel().deleteSelectedWatermarks(nullptr);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"A", "-"}));
    platform::pushAlertAnswer(platform::AlertDefault);
    Panel().deleteSelectedWatermarks(nullptr);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Manager()->GetCount(), 0);
    EXPECT_EQ(Panel().activeTableView()->numberOfRows(), 0);
    EXPECT_FALSE(Panel().hasSelection());
    // With nothing selected there is nothing to ask about.
    const int asked = platform::alertCount();
    Panel().deleteSelectedWatermarks(nullptr);
    EXPECT_EQ(platform::alertCount(), asked);
}

// Rows keep plain pointers: after a row takes its screen image out, nothing may reach the erased
// screen image through it (AddressSanitizer watches).
TEST_F(ScreenImagesTest, RowsTakenOutAreNotUsedBeforeTheRebuild)
{
    Add(u"B", true);
    Add(u"A", false);
    Panel().watermarks();
    // As a control bound to the row's switch would: with the notification.
    MacWatermarkRef row = Panel().watermarks()[0];
    row->setIsActive(false);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"-", "B"}));
    EXPECT_EQ(row->watermark(), nullptr);
    EXPECT_FALSE(row->isActive());
    EXPECT_EQ(row->name(), std::nullopt);
    row->setIsActive(true);
    // Without it: the erased screen image still rebuilds the rows.
    MacWatermarkRef background = Panel().watermarks()[1];
    background->setIsActive(false, false);
    EXPECT_TRUE(Rows().empty());
    // The panel's operations after that touch only live rows.
    Panel().wmArrayController().setSelectionIndex(0);
    EXPECT_FALSE(Panel().hasSelection());
    Panel().editSelectedWatermark(nullptr);
    Panel().moveItemDown(nullptr);
    EXPECT_EQ(Panel().menuForRow(0, 0), nullptr);
    Panel().exportScreenImage(nullptr);
    EXPECT_EQ(row->thumbnail().size(), 0u);
}

TEST_F(ScreenImagesTest, MovesExchangeNeighboursAndCrossTheDivider)
{
    CWatermark* pA = Add(u"A", false);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"A", "-"}));
    Panel().wmArrayController().setSelectionIndex(0);
    EXPECT_TRUE(Panel().isFirstSelection());
    EXPECT_FALSE(Panel().isLastSelection());
    // The only overlay moved down lists among the background images and keeps its flag.
    Panel().moveItemDown(nullptr);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"-", "A"}));
    EXPECT_EQ(List(), (std::vector<std::string>{"A", "-"}));
    EXPECT_FALSE(pA->IsBackground());
    EXPECT_EQ(Panel().wmArrayController().selectionIndex(), 1);
    EXPECT_TRUE(Panel().isLastSelection());
    // Nothing below the last row.
    Panel().moveItemDown(nullptr);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"-", "A"}));

    CWatermark* pB = Add(u"B", false);
    Panel().updateWatermarkList();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"B", "-", "A"}));
    Panel().wmArrayController().setSelectionIndex(2);
    Panel().moveItemUp(nullptr);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"B", "A", "-"}));
    EXPECT_EQ(Panel().wmArrayController().selectionIndex(), 1);
    Panel().moveItemUp(nullptr);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"A", "B", "-"}));
    EXPECT_EQ(List(), (std::vector<std::string>{"-", "B", "A"}));
    EXPECT_TRUE(Panel().isFirstSelection());
    (void)pB;
}

// The panel's changes are not undoable, yet the model file stores them: a move, a switch of a row
// and a removal each mark the document edited; a move with nowhere to go marks nothing.
TEST_F(ScreenImagesTest, EachChangeOfThePanelMarksTheDocumentEdited)
{
    Add(u"A", false);
    Add(u"B", false);
    Panel().updateWatermarkList();
    const struct
    {
        const char* name;
        std::function<void()> change;
        bool bEdited;
    } rows[] = {
        {"moved down",
         [this]
         {
             Panel().wmArrayController().setSelectionIndex(0);
             Panel().moveItemDown(nullptr);
         },
         true},
        {"moved up from the top",
         [this]
         {
             Panel().wmArrayController().setSelectionIndex(0);
             Panel().moveItemUp(nullptr);
         },
         false},
        {"switched off", [this] { Panel().watermarks()[0]->setIsActive(false); }, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_pDocument->updateChangeCount(platform::kChangeCleared);
        row.change();
        EXPECT_EQ(m_pDocument->isDocumentEdited(), row.bEdited);
    }
}

TEST_F(ScreenImagesTest, ACancelledWizardLeavesTheScreenImagesAsTheyWere)
{
    Add(u"A", false);
    m_pDocument->updateChangeCount(platform::kChangeCleared);
    const std::vector<std::string> before = List();

    // Cancel of the open panel: nothing at all.
    Panel().addNewWatermark(nullptr);
    EXPECT_EQ(List(), before);
    EXPECT_FALSE(m_pDocument->isDocumentEdited());

    // A file that is no image: no wizard.
    const std::filesystem::path text = m_dir / "not.png";
    std::ofstream(text) << "no picture";
    AnswerOpenPanel(CString(platform::String(text.u16string())));
    Panel().addNewWatermark(nullptr);
    EXPECT_EQ(List(), before);

    // Cancelled in the wizard, which starts on its second page.
    AnswerOpenPanel(kGrey);
    bool bSeen = false;
    InModalRun(
        [&]
        {
            ScreenImageWizard* pWizard = Panel().runningWizard();
            ASSERT_NE(pWizard, nullptr);
            bSeen = true;
            EXPECT_EQ(pWizard->viewIndex(), 1);
            EXPECT_EQ(Rows().size(), 3u);
            // A new overlay of an opaque picture: half opaque, aspect kept, named after the base name.
            CWatermark* pNew = pWizard->watermark();
            EXPECT_EQ(pNew->GetAlphaScale(), 0.5);
            EXPECT_TRUE(pNew->GetMaintainAspectRatio());
            EXPECT_FALSE(pNew->GetIntensityForAlpha());
            EXPECT_EQ(pWizard->imageTitle(), CString(u"Screen Image1"));
            // Made a background image: it moves below the divider, fully opaque.
            pWizard->setUseForBackgroundImage(true);
            EXPECT_EQ(Rows(), (std::vector<std::string>{"A", "-", "Screen Image1"}));
            EXPECT_EQ(pNew->GetAlphaScale(), 1.0);
            pWizard->cancel(nullptr);
        });
    Panel().addNewWatermark(nullptr);
    EXPECT_TRUE(bSeen);
    EXPECT_EQ(List(), before);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"A", "-"}));
    EXPECT_FALSE(m_pDocument->isDocumentEdited());
    // An edit made before the add stays counted after a cancelled add.
    m_pDocument->updateChangeCount(platform::kChangeDone);
    AnswerOpenPanel(kGrey);
    InModalRun([&] { Panel().runningWizard()->cancel(nullptr); });
    Panel().addNewWatermark(nullptr);
    EXPECT_TRUE(m_pDocument->isDocumentEdited());
    m_pDocument->updateChangeCount(platform::kChangeCleared);

    // Finished: it stays.
    AnswerOpenPanel(kGrey);
    InModalRun(
        [&]
        {
            ScreenImageWizard* pWizard = Panel().runningWizard();
            ASSERT_NE(pWizard, nullptr);
            pWizard->next(nullptr);
            pWizard->next(nullptr);
            EXPECT_EQ(pWizard->viewIndex(), 3);
            pWizard->next(nullptr);
        });
    Panel().addNewWatermark(nullptr);
    EXPECT_EQ(List(), (std::vector<std::string>{"-", "A", "Screen Image1"}));
}

std::vector<uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(ScreenImagesTest, SavingAPictureAsPngWritesADecodableFile)
{
    CWatermark* pV = Add(u"v", false);
    {
        // As the screen image's editor changes its picture: with undo recording off.
        CUndoSuspend suspend(true);
        ASSERT_TRUE(SetWatermarkImageFile(pV, KV_TEST_DATA "/image/grey.jpg"));
    }
    const std::filesystem::path folder = m_dir / "pictures";
    std::filesystem::create_directories(folder);
    platform::pushFilePanelAnswer({platform::kOKButton, {folder / "v"}});
    auto controller = std::make_shared<WatermarkImageUIController>();
    controller->imageSaveAs(pV);
    // The name proposed is the picture file's; the formats in their order, the picture's own chosen.
    EXPECT_EQ(platform::lastFilePanel().nameField, platform::String(u"grey"));
    platform::PopUpButton* popup = controller->formatPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->numberOfItems(), 4);
    EXPECT_EQ(popup->titleOfSelectedItem(), platform::String(u"jpg"));
    EXPECT_EQ(popup->itemAtIndex(1)->title(), platform::String(u"tif"));
    popup->selectItemAtIndex(3);
    // The sheet ends from the run loop; the controller lives until then without its maker.
    controller.reset();
    platform::RunLoop::main().runUntilIdle();
    const std::filesystem::path written = folder / "v.png";
    ASSERT_TRUE(std::filesystem::exists(written)) << written;
    EXPECT_FALSE(std::filesystem::exists(folder / "v"));
    auto image = platform::BitmapImageRep::fromData(FileBytes(written));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixelsWide(), pV->GetDib()->GetBitmapImageRep()->pixelsWide());
    EXPECT_EQ(GetDefaultFolder("Images"), folder);

    // From the row's context menu, popped up by a right click on the row: the picture's own format.
    Panel().watermarks();
    platform::TableView* table = Panel().activeTableView();
    std::shared_ptr<platform::Menu> popped;
    platform::setContextMenuPresenter(
        [&popped](const std::shared_ptr<platform::Menu>& menu, void*)
        {
            popped = menu;
            return true;
        });
    const platform::Rect row = table->rectOfRow(0);
    table->rightMouseDown(platform::Event::mouseEvent(
        platform::Event::Type::RightMouseDown,
        table->convertPointToView({row.x + 4, row.y + row.height / 2}, nullptr), 0, 0.0, nullptr, 1));
    platform::setContextMenuPresenter(nullptr);
    ASSERT_NE(popped, nullptr);
    ASSERT_EQ(popped->numberOfItems(), 1);
    EXPECT_EQ(popped->itemAtIndex(0)->title(), platform::String(u"Save Image As..."));
    platform::pushFilePanelAnswer({platform::kOKButton, {folder / "w"}});
    popped->performActionForItemAtIndex(0);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_NE(platform::BitmapImageRep::fromData(FileBytes(folder / "w.jpg")), nullptr);

    EXPECT_EQ(WatermarkImageUIController::extensionFromType(5), "gif");
    EXPECT_EQ(WatermarkImageUIController::extensionFromType(2), "bmp");
    EXPECT_EQ(WatermarkImageUIController::extensionFromType(9), "");
}

// The inspector under the Qt backend on Qt's off-screen platform: its panel shows, the table lists
// the rows, and the display switch reaches the rendering options.
TEST_F(ScreenImagesTest, InspectorShowsUnderQtOffscreen)
{
    const bool bOwnQt = !platform::isQtBackendInstalled();
    if (bOwnQt)
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static char name[] = "app_tests";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        std::string error;
        ASSERT_TRUE(platform::installQtBackend(argc, argv, &error)) << error;
    }
    Add(u"A", false);
    appkit::RKInspector::showPanel("WatermarksController", nullptr);
    auto* pPanel = dynamic_cast<WatermarksController*>(
        appkit::RKInspectorManager::inspectorForClass("WatermarksController", false));
    ASSERT_NE(pPanel, nullptr);
    ASSERT_NE(pPanel->inspectorPanel(), nullptr);
    EXPECT_TRUE(pPanel->inspectorPanel()->isVisible());
    EXPECT_NE(pPanel->activeTableView()->window(), nullptr);
    EXPECT_EQ(pPanel->activeTableView()->numberOfRows(), 2);
    EXPECT_TRUE(appkit::RKInspector::isPanelShown("WatermarksController"));
    // The switch is no undo step: it records nothing, and no check fails for want of an operation.
    const int assertions = AfxFailedAssertionCount();
    const int steps = m_pModel->GetUndoManager()->GetUndoStackSize();
    pPanel->setDisplayImages(false);
    EXPECT_FALSE(m_pModel->GetRenderingOptions()->GetDisplayWatermarks());
    pPanel->setDisplayImages(true);
    EXPECT_TRUE(m_pModel->GetRenderingOptions()->GetDisplayWatermarks());
    EXPECT_EQ(AfxFailedAssertionCount(), assertions);
    EXPECT_EQ(m_pModel->GetUndoManager()->GetUndoStackSize(), steps);
    platform::RunLoop::main().runUntilIdle();
    appkit::RKInspectorManager::releaseSharedManager();
    appkit::RKInspectorPanel::forgetPanels();
    if (bOwnQt)
        platform::uninstallQtBackend();
}

} // namespace
