// The Model Info window's text and dimension pages.
#include "app/inspectors/textstylecontroller.h"

#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "foundation/color.h"
#include "model/root/korvantamodel.h"
#include "model/text/dimensionstyle.h"
#include "model/text/font.h"
#include "model/text/fontmanager.h"
#include "model/text/text.h"
#include "model/text/textstyle.h"
#include "model/undo/undomanager.h"
#include "platform/colors/colorwell.h"
#include "platform/menus/menu.h"
#include "platform/qt/qtbackend.h"
#include "platform/qt/qtpeers.h"
#include "platform/text/fontpanel.h"
#include "platform/text/fonts.h"
#include "platform/views/drawer.h"
#include "platform/views/matrix.h"
#include "platform/views/popupbutton.h"
#include "platform/views/responder.h"
#include "platform/views/slider.h"
#include "platform/views/window.h"
#include "tests/support/document_helpers.h"
#include "tests/support/offscreenqt_helpers.h"

namespace
{

using P = kvtest::DocumentTest::P;

// Makes a page by its class name and returns it as the concrete type, or null if the name yields
// no page or one of another class. The cast is tried before ownership is given up: on a mismatch
// the first pointer still owns the page and deletes it, and on success release() leaves the new
// pointer as the sole owner.
template <class Page> std::unique_ptr<Page> MakePage(const char* className)
{
    std::unique_ptr<PropertiesController> page = MakePropertiesController(className);
    auto* typed = dynamic_cast<Page*>(page.get());
    if (typed == nullptr)
        return nullptr;
    page.release();
    return std::unique_ptr<Page>(typed);
}

// Gives each test an active document with a built-in model, fixed test fonts and one shared font.
// Tests make a page with MakePage, ask for its view() before touching its outlets, and set up
// styles under CUndoSuspend so that UndoSteps() counts only what the page does.
class TextPagesTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        // Fonts come from the test data, so that names such as "Nimbus Sans" do not depend on what
        // the machine has installed.
        ASSERT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/platform/fonts/fonts.conf"));
        RegisterTextPages();
        m_pDocument = std::make_unique<KorvantaDocument>();
        m_pDocument->GetDoc()->Activate();
        BuildIn(m_pDocument->GetModel());
        // The font manager is shared by the whole process, so it is reset here and again in
        // TearDown() to keep one test's font choice out of the next.
        platform::FontManager::shared().reset();
        // The font the model's texts already share, made outside any undo operation.
        CUndoSuspend suspend(true);
        // Kept as a raw pointer and compared by address later, which shows that an undo brings
        // back this very font and not an equal copy.
        pShared =
            Model()->GetFontManager()->GetFont(CString(u"Nimbus Sans"), false, false, 12, 0, false, 10.0);
    }
    void TearDown() override
    {
        // The document goes before the base fixture is torn down, since it was created on top of
        // it in SetUp().
        platform::FontManager::shared().reset();
        m_pDocument.reset();
        kvtest::DocumentTest::TearDown();
    }
    CKorvantaModel* Model() const { return m_pDocument->GetModel(); }
    int UndoSteps() const { return Model()->GetUndoManager()->GetUndoStackSize(); }
    // The font panel's change as the window hands it to the page shown.
    static void ChangeFont(PropertiesController& page, double size)
    {
        // Sets only the size, so the change asks for nothing else. The page takes the change from
        // the manager during the action; it is emptied afterwards so that no later action can
        // apply it again.
        platform::FontManager& manager = platform::FontManager::shared();
        platform::FontChange change;
        change.size = size;
        manager.setPendingChange(change);
        EXPECT_TRUE(platform::sendAction("changeFont:", &page, &manager));
        manager.setPendingChange({});
    }

    std::unique_ptr<KorvantaDocument> m_pDocument;
    CKvFont* pShared = nullptr;
};

} // namespace

