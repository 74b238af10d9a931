// The document setup sheet on a model window: the fitted size and the scale pair of a parallel top
// view, the page count and its colour, the messages of perspective and tilted views, what OK and
// Cancel store, and the road on to printing when the sheet came from the print warning.
#include "app/printing/documentsetupcontroller.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/panels/moveaxescontroller.h"
#include "app/printing/printoptions.h"
#include "foundation/CString.h"
#include "foundation/unitsoptions.h"
#include "model/options/namedoptions.h"
#include "model/options/optionsmanager.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/viewdefinition.h"
#include "platform/application/alert.h"
#include "platform/application/application.h"
#include "platform/application/backend.h"
#include "platform/application/sound.h"
#include "platform/base/backgroundwork.h"
#include "platform/base/clock.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/menus/menu.h"
#include "platform/printing/printdestination.h"
#include "platform/printing/printing.h"
#include "platform/qt/qtbackend.h"
#include "platform/views/button.h"
#include "platform/views/matrix.h"
#include "platform/views/textfield.h"
#include "platform/views/window.h"
#include "tests/app/printing/printingdocument_helpers.h"
#include "tests/support/document_helpers.h"
#include "tests/support/renderengine_helpers.h"
#include "view/tool.h"
#include "view/toolmanager.h"

namespace
{

using tavrel::geometry::CVector3d;

// Counts the cancels the tool manager hands it.
class CancelCounter : public CTool
{
public:
    explicit CancelCounter(int& count) : m_count(count) {}
    void OnCancel(int) override { ++m_count; }

private:
    int& m_count;
};

class DocumentSetupTest : public PrintingDocumentTest
{
protected:
    void SetUp() override
    {
        PrintingDocumentTest::SetUp();
        if (HasFatalFailure())
            return;
        // Whatever earlier tests left in the option prototypes: the model keeps named options and
        // shows lengths in decimal inches.
        CKorvantaModel* pModel = m_pDocument->GetModel();
        if (pModel->GetNamedOptions() == nullptr && pModel->GetOptionsManager() != nullptr)
            pModel->GetOptionsManager()->AddProvider(new CNamedOptions);
        CKorvantaModel::SetActiveModel(pModel);
        CUnitsOptions::SetLengthFormat(0);
        CUnitsOptions::SetLengthUnit(0);
        CUnitsOptions::SetLengthPrecision(3);
        platform::UserDefaults::standard().setBool("Print.VectorMode", true);
        // Letter paper with quarter-inch margins: a printable area of 8 by 10.5 inches.
        platform::PrintInfo& info = *m_pDocument->printInfo();
        info.setPaperSize({612, 792});
        info.setLeftMargin(18);
        info.setRightMargin(18);
        info.setTopMargin(18);
        info.setBottomMargin(18);
        info.setAnswersImageablePageBounds(false);
        info.setJobDisposition(platform::kPrintSpoolJob);
    }
    KorvantaController* Controller() const { return KorvantaController::controllerForDocument(*m_pDocument); }
    bool HasModelView() const { return Controller()->GetMacView() != nullptr; }
    CViewDefinition& Definition() const { return *Controller()->GetMacView()->GetViewDefinition(); }
    // A parallel camera looking from the eye to the origin through a 400 x 300 viewport whose fixed
    // frustum is 120 by 90 inches.
    void Look(const P& eye, const CVector3d& up, bool bPerspective = false)
    {
        CViewDefinition& definition = Definition();
        definition.SetEyeTargetUp(eye, P(0, 0, 0), up);
        definition.SetPerspective(bPerspective);
        definition.SetViewport(0, 0, 400, 300);
        definition.SetAdjustedFrustum(true, -60, 60, -45, 45);
    }
    // The sheet the window's controller runs, as its action does for this sender.
    DocumentSetupController* RunSetup(void* sender)
    {
        Controller()->runDocumentSetup(sender);
        platform::Window* pSheet = Controller()->window()->attachedSheet();
        if (pSheet == nullptr)
            return nullptr;
        for (platform::View* pView : pSheet->contentView()->subviews())
            if (auto* pButton = dynamic_cast<platform::Button*>(pView))
                if (pButton->action() == "onOKOrCancel:")
                    return dynamic_cast<DocumentSetupController*>(pButton->target());
        return nullptr;
    }
    std::map<std::string, std::string> NamedOptions() const
    {
        std::map<std::string, std::string> options;
        const CNamedOptions* pOptions = m_pDocument->GetModel()->GetNamedOptions();
        for (int i = 0; pOptions != nullptr && i < pOptions->GetCount(); ++i)
        {
            const CString key = pOptions->GetKeyAt(i);
            options[platform::String(key.GetString()).utf8()] =
                platform::String(pOptions->GetValue(key).AsString().GetString()).utf8();
        }
        return options;
    }
    static std::string Text(const platform::TextField* pField) { return pField->stringValue().utf8(); }
    static std::string Length(double inches) { return DocumentSetupController::lengthText(inches).utf8(); }
};

// Fit to page fills the 8 by 10.5 page with the view's 4 : 3: 8 by 6, a scale of 1 : 15, and every
// length field disabled. Off, a pair of 1 : 10 prints 12 by 9; a count of 10 shows red, 9 does not.
TEST_F(DocumentSetupTest, FitScaleAndPagesOfAParallelTopView)
{
    if (!HasModelView())
        GTEST_SKIP() << "no GL context";
    Look(P(0, 0, 100), CVector3d(0, 1, 0));
    m_pDocument->printOptions()->setFitToPage(true);
    DocumentSetupController* pSetup = RunSetup(nullptr);
    ASSERT_NE(pSetup, nullptr);
    EXPECT_FALSE(pSetup->shouldContinuePrinting());
    EXPECT_FLOAT_EQ(pSetup->pageWidth(), 8.0f);
    EXPECT_FLOAT_EQ(pSetup->pageHeight(), 10.5f);
    EXPECT_FLOAT_EQ(pSetup->aspectRatio(), 4.0f / 3.0f);
    const std::shared_ptr<PrintOptions>& options = pSetup->printOptions();
    EXPECT_NEAR(options->printWidth(), 8.0f, 1e-5);
    EXPECT_NEAR(options->printHeight(), 6.0f, 1e-5);
    EXPECT_NEAR(options->sizeInPrint(), 1.0f, 1e-5);
    EXPECT_NEAR(options->sizeInModel(), 15.0f, 1e-3);
    EXPECT_EQ(Text(pSetup->widthField()), Length(8));
    EXPECT_EQ(Text(pSetup->heightField()), Length(6));
    EXPECT_EQ(Text(pSetup->sizeInModelField()), Length(15));
    EXPECT_EQ(pSetup->fitToPageCheck()->state(), platform::kOnState);
    for (platform::TextField* pField : {pSetup->widthField(), pSetup->heightField(),
                                        pSetup->sizeInPrintField(), pSetup->sizeInModelField()})
        EXPECT_FALSE(pField->isEnabled());
    EXPECT_EQ(Text(pSetup->numberOfPagesField()), "1 Page");
    EXPECT_TRUE(pSetup->viewIsMeasurable());
    EXPECT_EQ(Text(pSetup->messageField()), "");

    pSetup->fitToPageCheck()->setState(platform::kOffState);
    pSetup->onFitToPageChanged(pSetup->fitToPageCheck());
    EXPECT_TRUE(pSetup->sizeInModelField()->isEnabled());
    EXPECT_EQ(Text(pSetup->messageField()), "");
    pSetup->sizeInModelField()->setStringValue(DocumentSetupController::lengthText(10));
    pSetup->onSizeInModelChanged(pSetup->sizeInModelField());
    EXPECT_TRUE(options->computeSizeFromScale());
    EXPECT_NEAR(options->printWidth(), 12.0f, 1e-4);
    EXPECT_NEAR(options->printHeight(), 9.0f, 1e-4);
    EXPECT_EQ(Text(pSetup->widthField()), Length(12));
    EXPECT_EQ(Text(pSetup->heightField()), Length(9));
    EXPECT_EQ(Text(pSetup->numberOfPagesField()), "2 Pages");
    EXPECT_EQ(options->numberOfPages(), 2);

    // Typing the width as it shows changes nothing; a new width keeps the view's proportions and
    // gives a pair whose smaller member is 1.
    options->setPrintHeight(5.0f);
    pSetup->widthField()->setStringValue(DocumentSetupController::lengthText(12));
    pSetup->onWidthChanged(pSetup->widthField());
    EXPECT_FLOAT_EQ(options->printHeight(), 5.0f);
    pSetup->widthField()->setStringValue(DocumentSetupController::lengthText(240));
    pSetup->onWidthChanged(pSetup->widthField());
    EXPECT_NEAR(options->printHeight(), 180.0f, 1e-3);
    EXPECT_NEAR(options->sizeInPrint(), 2.0f, 1e-5);
    EXPECT_NEAR(options->sizeInModel(), 1.0f, 1e-5);
    EXPECT_FALSE(options->computeSizeFromScale());

    const struct
    {
        float width;
        float height;
        const char* shown;
        bool bRed;
    } counts[] = {{40, 21, "10 Pages", true}, {24, 31.5f, "9 Pages", false}};
    for (const auto& row : counts)
    {
        SCOPED_TRACE(row.shown);
        options->setPrintWidth(row.width);
        options->setPrintHeight(row.height);
        pSetup->updateNumberOfPages();
        EXPECT_EQ(Text(pSetup->numberOfPagesField()), row.shown);
        const platform::ColorRef& color = pSetup->numberOfPagesField()->textColor();
        ASSERT_TRUE(color);
        EXPECT_EQ(color->redComponent() == 1.0 && color->greenComponent() == 0.0, row.bRed);
    }
    pSetup->onOKOrCancel(pSetup->cancelButton());
    platform::RunLoop::main().runUntilIdle();
}

// A perspective view cannot be scaled; a tilted parallel view may not measure true.
TEST_F(DocumentSetupTest, PerspectiveAndTiltedViewsSaySo)
{
    if (!HasModelView())
        GTEST_SKIP() << "no GL context";
    const struct
    {
        const char* what;
        P eye;
        CVector3d up;
        bool bPerspective;
        const char* message;
        bool bScaleEnabled;
    } rows[] = {
        {"perspective", P(0, 0, 100), CVector3d(0, 1, 0), true, "Perspective views are not scalable", false},
        {"tilted", P(0, -100, 100), CVector3d(0, 0, 1), false, "Warning:print may not be measurable", true},
        {"along an axis", P(0, -100, 0), CVector3d(0, 0, 1), false, "", true}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        Look(row.eye, row.up, row.bPerspective);
        m_pDocument->printOptions()->setFitToPage(false);
        DocumentSetupController* pSetup = RunSetup(nullptr);
        ASSERT_NE(pSetup, nullptr);
        EXPECT_EQ(Text(pSetup->messageField()), row.message);
        EXPECT_EQ(pSetup->sizeInPrintField()->isEnabled(), row.bScaleEnabled);
        EXPECT_EQ(pSetup->sizeInModelField()->isEnabled(), row.bScaleEnabled);
        EXPECT_TRUE(pSetup->widthField()->isEnabled());
        pSetup->onOKOrCancel(pSetup->cancelButton());
        platform::RunLoop::main().runUntilIdle();
    }
}

// OK stores the "Print." keys and nothing else; from the print warning it goes on to print on the
// next turn, from the menu it does not; Cancel stores nothing and prints nothing.
TEST_F(DocumentSetupTest, OKStoresAndPrintsOnlyOnTheWarningsRoad)
{
    if (!HasModelView())
        GTEST_SKIP() << "no GL context";
    Look(P(0, 0, 100), CVector3d(0, 1, 0));
    auto item = std::make_shared<platform::MenuItem>(platform::String(u"Document Setup..."),
                                                     "runDocumentSetup:", platform::String());
    const struct
    {
        const char* what;
        void* sender;
        bool bOK;
        bool bStores;
        size_t jobs;
    } rows[] = {{"Cancel from the warning", static_cast<void*>(m_pDocument), false, false, 0},
                {"Cancel from the menu", item.get(), false, false, 0},
                {"OK from the menu", item.get(), true, true, 0},
                {"OK from the warning", static_cast<void*>(m_pDocument), true, true, 1}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        const std::map<std::string, std::string> before = NamedOptions();
        const size_t jobs = m_pRecorder->jobs().size();
        DocumentSetupController* pSetup = RunSetup(row.sender);
        ASSERT_NE(pSetup, nullptr);
        EXPECT_EQ(pSetup->shouldContinuePrinting(), row.sender == static_cast<void*>(m_pDocument));
        // A scale the model does not hold yet.
        pSetup->fitToPageCheck()->setState(platform::kOffState);
        pSetup->onFitToPageChanged(pSetup->fitToPageCheck());
        pSetup->sizeInModelField()->setStringValue(
            DocumentSetupController::lengthText(row.bOK && row.jobs == 1 ? 20 : 10));
        pSetup->onSizeInModelChanged(pSetup->sizeInModelField());
        std::weak_ptr<DocumentSetupController> alive = pSetup->weak_from_this();
        pSetup->onOKOrCancel(row.bOK ? pSetup->okButton() : pSetup->cancelButton());
        EXPECT_EQ(Controller()->window()->attachedSheet(), nullptr);
        // Nothing prints before the next turn.
        EXPECT_EQ(m_pRecorder->jobs().size(), jobs);
        const std::map<std::string, std::string> after = NamedOptions();
        if (!row.bStores)
            EXPECT_EQ(after, before);
        else
        {
            EXPECT_NE(after, before);
            for (const auto& [key, value] : after)
                if (before.count(key) == 0 || before.at(key) != value)
                {
                    EXPECT_EQ(key.rfind("Print.", 0), 0u) << key;
                }
            for (const char* key : {"Print.Width", "Print.Height", "Print.FitToPage", "Print.LineWeight",
                                    "Print.ComputeSizeFromScale", "Print.SizeInPrint", "Print.SizeInModel",
                                    "Print.NumberOfPages"})
                EXPECT_EQ(after.count(key), 1u) << key;
        }
        platform::RunLoop::main().runUntilIdle();
        platform::BackgroundWork::finishAll(); // the printer's answer comes back from a worker
        EXPECT_EQ(m_pRecorder->jobs().size(), jobs + row.jobs);
        EXPECT_EQ(m_pDocument->printJob().lastOutcome().bPrinted, row.jobs == 1);
        EXPECT_TRUE(alive.expired());
    }
}

// The sheet answers its keys as its buttons: Return (or Enter) is OK, Escape and the close box are
// Cancel, and Return in a length field takes the typed length first. Keys given to the model window
// while the sheet is up go to the sheet; after it the window has no sheet and takes keys again.
TEST_F(DocumentSetupTest, ReturnIsOKAndEscapeAndTheCloseBoxAreCancel)
{
    if (!HasModelView())
        GTEST_SKIP() << "no GL context";
    Look(P(0, 0, 100), CVector3d(0, 1, 0));
    auto key = [](platform::Window* pWindow, char16_t character, unsigned flags = 0)
    {
        const platform::String text(std::u16string(1, character));
        return platform::Event::keyEvent(platform::Event::Type::KeyDown, platform::Point{}, flags, 0.0,
                                         pWindow, text, text, false, 0);
    };
    enum class How
    {
        ReturnKey,
        EnterKey,
        EscapeKey,
        CloseBox,
        ReturnInTheWidthField,
    };
    const struct
    {
        const char* what;
        How how;
        bool bStores;
    } rows[] = {{"Return", How::ReturnKey, true},
                {"Enter", How::EnterKey, true},
                {"Escape", How::EscapeKey, false},
                {"the close box", How::CloseBox, false},
                {"Return in the width field", How::ReturnInTheWidthField, true}};
    double modelLength = 10.0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        DocumentSetupController* pSetup = RunSetup(nullptr);
        ASSERT_NE(pSetup, nullptr);
        platform::Window* pModelWindow = Controller()->window();
        platform::Window* pSheet = pSetup->window();
        pSetup->fitToPageCheck()->setState(platform::kOffState);
        pSetup->onFitToPageChanged(pSetup->fitToPageCheck());
        // A scale the model does not hold yet, so that a store shows.
        modelLength += 1.0;
        pSetup->sizeInModelField()->setStringValue(DocumentSetupController::lengthText(modelLength));
        pSetup->onSizeInModelChanged(pSetup->sizeInModelField());
        const std::map<std::string, std::string> before = NamedOptions();
        // Command-Return and a letter are no buttons' keys: the sheet stays.
        pModelWindow->sendEvent(key(pModelWindow, u'\r', platform::kCommandKeyMask));
        pModelWindow->sendEvent(key(pModelWindow, u'a'));
        ASSERT_EQ(pModelWindow->attachedSheet(), pSheet);
        switch (row.how)
        {
        case How::ReturnKey:
            pModelWindow->sendEvent(key(pModelWindow, u'\r'));
            break;
        case How::EnterKey:
            pSheet->sendEvent(key(pSheet, platform::kEnterCharacter));
            break;
        case How::EscapeKey:
            pModelWindow->sendEvent(key(pModelWindow, platform::kEscapeCharacter));
            break;
        case How::CloseBox:
            pSheet->peerAskedToClose();
            break;
        case How::ReturnInTheWidthField:
            ASSERT_TRUE(pSheet->makeFirstResponder(pSetup->widthField()));
            pSetup->widthField()->setStringValue(DocumentSetupController::lengthText(4.0));
            pSheet->sendEvent(key(pSheet, u'\r'));
            EXPECT_FLOAT_EQ(pSetup->printOptions()->printWidth(), 4.0f);
            break;
        }
        EXPECT_EQ(pModelWindow->attachedSheet(), nullptr);
        EXPECT_FALSE(pSheet->isVisible());
        EXPECT_EQ(NamedOptions() != before, row.bStores);
        platform::RunLoop::main().runUntilIdle();
        // Free of the sheet, the model window's Escape reaches its tool again.
        int cancels = 0;
        Controller()->toolManager()->SelectTool(new CancelCounter(cancels), 1);
        pModelWindow->sendEvent(key(pModelWindow, platform::kEscapeCharacter));
        EXPECT_EQ(cancels, 1);
    }
}

