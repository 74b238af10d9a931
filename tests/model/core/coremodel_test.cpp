// The model core on its own. This program links the core model without its drawing layer, and so
// without GL, EGL and the view interfaces: it proves the core needs none of them to build a model,
// write it to a file, read it back, mesh its faces, undo an edit, read stroke pictures and answer the
// geometric queries that picking and the shadow pass ask.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry/plane.h"
#include "geometry/polygonmesh.h"
#include "geometry/ray3d.h"
#include "geometry/transformation.h"
#include "model/algorithms/facetomesh.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/components/sectionplane.h"
#include "model/entity/drawlayer.h"
#include "model/entity/instancepath.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/options/renderingoptions.h"
#include "model/scenes/backgroundimage.h"
#include "model/styles/npredge.h"
#include "model/styles/watermark.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "tests/support/model_helpers.h"
#include "tests/support/topology_helpers.h"
#include "tests/support/xmlpart_helpers.h"

namespace
{

class CoreModelTest : public ModelTest
{
protected:
    // A unit cube in the model's root component, its bottom face painted.
    void AddCube(CKorvantaModel& model)
    {
        CUndoSuspend suspend(true);
        CComponent* pRoot = model.GetRootComponent();
        kvtest::Topology cube = kvtest::BuildUnitCube();
        std::vector<CEntity*> faces(cube.m_faces.begin(), cube.m_faces.end());
        pRoot->AddEntities(faces);
        auto* pBrick = new CMaterial;
        pBrick->SetName(u"Brick");
        pRoot->GetMaterialManager()->AddMaterial(pBrick);
        cube.m_faces[0]->SetMaterial(pBrick);
    }

    static int CountFaces(CKorvantaModel& model)
    {
        int faces = 0;
        for (CDrawingElement* pEntity : model.GetRootComponent()->GetElements())
            faces += dynamic_cast<CFace*>(pEntity) != nullptr ? 1 : 0;
        return faces;
    }
};

} // namespace

TEST_F(CoreModelTest, TheDrawingLayerIsNotLinked)
{
    // The drawing members' bodies here are the stubs (tests/model/drawstubs shows what they do).
    EXPECT_FALSE(HasDrawingLayer());
    // Nor is any of the libraries that make GL contexts loaded.
    std::ifstream maps("/proc/self/maps");
    const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    EXPECT_EQ(mapped.find("libEGL"), std::string::npos);
    EXPECT_EQ(mapped.find("libGLX"), std::string::npos);
    EXPECT_EQ(mapped.find("libkv_platform_gl."), std::string::npos);
}

TEST_F(CoreModelTest, AModelTravelsThroughAFileAndMeshesItsFaces)
{
    AddCube(*m_pModel);
    const std::filesystem::path file = m_prefsDir / "cube.kvr";
    CVersionInfo::SetFileVersion(KORVANTA7_0);
    ASSERT_TRUE(m_pModel->SaveFile(CString(ustring(file.string()).c_str())));

    auto* pCopy = new CKorvantaModel;
    ASSERT_TRUE(pCopy->LoadFile(CString(ustring(file.string()).c_str())));
    EXPECT_EQ(CountFaces(*pCopy), 6);
    EXPECT_NE(pCopy->GetRootComponent()->GetMaterialManager()->GetMaterialByName(CString(u"Brick")), nullptr);

    // Each square face becomes two triangles through GLU's tessellator.
    for (CDrawingElement* pEntity : pCopy->GetRootComponent()->GetElements())
        if (auto* pFace = dynamic_cast<CFace*>(pEntity))
        {
            tavrel::geometry::CPolygonMesh mesh;
            CFaceToMesh(pFace, &mesh).Tesselate(nullptr, true, false);
            EXPECT_EQ(mesh.CountPolygons(), 2);
        }
    pCopy->Release();
}

TEST_F(CoreModelTest, AnEditIsUndone)
{
    AddCube(*m_pModel);
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    ASSERT_NE(pUndo, nullptr);
    pUndo->StartOperation(20001);
    CFace* pFace = nullptr;
    for (CDrawingElement* pEntity : m_pModel->GetRootComponent()->GetElements())
        if ((pFace = dynamic_cast<CFace*>(pEntity)) != nullptr)
            break;
    ASSERT_NE(pFace, nullptr);
    m_pModel->GetRootComponent()->EraseEntity(pFace);
    pUndo->CommitOperation(3, true);
    EXPECT_EQ(CountFaces(*m_pModel), 5);
    pUndo->Undo();
    EXPECT_EQ(CountFaces(*m_pModel), 6);
}