TEST_F(TextPagesTest, PagesAreFoundByClassWithTheirNibsAndLabels)
{
    auto text = MakePage<TextStyleController>("TextStyleController");
    auto dimensions = MakePage<DimStyleController>("DimStyleController");
    ASSERT_TRUE(text && dimensions);
    EXPECT_EQ(std::string(text->nibFilename()), "ModelTextInfo");
    EXPECT_EQ(std::string(dimensions->nibFilename()), "ModelDimensionInfo");
    EXPECT_EQ(text->label().utf8(), "Text");
    EXPECT_EQ(dimensions->label().utf8(), "Dimensions");
    // The class check accepts the base class name as well as the page's own, but not a sibling
    // page's.
    EXPECT_TRUE(text->isKindOfClass("PropertiesController"));
    EXPECT_FALSE(text->isKindOfClass("DimStyleController"));
    ASSERT_NE(text->view(), nullptr);
    ASSERT_NE(dimensions->view(), nullptr);
    EXPECT_NE(text->leaderFocusView, nullptr);
    EXPECT_NE(dimensions->expertDimensionsDrawer, nullptr);
}

TEST_F(TextPagesTest, TheTextPageShowsTheStyle)
{
    auto page = MakePage<TextStyleController>("TextStyleController");
    ASSERT_NE(page->view(), nullptr);
    CTextStyle* pStyle = Model()->GetTextStyle();
    ASSERT_EQ(page->textStyle(), pStyle);
    // The arrow tag is 21421 plus the arrow type, so type 3 gives 21424. Leader type 1 gives 21427
    // and type 2 gives 21426. The last two rows expect 21426 only because the second row left it
    // there, so the order of the rows matters.
    struct Case
    {
        int arrow;
        int leader;
        int arrowTag;
        int leaderTag; // the leader popup's tag afterwards
    };
    // Leader type 0 (and any other but 1 and 2) leaves the popup as it was.
    const Case cases[] = {
        {0, 1, 21421, 21427}, {3, 2, 21424, 21426}, {4, 0, 21425, 21426}, {2, 7, 21423, 21426}};
    for (const Case& c : cases)
    {
        {
            CUndoSuspend suspend(true);
            pStyle->SetArrowType(c.arrow);
            pStyle->SetLeaderType(c.leader);
            pStyle->SetScreenTextColor(tavrel::utils::CColor(255, 0, 0, 255));
            pStyle->SetLeaderTextColor(tavrel::utils::CColor(0, 0, 255, 255));
        }
        // The page has not been activated and the style was changed behind its back, so it is told
        // to read the style again.
        page->updateControls();
        EXPECT_EQ(page->arrowTypePopup->tagOfSelectedItem(), c.arrowTag) << c.arrow;
        EXPECT_EQ(page->leaderTypePopup->tagOfSelectedItem(), c.leaderTag) << c.leader;
    }
    EXPECT_EQ(ColorFromNSColor(page->screenTextColorWell->color()), tavrel::utils::CColor(255, 0, 0, 255));
    EXPECT_EQ(ColorFromNSColor(page->leaderTextColorWell->color()), tavrel::utils::CColor(0, 0, 255, 255));
}

// Two font changes in a row give one undo step; after switching pages and back the next change gives
// a new one. The focus chooses the font: the screen text's, then the leader text's.
TEST_F(TextPagesTest, FontChangesFoldIntoOneStepUntilThePageIsLeft)
{
    auto page = MakePage<TextStyleController>("TextStyleController");
    ASSERT_NE(page->view(), nullptr);
    CTextStyle* pStyle = Model()->GetTextStyle();
    {
        // Both fonts start as the shared one, so each later check can tell a changed font from an
        // untouched one.
        CUndoSuspend suspend(true);
        pStyle->SetScreenFont(pShared, false);
        pStyle->SetLeaderFont(pShared, false);
    }
    page->activate();
    const int before = UndoSteps();
    ChangeFont(*page, 20);
    ChangeFont(*page, 24);
    // Sizes 20 and 24 arrive without the page being left in between, so the second joins the first
    // step. The leader font keeps its pointer, because the focus is on the screen text.
    EXPECT_EQ(UndoSteps(), before + 1);
    EXPECT_EQ(Model()->GetUndoManager()->GetUndoNameId(), 20648u);
    EXPECT_EQ(pStyle->GetScreenFont()->GetPointSize(), 24);
    EXPECT_EQ(pStyle->GetLeaderFont(), pShared);
    // Another page shown, then this one again.
    page->deactivate();
    page->activate();
    // The focus is moved after activate(), so the next change goes to the leader text (focus 1)
    // and leaves the screen font at 24.
    page->setFocusFromView(page->leaderFocusView);
    EXPECT_EQ(page->textFocus(), 1);
    ChangeFont(*page, 30);
    EXPECT_EQ(UndoSteps(), before + 2);
    EXPECT_EQ(pStyle->GetLeaderFont()->GetPointSize(), 30);
    EXPECT_EQ(pStyle->GetScreenFont()->GetPointSize(), 24);
    // The undo takes the whole folded step back.
    m_pDocument->GetDoc()->Undo();
    m_pDocument->GetDoc()->Undo();
    EXPECT_EQ(pStyle->GetScreenFont(), pShared);
    EXPECT_EQ(pStyle->GetLeaderFont(), pShared);
}

