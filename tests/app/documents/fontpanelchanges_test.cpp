// The font panel's choice applied to the selected texts and dimensions and to the text style.
#include "app/documents/fontpanelchanges.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "foundation/notificationcenter.h"
#include "model/root/korvantamodel.h"
#include "model/text/dimensionlinear.h"
#include "model/text/font.h"
#include "model/text/fontmanager.h"
#include "model/text/text.h"
#include "model/text/textstyle.h"
#include "model/undo/undomanager.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtbackend.h"
#include "platform/qt/qtfontpanel.h"
#include "platform/text/fonts.h"
#include "platform/views/event.h"
#include "platform/views/responder.h"
#include "platform/views/window.h"
#include "tests/support/document_helpers.h"
#include "tests/support/offscreenqt_helpers.h"
#include "tests/support/recordingview_helpers.h"
#include "view/textprovider.h"

namespace
{

using P = kvtest::DocumentTest::P;

// Gives each test a document whose model holds one edge and one 12-point font. Texts and
// dimensions hang on the edge and start with that font, so a test can tell by comparing pointers
// whether a font was replaced, shared or given back.
class FontPanelChangesTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        ASSERT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/platform/fonts/fonts.conf"));
        m_pDocument = std::make_unique<KorvantaDocument>();
        m_pDocument->GetDoc()->Activate();
        // Has to come before E(), which builds the edge in the model named here.
        BuildIn(m_pDocument->GetModel());
        // The font manager is shared by the whole process, so state left by an earlier test is
        // cleared here and again in TearDown.
        platform::FontManager::shared().reset();
        pEdge = E(P(0, 0, 0), P(10, 0, 0));
        // The font the model's texts already share, made outside any undo operation.
        CUndoSuspend suspend(true);
        pShared =
            Model()->GetFontManager()->GetFont(CString(u"Nimbus Sans"), false, false, 12, 0, false, 10.0);
    }
    // The text style's change in an undo operation of its own, as the text tool's font change and the
    // text page make it (20095: "Edit Text").
    void ApplyToTextStyle(const platform::FontManager& manager, int which)
    {
        CUndoManager* pUndo = Model()->GetUndoManager();
        pUndo->StartOperation(20095, false, false);
        // The value of which picks the style's font: with 1 the screen font changes and the leader
        // font stays as it was.
        ApplyFontToTextStyle(Model(), manager, which);
        pUndo->CommitOperation(3);
    }
    void TearDown() override
    {
        platform::FontManager::shared().reset();
        // The document goes before the base class takes down what its SetUp prepared, the reverse
        // of the order in which they were made.
        m_pDocument.reset();
        kvtest::DocumentTest::TearDown();
    }
    CKorvantaModel* Model() const { return m_pDocument->GetModel(); }
    void Select(std::initializer_list<CEntity*> entities)
    {
        // Replaces the selection rather than adding to it, so entities from an earlier call do not
        // receive the next font change.
        Model()->GetSelectionSet().Clear(true);
        for (CEntity* pEntity : entities)
            Model()->GetSelectionSet().Add(pEntity, true);
    }
    CText* AddText()
    {
        // With undo suspended, adding the text and giving it a font leave no step behind, and a
        // later Undo() takes back the font change alone.
        CUndoSuspend suspend(true);
        auto* pText = static_cast<CText*>(Model()->GetRootComponent()->AddEntity(
            new CText(CString(u"Note"), 2, CPointRef(pEdge), tavrel::geometry::CVector3d(0, 0, 1), true)));
        pText->SetFont(pShared, false);
        return pText;
    }
    CDimension* AddDimension()
    {
        CUndoSuspend suspend(true);
        // Measures between the two ends of the edge, from (0, 0, 0) to (10, 0, 0).
        auto* pDimension = static_cast<CDimension*>(Model()->GetRootComponent()->AddEntity(
            new CDimensionLinear(CPointRef(pEdge->GetStart()), CPointRef(pEdge->GetEnd()))));
        pDimension->SetFont(pShared, false);
        return pDimension;
    }
    // The panel's change, sent to the document as the font manager sends it.
    void ChangeFont(const platform::FontChange& change)
    {
        platform::FontManager& manager = platform::FontManager::shared();
        // The change must be pending before the action is sent, because the receiver gets only the
        // manager and works out the new font from it. It is cleared afterwards so that a later
        // conversion does not apply it again.
        manager.setPendingChange(change);
        platform::sendAction("changeFont:", m_pDocument.get(), &manager);
        manager.setPendingChange({});
    }

    std::unique_ptr<KorvantaDocument> m_pDocument;
    CEdge* pEdge = nullptr;
    CKvFont* pShared = nullptr;
};

} // namespace

