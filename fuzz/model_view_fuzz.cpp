// Fuzz target of what a view does with a model read from a file: any bytes that load must then bound,
// draw in every pass and under both transparency sorts, cast shadows with the file's shadow settings,
// pick and answer ray queries through the view interfaces without a crash, undefined behaviour, a
// leak, endless recursion or an unbalanced view stack. Drawing goes to a recording view over a
// headless GL context (pictures become textures). At start it writes a model of nested, glued,
// camera-facing and image components at every file version; with KV_MODEL_VIEW_SEEDS=<folder> it
// leaves those files there as seeds and stops.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/carchive.h"
#include "foundation/cfile.h"
#include "foundation/messagelog.h"
#include "foundation/profile.h"
#include "fuzz/model_fuzz_support.h"
#include "geometry/line3d.h"
#include "model/components/component.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/components/sectionplane.h"
#include "model/draw/shadowdrawcontext.h"
#include "model/entity/instancepath.h"
#include "model/entity/relationship.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/modelimage.h"
#include "model/materials/texture.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelclasses.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"
#include "platform/base/defaults.h"
#include "platform/gl/glcontext.h"
#include "tests/support/recordingview_helpers.h"

namespace
{

using Bytes = std::vector<uint8_t>;
using tavrel::geometry::CPoint3d;

CFace* AddSquare(CComponent* pIn, double x0, double y0, double side)
{
    CVertex* v[4] = {new CVertex(CPoint3d(x0, y0, 0)), new CVertex(CPoint3d(x0 + side, y0, 0)),
                     new CVertex(CPoint3d(x0 + side, y0 + side, 0)), new CVertex(CPoint3d(x0, y0 + side, 0))};
    CEdge* edges[4] = {new CEdge(v[0], v[1], false), new CEdge(v[1], v[2], false),
                       new CEdge(v[2], v[3], false), new CEdge(v[3], v[0], false)};
    auto* pFace = new CFace(4, edges, tavrel::geometry::CPlane(0, 0, 1, 0));
    std::vector<CEntity*> faces{pFace};
    pIn->AddEntities(faces);
    return pFace;
}

CComponentDefinition* AddDefinition(CComponent* pRoot, const char16_t* name, int type)
{
    CString text(name);
    CComponentDefinition* pDefinition = CComponentDefinition::Create(&text, type);
    pRoot->GetDefinitions()->AddDefinition(pDefinition, false);
    return pDefinition;
}

// A wall with a glued cutting window, a camera-facing tree nested in a group, a section plane and an
// image glued to the wall.
void FillSeedModel(CKorvantaModel& model)
{
    CUndoSuspend suspend(true);
    CComponent* pRoot = model.GetRootComponent();
    CFace* pWall = AddSquare(pRoot, 0, 0, 10);
    // Shadows on the faces and the ground, so that the seeds reach both shadow passes.
    model.GetShadowInfo()->SetDisplayOnAllFaces(true);
    model.GetShadowInfo()->SetDisplayOnGroundPlane(true);
    model.GetShadowInfo()->SetEdgesCastShadows(true);

    CComponentDefinition* pWindow = AddDefinition(pRoot, u"Window", CComponentDefinition::kComponent);
    AddSquare(pWindow, 0, 0, 2);
    pWindow->GetBehavior()->SetCutOpening(true);
    CComponentInstance* pWindowInstance = pWindow->CreateInstance();
    pRoot->AddEntity(pWindowInstance);
    pWindowInstance->SetTransform(tavrel::geometry::CTransformation::Translation(CPoint3d(4, 4, 0)));
    auto* pGlue = new CRelationship;
    pGlue->SetDriving(pWall);
    pGlue->SetDriven(pWindowInstance);
    pRoot->GetRelationships()->AddRelationship(pGlue);

    CComponentDefinition* pTree = AddDefinition(pRoot, u"Tree", CComponentDefinition::kComponent);
    AddSquare(pTree, -1, -1, 2);
    pTree->GetBehavior()->SetAlwaysFaceCamera(true);
    CComponentDefinition* pGroup = AddDefinition(pRoot, u"Group", CComponentDefinition::kGroupComponent);
    pGroup->AddEntity(pTree->CreateInstance());
    pGroup->AddEntity(new CSectionPlane(tavrel::geometry::CPlane(0, 0, 1, -0.5)));
    pRoot->AddEntity(pGroup->CreateInstance());

    CComponentDefinition* pPicture = AddDefinition(pRoot, u"Picture", CComponentDefinition::kImageComponent);
    CFace* pPictureFace = AddSquare(pPicture, 0, 0, 2);
    auto* pMaterial = new CMaterial;
    pMaterial->SetName(u"Picture");
    auto* pDib = new CDib;
    std::vector<unsigned char> pixels(2 * 2 * 3, 0x80);
    pDib->Create(2, 2, 24, pixels.data(), 1.0);
    pMaterial->SetTexture(new CTexture(u"picture.png", pDib, 2.0, 2.0));
    pMaterial->SetType(kMaterialTexture);
    pMaterial->SetUsedByImage(true);
    pRoot->GetMaterialManager()->AddMaterial(pMaterial);
    pPictureFace->SetMaterial(pMaterial);
    CComponentInstance* pImage = pPicture->CreateInstance();
    pRoot->AddEntity(pImage);
    auto* pImageGlue = new CRelationship;
    pImageGlue->SetDriving(pWall);
    pImageGlue->SetDriven(pImage);
    pRoot->GetRelationships()->AddRelationship(pImageGlue);
}

// Every road of a view through the model; the view's stacks must be balanced at the end.
void Walk(CKorvantaModel& model)
{
    CComponent* pRoot = model.GetRootComponent();
    CRenderingOptions options = CRenderingOptions::Unrecorded();
    CViewDefinition definition(CPoint3d(3, -8, 6), CPoint3d(5, 5, 0), tavrel::geometry::CVector3d(0, 0, 1));
    kvtest::RecordingView view;
    view.answers.pModel = &model;
    view.answers.pRenderingOptions = &options;
    view.answers.pViewDefinition = &definition;
    pRoot->GetBounds();
    tavrel::geometry::CBoundingBox3d box;
    pRoot->AddTransformedBounds(tavrel::geometry::CTransformation(), box);
    CComponent::GetVisibleBounds(pRoot, tavrel::geometry::CTransformation(), options);
    pRoot->HasOwnActiveSectionPlane();
    for (int pass : {0, 1, 2})
    {
        view.answers.frameTransparencyPass = pass;
        pRoot->Draw(&view);
        pRoot->DrawWithNprEdges(&view);
    }
    // The translucent pass under both sorts.
    for (int sort : {1, 2})
    {
        options.SetTransparencySort(sort);
        pRoot->Draw(&view);
    }
    view.answers.frameTransparencyPass = 0;
    view.answers.drawMode = kDrawItemBuffer;
    view.answers.nextItemColor = 1;
    pRoot->DrawWithNprEdges(&view);
    view.answers.drawMode = kDrawNormal;
    CShadowDrawContext shadows;
    shadows.m_lightDirection = tavrel::geometry::CUnitVector3d(0.3, 0.2, -1);
    shadows.m_bDrawGroundShadows = true;
    for (bool bVolumes : {false, true})
    {
        shadows.m_bDrawFaceShadows = bVolumes;
        pRoot->DrawShadows(&view, shadows);
    }
    // The frame's own contexts from the file's shadow settings, and the smooth-surface terminators.
    if (CShadowInfo* pShadowInfo = model.GetShadowInfo())
    {
        CShadowDrawContext ground;
        ground.SetupGroundShadows(&view, pShadowInfo, false);
        if (ground.GetDrawGroundShadows())
            pRoot->DrawShadows(&view, ground);
        CShadowDrawContext volumes;
        volumes.SetupVolumes(&view, pShadowInfo, true, false, true);
        if (volumes.m_bDrawFaceShadows)
            pRoot->DrawShadows(&view, volumes);
        volumes.RestoreSectionClipping();
        for (CDrawingElement* pElement : pRoot->GetElements())
        {
            if (pElement == nullptr || pElement->GetEntityType() != KVR_Face)
                continue;
            auto* pFace = static_cast<CFace*>(pElement);
            ClassifySmoothFace(pFace, volumes.m_lightDirection, &view, pRoot->GetVertexNormals(), true);
            CPoint3d a, b;
            tavrel::geometry::CUnitVector3d direction;
            ComputeFaceTerminator(pFace, volumes.m_lightDirection, &view, pRoot->GetVertexNormals(), a, b,
                                  direction);
        }
    }
    kvtest::RecordingPickHelper pick(&view);
    pick.answers.isElementVisible = [](CDrawingElement*) { return true; };
    for (int method : {kPickPoint, kPickWindow, kPickSelectAll})
    {
        pick.answers.pickMethod = method;
        pRoot->Pick(pick);
    }
    const tavrel::geometry::CRay3d ray(CPoint3d(5, 5, 20), tavrel::geometry::CUnitVector3d(0, 0, -1));
    CPoint3d hit;
    pRoot->Intersect(ray, hit);
    CInstancePath path;
    pRoot->IntersectRay(ray, 1.0, hit, path, true);
    if (view.TransformDepth() != 0 || view.FilterDepth() != 0 || !view.state.instancePath.IsEmpty() ||
        !view.state.layers.empty() || !view.state.materials.empty() || !view.state.polygonOffsets.empty())
        std::abort();
}

void ReadInput(const uint8_t* data, size_t size)
{
    Bytes copy(data, data + size);
    auto* pModel = new CKorvantaModel;
    {
        CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
        if (pModel->Load(file))
        {
            CKorvantaModel* pPrevious = CKorvantaModel::SetActiveModel(pModel);
            Walk(*pModel);
            CKorvantaModel::SetActiveModel(pPrevious);
        }
    }
    pModel->Release();
    CVersionMap::SetCurrentMap(nullptr);
    ClearMessageLog();
}

} // namespace