// The drawing layer keeps display lists, textures and cuts beside these objects; without it their
// changes and their ends ask it for nothing (a drawing member here would end the program).
TEST_F(CoreModelTest, ObjectsWithDrawingCachesChangeAndEndWithoutTheDrawingLayer)
{
    CUndoSuspend suspend(true);
    const auto picture = []
    {
        std::vector<unsigned char> grey(8 * 8 * 4, 128);
        auto* pDib = new CDib;
        pDib->Create(8, 8, 32, grey.data(), 1.0);
        return pDib;
    };
    const struct
    {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"an erased definition", [] { (new CComponentDefinition)->Erase(); }},
        {"a deleted definition", [] { delete new CComponentDefinition; }},
        {"a section plane",
         []
         {
             CSectionPlane plane(tavrel::geometry::CPlane(0, 0, 1, 0));
             plane.SetPlane(tavrel::geometry::CPlane(0, 0, 1, -1));
             plane.Transform(
                 tavrel::geometry::CTransformation::Translation(tavrel::geometry::CVector3d(1, 0, 0)));
         }},
        {"a screen image",
         [&]
         {
             auto* pWatermark = new CWatermark(u"Logo");
             pWatermark->SetDib(picture());
             pWatermark->SetAlphaScale(0.5);
             pWatermark->SetIntensityForAlpha(true);
             pWatermark->AddRef();
             std::vector<CWatermark*> list = {pWatermark};
             ReleaseWatermarks(list);
         }},
        {"stroke settings",
         [&]
         {
             tavrel::NPREdge edge;
             edge.SetStrokeImages({picture()});
             edge.SetStrokeImages({picture()});
         }},
        {"a background image",
         [&]
         {
             CBackgroundImage image;
             image.SetDib(picture());
             image.SetOpacity(0.5);
             image.SetVisible(false);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.run();
    }
}

TEST_F(CoreModelTest, StrokeImagesKeepTheSizeTheyWereReadAt)
{
    // Drawing would fit them to texture sizes (128 x 32); without it they stay as stored.
    std::vector<unsigned char> white(100 * 30 * 4, 255);
    auto* pMask = new CDib;
    pMask->Create(100, 30, 32, white.data(), 1.0);
    tavrel::NPREdge edge;
    edge.SetLengths({100});
    edge.SetNumProtos(1);
    edge.SetStrokeImages({pMask});
    const std::string path = (m_prefsDir / "strokes.kvm").string();
    kvtest::ScriptedPersister writer;
    writer.write = [&](tavrel::IXMLOutput& out) { out.WriteObject(&edge); };
    ASSERT_TRUE(writer.Save(ustring(path.c_str())));

    tavrel::NPREdge read;
    bool readOk = false;
    kvtest::ScriptedPersister reader;
    reader.read = [&](tavrel::IXMLInput& in)
    {
        readOk = in.ReadObject(&read);
        return true;
    };
    ASSERT_TRUE(reader.Load(ustring(path.c_str())));
    EXPECT_TRUE(readOk);
    ASSERT_EQ(read.GetStrokeImageCount(), 1);
    EXPECT_EQ(read.GetStrokeImage(0)->GetWidth(), 100);
    EXPECT_EQ(read.GetStrokeImage(0)->GetHeight(), 30);
}

TEST_F(CoreModelTest, GeometricQueriesAnswerWithoutTheDrawingLayer)
{
    using namespace tavrel::geometry;
    // A unit cube in a definition, placed once ten units along x.
    CUndoSuspend suspend(true);
    CComponent* pRoot = m_pModel->GetRootComponent();
    CString name(u"Cube");
    CComponentDefinition* pCube = CComponentDefinition::Create(&name, CComponentDefinition::kComponent);
    pRoot->GetDefinitions()->AddDefinition(pCube, false);
    kvtest::Topology cube = kvtest::BuildUnitCube();
    for (CEdge* pEdge : cube.m_edges)
        pCube->AddElement(pEdge);
    for (CFace* pFace : cube.m_faces)
        pCube->AddElement(pFace);
    CComponentInstance* pInstance = pCube->CreateInstance();
    pRoot->AddElement(pInstance);
    pInstance->SetTransform(CTransformation::Translation(CVector3d(10, 0, 0)));
    CFace* pBottom = cube.m_faces[0];
    CFace* pTop = cube.m_faces[1];
    const auto Corner = [&](int i) { return static_cast<CEntity*>(cube.m_vertices[i]); };
    const auto EdgeOf = [&](int a, int b) -> CEntity*
    {
        for (CEdge* pEdge : cube.m_edges)
            if (pEdge->UsesVertex(cube.m_vertices[a]) && pEdge->UsesVertex(cube.m_vertices[b]))
                return pEdge;
        return nullptr;
    };

    // The bottom face's element nearest a point: a corner, an edge or the face itself.
    struct Case
    {
        const char* where;
        CPoint3d point;
        CEntity* pExpected;
    };
    const Case cases[] = {
        {"a corner", CPoint3d(1, 1, 0), Corner(3)},
        {"the middle of an edge", CPoint3d(1, 0.5, 0), EdgeOf(1, 3)},
        {"the middle of the face", CPoint3d(0.5, 0.5, 0), pBottom},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pBottom->FindNearestBoundaryElement(c.point), c.pExpected) << c.where;

    // Distances from a ray's origin to a picked corner and to the edge's point nearest the ray.
    const CRay3d ray(CPoint3d(1, -3, 4), CUnitVector3d(0, 0, -1));
    EXPECT_DOUBLE_EQ(pBottom->DistanceToPicked(ray, Corner(0)), std::sqrt(1.0 + 9.0 + 16.0));
    EXPECT_DOUBLE_EQ(pBottom->DistanceToPicked(ray, EdgeOf(0, 1)), 5.0);

    // The bottom (z = 0) and the front (y = 0) meet along the x axis; the top runs parallel.
    CRay3d line;
    ASSERT_TRUE(pBottom->IntersectPlanes(cube.m_faces[2], line));
    EXPECT_NEAR(std::fabs(line.GetDirection().m_x), 1.0, 1e-12);
    EXPECT_NEAR(line.GetOrigin().m_y, 0.0, 1e-12);
    EXPECT_NEAR(line.GetOrigin().m_z, 0.0, 1e-12);
    EXPECT_FALSE(pBottom->IntersectPlanes(pTop, line));

    // A ray down through the placed cube hits its top, through the instance.
    CPoint3d hit;
    CInstancePath path;
    ASSERT_TRUE(
        pRoot->IntersectRay(CRay3d(CPoint3d(10.5, 0.5, 5), CUnitVector3d(0, 0, -1)), 1.0, hit, path, true));
    EXPECT_TRUE(hit.IsEqual(CPoint3d(10.5, 0.5, 1), 1e-9));
    EXPECT_EQ(path.GetElements(), (std::vector<CDrawingElement*>{pInstance, pTop}));
    CPoint3d onEdge;
    EXPECT_EQ(static_cast<CEdge*>(EdgeOf(0, 1))
                  ->Intersect(CRay3d(CPoint3d(0.5, 0, 5), CUnitVector3d(0, 0, -1)), onEdge),
              1);
    EXPECT_TRUE(onEdge.IsEqual(CPoint3d(0.5, 0, 0), 1e-9));

    // What a view shows of the root: the placed cube.
    const CBoundingBox3d shown =
        CComponent::GetVisibleBounds(pRoot, CTransformation(), *m_pModel->GetRenderingOptions());
    EXPECT_TRUE(shown.GetMin().IsEqual(CPoint3d(10, 0, 0), 1e-9));
    EXPECT_TRUE(shown.GetMax().IsEqual(CPoint3d(11, 1, 1), 1e-9));

    // The closed cube is a solid for the shadow pass; with a face that casts no shadow it is not.
    pCube->ClassifySolid();
    EXPECT_EQ(pCube->GetSolidState(), 2);
    pTop->SetCastsShadows(false);
    pCube->SetSolidState(0, false);
    pCube->ClassifySolid();
    EXPECT_EQ(pCube->GetSolidState(), 1);
}