TEST_F(TextPagesTest, TheFocusFollowsTheBoxesAndFontNamesRead)
{
    auto page = MakePage<TextStyleController>("TextStyleController");
    ASSERT_NE(page->view(), nullptr);
    EXPECT_TRUE(page->isFocus(page->screenFocusView));
    // Using a box's font button moves the focus to that box, so the font panel edits the text it
    // was opened for.
    page->showFontPanel(page->leaderFontPanelButton);
    EXPECT_TRUE(page->isFocus(page->leaderFocusView));
    EXPECT_FALSE(page->isFocus(page->screenFocusView));
    // An unknown focus number is ignored and the old focus, 1, stays; a null view, by contrast,
    // puts it back to 0.
    page->setFocus(5);
    EXPECT_EQ(page->textFocus(), 1);
    page->setFocusFromView(nullptr);
    EXPECT_EQ(page->textFocus(), 0);
    // Asking for the focused font gives a style without one its default.
    EXPECT_TRUE(Model()->GetTextStyle()->HasLeaderFont());

    EXPECT_EQ(TextStyleController::fontDisplayName(nullptr).utf8(), "");
    platform::Font font;
    font.family = "Nimbus Sans";
    font.bold = true;
    // The size is cut to a whole number in the name, not rounded: 12.9 reads as 12.
    font.size = 12.9;
    EXPECT_EQ(TextStyleController::fontDisplayName(&font).utf8(), "Nimbus Sans Bold 12");

    // Without a model nothing changes.
    CKorvantaModel::SetActiveModel(nullptr);
    EXPECT_EQ(page->textStyle(), nullptr);
    page->setFocus(1);
    EXPECT_EQ(page->textFocus(), 0);
    page->updateControls();
    page->activate();
    page->deactivate();
}

TEST_F(TextPagesTest, SelectedTextsTakeTheStyleInOneStepAndTheSelectAllActionsDoNothing)
{
    auto page = MakePage<TextStyleController>("TextStyleController");
    ASSERT_NE(page->view(), nullptr);
    // An edge for both texts to be attached to.
    CEdge* pEdge = E(P(0, 0, 0), P(10, 0, 0));
    CText* pTexts[2];
    {
        CUndoSuspend suspend(true);
        for (CText*& pText : pTexts)
        {
            pText = static_cast<CText*>(Model()->GetRootComponent()->AddEntity(new CText(
                CString(u"Note"), 2, CPointRef(pEdge), tavrel::geometry::CVector3d(0, 0, 1), true)));
            pText->SetFont(pShared, false);
        }
        // Set after both texts exist, so they cannot have picked up arrow type 3 when they were
        // made and must get it from the update action.
        Model()->GetTextStyle()->SetArrowType(3);
    }
    Model()->GetSelectionSet().Clear(true);
    for (CText* pText : pTexts)
        Model()->GetSelectionSet().Add(pText, true);
    const int before = UndoSteps();
    // The page answers to these action names, so sending succeeds, but neither the undo stack nor
    // the selection of two may change.
    for (const char* action : {"onSelectAllScreenText:", "onSelectAllLeaderText:", "onArrowTypeChanged:"})
        EXPECT_TRUE(platform::sendAction(action, page.get(), nullptr));
    EXPECT_EQ(UndoSteps(), before);
    EXPECT_EQ(Model()->GetSelectionSet().size(), 2);
    EXPECT_TRUE(platform::sendAction("onUpdateSelectedText:", page.get(), nullptr));
    // Two texts are changed, yet one undo step covers both.
    EXPECT_EQ(UndoSteps(), before + 1);
    EXPECT_EQ(Model()->GetUndoManager()->GetUndoNameId(), 20095u);
    for (CText* pText : pTexts)
        EXPECT_EQ(pText->GetArrowType(), 3);
}