// Made current once: drawing makes GL textures of the pictures it meets.
bool MakeGLCurrent()
{
    static std::unique_ptr<platform::gl::Context> context;
    static std::unique_ptr<platform::gl::Pbuffer> pbuffer;
    std::string why;
    context = platform::gl::Context::create({}, &why);
    if (context)
        pbuffer = context->createPbuffer(16, 16, &why);
    return pbuffer && context->makeCurrent(pbuffer.get());
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterModelClasses();
    kvfuzz::UsePrivatePreferences("model_view_fuzz");
    if (!MakeGLCurrent())
    {
        std::fprintf(stderr, "model_view_fuzz: no OpenGL context\n");
        std::exit(1);
    }
    auto* pSource = new CKorvantaModel;
    CKorvantaModel* pPrevious = CKorvantaModel::SetActiveModel(pSource);
    FillSeedModel(*pSource);
    std::vector<Bytes> seeds;
    for (int version : {KORVANTA3_0, KORVANTA4_0, KORVANTA5_0, KORVANTA6_0, KORVANTA7_0})
        seeds.push_back(kvfuzz::WriteSeed(*pSource, version));
    CKorvantaModel::SetActiveModel(pPrevious);
    pSource->Release();
    if (const char* folder = std::getenv("KV_MODEL_VIEW_SEEDS"))
    {
        for (size_t i = 0; i < seeds.size(); ++i)
        {
            std::ofstream out(std::filesystem::path(folder) /
                                  ("seed_" + std::to_string(3000 + 1000 * i) + ".kvr"),
                              std::ios::binary);
            out.write(reinterpret_cast<const char*>(seeds[i].data()),
                      static_cast<std::streamsize>(seeds[i].size()));
        }
        std::exit(0);
    }
    for (const Bytes& seed : seeds)
        ReadInput(seed.data(), seed.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Past the reader's 256 KB buffer, so that it is refilled partway through a model.
    constexpr size_t kMaxInput = 1024 * 1024;
    if (size > kMaxInput)
        return 0;
    ReadInput(data, size);
    return 0;
}
