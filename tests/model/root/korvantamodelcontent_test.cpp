// Whole-model content operations: erasing through the model, layers reconciled, new definitions,
// scenes matched to a photograph.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "foundation/ustring.h"
#include "geometry/point3d.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/definitionlist.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/backgroundimage.h"
#include "model/scenes/camera.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewpage.h"
#include "model/topology/constructionpoint.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"

using tavrel::geometry::CPoint3d;

using ModelContentTest = ModelTest;

TEST_F(ModelContentTest, DefinitionsTakeNumberedNames)
{
    CUndoSuspend suspend(true);
    CComponentDefinition* pFirst = m_pModel->CreateDefinition(u"Door");
    CComponentDefinition* pSecond = m_pModel->CreateDefinition(u"Door");
    EXPECT_EQ(pFirst->GetName(), CString(u"Door"));
    EXPECT_EQ(pSecond->GetName(), CString(u"Door#1"));
    EXPECT_EQ(m_pModel->GetRootComponent()->GetDefinitions()->GetCount(), 2);
    EXPECT_TRUE(m_pModel->HasUnusedItems());
}

TEST_F(ModelContentTest, EraseElementNeedsAComponentParent)
{
    CUndoSuspend suspend(true);
    auto* pPoint = new CConstructionPoint(CPoint3d(1, 2, 3));
    const std::string said = CapturedOutput([&] { EXPECT_FALSE(m_pModel->EraseElement(pPoint)); });
    EXPECT_NE(said.find("pParent"), std::string::npos);
    m_pModel->GetRootComponent()->AddEntity(pPoint);
    EXPECT_TRUE(m_pModel->EraseElement(pPoint));
    EXPECT_EQ(m_pModel->GetRootComponent()->GetElementCount(), 0);
}

TEST_F(ModelContentTest, ReconcileLayersMovesOrAddsForeignLayers)
{
    CUndoSuspend suspend(true);
    CComponent* pRoot = m_pModel->GetRootComponent();
    CLayerManager* pLayers = pRoot->GetLayerManager();
    CLayer* pOwnWall = pLayers->AddLayer(u"Wall");
    CLayerManager foreign;
    foreign.CreateDefaultLayer();
    CLayer* pForeignWall = foreign.AddLayer(u"Wall");
    CLayer* pForeignRoof = foreign.AddLayer(u"Roof");
    auto* pOnWall = new CConstructionPoint(CPoint3d(0, 0, 0));
    auto* pOnRoof = new CConstructionPoint(CPoint3d(1, 0, 0));
    pRoot->AddEntity(pOnWall);
    pRoot->AddEntity(pOnRoof);
    pOnWall->SetLayer(pForeignWall);
    pOnRoof->SetLayer(pForeignRoof);
    CComponentDefinition* pDefinition = m_pModel->CreateDefinition(u"Box");
    pDefinition->SetLayer(pOwnWall);

    m_pModel->ReconcileLayers(nullptr, nullptr);
    EXPECT_EQ(pOnWall->GetLayer(), pOwnWall);
    EXPECT_EQ(pOnRoof->GetLayer(), pForeignRoof);
    EXPECT_TRUE(pLayers->Contains(pForeignRoof));
    EXPECT_TRUE(CLayer::IsDefault(pDefinition->GetLayer()));
    // The roof layer now belongs to the model; the foreign manager forgets it and lets its own go.
    foreign.Remove(pForeignRoof);
    foreign.DeleteAllLayers();
}

namespace
{

// A copy of a 3 x 2 picture under the given name in the test's folder.
CString CopyPicture(const std::filesystem::path& folder, const char* name)
{
    const std::filesystem::path target = folder / name;
    std::filesystem::copy_file(std::filesystem::path(KV_TEST_DATA) / "image" / "grey.png", target,
                               std::filesystem::copy_options::overwrite_existing);
    return CString(ustring(target.string()).c_str());
}

} // namespace

// A scene matched to a photograph: named after the file and numbered past a taken name, its camera a
// 2D perspective one whose field of view comes from the focal length in image heights, the photograph
// held by the scene, and the model's axes on, ground, horizon and fog off.
TEST_F(ModelContentTest, PhotoMatchedSceneFromAnImageFile)
{
    const CString path = CopyPicture(m_prefsDir, "photo.png");
    {
        // The model as it was opened: no undo step of its own.
        CUndoSuspend suspend(true);
        m_pModel->GetPages()->InsertPage(new CViewPage(u"photo", u"", kPageCamera), -1);
        m_pModel->GetRenderingOptions()->SetDrawGround(true);
    }

    CViewPage* pPage = m_pModel->AddPhotoMatchPage(path, nullptr, nullptr, 1, 1.0, 0.0, 1.0, 0);
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(pPage->GetName(), CString(u"photo#2"));
    EXPECT_EQ(m_pModel->GetPages()->GetSelectedPage(), pPage);
    EXPECT_EQ(pPage->GetFlags(), static_cast<UINT>(kPageCamera | kPageRenderingOptions | kPageAxes));
    CBackgroundImage* pPhoto = pPage->GetBackgroundImage();
    ASSERT_NE(pPhoto, nullptr);
    EXPECT_EQ(pPhoto->GetReferenceCount(), 1);
    EXPECT_DOUBLE_EQ(pPhoto->GetOpacity(), 0.8);
    EXPECT_EQ(pPhoto->GetStorage(), 1);
    // x and the focal length in image heights (2 pixels): 0.5 each.
    EXPECT_DOUBLE_EQ(pPhoto->GetDelta().m_x, 0.5);
    const double fov = 2.0 * std::atan2(0.5, 0.5) * 180.0 / M_PI;
    const CCamera& camera = pPage->GetCamera();
    EXPECT_NEAR(camera.GetFOV(), fov, 1e-9);
    EXPECT_TRUE(camera.GetPerspective());
    EXPECT_TRUE(camera.Is2d());
    EXPECT_DOUBLE_EQ(camera.GetAspectRatio(), pPhoto->GetAspectRatio());
    const CRenderingOptions* pOptions = m_pModel->GetRenderingOptions();
    EXPECT_TRUE(pOptions->GetDisplaySketchAxes());
    EXPECT_FALSE(pOptions->GetDrawGround());

    // A given name, widths over heights (3 / 2) and no focal length: the camera keeps its field of view.
    CViewPage* pNamed = m_pModel->AddPhotoMatchPage(path, &camera, u"Street", 1.0, 0.0, 0.0, 2);
    ASSERT_NE(pNamed, nullptr);
    EXPECT_EQ(pNamed->GetName(), CString(u"Street"));
    EXPECT_DOUBLE_EQ(pNamed->GetBackgroundImage()->GetDelta().m_x, 1.5);
    EXPECT_NEAR(pNamed->GetCamera().GetFOV(), fov, 1e-9);

    // No file, no scene.
    const int scenes = m_pModel->GetPages()->GetCount();
    const std::string said = CapturedOutput(
        [&]
        {
            EXPECT_EQ(
                m_pModel->AddPhotoMatchPage(CString(u"/no/such/photo.jpg"), nullptr, nullptr, 0, 0, 0, 0),
                nullptr);
        });
    EXPECT_NE(said.find("failed assertion `0'"), std::string::npos) << said;
    EXPECT_EQ(m_pModel->GetPages()->GetCount(), scenes);
}
