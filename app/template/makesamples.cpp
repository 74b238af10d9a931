// Writes the sample models that ship beside the program, with the program's own model writer: a box
// with a red material, a model of components and a model of scenes. The files are kept in the
// repository (Resources/Samples/); run this again after a change of the file format:
//   kvr_make_samples Resources/Samples
// With --style-model it writes the model style thumbnails show instead (the build does).
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/CString.h"
#include "foundation/color.h"
#include "foundation/ustring.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelclasses.h"
#include "model/scenes/camera.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewpage.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;

namespace
{

// Builds boxes into components, sharing the vertices and edges of neighbouring faces.
class CBoxBuilder
{
public:
    // Six faces with outward normals between the corners low and high; lengths in inches.
    void Box(CComponent* pOwner, const CPoint3d& l, const CPoint3d& h, CMaterial* pMaterial)
    {
        Face(pOwner,
             {{l.m_x, l.m_y, l.m_z}, {l.m_x, l.m_y, h.m_z}, {l.m_x, h.m_y, h.m_z}, {l.m_x, h.m_y, l.m_z}},
             CPlane(-1, 0, 0, l.m_x), pMaterial);
        Face(pOwner,
             {{h.m_x, l.m_y, l.m_z}, {h.m_x, h.m_y, l.m_z}, {h.m_x, h.m_y, h.m_z}, {h.m_x, l.m_y, h.m_z}},
             CPlane(1, 0, 0, -h.m_x), pMaterial);
        Face(pOwner,
             {{l.m_x, l.m_y, l.m_z}, {h.m_x, l.m_y, l.m_z}, {h.m_x, l.m_y, h.m_z}, {l.m_x, l.m_y, h.m_z}},
             CPlane(0, -1, 0, l.m_y), pMaterial);
        Face(pOwner,
             {{l.m_x, h.m_y, l.m_z}, {l.m_x, h.m_y, h.m_z}, {h.m_x, h.m_y, h.m_z}, {h.m_x, h.m_y, l.m_z}},
             CPlane(0, 1, 0, -h.m_y), pMaterial);
        Face(pOwner,
             {{l.m_x, l.m_y, l.m_z}, {l.m_x, h.m_y, l.m_z}, {h.m_x, h.m_y, l.m_z}, {h.m_x, l.m_y, l.m_z}},
             CPlane(0, 0, -1, l.m_z), pMaterial);
        Face(pOwner,
             {{l.m_x, l.m_y, h.m_z}, {h.m_x, l.m_y, h.m_z}, {h.m_x, h.m_y, h.m_z}, {l.m_x, h.m_y, h.m_z}},
             CPlane(0, 0, 1, -h.m_z), pMaterial);
    }

private:
    using Key = std::tuple<CComponent*, double, double, double>;

    CVertex* Vertex(CComponent* pOwner, const CPoint3d& p)
    {
        CVertex*& pVertex = m_vertices[Key{pOwner, p.m_x, p.m_y, p.m_z}];
        if (pVertex == nullptr)
            pVertex = new CVertex(p);
        return pVertex;
    }

    CEdge* Edge(CComponent* pOwner, const CPoint3d& a, const CPoint3d& b)
    {
        CVertex* pA = Vertex(pOwner, a);
        CVertex* pB = Vertex(pOwner, b);
        CEdge*& pEdge = m_edges[std::make_tuple(pOwner, std::min(pA, pB), std::max(pA, pB))];
        if (pEdge == nullptr)
        {
            pEdge = new CEdge(pA, pB, false);
            pOwner->AddEntity(pEdge);
        }
        return pEdge;
    }

    void Face(CComponent* pOwner, const std::vector<CPoint3d>& corners, const CPlane& plane,
              CMaterial* pMaterial)
    {
        std::vector<CEdge*> edges;
        for (size_t i = 0; i < corners.size(); ++i)
            edges.push_back(Edge(pOwner, corners[i], corners[(i + 1) % corners.size()]));
        auto* pFace = new CFace(static_cast<int>(edges.size()), edges.data(), plane);
        pOwner->AddEntity(pFace);
        if (pMaterial != nullptr)
            pFace->SetMaterial(pMaterial);
    }

