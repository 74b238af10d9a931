#include <gtest/gtest.h>

#include <vector>

#include "foundation/messagelog.h"
#include "model/components/component.h"
#include "model/entity/layer.h"
#include "model/entity/validitypass.h"
#include "model/materials/material.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "tests/support/merge_helpers.h"

using namespace tavrel::geometry;

namespace
{

class FaceValidity : public TopologyTest
{
public:
    CFace* Square(double x = 0.0) { return Polygon({{x, 0, 0}, {x + 6, 0, 0}, {x + 6, 6, 0}, {x, 6, 0}}); }

    // The log is read before the expected text is made (making it empties the log).
    static bool Logged(const CString& log, UINT nID, const CString& a, const CString& b)
    {
        return log.Find(MessageText(nID, static_cast<LPCTSTR>(a), static_cast<LPCTSTR>(b))) != -1;
    }
};

} // namespace

TEST_F(FaceValidity, ALoopThatPointsAtAnotherFace)
{
    CFace* pFace = Square();
    CFace* pOther = Square(10);
    CLoop* pHole = Hole(pFace, {{2, 2, 0}, {4, 2, 0}, {4, 4, 0}, {2, 4, 0}});
    pHole->SetFace(pOther);
    const CString loop = GetEntityDescription(pHole);
    const CString face = GetEntityDescription(pFace);

    ClearMessageLog();
    EXPECT_EQ(pFace->CheckValidity(0, nullptr), 0) << "without a result map only the classes are tested";
    EXPECT_FALSE(Logged(CString(GetMessageLog()), 20847u, loop, face));

    CValidityStatusMap statuses;
    ClearMessageLog();
    EXPECT_EQ(pFace->CheckValidity(0, &statuses), 1);
    EXPECT_EQ(statuses[pFace], 1);
    EXPECT_TRUE(Logged(CString(GetMessageLog()), 20847u, loop, face));
    EXPECT_EQ(pHole->GetFace(), pOther);
    EXPECT_EQ(pFace->CheckValidity(0, &statuses), 1) << "the map answers";

    CValidityStatusMap fixing;
    EXPECT_EQ(pFace->CheckValidity(1, &fixing), 0);
    EXPECT_EQ(pHole->GetFace(), pFace);
}

// A run over a component meets a face's loops after its edges and uses were found sound, and tells a
// sound loop in one walk; a loop that walk cannot vouch for still gets the full check and its words.
TEST_F(FaceValidity, ALoopMetAfterItsEdgesSaysWhatTheFullCheckSays)
{
    CFace* pFace = Square();
    CLoop* pHole = Hole(pFace, {{2, 2, 0}, {4, 2, 0}, {4, 4, 0}, {2, 4, 0}});
    for (const bool bWrongWay : {false, true})
    {
        SCOPED_TRACE(bWrongWay ? "a hole marked outer" : "sound");
        pHole->SetOuter(bWrongWay);
        const CString loop = GetEntityDescription(pHole);
        const CString face = GetEntityDescription(pFace);
        ClearMessageLog();
        {
            CValidityPass pass;
            CValidityStatusMap statuses;
            EXPECT_EQ(Root()->CheckValidity(0, &statuses), bWrongWay ? 1 : 0);
        }
        const CString log(GetMessageLog());
        EXPECT_EQ(log.IsEmpty(), !bWrongWay);
        EXPECT_EQ(Logged(log, 20862u, loop, face), bWrongWay);
    }
    pHole->SetOuter(false);
    ClearMessageLog();
}

