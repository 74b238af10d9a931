/*
 * Tests the selection set itself: membership, the selected flag on elements, what listeners hear,
 * lock state, popping and the type queries. The fixture puts three elements in a model's root
 * component and gives the tests a separate set, m_set, whose journal turns notifications into
 * short strings. Take returns and forgets those strings, so calling it between steps limits a
 * comparison to what happened since. The set starts with its listeners off, so tests that check
 * single codes enable them first. The layer test works on the model's own selection set, because
 * hiding a layer acts on that one.
 */
#include "model/entity/selectionset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/components/component.h"
#include "model/entity/drawingelement.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"

namespace
{

// Writes what it hears as "code" or "code:index" of the test's elements.
class CJournal : public ISSListener
{
public:
    // An entity outside the list leaves the bare code. Adding element 0 reads 0:0, removing
    // element 1 reads 1:1, a clear reads 2 and a bundled change 3.
    void OnSelectionChanged(CSelectionSet*, int code, CEntity* pEntity) override
    {
        std::string text = std::to_string(code);
        for (size_t i = 0; i < m_pElements->size(); ++i)
        {
            if ((*m_pElements)[i] == pEntity)
                text += ":" + std::to_string(i);
        }
        m_heard.push_back(text);
    }
    // The swap leaves m_heard empty, so the next call returns only later entries.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(m_heard);
        return taken;
    }
    // Must be set before the first notification, as OnSelectionChanged reads it unchecked; SetUp
    // does so before registering the journal.
    const std::vector<CEntity*>* m_pElements = nullptr;
    std::vector<std::string> m_heard;
};

using Heard = std::vector<std::string>;

class SelectionSetTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        CUndoSuspend suspend(true);
        for (int i = 0; i < 3; ++i)
        {
            auto* pElement = new CDrawingElement;
            m_pModel->GetRootComponent()->AddElement(pElement);
            m_elements.push_back(pElement);
        }
        m_journal.m_pElements = &m_elements;
        m_set.AddListener(&m_journal);
        // If this second registration took effect, entries would arrive twice and the exact
        // comparisons below would fail.
        m_set.AddListener(&m_journal); // once only
        m_set.AddListener(nullptr);
    }
    CDrawingElement* Element(int i)
    {
        return static_cast<CDrawingElement*>(m_elements[static_cast<size_t>(i)]);
    }

    std::vector<CEntity*> m_elements;
    CSelectionSet m_set;
    CJournal m_journal;
};

} // namespace

TEST_F(SelectionSetTest, ListenersHearNothingUntilEnabledThenOneChange)
{
    m_set.Add(Element(0), true);
    EXPECT_TRUE(m_journal.Take().empty());
    // The add made while listeners were off is reported now, as one 3 that names no element.
    m_set.EnableListeners(true);
    EXPECT_EQ(m_journal.Take(), Heard{"3"});

    m_set.DisableListeners();
    m_set.Remove(Element(0), true);
    m_set.EnableListeners(false); // dropped
    EXPECT_TRUE(m_journal.Take().empty());

    // Three adds inside a transaction shrink to one 3 at its end, while the empty transaction
    // after it stays silent.
    m_set.BeginTransaction();
    for (int i = 0; i < 3; ++i)
        m_set.Add(Element(i), true);
    EXPECT_TRUE(m_journal.Take().empty());
    m_set.EndTransaction();
    EXPECT_EQ(m_journal.Take(), Heard{"3"});
    m_set.BeginTransaction();
    m_set.EndTransaction();
    EXPECT_TRUE(m_journal.Take().empty());
}

