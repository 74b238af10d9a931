/*
 * Turns a picture file into a component definition holding one textured rectangle, and finds or
 * refreshes that definition when the file is used again. CreateImageFromFile asks
 * GetImageDefinitionForFile, which looks for a definition by its texture's file name, then either
 * builds one or swaps in the newer picture. The texture's X and Y scale hold the rectangle's size
 * in model units, and a later refresh computes its scaling from them, so scale and geometry must
 * change together. The last two functions deal with a material made from an image already in the
 * model.
 */
#include "model/materials/imagedefinitions.h"

#include <memory>

#include "foundation/cexception.h"
#include "foundation/cfile.h"
#include "geometry/plane.h"
#include "geometry/transformation.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/definitionlist.h"
#include "model/entity/layermanager.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialdescription.h"
#include "model/materials/materialmanager.h"
#include "model/materials/modelimage.h"
#include "model/materials/texture.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/enumtopology.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"

using tavrel::geometry::CPoint3d;

namespace
{

const UINT kCreateMaterialFromImageOperation = 21553;

// Passes a null model on as a null root, so callers need only one test.
CComponent* RootOf(CKorvantaModel* pModel)
{
    return pModel != nullptr ? pModel->GetRootComponent() : nullptr;
}

} // namespace

// Asks for a reload, so an existing definition shows the file's present content before the
// instance is made.
CImage* CreateImageFromFile(CKorvantaModel* pModel, const CString& path)
{
    CComponentDefinition* pDefinition = GetImageDefinitionForFile(pModel, path, true);
    if (pDefinition == nullptr)
        return nullptr;
    auto* pImage = dynamic_cast<CImage*>(pDefinition->CreateInstance());
    if (pImage == nullptr)
    {
        KV_ASSERT(pImage);
        return nullptr;
    }
    return pImage;
}

CComponentDefinition* GetImageDefinitionForFile(CKorvantaModel* pModel, const CString& path, bool bReload)
{
    CComponentDefinition* pDefinition = FindImageDefinitionForFile(pModel, path);
    if (pDefinition == nullptr)
        return CreateImageDefinition(pModel, path);
    CFileStatus status;
    // The file is read again only if it is strictly newer than the definition. If it can't be
    // found, or the reload fails, the definition is still returned with its old picture.
    if (bReload && CFile::GetStatus(path, status) && pDefinition->GetTimeStamp() < status.m_mtime)
    {
        if (!ReplaceImageDefinitionTexture(pModel, pDefinition, path))
            KV_ASSERT(0);
    }
    return pDefinition;
}

CComponentDefinition* FindImageDefinitionForFile(CKorvantaModel* pModel, const CString& path)
{
    CComponent* pRoot = RootOf(pModel);
    if (pRoot == nullptr || pRoot->GetDefinitions() == nullptr)
        return nullptr;
    for (CComponentDefinition* pDef : pRoot->GetDefinitions()->GetDefinitions())
    {
        if (pDef == nullptr)
        {
            KV_ASSERT(pDef);
            continue;
        }
        if (pDef->GetType() != CComponentDefinition::kImageComponent)
            continue;
        CTexture* pTexture = CImage::GetImageTexture(pDef);
        // The path text is compared, not the file behind it: a relative and a full path to one
        // picture count as two, and lead to two definitions.
        if (pTexture != nullptr && pTexture->GetFileName().CompareNoCase(path) == 0)
            return pDef;
    }
    return nullptr;
}

CComponentDefinition* CreateImageDefinition(CKorvantaModel* pModel, const CString& path)
{
    CComponent* pRoot = RootOf(pModel);
    // Tested before anything is created, so that a failure here leaves no material behind without
    // its definition.
    if (pRoot == nullptr || pRoot->GetDefinitions() == nullptr || pRoot->GetMaterialManager() == nullptr)
        return nullptr;
    CDefinitionList* pDefinitions = pRoot->GetDefinitions();
    CMaterialManager* pMaterials = pRoot->GetMaterialManager();
    const CString definitionName = pDefinitions->GetUniqueName(CString(u"Image"), false, nullptr);
    const CString materialName = pMaterials->GetUniqueName(CString(u"Image"));

    CMaterial* pMaterial = CreateImageMaterial(pModel, materialName, path, true);
    if (pMaterial == nullptr)
        return nullptr;
    pMaterials->AddMaterial(pMaterial);
    CTexture* pTexture = pMaterial->GetTexture();
    const double w = pTexture->GetWidth();
    const double h = pTexture->GetHeight();
    // One repeat of the texture is made exactly as large as the rectangle. A picture of 640 by 480
    // pixels gives corners from (0, 0) to (640, 480) and shows once.
    pTexture->SetXScale(w);
    pTexture->SetYScale(h);
    if (CRenderingOptions* pOptions = pModel->GetRenderingOptions())
        pOptions->CheckMaterialTransparency(pMaterial);

    CVertex* vertices[4] = {new CVertex(CPoint3d(0, 0, 0)), new CVertex(CPoint3d(w, 0, 0)),
                            new CVertex(CPoint3d(w, h, 0)), new CVertex(CPoint3d(0, h, 0))};
    CEdge* edges[4];
    // The remainder closes the loop: edge 3 runs from vertex 3 back to vertex 0. The corners go
    // counterclockwise seen from +z, which agrees with the face's normal (0, 0, 1).
    for (int i = 0; i < 4; ++i)
        edges[i] = new CEdge(vertices[i], vertices[(i + 1) % 4], false);
    auto* pFace = new CFace(4, edges, tavrel::geometry::CPlane(0, 0, 1, 0));
    CLayer* pLayer =
        pRoot->GetLayerManager() != nullptr ? pRoot->GetLayerManager()->GetDefaultLayer() : nullptr;
    if (pLayer != nullptr)
    {
        for (CEdge* pEdge : edges)
            pEdge->SetLayer(pLayer);
        pFace->SetLayer(pLayer);
    }
    pFace->SetMaterial(pMaterial);
    pFace->SetBackMaterial(pMaterial);

    CComponentDefinition* pDefinition =
        CComponentDefinition::Create(&definitionName, CComponentDefinition::kImageComponent);
    pDefinition->SetPath(path);
    // The vertices are not added by themselves; they come in through their edges. The definition
    // joins the list only when its elements are complete.
    for (CEdge* pEdge : edges)
        pDefinition->AddElement(pEdge);
    pDefinition->AddElement(pFace);
    pDefinitions->AddDefinition(pDefinition, false);
    return pDefinition;
}