// A sheet from the print warning that goes without its buttons (its window closed under it) is no
// OK: nothing prints.
TEST_F(DocumentSetupTest, ASheetClosedWithoutItsButtonsPrintsNothing)
{
    if (!HasModelView())
        GTEST_SKIP() << "no GL context";
    Look(P(0, 0, 100), CVector3d(0, 1, 0));
    DocumentSetupController* pSetup = RunSetup(m_pDocument);
    ASSERT_NE(pSetup, nullptr);
    ASSERT_TRUE(pSetup->shouldContinuePrinting());
    const size_t jobs = m_pRecorder->jobs().size();
    pSetup->window()->close();
    EXPECT_EQ(Controller()->window()->attachedSheet(), nullptr);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(m_pRecorder->jobs().size(), jobs);
}

// A viewport of no height has no proportions: the aspect is 1. Without a window's controller the
// sheet only beeps.
TEST_F(DocumentSetupTest, ZeroHeightViewportAndNoController)
{
    const int beeps = platform::beepCount();
    auto orphan = std::make_shared<DocumentSetupController>(nullptr, true);
    orphan->run();
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    EXPECT_EQ(orphan->window()->sheetParent(), nullptr);
    if (!HasModelView())
        GTEST_SKIP() << "no GL context";
    Look(P(0, 0, 100), CVector3d(0, 1, 0));
    Definition().SetViewport(0, 0, 400, 0);
    auto setup = std::make_shared<DocumentSetupController>(Controller(), false);
    setup->updateControls();
    EXPECT_FLOAT_EQ(setup->aspectRatio(), 1.0f);
    float width = 8.0f, height = 10.5f;
    setup->adjustWidthHeight(&width, &height);
    EXPECT_FLOAT_EQ(width, 8.0f);
    EXPECT_FLOAT_EQ(height, 8.0f);
}

// The sheet's window is built and shown under the Qt backend on Qt's off-screen platform.
TEST_F(DocumentSetupTest, TheSheetShowsUnderQtOffscreen)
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
    {
        auto setup = std::make_shared<DocumentSetupController>(nullptr, false);
        platform::Window* pWindow = setup->window();
        ASSERT_NE(pWindow, nullptr);
        pWindow->makeKeyAndOrderFront(nullptr);
        EXPECT_TRUE(pWindow->isVisible());
        setup->numberOfPagesField()->setStringValue(platform::String(u"10 Pages"));
        pWindow->display();
        platform::RunLoop::main().runUntilIdle();
        pWindow->orderOut(nullptr);
    }
    if (bOwnQt)
        platform::uninstallQtBackend();
}

} // namespace