TEST_F(FaceValidity, DuplicateInnerLoopsLoseTheLaterOne)
{
    CFace* pFace = Square();
    Hole(pFace, {{2, 2, 0}, {4, 2, 0}, {4, 4, 0}, {2, 4, 0}});
    CLoop* pCopy = Hole(pFace, {{2, 2, 0}, {4, 2, 0}, {4, 4, 0}, {2, 4, 0}});
    ASSERT_EQ(pFace->CountLoops(), 3);

    ClearMessageLog();
    EXPECT_EQ(pFace->CheckValidity(0, nullptr), 1);
    EXPECT_EQ(pFace->CountLoops(), 3);
    const CString log = GetMessageLog();
    const CString loop = GetEntityDescription(pCopy);
    const CString face = GetEntityDescription(pFace);
    EXPECT_TRUE(Logged(log, 21918u, loop, face) || Logged(log, 21919u, loop, face)) << log.ToUTF8();

    EXPECT_EQ(pFace->CheckValidity(1, nullptr), 0);
    EXPECT_EQ(pFace->CountLoops(), 2);
    EXPECT_FALSE(pFace->HasLoop(pCopy));
    EXPECT_EQ(pFace->CheckValidity(0, nullptr), 0);
}

TEST_F(FaceValidity, ABackMaterialThatIsNotAMaterial)
{
    // A material object that answers as another class: what a stray pointer in the back-material
    // slot looks like to the check. It outlives the model's undo log, which may still name it.
    class CNotAMaterial : public CMaterial
    {
    public:
        const CRuntimeClass* GetRuntimeClass() const override { return RUNTIME_CLASS(CLayer); }
    };
    static CNotAMaterial* s_pStray = new CNotAMaterial;

    struct Case
    {
        int mode;
        bool bMap;
        int status;
        bool bCleared;
    };
    const Case cases[] = {{0, false, 1, false}, {0, true, 1, false}, {1, false, 0, true}, {1, true, 0, true}};
    for (const Case& c : cases)
    {
        // Its corners also share a tilted plane: the plane test after the material must still refit it.
        CFace* pFace = Square();
        for (int i = 0; i < 4; ++i)
        {
            CVertex* pVertex = Corner(pFace, i);
            const CPoint3d p = pVertex->GetPosition();
            pVertex->SetPosition(CPoint3d(p.m_x, p.m_y, 0.5 * p.m_x));
        }
        pFace->SetBackMaterial(s_pStray);
        const CString face = GetEntityDescription(pFace);
        CValidityStatusMap statuses;
        ClearMessageLog();
        EXPECT_EQ(pFace->CheckValidity(c.mode, c.bMap ? &statuses : nullptr), c.status) << c.mode << c.bMap;
        const CString log = GetMessageLog();
        EXPECT_NE(log.Find(MessageText(21774u, static_cast<LPCTSTR>(face))), -1) << log.ToUTF8();
        EXPECT_EQ(pFace->GetBackMaterial() == nullptr, c.bCleared);
        EXPECT_EQ(pFace->IsPlanar(nullptr), c.bCleared) << "refitted only in fix mode";
        if (c.bMap)
        {
            EXPECT_EQ(statuses.count(s_pStray), 0u) << "its own check never runs";
        }
        if (!c.bCleared)
            pFace->SetBackMaterial(nullptr);
        NextOperation();
    }
}

TEST_F(FaceValidity, ALiftedVertexIsRefittedOrTriangulated)
{
    struct Case
    {
        double height; // corner 2 of a 6 x 6 square is lifted to it
        int pieces;    // faces the repair leaves in its place
    };
    // Lifting one corner of a square by a lot cannot be refitted: the square is cut along the diagonal
    // between corners 1 and 3 into two triangles, each on a plane of its own. A corner so far out that
    // no plane can be fitted to the triangle through it leaves only the other one, so that a later check
    // finds no piece off its plane.
    const Case cases[] = {{2, 2}, {1e200, 1}};
    double x = 0.0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        // Each square beside the pieces of the one before.
        const int others = CountFaces();
        CFace* pFace = Square(x);
        Corner(pFace, 2)->SetPosition(CPoint3d(x + 6, 6, c.height));
        x += 10.0;
        NextOperation();
        const std::vector<std::string> before = Snapshot();
        EXPECT_EQ(pFace->CheckValidity(0, nullptr), 1);
        EXPECT_EQ(Snapshot(), before);

        {
            CValidityPass pass;
            EXPECT_EQ(pFace->CheckValidity(1, nullptr), 0);
            EXPECT_TRUE(CValidityPass::IsErasePending(pFace)) << "set aside, not deleted, during the run";
            EXPECT_EQ(CountFaces(), others + c.pieces);
            for (CFace* pNew : Faces())
                EXPECT_TRUE(pNew->IsPlanar(nullptr));
        }
        {
            CValidityPass next;
            for (CFace* pNew : Faces())
                EXPECT_EQ(pNew->CheckValidity(0, nullptr), 0) << "nothing left for the next check";
        }
        NextOperation();
    }
}