// Everything that can fail is tested before the material is touched, so false means the definition
// still has its old picture and size.
bool ReplaceImageDefinitionTexture(CKorvantaModel* pModel, CComponentDefinition* pDefinition,
                                   const CString& path)
{
    CTexture* pNew = TextureFromImageFile(pModel, path, 1.0, 1.0, true);
    if (pNew == nullptr)
        return false;
    // A file that is no picture (any more) would scale the rectangle to nothing.
    if (pNew->GetDib() == nullptr || pNew->GetWidth() <= 0 || pNew->GetHeight() <= 0)
    {
        // The rejected texture never became part of the material, so it is erased with undo
        // suspended until the end of the block.
        CUndoSuspend suspend(true);
        pNew->Erase();
        return false;
    }
    CMaterial* pMaterial = CImage::GetImageMaterial(pDefinition);
    CTexture* pOldTexture = pMaterial != nullptr ? pMaterial->GetTexture() : nullptr;
    // The old size comes from the texture's scale and is read before SetTexture replaces that
    // texture. Both values are divisors below, hence the test for zero.
    const double oldWidth = pOldTexture != nullptr ? pOldTexture->GetXScale() : 0.0;
    const double oldHeight = pOldTexture != nullptr ? pOldTexture->GetYScale() : 0.0;
    if (pOldTexture == nullptr || oldWidth <= 0.0 || oldHeight <= 0.0)
    {
        KV_ASSERT(pOldTexture);
        CUndoSuspend suspend(true);
        pNew->Erase();
        return false;
    }
    const double newWidth = pNew->GetWidth();
    const double newHeight = pNew->GetHeight();
    pNew->SetXScale(newWidth);
    pNew->SetYScale(newHeight);
    pMaterial->SetTexture(pNew);

    // Going from 200 by 100 to 400 by 100 gives the factors 2, 1 and 1. Scaling is about the
    // origin, where the rectangle was built with its first corner, so that corner stays put.
    const auto scaling =
        tavrel::geometry::CTransformation::Scaling(newWidth / oldWidth, newHeight / oldHeight, 1.0);
    if (CFace* pFace = CImage::GetImageFace(pDefinition))
    {
        // The enumerator belongs to the caller, so unique_ptr deletes it. Vertices and face are
        // scaled separately by the same transformation, to keep the outline and the face in step.
        std::unique_ptr<CEnumVertex> vertices(pFace->EnumVertices());
        CVertex* pVertex = nullptr;
        while (vertices && vertices->Next(pVertex))
            pVertex->Transform(scaling);
        pFace->Transform(scaling);
    }
    // Bounds, thumbnail and perimeter finder depend on the old rectangle and have to be dropped
    // after the geometry has changed.
    pDefinition->InvalidateBounds();
    pDefinition->InvalidateThumbnail();
    pDefinition->ClearPerimeterFinder();
    return true;
}

// Without an undo manager the material is still made, only not as an undo step. The null tests
// come in pairs so that each started operation is also committed.
void AddMaterialFromImage(CImage* pImage)
{
    CKorvantaModel* pModel = pImage != nullptr ? pImage->GetModel() : nullptr;
    if (pModel == nullptr)
    {
        KV_ASSERT(0);
        return;
    }
    CUndoManager* pUndo = pModel->GetUndoManager();
    if (pUndo != nullptr)
        pUndo->StartOperation(kCreateMaterialFromImageOperation, false, false);
    pImage->CreateMaterialForImage();
    if (pUndo != nullptr)
        pUndo->CommitOperation(3);
}

// A null image counts as missing too, so true does not promise an image that AddMaterialFromImage
// can use.
bool IsImageMaterialMissing(CImage* pImage)
{
    return pImage == nullptr || pImage->FindMaterialForImage() == nullptr;
}
