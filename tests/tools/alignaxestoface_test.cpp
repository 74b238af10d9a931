// Axes put onto a face as the view shows it, through the document's align-axes command: the origin
// at the face's lower-left corner on screen, blue towards the viewer even on a back face, red along
// the edge that runs across the screen, one undo step.
#include "tools/alignaxestoface.h"

#include <gtest/gtest.h>

#include "model/components/sketchcs.h"
#include "model/entity/selectionset.h"
#include "model/root/activeview.h"
#include "model/scenes/viewdefinition.h"
#include "model/undo/undomanager.h"
#include "tests/support/document_helpers.h"
#include "tests/support/recordingview_helpers.h"
#include "tools/document/baseeditdoc.h"

namespace
{

using tavrel::geometry::CPlane;
using tavrel::geometry::CVector3d;

class AlignEditDoc : public CBaseEditDoc
{
public:
    void StartAutoSaveTimer(int) override {}
    void StopAutoSaveTimer() override {}
    bool WriteAutoSaveFile() override { return true; }
    CString GetAutoSaveFolder() override { return CString(u"/tmp"); }
};

class AlignAxesTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        m_pDoc = std::make_unique<AlignEditDoc>();
        m_pDoc->Activate();
        BuildIn(m_pDoc->GetModel());
        m_view.answers.pViewDefinition = &m_definition;
        SetActiveView(&m_view);
    }
    void TearDown() override
    {
        SetActiveView(nullptr);
        m_pDoc.reset();
        kvtest::DocumentTest::TearDown();
    }
    // A parallel camera on the eye's side of the target, 400 x 300 pixels.
    void Look(const P& eye, const P& target, const CVector3d& up)
    {
        m_definition.SetEyeTargetUp(eye, target, up);
        m_definition.SetPerspective(false);
        m_definition.SetViewport(0, 0, 400, 300);
    }
    void Select(CEntity* pEntity)
    {
        m_pDoc->GetModel()->GetSelectionSet().Clear(true);
        m_pDoc->GetModel()->GetSelectionSet().Add(pEntity, true);
    }
    const CSketchCS& Axes() const { return *m_pDoc->GetModel()->GetActiveSketchCS(); }
    static void ExpectAxis(const CSketchCS& axes, int i, const CVector3d& expected)
    {
        const CVector3d axis(axes.GetAxis(i));
        EXPECT_NEAR((axis - expected).Length(), 0.0, 1e-9) << "axis " << i;
    }

    std::unique_ptr<AlignEditDoc> m_pDoc;
    CViewDefinition m_definition;
    kvtest::RecordingView m_view;
};

// Seen from above, a rectangle whose loop starts at its upper-right corner: the origin is its
// lower-left corner, red runs right along the lower edge, blue up to the eye; undo brings the axes back.
TEST_F(AlignAxesTest, ARectangleSeenStraightOnTakesItsLowerLeftCorner)
{
    Look(P(5, 2.5, 100), P(5, 2.5, 0), CVector3d(0, 1, 0));
    CFace* pFace = Face({P(10, 5, 0), P(0, 5, 0), P(0, 0, 0), P(10, 0, 0)});
    Select(pFace);
    m_pDoc->AlignAxesWithFace();
    EXPECT_TRUE(Axes().GetOrigin().IsEqual(P(0, 0, 0), 1e-9));
    ExpectAxis(Axes(), 0, CVector3d(1, 0, 0));
    ExpectAxis(Axes(), 1, CVector3d(0, 1, 0));
    ExpectAxis(Axes(), 2, CVector3d(0, 0, 1));

    // Turned upside down on screen, the lower-left corner is the other one.
    Look(P(5, 2.5, 100), P(5, 2.5, 0), CVector3d(0, -1, 0));
    m_pDoc->AlignAxesWithFace();
    EXPECT_TRUE(Axes().GetOrigin().IsEqual(P(10, 5, 0), 1e-9));
    ExpectAxis(Axes(), 0, CVector3d(-1, 0, 0));
    ExpectAxis(Axes(), 2, CVector3d(0, 0, 1));

    m_pDoc->Undo();
    EXPECT_TRUE(Axes().GetOrigin().IsEqual(P(0, 0, 0), 1e-9));
    m_pDoc->Undo();
    EXPECT_TRUE(Axes().GetOrigin().IsEqual(P(0, 0, 0), 1e-9));
    ExpectAxis(Axes(), 0, CVector3d(1, 0, 0));
    EXPECT_FALSE(m_pDoc->AreAxesMoved());
}

// Blue points towards the viewer whichever side of the face the viewer sees.
TEST_F(AlignAxesTest, BlueTurnsTowardsTheViewerOnEitherSide)
{
    const struct
    {
        const char* what;
        double normalZ; // the face's own normal
        double eyeZ;
    } rows[] = {{"front seen from above", 1, 100},
                {"back seen from above", -1, 100},
                {"front seen from below", 1, -100},
                {"back seen from below", -1, -100}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        Look(P(5, 5, row.eyeZ), P(5, 5, 0), CVector3d(0, 1, 0));
        CFace* pFace =
            Face({P(0, 0, 0), P(10, 0, 0), P(10, 10, 0), P(0, 10, 0)}, CPlane(0, 0, row.normalZ, 0));
        Select(pFace);
        m_pDoc->AlignAxesWithFace();
        ExpectAxis(Axes(), 2, CVector3d(0, 0, row.eyeZ > 0 ? 1 : -1));
        // Red runs across the screen, blue completes a right-handed frame.
        EXPECT_NEAR(std::abs(CVector3d(Axes().GetAxis(0)).Dot(CVector3d(1, 0, 0))), 1.0, 1e-9);
        const CVector3d cross = CVector3d(Axes().GetAxis(0)).Cross(CVector3d(Axes().GetAxis(1)));
        EXPECT_NEAR((cross - CVector3d(Axes().GetAxis(2))).Length(), 0.0, 1e-9);
    }
}

// Nothing selected, or no face among the selection: the axes stay and no step is recorded.
TEST_F(AlignAxesTest, NoFaceNoChange)
{
    Look(P(5, 5, 100), P(5, 5, 0), CVector3d(0, 1, 0));
    m_pDoc->GetModel()->GetSelectionSet().Clear(true);
    m_pDoc->AlignAxesWithFace();
    Select(E(P(20, 0, 0), P(30, 0, 0)));
    m_pDoc->AlignAxesWithFace();
    EXPECT_FALSE(m_pDoc->AreAxesMoved());
    EXPECT_FALSE(m_pDoc->GetUndoManager()->CanUndo());
}

} // namespace
