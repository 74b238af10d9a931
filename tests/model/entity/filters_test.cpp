/*
 * Checks the entity matches, which answer yes or no for one entity, and CFilteredIterator, which
 * passes on what a match accepts from another iterator. Matches are combined through pointers to
 * one another, so the parts have to outlive the combination. The material matches carry state
 * besides: EnterContainer and LeaveContainer keep a stack of container materials that decides what
 * an unpainted face counts as. Entities here mostly live on the stack and are not erased.
 */
#include "model/entity/filters.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "model/components/componentinstance.h"
#include "model/entity/drawingelement.h"
#include "model/entity/entity.h"
#include "model/entity/layer.h"
#include "model/materials/material.h"
#include "model/topology/face.h"
#include "tests/support/modeltesting.h"

using namespace kvtest;

namespace
{

// Answers a fixed value and counts how often it was asked.
class CCountingMatch : public IEntityMatch
{
public:
    explicit CCountingMatch(bool bAnswer) : m_bAnswer(bAnswer) {}
    bool Matches(CEntity*) override
    {
        // The count reveals whether a combination asked this operand at all, which the result
        // alone cannot show.
        ++m_nCalls;
        return m_bAnswer;
    }
    bool m_bAnswer;
    int m_nCalls = 0;
};

// Adds nothing to CEntity except a different typeid, to tell an exact class test from an
// inheritance test.
class CDerivedEntity : public CEntity
{
};

// Reads the iterator to its end, so it must be reset before it can yield anything again.
std::vector<CEntity*> Drain(IEntityIterator& iterator)
{
    std::vector<CEntity*> out;
    CEntity* p = nullptr;
    while (iterator.Next(p))
        out.push_back(p);
    return out;
}

class Filters : public CheckedModelTest
{
};

} // namespace

TEST_F(Filters, CombinationsShortCircuit)
{
    CEntity entity;
    CCountingMatch yes(true), no(false);
    EXPECT_FALSE(CAndMatch(&no, &yes).Matches(&entity));
    EXPECT_EQ(yes.m_nCalls, 0);
    EXPECT_TRUE(COrMatch(&yes, &no).Matches(&entity));
    // The single call comes from the CAndMatch above. COrMatch stopped at yes and did not ask no.
    EXPECT_EQ(no.m_nCalls, 1);
    EXPECT_TRUE(CAndMatch(&yes, &yes).Matches(&entity));
    EXPECT_TRUE(COrMatch(&no, &yes).Matches(&entity));
    EXPECT_TRUE(CNotMatch(&no).Matches(&entity));
    EXPECT_FALSE(CNotMatch(&yes).Matches(&entity));
}

TEST_F(Filters, SetsTypesAndParents)
{
    CEntity a, b;
    CDerivedEntity derived;
    CEntitySet set;
    set.Add(&a);
    EXPECT_TRUE(CInSetMatch(&set).Matches(&a));
    EXPECT_FALSE(CInSetMatch(&set).Matches(&b));
    EXPECT_TRUE(CNotInSetMatch(&set).Matches(&b));
    EXPECT_FALSE(CNotInSetMatch(&set).Matches(&a));

    CTypeMatch entities(typeid(CEntity));
    EXPECT_TRUE(entities.Matches(&a));
    EXPECT_FALSE(entities.Matches(&derived)); // the exact class only
    EXPECT_FALSE(entities.Matches(nullptr));
    EXPECT_TRUE(CTypeMatch(typeid(CDerivedEntity)).Matches(&derived));

    b.SetParent(&a);
    EXPECT_TRUE(CParentMatch(&a).Matches(&b));
    // The match compares the entity's parent, not the entity itself.
    EXPECT_FALSE(CParentMatch(&a).Matches(&a));
    // A null entity matches nothing, even when the parent sought is null. An entity without a
    // parent, such as a, does match null.
    EXPECT_FALSE(CParentMatch(nullptr).Matches(nullptr));
    EXPECT_TRUE(CParentMatch(nullptr).Matches(&a));
}

TEST_F(Filters, LayerMatchesDrawingElementsOnly)
{
    CEntity plain;
    CDrawingElement onDefault, onWalls;
    auto* pWalls = new CLayer;
    pWalls->SetName(u"Walls");
    onWalls.SetLayer(pWalls);
    // A null layer stands for the default one and matches drawing elements that have no layer set.
    CLayerMatch defaultLayer(nullptr), walls(pWalls);
    EXPECT_TRUE(defaultLayer.Matches(&onDefault));
    EXPECT_FALSE(defaultLayer.Matches(&onWalls));
    // A plain entity cannot have a layer at all, which is not the same as being on the default
    // one.
    EXPECT_FALSE(defaultLayer.Matches(&plain));
    EXPECT_FALSE(defaultLayer.Matches(nullptr));
    EXPECT_TRUE(walls.Matches(&onWalls));
    EXPECT_FALSE(walls.Matches(&onDefault));
    // The element lets go of the layer before the layer is erased, because it lives on until the
    // end of the test.
    onWalls.SetLayer(nullptr);
    pWalls->Erase();
}

