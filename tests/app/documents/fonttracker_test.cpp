/*
 * Checks which events make a document's font tracker refresh, using two documents side by side so
 * that each event can be shown to reach the right one. The fixture activates only the first
 * document and builds an edge in its model. Each test reads both refresh counts before it acts and
 * then compares differences, so refreshes made during set-up don't matter. Selection changes, tool
 * pushes and posted notifications are the three kinds of trigger covered.
 */
#include "app/documents/fonttracker.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "platform/base/notifications.h"
#include "platform/base/runloop.h"
#include "tests/support/document_helpers.h"
#include "view/document/basedoc.h"
#include "view/tool.h"
#include "view/toolmanager.h"

namespace
{

constexpr UINT kTextTool = 21405;
constexpr UINT kLineTool = 21020;

class FontTrackerTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        m_pFirst = std::make_unique<KorvantaDocument>();
        m_pSecond = std::make_unique<KorvantaDocument>();
        // The selection test depends on this: the first model has to be the active one for its
        // selection to count.
        m_pFirst->GetDoc()->Activate();
        BuildIn(m_pFirst->GetModel());
        m_pEdge = E(P(0, 0, 0), P(1, 0, 0));
    }
    void TearDown() override
    {
        m_pFirst.reset();
        m_pSecond.reset();
        // The main run loop is shared by the whole process, so it is reset once both documents are
        // gone and nothing queued reaches the next test.
        platform::RunLoop::main().reset();
        kvtest::DocumentTest::TearDown();
    }
    static int Refreshes(const KorvantaDocument& document)
    {
        return document.fontTracker()->GetRefreshCount();
    }

    std::unique_ptr<KorvantaDocument> m_pFirst;
    std::unique_ptr<KorvantaDocument> m_pSecond;
    CEdge* m_pEdge = nullptr;
};

} // namespace

TEST_F(FontTrackerTest, FollowsTheSelectionOfTheActiveModelOnly)
{
    const int first = Refreshes(*m_pFirst), second = Refreshes(*m_pSecond);
    m_pFirst->GetModel()->GetSelectionSet().Add(m_pEdge, true);
    EXPECT_EQ(Refreshes(*m_pFirst), first + 1);

    // The other document's model is not the active one: its selection is no news for the panel.
    BuildIn(m_pSecond->GetModel());
    // E builds in the model last given to BuildIn, so this edge belongs to the second document.
    CEdge* pOther = E(P(0, 0, 0), P(0, 1, 0));
    m_pSecond->GetModel()->GetSelectionSet().Add(pOther, true);
    EXPECT_EQ(Refreshes(*m_pSecond), second);
    EXPECT_EQ(m_pFirst->fontTracker()->GetState(), 0); // no font panel here
}

TEST_F(FontTrackerTest, FollowsTheTextToolOfItsOwnToolManager)
{
    const int first = Refreshes(*m_pFirst), second = Refreshes(*m_pSecond);
    CToolManager* pManager = m_pFirst->GetDoc()->GetToolManager();
    pManager->PushTool(new CTool(), kLineTool, false);
    EXPECT_EQ(Refreshes(*m_pFirst), first); // another tool while the panel follows no text
    pManager->PushTool(new CTool(), kTextTool, false);
    EXPECT_EQ(Refreshes(*m_pFirst), first + 1);
    // The text tool of another document's manager.
    m_pSecond->GetDoc()->GetToolManager()->PushTool(new CTool(), kTextTool, false);
    EXPECT_EQ(Refreshes(*m_pFirst), first + 1);
    // The second document was not activated by SetUp, yet its count rises: a tool push counts for
    // the manager's own document, unlike a selection.
    EXPECT_EQ(Refreshes(*m_pSecond), second + 1);
}

TEST_F(FontTrackerTest, TheDocumentRefreshesWhenItsModelOrTheKeyWindowChanges)
{
    const int first = Refreshes(*m_pFirst), second = Refreshes(*m_pSecond);
    auto& center = platform::NotificationCenter::defaultCenter();
    // The model being left comes first and the new one second; only the document owning the new
    // model refreshes.
    ModelChangeNotification toFirst{m_pSecond->GetModel(), m_pFirst->GetModel()};
    center.postNotificationName("ModelChangedNotification", &toFirst);
    EXPECT_EQ(Refreshes(*m_pFirst), first + 1);
    EXPECT_EQ(Refreshes(*m_pSecond), second);
    // With null as the new model no document matches, so the first count stays at first + 1.
    ModelChangeNotification toNone{m_pFirst->GetModel(), nullptr};
    center.postNotificationName("ModelChangedNotification", &toNone);
    EXPECT_EQ(Refreshes(*m_pFirst), first + 1);

    // This carries no model, so both open documents refresh.
    center.postNotificationName("KeyWindowChangedNotification");
    EXPECT_EQ(Refreshes(*m_pFirst), first + 2);
    EXPECT_EQ(Refreshes(*m_pSecond), second + 1);

    // A closed document hears neither.
    EXPECT_EQ(WindowlessCloses(
                  [&]
                  {
                      m_pSecond->close();
                      platform::RunLoop::main().runUntilIdle();
                  }),
              1);
    center.postNotificationName("KeyWindowChangedNotification");
    // One model change and two key window changes give first + 3; the closed document's count is
    // no longer read.
    EXPECT_EQ(Refreshes(*m_pFirst), first + 3);
}
