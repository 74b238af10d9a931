// The model core on its own. This program links the core model without its drawing layer, and so
// without GL, EGL and the view interfaces: it proves the core needs none of them to build a model,
// write it to a file, read it back, mesh its faces, undo an edit and read stroke pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "geometry/polygonmesh.h"
#include "model/algorithms/facetomesh.h"
#include "model/components/component.h"
#include "model/entity/drawlayer.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/styles/npredge.h"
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