// Every loop's corners are held against the plane, a hole's as well as the outer loop's.
TEST_F(FaceValidity, AHoleCornerOffThePlaneIsFound)
{
    for (bool bLifted : {false, true})
    {
        CFace* pFace = Square(bLifted ? 10.0 : 0.0);
        const double x = bLifted ? 10.0 : 0.0;
        CLoop* pHole = Hole(pFace, {{x + 2, 2, 0}, {x + 4, 2, 0}, {x + 4, 4, 0}, {x + 2, 4, 0}});
        if (bLifted)
            pHole->GetFirstEdgeUse()->GetNext()->GetStart()->SetPosition(CPoint3d(x + 4, 2, 1));
        const CString expected = MessageText(20856u, static_cast<LPCTSTR>(GetEntityDescription(pFace)));
        ClearMessageLog();
        EXPECT_EQ(pFace->CheckValidity(0, nullptr), bLifted ? 1 : 0);
        EXPECT_EQ(CString(GetMessageLog()).Find(expected) != -1, bLifted);
        ClearMessageLog();
    }
}

TEST_F(FaceValidity, AFaceWhoseVerticesShareATiltedPlaneIsRefitted)
{
    CFace* pFace = Square();
    for (int i = 0; i < 4; ++i)
    {
        CVertex* pVertex = Corner(pFace, i);
        CPoint3d p = pVertex->GetPosition();
        pVertex->SetPosition(CPoint3d(p.m_x, p.m_y, 0.5 * p.m_x));
    }
    EXPECT_EQ(pFace->CheckValidity(0, nullptr), 1);
    EXPECT_NEAR(pFace->GetNormal().Z(), 1.0, 1e-12);
    EXPECT_EQ(pFace->CheckValidity(1, nullptr), 0);
    EXPECT_EQ(CountFaces(), 1);
    EXPECT_TRUE(pFace->IsPlanar(nullptr));
    EXPECT_EQ(pFace->CheckValidity(0, nullptr), 0);
}

TEST_F(FaceValidity, PiecesUnderAThousandthAreErased)
{
    // A sliver corner: the tessellation makes one piece too thin to keep.
    CFace* pFace = Polygon({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 4.0002, 0}, {0, 4, 0}});
    Corner(pFace, 3)->SetPosition(CPoint3d(2, 4.0002, 1));
    CValidityPass pass;
    EXPECT_EQ(pFace->CheckValidity(1, nullptr), 0);
    std::vector<CFace*> faces = Faces();
    ASSERT_FALSE(faces.empty());
    for (CFace* pNew : faces)
        EXPECT_GE(pNew->GetArea(), 0.001);
}

TEST_F(FaceValidity, ChecksAreSilentWhileSuspended)
{
    CFace* pFace = Square();
    Corner(pFace, 2)->SetPosition(CPoint3d(6, 6, 2));
    CKorvantaModel::s_bSuspendValidityChecks = true;
    EXPECT_EQ(pFace->CheckValidity(1, nullptr), 0);
    EXPECT_EQ(CountFaces(), 1);
    CKorvantaModel::s_bSuspendValidityChecks = false;
}