    std::map<Key, CVertex*> m_vertices;
    std::map<std::tuple<CComponent*, CVertex*, CVertex*>, CEdge*> m_edges;
};

CMaterial* NamedColour(CKorvantaModel& model, const char16_t* name, tavrel::utils::CColor color)
{
    auto* pMaterial = new CMaterial;
    pMaterial->SetName(name);
    pMaterial->SetColor(color);
    model.GetRootComponent()->GetMaterialManager()->AddMaterial(pMaterial);
    return pMaterial;
}

CComponentDefinition* Definition(CKorvantaModel& model, const char16_t* name)
{
    const CString text(name);
    CComponentDefinition* pDefinition = CComponentDefinition::Create(&text, 0);
    model.GetRootComponent()->GetDefinitions()->AddDefinition(pDefinition, false);
    return pDefinition;
}

void Place(CComponent* pOwner, CComponentDefinition* pDefinition, const CVector3d& offset)
{
    CComponentInstance* pInstance = pDefinition->CreateInstance();
    pOwner->AddEntity(pInstance);
    pInstance->SetTransform(CTransformation::Translation(offset));
}

// A 40-inch box, every face red, seen from above a corner: three faces show, so it reads as a box.
void RedBox(CKorvantaModel& model)
{
    CBoxBuilder builder;
    builder.Box(model.GetRootComponent(), CPoint3d(0, 0, 0), CPoint3d(40, 40, 40),
                NamedColour(model, u"Red", tavrel::utils::CColor(220, 30, 30, 255)));
    model.SetCamera(CCamera(CPoint3d(-150, -200, 180), CPoint3d(20, 20, 20), CUnitVector3d(0, 0, 1)));
}

// A crate placed three times in a row, and a stack of two crates placed once.
void Components(CKorvantaModel& model)
{
    CBoxBuilder builder;
    CComponentDefinition* pCrate = Definition(model, u"Crate");
    builder.Box(pCrate, CPoint3d(0, 0, 0), CPoint3d(24, 24, 24),
                NamedColour(model, u"Pine", tavrel::utils::CColor(200, 160, 100, 255)));
    CComponentDefinition* pStack = Definition(model, u"Stack");
    Place(pStack, pCrate, CVector3d(0, 0, 0));
    Place(pStack, pCrate, CVector3d(0, 0, 24));
    CComponent* pRoot = model.GetRootComponent();
    for (int i = 0; i < 3; ++i)
        Place(pRoot, pCrate, CVector3d(36.0 * i, 0, 0));
    Place(pRoot, pStack, CVector3d(0, 48, 0));
}

// A blue box and a green slab seen from three scenes: front, top and corner.
void Scenes(CKorvantaModel& model)
{
    CBoxBuilder builder;
    CComponent* pRoot = model.GetRootComponent();
    builder.Box(pRoot, CPoint3d(0, 0, 0), CPoint3d(40, 40, 40),
                NamedColour(model, u"Blue", tavrel::utils::CColor(40, 90, 200, 255)));
    builder.Box(pRoot, CPoint3d(60, 0, 0), CPoint3d(140, 40, 10),
                NamedColour(model, u"Green", tavrel::utils::CColor(60, 170, 70, 255)));
    const CPoint3d target(70, 20, 10);
    const CUnitVector3d up(0, 0, 1);
    const struct
    {
        const char16_t* name;
        CCamera camera;
    } scenes[] = {
        {u"Front", CCamera(CPoint3d(70, -300, 40), target, up)},
        {u"Top", CCamera(CPoint3d(70, 20, 400), target, CUnitVector3d(0, 1, 0))},
        {u"Corner", CCamera(CPoint3d(-150, -200, 180), target, up)},
    };
    for (const auto& scene : scenes)
    {
        auto* pPage = new CViewPage(scene.name, u"", kPageCamera);
        pPage->UpdateFromModel(&model, &scene.camera, nullptr, kPageCamera, false);
        model.GetPages()->InsertPage(pPage, -1);
    }
    model.SetCamera(scenes[2].camera);
}

// What a style thumbnail shows: a 40-inch box without a material, seen from a corner so that the
// thumbnail's corners show the style's background.
void StyleModel(CKorvantaModel& model)
{
    CBoxBuilder builder;
    builder.Box(model.GetRootComponent(), CPoint3d(0, 0, 0), CPoint3d(40, 40, 40), nullptr);
    model.SetCamera(CCamera(CPoint3d(-150, -200, 180), CPoint3d(20, 20, 20), CUnitVector3d(0, 0, 1)));
}

bool Write(const std::filesystem::path& folder, const char* name, void (*fill)(CKorvantaModel&))
{
    // A model made for reading components keeps no undo log.
    auto* pModel = new CKorvantaModel(true);
    CKorvantaModel* pPrevious = CKorvantaModel::SetActiveModel(pModel);
    {
        CUndoSuspend suspend(true);
        fill(*pModel);
    }
    const std::string path = (folder / name).string();
    const bool bSaved = pModel->SaveFile(ustring(path).c_str());
    CKorvantaModel::SetActiveModel(pPrevious);
    pModel->Release();
    if (!bSaved)
        std::fprintf(stderr, "%s: the sample could not be written\n", path.c_str());
    return bSaved;
}

} // namespace

int main(int argc, char** argv)
{
    RegisterModelClasses();
    std::error_code ec;
    if (argc == 3 && std::string(argv[1]) == "--style-model")
    {
        const std::filesystem::path path(argv[2]);
        std::filesystem::create_directories(path.parent_path(), ec);
        return Write(path.parent_path(), path.filename().string().c_str(), StyleModel) ? 0 : 1;
    }
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output folder> | --style-model <output path>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::filesystem::create_directories(folder, ec);
    bool bSaved = Write(folder, "red-box.kvr", RedBox);
    bSaved = Write(folder, "components.kvr", Components) && bSaved;
    bSaved = Write(folder, "scenes.kvr", Scenes) && bSaved;
    return bSaved ? 0 : 1;
}