TEST_F(SelectionSetTest, MembershipAndTheSelectedFlag)
{
    m_set.EnableListeners(false);
    EXPECT_TRUE(m_set.Add(Element(0), true));
    EXPECT_TRUE(Element(0)->IsSelected());
    // Cleared without the set knowing, so the second Add has to restore the flag although it
    // returns false.
    Element(0)->SetSelectedFlag(false);
    EXPECT_FALSE(m_set.Add(Element(0), true)); // already there: nothing heard, flag set again
    EXPECT_TRUE(Element(0)->IsSelected());
    EXPECT_EQ(m_journal.Take(), Heard{"0:0"});

    // The reverse case: the flag is on but the element is no member. Remove returns false and
    // still clears the flag.
    Element(1)->SetSelectedFlag(true);
    EXPECT_FALSE(m_set.Remove(Element(1), true));
    EXPECT_FALSE(Element(1)->IsSelected());
    EXPECT_TRUE(m_journal.Take().empty());

    // The result tells whether the element is in the set afterwards: true as it goes in, false as
    // it comes out.
    EXPECT_TRUE(m_set.Toggle(Element(1), true));
    EXPECT_FALSE(m_set.Toggle(Element(1), true));
    EXPECT_FALSE(Element(1)->IsSelected());
    EXPECT_EQ(m_journal.Take(), (Heard{"0:1", "1:1"}));

    testing::internal::CaptureStderr();
    // Modify refuses code 2: it writes a failed assertion to stderr, returns false and leaves the
    // set as it was.
    EXPECT_FALSE(m_set.Modify(Element(2), 2, true));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `0'"), std::string::npos);
    EXPECT_FALSE(m_set.Contains(Element(2)));
    EXPECT_FALSE(m_set.Add(nullptr, true));

    m_set.Clear(true);
    EXPECT_FALSE(Element(0)->IsSelected());
    EXPECT_EQ(m_journal.Take(), Heard{"2"});
    m_set.Clear(true); // empty: nothing heard
    EXPECT_TRUE(m_journal.Take().empty());
}

TEST_F(SelectionSetTest, LockStateAndPopFirst)
{
    m_set.EnableListeners(false);
    // An empty set answers false to both, even to the question whether all are locked.
    EXPECT_FALSE(m_set.IsAllLocked());
    EXPECT_FALSE(m_set.IsAnyLocked());
    {
        CUndoSuspend suspend(true);
        Element(0)->SetLocked(true);
    }
    m_set.Add(Element(0), true);
    EXPECT_TRUE(m_set.IsAllLocked());
    m_set.Add(Element(1), true);
    EXPECT_TRUE(m_set.IsAnyLocked());
    EXPECT_FALSE(m_set.IsAllLocked());
    CEntitySet locked, unlocked;
    EXPECT_EQ(m_set.GetLockedElements(locked).size(), 1);
    EXPECT_EQ(m_set.GetUnlockedEntities(unlocked).size(), 1);
    m_journal.Take();

    // Not a drawing element: taken out silently. A loose layer, made with no undo recording.
    CUndoSuspend suspend(true);
    // Declared after suspend and so destroyed before it, while recording is still off.
    CLayer layer;
    m_set.Add(&layer, false);
    m_journal.Take();
    CEntity* pFirst = m_set.First();
    CEntity* pPopped = m_set.PopFirst();
    // Either entity may come first, so both outcomes are accepted: the layer yields null and no
    // notification, an element yields itself and one.
    EXPECT_EQ(pPopped, pFirst == &layer ? nullptr : pFirst);
    EXPECT_FALSE(m_set.Contains(pFirst));
    EXPECT_EQ(m_journal.Take().size(), pFirst == &layer ? 0u : 1u);
    // The layer is still a member if an element was popped, and the set must not keep the address
    // of a local object.
    m_set.Remove(&layer, false);
}

TEST_F(SelectionSetTest, HidingALayerDropsItsSelectedElementsAtOnce)
{
    CSelectionSet& selection = m_pModel->GetSelectionSet();
    selection.AddListener(&m_journal);
    CLayerManager* pLayers = m_pModel->GetRootComponent()->GetLayerManager();
    CLayer* pWalls = nullptr;
    {
        CUndoSuspend suspend(true);
        pWalls = pLayers->AddLayer(u"Walls");
        Element(0)->SetLayer(pWalls);
        Element(1)->SetLayer(pWalls);
    }
    for (int i = 0; i < 3; ++i)
        selection.Add(Element(i), true);
    m_journal.Take();
    CUndoSuspend suspend(true);
    EXPECT_TRUE(pLayers->SetLayerHidden(pWalls, true));
    // Two elements leave with the layer, but only one 3 is heard.
    EXPECT_EQ(m_journal.Take(), Heard{"3"});
    EXPECT_EQ(selection.size(), 1);
    EXPECT_TRUE(selection.Contains(Element(2)));
    EXPECT_FALSE(Element(0)->IsSelected());
    // The model's set must let go of the journal before the fixture destroys it.
    selection.RemoveListener(&m_journal);
    selection.Clear(true);
}

TEST_F(SelectionSetTest, SelectionTypes)
{
    int type = 0;
    EXPECT_FALSE(m_set.GetSelectionType(&type));
    // On an empty set the query fails and overwrites the 0 with -1.
    EXPECT_EQ(type, -1);
    int kind = -1;
    EXPECT_FALSE(m_set.IsSingleObject(&kind));
    m_set.Add(Element(0), false);
    EXPECT_TRUE(m_set.IsSingleObject(&kind));
    EXPECT_EQ(kind, 0);
    EXPECT_TRUE(m_set.GetSelectionType(&type));
    EXPECT_EQ(type, KVR_DrawingElement);
    m_set.Add(Element(1), false);
    EXPECT_FALSE(m_set.IsSingleObject(&kind));
    EXPECT_TRUE(m_set.GetSelectionType(&type));
    EXPECT_EQ(type, KVR_DrawingElement);
    // A loose layer, made with no undo recording.
    CUndoSuspend suspend(true);
    CLayer layer;
    m_set.Add(&layer, false);
    // A layer beside drawing elements leaves no common type.
    EXPECT_FALSE(m_set.GetSelectionType(&type));
    m_set.Remove(&layer, false);
}