// A validity run remembers what it found sound, a neighbour's look at an edge use (a check without
// the result map) as well as a full check: while the run goes on over an unchanged model only. A
// repair, a new run and a repairing check all make it look again.
TEST_F(FaceValidity, WhatARunFoundSoundHoldsOnlyWhileTheModelStaysAsItWas)
{
    CFace* pFace = Square();
    CEdgeUse* pUse = pFace->GetOuterLoop()->GetFirstEdgeUse();
    CEdgeUse* pPrevious = pUse->GetPrevious();
    ClearMessageLog();
    {
        CValidityPass pass;
        CValidityStatusMap statuses;
        EXPECT_EQ(pFace->CheckValidity(0, &statuses), 0);
        EXPECT_EQ(pUse->CheckValidity(0, nullptr), 0);
        pUse->SetPrevious(nullptr);
        EXPECT_EQ(pUse->CheckValidity(0, nullptr), 0) << "the run remembers the use as sound";
        CValidityPass::ModelRepaired();
        EXPECT_EQ(pUse->CheckValidity(0, nullptr), 3) << "after a repair the use is looked at again";
        EXPECT_NE(GetMessageLog(), CString());
        pUse->SetPrevious(pPrevious);
    }
    for (int mode : {0, 2})
    {
        ClearMessageLog();
        {
            CValidityPass pass;
            EXPECT_EQ(pUse->CheckValidity(mode, nullptr), 0) << mode;
            pUse->SetPrevious(nullptr);
        }
        CValidityPass pass;
        EXPECT_EQ(pUse->CheckValidity(mode, nullptr), 3) << "a new run looks again, mode " << mode;
        EXPECT_NE(GetMessageLog(), CString());
        pUse->SetPrevious(pPrevious);
    }
    CValidityPass pass;
    EXPECT_EQ(pUse->CheckValidity(1, nullptr), 0);
    pUse->SetPrevious(nullptr);
    EXPECT_EQ(pUse->CheckValidity(0, nullptr), 3) << "a repairing check remembers nothing";
    pUse->SetPrevious(pPrevious);
    ClearMessageLog();
}

// A neighbour's look that found a use's own links sound spares the full check only those: the
// use's neighbours are still looked at, and a broken one fails it.
TEST_F(FaceValidity, AFullCheckAfterANeighboursLookStillLooksAtTheNeighbours)
{
    CFace* pFace = Square();
    CEdgeUse* pUse = pFace->GetOuterLoop()->GetFirstEdgeUse();
    CEdgeUse* pNext = pUse->GetNext();
    ClearMessageLog();
    {
        CValidityPass pass;
        EXPECT_EQ(pUse->CheckValidity(0, nullptr), 0);
        pNext->SetPrevious(nullptr);
        CValidityStatusMap statuses;
        EXPECT_EQ(pUse->CheckValidity(0, &statuses), 3);
        EXPECT_EQ(statuses[pUse], 3);
        EXPECT_NE(GetMessageLog(), CString());
        pNext->SetPrevious(pUse);
    }
    {
        // A link of its own gone since the look is looked at again, not followed.
        CValidityPass pass;
        CEdgeUse* pPrevious = pUse->GetPrevious();
        EXPECT_EQ(pUse->CheckValidity(0, nullptr), 0);
        pUse->SetPrevious(nullptr);
        CValidityStatusMap statuses;
        EXPECT_EQ(pUse->CheckValidity(0, &statuses), 3);
        pUse->SetPrevious(pPrevious);
    }
    ClearMessageLog();
    CValidityPass pass;
    CValidityStatusMap statuses;
    EXPECT_EQ(pUse->CheckValidity(0, nullptr), 0);
    EXPECT_EQ(pUse->CheckValidity(0, &statuses), 0);
    EXPECT_EQ(pFace->CheckValidity(0, &statuses), 0);
    EXPECT_TRUE(GetMessageLog().IsEmpty());
}