TEST_F(TextPagesTest, TheDimensionPageShowsTheStyleAndEnablesItsDependentControls)
{
    auto page = MakePage<DimStyleController>("DimStyleController");
    ASSERT_NE(page->view(), nullptr);
    EXPECT_DOUBLE_EQ(page->hideOutOfPlaneSlider->minValue(), 0.001);
    EXPECT_DOUBLE_EQ(page->hideOutOfPlaneSlider->maxValue(), 0.999);
    CDimensionStyle* pStyle = Model()->GetDimensionStyle();
    ASSERT_EQ(page->dimensionStyle(), pStyle);
    {
        // The values are chosen so that the page must show both enabled and disabled controls:
        // hiding off, text not aligned, non-associative marking on.
        CUndoSuspend suspend(true);
        pStyle->SetHideSmall(false);
        pStyle->SetSmallSize(0.25);
        pStyle->SetArrowType(2);
        pStyle->SetTextAligned(false);
        pStyle->SetShowNonAssociative(true);
        pStyle->SetFont(pShared, false);
    }
    page->activate();
    ASSERT_NE(page->font(), nullptr);
    EXPECT_EQ(page->font()->family, "Nimbus Sans");
    // A clear "hide small" shows a disabled slider at the size.
    EXPECT_FALSE(page->hideSmallSlider->isEnabled());
    EXPECT_DOUBLE_EQ(page->hideSmallSlider->doubleValue(), 0.25);
    EXPECT_EQ(page->hideSmallCheck->state(), platform::kOffState);
    // The same tag rule as on the text page: 21421 plus arrow type 2.
    EXPECT_EQ(page->arrowTypePopup->tagOfSelectedItem(), 21423);
    EXPECT_TRUE(page->overrideColorWell->isEnabled());
    EXPECT_EQ(page->textOrientationRadio->tagOfSelectedItem(), 0);
    // Text that is not aligned selects the cell with tag 0, and the text position has no use
    // there, so its popup is disabled.
    EXPECT_FALSE(page->textPositionPopup->isEnabled());
    // The orientation cells: tag 1 enables the text position, tag 0 disables it.
    platform::Matrix& radio = *page->textOrientationRadio;
    radio.selectCellAtRow(1, 0);
    // The sender is the selected cell here and the matrix itself in the next call; the handler
    // accepts either.
    platform::sendAction("onTextOrientationChanged:", page.get(), radio.selectedCell());
    EXPECT_TRUE(page->textPositionPopup->isEnabled());
    radio.selectCellAtRow(0, 0);
    platform::sendAction("onTextOrientationChanged:", page.get(), &radio);
    EXPECT_FALSE(page->textPositionPopup->isEnabled());
    // No selection changes nothing.
    radio.selectCellAtRow(1, 0);
    platform::sendAction("onTextOrientationChanged:", page.get(), &radio);
    radio.deselectAllCells();
    platform::sendAction("onTextOrientationChanged:", page.get(), &radio);
    EXPECT_TRUE(page->textPositionPopup->isEnabled());
    // Enabled by hand first, so that the disabled state below can only come from the action.
    page->hideOutOfPlaneSlider->setEnabled(true);
    platform::sendAction("onHideOutOfPlaneChanged:", page.get(), page->hideOutOfPlaneCheck);
    EXPECT_FALSE(page->hideOutOfPlaneSlider->isEnabled());
    // The other actions change nothing.
    const int before = UndoSteps();
    for (const char* action :
         {"onSelectAllDimensions:", "onUpdateSelectedDimensions:", "onArrowTypeChanged:"})
        EXPECT_TRUE(platform::sendAction(action, page.get(), page->arrowTypePopup));
    EXPECT_EQ(UndoSteps(), before);
    page->deactivate();
}