// Two texts sharing a font get one new shared font in one undoable step, named for texts; the size
// goes to whole points (13.7 to 13); the undo gives the old font back.
TEST_F(FontPanelChangesTest, TextsSharingAFontGetOneNewFontInOneStep)
{
    CText* pFirst = AddText();
    CText* pSecond = AddText();
    // The edge has no font to change. It is selected to show that other entities beside the texts
    // neither hide them nor disturb the change.
    Select({pFirst, pSecond, pEdge});
    EXPECT_TRUE(SelectionContainsText(Model()));
    EXPECT_FALSE(SelectionContainsDimension(Model()));
    CUndoManager* pUndo = Model()->GetUndoManager();
    const int steps = pUndo->GetUndoStackSize();
    // Fields left unset keep what the old font has: italic is not set here, so the new font stays
    // upright.
    platform::FontChange change;
    change.family = "DejaVu Sans";
    change.bold = true;
    change.size = 13.7;
    ChangeFont(change);
    CKvFont* pNew = pFirst->GetFont();
    ASSERT_NE(pNew, nullptr);
    EXPECT_NE(pNew, pShared);
    // Compares pointers, not looks: both texts must hold the very same font object, not two equal
    // ones.
    EXPECT_EQ(pSecond->GetFont(), pNew);
    EXPECT_EQ(pNew->GetFaceName(), CString(u"DejaVu Sans"));
    EXPECT_TRUE(pNew->IsBold());
    EXPECT_FALSE(pNew->IsItalic());
    EXPECT_EQ(pNew->GetPointSize(), 13);
    EXPECT_EQ(pUndo->GetUndoStackSize(), steps + 1);
    EXPECT_EQ(pUndo->GetUndoNameId(), 20095u);
    // One undo is enough for both texts, since their changes were counted as a single step.
    m_pDocument->GetDoc()->Undo();
    EXPECT_EQ(pFirst->GetFont(), pShared);
    EXPECT_EQ(pSecond->GetFont(), pShared);
}

// Dimensions take the font the same way; a dimension beside a text gets it in its own step, named for
// dimensions.
TEST_F(FontPanelChangesTest, DimensionsTakeTheFontInAStepOfTheirOwn)
{
    CDimension* pDimension = AddDimension();
    CText* pText = AddText();
    Select({pDimension, pText});
    EXPECT_TRUE(SelectionContainsDimension(Model()));
    CUndoManager* pUndo = Model()->GetUndoManager();
    const int steps = pUndo->GetUndoStackSize();
    platform::FontChange change;
    // Only italic is set, so the family and the 12 points checked below come from the old font.
    change.italic = true;
    ChangeFont(change);
    ASSERT_NE(pDimension->GetFont(), nullptr);
    EXPECT_TRUE(pDimension->GetFont()->IsItalic());
    EXPECT_EQ(pDimension->GetFont()->GetFaceName(), CString(u"Nimbus Sans"));
    EXPECT_EQ(pDimension->GetFont()->GetPointSize(), 12);
    // Although the two changes are separate steps, the second must end up with the font object the
    // first one made.
    EXPECT_EQ(pDimension->GetFont(), pText->GetFont());
    EXPECT_EQ(pUndo->GetUndoStackSize(), steps + 2);
    // The name to undo next is the dimensions' one, so their step lies on top of the texts' step,
    // even though the dimension was selected first.
    EXPECT_EQ(pUndo->GetUndoNameId(), 21439u);
}

// Without a selection the text tool's changes go to the text style's leader font; a change that
// keeps the font changes nothing.
TEST_F(FontPanelChangesTest, TheTextStyleTakesTheFontUnlessTheSenderKeepsIt)
{
    CTextStyle* pStyle = Model()->GetTextStyle();
    ASSERT_NE(pStyle, nullptr);
    {
        CUndoSuspend suspend(true);
        // Both fonts start as the same object, so a change to one that spilled over to the other
        // would show.
        pStyle->SetLeaderFont(pShared, false);
        pStyle->SetScreenFont(pShared, false);
    }
    platform::FontManager& manager = platform::FontManager::shared();
    platform::FontChange same;
    // Family and size equal those of pShared, so the converted font is no different and the style
    // must keep the same pointer instead of taking an equal copy.
    same.family = "Nimbus Sans";
    same.size = 12.0;
    manager.setPendingChange(same);
    ApplyToTextStyle(manager, 0);
    EXPECT_EQ(pStyle->GetLeaderFont(), pShared);
    platform::FontChange bigger;
    bigger.size = 20.0;
    manager.setPendingChange(bigger);
    ApplyToTextStyle(manager, 1);
    // Cleared before the ASSERT below, which would leave the test at once if it failed.
    manager.setPendingChange({});
    ASSERT_NE(pStyle->GetScreenFont(), nullptr);
    EXPECT_EQ(pStyle->GetScreenFont()->GetPointSize(), 20);
    EXPECT_EQ(pStyle->GetLeaderFont(), pShared);
    // Nothing without a model; no font for the selection is told.
    ApplyFontToTextStyle(nullptr, manager, 1);
    ApplyFontToSelectedTexts(nullptr, manager);
    EXPECT_EQ(GetSelectionFont(m_pDocument->GetDoc()), nullptr);
    EXPECT_EQ(NSFontFromKvFont(nullptr), nullptr);
    const auto font = NSFontFromKvFont(pShared);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->family, "Nimbus Sans");
    EXPECT_EQ(font->size, 12.0);
}

