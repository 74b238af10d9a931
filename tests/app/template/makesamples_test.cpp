// The sample models that ship beside the program open at cameras that show what they hold: the red
// box reads as a box (three of its faces turned to the eye), not as a square seen square on.
#include <gtest/gtest.h>

#include "geometry/plane.h"
#include "model/components/component.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/topology/face.h"
#include "model/undo/undomanager.h"

namespace
{

TEST(SampleModelTest, TheRedBoxOpensAtACameraThatShowsThreeOfItsFaces)
{
    CUndoSuspend suspend;
    auto* pModel = new CKorvantaModel;
    ASSERT_TRUE(pModel->LoadFile(u"bin/Resources/Samples/red-box.kvr"));
    const CCamera& camera = pModel->GetCamera();
    int faces = 0;
    int facing = 0;
    for (CDrawingElement* pElement : pModel->GetRootComponent()->GetElements())
    {
        auto* pFace = dynamic_cast<CFace*>(pElement);
        if (pFace == nullptr)
            continue;
        ++faces;
        // The faces' planes keep their normals outwards: the eye sees a face from the side it faces.
        if (pFace->GetPlane().SignedDistanceTo(camera.GetEye()) > 1.0)
            ++facing;
    }
    EXPECT_EQ(faces, 6);
    EXPECT_EQ(facing, 3);
    pModel->Release();
}

} // namespace