TEST_F(TextPagesTest, TheExpertDrawerIsSizedToTheWindowOnlyTheFirstTime)
{
    auto page = MakePage<DimStyleController>("DimStyleController");
    ASSERT_NE(page->view(), nullptr);
    // The drawer is inset 10 on each side and hangs below the window: width 400 - 20 = 380, x 100
    // + 10 = 110, y 400 - 120 = 280, with y growing upwards.
    platform::Window window(platform::Rect{100, 400, 400, 300}, platform::kTitledWindowMask);
    window.contentView()->addSubview(page->view());
    window.orderFront(nullptr);
    platform::Drawer& drawer = *page->expertDimensionsDrawer;
    platform::sendAction("onShowExpertDimensions:", page.get(), nullptr);
    EXPECT_EQ(drawer.state(), platform::kDrawerOpenState);
    EXPECT_EQ(drawer.parentWindow(), &window);
    EXPECT_EQ(drawer.contentSize(), (platform::Size{380, 120}));
    EXPECT_EQ(drawer.drawerWindow()->frame(), (platform::Rect{110, 280, 380, 120}));
    // The same action closes an open drawer, so the third one below opens it again.
    platform::sendAction("onShowExpertDimensions:", page.get(), nullptr);
    EXPECT_EQ(drawer.state(), platform::kDrawerClosedState);
    // Sizing it to the window again would give 500 - 20 = 480; the drawer keeps the 300 by 80 it
    // was given while closed.
    window.setContentSize(platform::Size{500, 300});
    drawer.setContentSize(platform::Size{300, 80});
    platform::sendAction("onShowExpertDimensions:", page.get(), nullptr);
    EXPECT_EQ(drawer.contentSize(), (platform::Size{300, 80}));
    // Leaving the page closes the drawer.
    page->deactivate();
    EXPECT_EQ(drawer.state(), platform::kDrawerClosedState);
    // The window is declared after the page and so is destroyed first; the view is taken out of it
    // beforehand.
    page->view()->removeFromSuperview();
}

// ---- under the Qt backend on its off-screen platform

namespace
{

// Runs the same setup with the Qt backend in place, so that windows and controls have real widgets
// as peers.
class TextPagesOnQtTest : public UnderOffscreenQt<TextPagesTest>
{
};

} // namespace

// The pages' controls show through peers; a click on the leader box at the window's widget moves the
// focus there, and the expert drawer opens as a window of its own beside the page's window.
TEST_F(TextPagesOnQtTest, ThePagesShowThroughTheirPeers)
{
    auto text = MakePage<TextStyleController>("TextStyleController");
    auto dimensions = MakePage<DimStyleController>("DimStyleController");
    ASSERT_TRUE(text && dimensions);
    platform::Window window(platform::Rect{100, 400, 410, 356}, platform::kTitledWindowMask);
    window.contentView()->addSubview(text->view());
    window.makeKeyAndOrderFront(nullptr);
    text->activate();
    ASSERT_NE(window.peer(), nullptr);
    EXPECT_NE(text->arrowTypePopup->peer(), nullptr);
    QWidget* area = platform::qt::widgetOfWindowPeer(window.peer());
    ASSERT_NE(area, nullptr);
    // The leader box spans window y 114 to 208: a press clear of its controls, at (300, 118).
    const QPointF at(300.0, 356.0 - 118.0);
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    {
        // The buttons argument tells what is held after the event: the left button on the press,
        // none on the release.
        QMouseEvent event(type, at, area->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(area, &event);
    }
    EXPECT_EQ(text->textFocus(), 1);
    text->deactivate();
    // The text page leaves the window before the dimension page takes its place.
    text->view()->removeFromSuperview();

    window.contentView()->addSubview(dimensions->view());
    {
        CUndoSuspend suspend(true);
        Model()->GetDimensionStyle()->SetFont(pShared, false);
    }
    dimensions->activate();
    platform::sendAction("onShowExpertDimensions:", dimensions.get(), nullptr);
    platform::Window* pDrawerWindow = dimensions->expertDimensionsDrawer->drawerWindow();
    EXPECT_NE(pDrawerWindow->peer(), nullptr);
    EXPECT_TRUE(pDrawerWindow->isVisible());
    // The same inset as in the plain drawer test, for a window 410 wide: 410 - 20 = 390.
    EXPECT_EQ(pDrawerWindow->frame(), (platform::Rect{110, 280, 390, 120}));
    // Leaving the page must also hide the drawer's own window, which would otherwise stay on
    // screen without its page.
    dimensions->deactivate();
    EXPECT_FALSE(pDrawerWindow->isVisible());
    dimensions->view()->removeFromSuperview();
}