// ---- on Qt's off-screen platform: the editor and the font panel show through their peers

namespace
{

class TextEditingOnQtTest : public UnderOffscreenQt<testing::Test>
{
protected:
    static void TearDownTestSuite()
    {
        // The test leaves the shared manager with a font panel peer, so the manager is reset while
        // the off-screen Qt set up by the base class is still there.
        platform::FontManager::shared().reset();
        UnderOffscreenQt::TearDownTestSuite();
    }
};

// Receives the panel's change as the document would, and converts its font.
class FontChangeReceiver : public platform::Responder
{
public:
    const platform::ActionTable* actionTable() const override
    {
        // Built once and shared by all receivers, so the handler captures nothing and finds its
        // object through the responder passed in. The sender must point to a
        // platform::FontManager, as the cast from void* cannot check it.
        static const platform::ActionTable table = {
            {"changeFont:", [](platform::Responder& r, void* sender)
             {
                 auto& self = static_cast<FontChangeReceiver&>(r);
                 self.font = static_cast<platform::FontManager*>(sender)->convertFont(self.font);
             }}};
        return &table;
    }
    // Both input and result: the test puts the starting font here, and each change replaces it
    // with the converted one.
    std::shared_ptr<const platform::Font> font;
};

} // namespace

TEST_F(TextEditingOnQtTest, TheEditorAndTheFontPanelShowThroughTheirPeers)
{
    ASSERT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/platform/fonts/fonts.conf"));
    kvtest::RecordingView view;
    class Heard : public IObserver
    {
    public:
        // The cast relies on the notification carrying an IUserText, so this observer suits only
        // the notification it is registered for below.
        void OnNotify(const char*, void* data) override { text = static_cast<IUserText*>(data)->GetText(); }
        CString text;
    } heard;
    CNotificationCenter::GetInstance()->AddObserver("EndEditingNotificaiton", &heard);
    // Editing starts with "Old" in place, yet the test expects "Door" and not "OldDoor": the first
    // typed key has to replace the given text.
    CreateTextProvider()->StartEditing(&view, tavrel::geometry::CPoint3d(200, 300, 0), 9, 0, CString(u"Old"),
                                       nullptr, false);
    TextEditor* pEditor = TextEditor::sharedTextEditor();
    platform::Window* pWindow = pEditor->window();
    ASSERT_NE(pWindow->peer(), nullptr);
    ASSERT_NE(pEditor->textView()->peer(), nullptr);
    EXPECT_TRUE(pWindow->isVisible());
    EXPECT_EQ(pWindow->level(), platform::kStatusWindowLevel);
    // The closing \r ends the editing and is not part of the text. Each of the five characters is
    // sent as a key down and a key up, ten events in all.
    for (char16_t key : std::u16string(u"Door\r"))
    {
        const platform::String characters(std::u16string(1, key));
        for (auto type : {platform::Event::Type::KeyDown, platform::Event::Type::KeyUp})
            pWindow->sendEvent(
                platform::Event::keyEvent(type, {}, 0, 0.0, pWindow, characters, characters, false, 0));
    }
    // Lets work queued on the run loop finish before the text and the window's visibility are
    // checked.
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(heard.text, CString(u"Door"));
    EXPECT_FALSE(pWindow->isVisible());
    // The observer is a local object, so the notification center must let go of it before the test
    // returns.
    CNotificationCenter::GetInstance()->RemoveObserver(&heard);

    platform::FontManager& manager = platform::FontManager::shared();
    FontChangeReceiver receiver;
    receiver.font = platform::FindFont("Nimbus Sans", false, false, 12.0);
    platform::Responder* before = platform::applicationResponder();
    // The panel's choice reaches the receiver through the application responder. The former one is
    // put back at the end, because the receiver lives only as long as this test.
    platform::setApplicationResponder(&receiver);
    manager.setSelectedFont(receiver.font);
    manager.orderFrontFontPanel();
    ASSERT_NE(manager.peer(), nullptr);
    EXPECT_NE(platform::fontChooserOf(manager.peer()), nullptr);
    EXPECT_TRUE(manager.chooseFont("Nimbus Sans", false, false, 18.0));
    // The font can change only in the receiver's handler, so going from 12 to 18 shows that
    // chooseFont sent changeFont: and that convertFont applied the choice.
    EXPECT_EQ(receiver.font->size, 18.0);
    EXPECT_EQ(receiver.font->family, "Nimbus Sans");
    manager.orderOutFontPanel();
    platform::setApplicationResponder(before);
}