TEST_F(Filters, FilteredIteratorPassesAcceptedEntities)
{
    CEntity a, b, c;
    CEntitySet all, picked;
    for (CEntity* p : {&a, &b, &c})
        all.Add(p);
    picked.Add(&b);
    // The filters below borrow this one iterator and share its position.
    std::unique_ptr<IEntityIterator> source(all.CreateIterator());

    CInSetMatch inPicked(&picked);
    CFilteredIterator filtered(source.get(), &inPicked);
    EXPECT_EQ(Drain(filtered), std::vector<CEntity*>{&b});
    // Drain left the source at its end. Reset on the filter reaches through to the source, or the
    // second pass would be empty.
    filtered.Reset();
    EXPECT_EQ(Drain(filtered), std::vector<CEntity*>{&b});

    CFilteredIterator unfiltered(source.get(), nullptr);
    // The new filter starts wherever the shared source stands, which is the end, so it has to be
    // reset before use. Without a match it lets all three entities through.
    unfiltered.Reset();
    EXPECT_EQ(Drain(unfiltered).size(), 3u);

    CCountingMatch never(false);
    CFilteredIterator none(source.get(), &never);
    none.Reset();
    CEntity* p = nullptr;
    EXPECT_FALSE(none.Next(p));
    // One call to Next goes on past rejected entities until the source ends, so the match was
    // asked about all three.
    EXPECT_EQ(never.m_nCalls, 3);

    CEntitySet empty;
    std::unique_ptr<IEntityIterator> emptySource(empty.CreateIterator());
    CFilteredIterator overEmpty(emptySource.get(), &inPicked);
    EXPECT_FALSE(overEmpty.Next(p));
}

TEST_F(Filters, MaterialMatchesFollowTheEnclosingContainers)
{
    // Entities on the stack: no undo, and the materials are only compared, never referenced.
    CMaterial red;
    CMaterial blue;
    CFace painted;
    // Front and back differ, so a match that looked at the wrong side would give the wrong answer.
    painted.SetMaterial(&blue);
    painted.SetBackMaterial(&red);
    CFace plain;
    CComponentInstance redInstance;
    redInstance.SetMaterial(&red);
    CComponentInstance plainInstance;
    CDrawingElement notAFace;
    // Carries the sought material without being a face, to show that the material matches accept
    // faces only.
    notAFace.SetMaterial(&red);

    CMaterialFrontMatch front(&red);
    CMaterialBackMatch back(&red);
    CMaterialFrontMatch frontDefault(nullptr);
    EXPECT_FALSE(front.Matches(&notAFace));
    EXPECT_FALSE(front.Matches(nullptr));
    EXPECT_FALSE(front.Matches(&plain));
    EXPECT_TRUE(frontDefault.Matches(&plain));
    EXPECT_TRUE(back.Matches(&painted));

    // An unpainted container pushes nothing; a painted one hands its material to plain faces only.
    for (IEntityMatch* pMatch : std::initializer_list<IEntityMatch*>{&front, &back, &frontDefault})
        pMatch->EnterContainer(&plainInstance);
    EXPECT_TRUE(frontDefault.Matches(&plain));
    // Red is now on the stacks of front and frontDefault. The plain face takes it over, so it
    // matches front and stops matching the default; the painted face keeps its own blue.
    front.EnterContainer(&redInstance);
    frontDefault.EnterContainer(&redInstance);
    EXPECT_TRUE(front.Matches(&plain));
    EXPECT_FALSE(front.Matches(&painted));
    EXPECT_FALSE(frontDefault.Matches(&plain));
    // back entered only the unpainted container, so its stack is empty and the plain face has no
    // red to take over.
    EXPECT_FALSE(back.Matches(&plain));
    // Containers are left in reverse order of entry. Leaving the unpainted one removes nothing,
    // just as entering it added nothing.
    front.LeaveContainer(&redInstance);
    front.LeaveContainer(&plainInstance);
    EXPECT_FALSE(front.Matches(&plain));

    // A combination forwards only the match itself.
    CNotMatch notFront(&front);
    // The call stays with notFront and does not reach front, whose stack remains empty. The plain
    // face therefore fails front and passes its negation.
    notFront.EnterContainer(&redInstance);
    EXPECT_TRUE(notFront.Matches(&plain));

    // Leaving a painted container that was never entered is reported and keeps the stack empty.
    testing::internal::CaptureStderr();
    front.LeaveContainer(&redInstance);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("m_materialStack.size() != 0"), std::string::npos);
    EXPECT_TRUE(front.m_materialStack.empty());

    // Takes back the four material assignments made above before the faces, the instance and the
    // materials go out of scope.
    painted.SetMaterial(nullptr);
    painted.SetBackMaterial(nullptr);
    redInstance.SetMaterial(nullptr);
    notAFace.SetMaterial(nullptr);
}
