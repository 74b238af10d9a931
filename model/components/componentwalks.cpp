// The component's model-wide walks: material and layer replacement, face areas and the clean-up
// commands. Each walks the component's own elements, then (where the walk says so) every definition.
#include "model/components/component.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "model/algorithms/facetomesh.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/entity/layer.h"
#include "model/entity/relationship.h"
#include "model/materials/facetexturecoords.h"
#include "model/materials/material.h"
#include "model/text/dimension.h"
#include "model/text/font.h"
#include "model/text/text.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"

using tavrel::geometry::CMatrix3x3;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;

namespace
{

// The split-face report of the message log.
constexpr UINT kSplitFaceMessage = 20835;

// A null element or one that is not a face gives null, so callers may pass any entry of m_elements
// without testing it first. The static_cast rests entirely on the type code.
CFace* AsWalkedFace(CEntity* pEntity)
{
    return pEntity != nullptr && pEntity->GetEntityType() == KVR_Face ? static_cast<CFace*>(pEntity)
                                                                      : nullptr;
}

// Keeps the order in which items are first met and drops nulls. The search is linear, which suits
// short lists such as the materials of a model.
template <class T> void AddOnce(std::vector<T*>& list, T* pItem)
{
    if (pItem != nullptr && std::find(list.begin(), list.end(), pItem) == list.end())
        list.push_back(pItem);
}

// The image of a key; a key not yet in the map is entered with the image null.
template <class T> T* ImageOf(std::map<T*, T*, CEntityOrder>& map, T* pKey)
{
    // try_emplace leaves an existing entry alone, so an image the caller filled in beforehand
    // wins. With {A: X} in the map, A gives X, while B gives null and leaves {A: X, B: null}. The
    // caller can therefore find the keys without an image by looking for null values.
    return map.try_emplace(pKey, nullptr).first->second;
}

// The texture placement of one side as a plain matrix, the identity without one.
CMatrix3x3 TextureProjection(CFace* pFace, bool bFront)
{
    CFaceTextureCoords* pCoords = CFaceTextureCoords::Find(pFace);
    if (pCoords == nullptr)
        return CMatrix3x3();
    const CFaceTextureSide& side = pCoords->GetSide(bFront);
    // Coordinates can exist for a face while this side has no placement of its own, so the flag
    // decides whether m_matrix counts.
    if ((side.m_flags & CFaceTextureSide::kTexturePlaced) == 0)
        return CMatrix3x3();
    return side.m_matrix;
}

} // namespace

// ---- materials

void CComponent::CollectMaterials(std::vector<CMaterial*>& materials)
{
    // The component's own material comes first, then those of its elements, then those of the
    // definitions. The same vector is passed down, so a material used in several definitions is
    // still listed once.
    AddOnce(materials, GetMaterial());
    for (CDrawingElement* pElement : m_elements)
    {
        if (pElement == nullptr)
            continue;
        AddOnce(materials, pElement->GetMaterial());
        // A face carries a second material on its back, which GetMaterial does not report. The
        // material walks here handle it separately for that reason.
        if (CFace* pFace = AsWalkedFace(pElement))
            AddOnce(materials, pFace->GetBackMaterial());
    }
    for (CComponentDefinition* pDefinition : GetDefinitionsInOrder())
        pDefinition->CollectMaterials(materials);
}

// Materials are compared by address. A null pOld matches whatever has no material, so such a call
// paints the unpainted elements and the unpainted backs of faces. The result is true even when
// nothing matched.
bool CComponent::ReplaceMaterial(CMaterial* pOld, CMaterial* pNew)
{
    if (GetMaterial() == pOld)
        SetMaterial(pNew);
    for (CDrawingElement* pElement : m_elements)
    {
        if (pElement == nullptr)
            continue;
        if (pElement->GetMaterial() == pOld)
            pElement->SetMaterial(pNew);
        // Tested apart from the front: a face with pOld on both sides has both replaced, and one
        // with pOld on the back alone keeps its front.
        if (CFace* pFace = AsWalkedFace(pElement); pFace != nullptr && pFace->GetBackMaterial() == pOld)
            pFace->SetBackMaterial(pNew);
    }
    for (CComponentDefinition* pDefinition : GetDefinitionsInOrder())
        pDefinition->ReplaceMaterial(pOld, pNew);
    return true;
}

bool CComponent::RemapMaterials(std::map<CMaterial*, CMaterial*, CEntityOrder>& map)
{
    // Things without a material are skipped, so null never becomes a key here. A material the map
    // does not know is taken off its element, because its image is null.
    if (CMaterial* pOwn = GetMaterial())
        SetMaterial(ImageOf(map, pOwn));
    for (CDrawingElement* pElement : m_elements)
    {
        if (pElement == nullptr)
            continue;
        if (CMaterial* pMaterial = pElement->GetMaterial())
            pElement->SetMaterial(ImageOf(map, pMaterial));
        if (CFace* pFace = AsWalkedFace(pElement); pFace != nullptr && pFace->GetBackMaterial() != nullptr)
            pFace->SetBackMaterial(ImageOf(map, pFace->GetBackMaterial()));
    }
    // The definitions share the one map, so a material gets the same image wherever it is used,
    // and keys first met in a definition are added for the caller too.
    for (CComponentDefinition* pDefinition : GetDefinitionsInOrder())
        pDefinition->RemapMaterials(map);
    return true;
}

// ---- fonts

bool CComponent::RemapFonts(std::map<CKvFont*, CKvFont*, CEntityOrder>& map)
{
    for (CDrawingElement* pElement : m_elements)
    {
        // The component itself has no font to remap, so the walk starts with the elements.
        // Whatever is neither a text nor a dimension is passed over before the casts below.
        if (pElement == nullptr || !IsTextOrDimension(pElement))
            continue;
        if (auto* pText = dynamic_cast<CText*>(pElement))
        {
            if (pText->GetFont() != nullptr)
                pText->SetFont(ImageOf(map, pText->GetFont()), true);
        }
        // A dimension without a font of its own follows its style and is left to it.
        else if (auto* pDimension = dynamic_cast<CDimension*>(pElement))
        {
            // The dimension's own font is the key, not the font it ends up showing. Entering the
            // style's font here would turn an inherited font into one fixed on the dimension.
            if (pDimension->GetOwnFont() != nullptr)
                pDimension->SetFont(ImageOf(map, pDimension->GetOwnFont()), true);
        }
    }
    for (CComponentDefinition* pDefinition : GetDefinitionsInOrder())
        pDefinition->RemapFonts(map);
    return true;
}

// ---- layers

bool CComponent::ReplaceLayer(CLayer* pOld, CLayer* pNew)
{
    // The comparison is by address, as in ReplaceMaterial, so a null pOld matches a component or
    // element that has no layer.
    if (GetLayer() == pOld)
        SetLayer(pNew);
    for (CDrawingElement* pElement : m_elements)
    {
        if (pElement != nullptr && pElement->GetLayer() == pOld)
            pElement->SetLayer(pNew);
    }
    for (CComponentDefinition* pDefinition : GetDefinitionsInOrder())
        pDefinition->ReplaceLayer(pOld, pNew);
    return true;
}

bool CComponent::RemapLayers(std::map<CLayer*, CLayer*, CEntityOrder>& map)
{
    if (m_pLayer != nullptr)
        SetLayer(ImageOf(map, m_pLayer));
    for (CDrawingElement* pElement : m_elements)
    {
        if (pElement == nullptr)
            continue;
        CLayer* pLayer = pElement->GetLayer();
        // An element on the default layer stays there and adds no key to the map. Without this
        // test a default layer missing from the map would get the image null, and its elements
        // would lose their layer.
        if (pLayer != nullptr && !CLayer::IsDefault(pLayer))
            pElement->SetLayer(ImageOf(map, pLayer));
    }
    for (CComponentDefinition* pDefinition : GetDefinitionsInOrder())
        pDefinition->RemapLayers(map);
    return true;
}

// ---- measures

double CComponent::GetFaceArea(IFaceFilter* pFilter, const CTransformation* pTransform)
{
    // Measures by placement, unlike the walks above, which go through the definitions: a
    // definition with 2 units of face area, placed twice without scaling, adds 4. The recursion
    // follows instances and carries the transformation gathered on the way down. A null pTransform
    // stands for no outer placement, and a null pFilter accepts all faces.
    double area = 0.0;
    for (CDrawingElement* pElement : m_elements)
    {
        if (pElement == nullptr)
            continue;
        if (CFace* pFace = AsWalkedFace(pElement))
        {
            if (pFilter == nullptr || pFilter->Accept(pFace))
                area += pFace->GetArea(pTransform);
            continue;
        }
        const int type = pElement->GetEntityType();
        // Groups are placed through a definition just like component instances, so both take the
        // cast below. Elements of other types add nothing to the area.
        if (type != KVR_ComponentInstance && type != KVR_Group)
            continue;
        auto* pInstance = static_cast<CComponentInstance*>(pElement);
        CComponentDefinition* pDefinition = pInstance->GetDefinition();
        // A definition that holds itself would be measured without end.
        if (pDefinition == nullptr || pDefinition == this)
            continue;
        // The outer transformation stands on the left, so a point goes through the instance's own
        // placement first and then through that of its surroundings. The product is a local that
        // lives through the recursive call, which receives its address.
        const CTransformation placed =
            pTransform != nullptr ? *pTransform * pInstance->GetTransform() : pInstance->GetTransform();
        if (pFilter != nullptr)
        {
            // The filter hears of the definition, then of the instance, and leaves them in reverse
            // order. Nothing between the two blocks skips the Leave calls, so a filter can keep
            // its surroundings on a stack.
            pFilter->Enter(pDefinition);
            pFilter->Enter(pInstance);
        }
        area += pDefinition->GetFaceArea(pFilter, &placed);
        if (pFilter != nullptr)
        {
            pFilter->Leave(pInstance);
            pFilter->Leave(pDefinition);
        }
    }
    return area;
}

// ---- clean-up commands

bool CComponent::CompareFaceTextureMapping(bool bFront, CFace* pFaceA, CFace* pFaceB,
                                           const std::vector<CPoint3d>& points)
{
    // Two placements count as the same when they give nearly the same texture coordinates at all
    // the given points. An empty point list finds no difference and gives true. Whole repeats are
    // not folded: coordinates 0.2 and 1.2 differ by 1 and so do not match.
    const CMatrix3x3 a = TextureProjection(pFaceA, bFront);
    const CMatrix3x3 b = TextureProjection(pFaceB, bFront);
    // The placement works on points in the plane of the side (or of its projection direction).
    const CTransformation toPlaneA = GetPlaneTransform(pFaceA, bFront);
    const CTransformation toPlaneB = GetPlaneTransform(pFaceB, bFront);
    auto project = [](const CTransformation& toPlane, const CMatrix3x3& m, const CPoint3d& p, double uvw[3])
    {
        const CPoint3d inPlane = toPlane * p;
        // The point already lies in the plane, so its z is dropped and 1 takes its place. That
        // lets the matrix shift the texture and also apply a perspective placement.
        const double xy1[3] = {inPlane.m_x, inPlane.m_y, 1.0};
        CMatrix3x3::Multiply(xy1, m, uvw);
    };
    for (const CPoint3d& p : points)
    {
        double uvA[3];
        double uvB[3];
        project(toPlaneA, a, p, uvA);
        project(toPlaneB, b, p, uvB);
        // The third coordinate is the divisor below. Zero means the point has no finite texture
        // position, which is treated as a mismatch so that the faces stay apart.
        if (uvA[2] == 0.0 || uvB[2] == 0.0)
            return false;
        // The limit applies after the division. For (2, 4, 2) and (1, 2.005, 1) the coordinates
        // are (1, 2) and (1, 2.005): the gap of 0.005 is below 0.01, so this point matches.
        if (std::fabs(uvA[0] / uvA[2] - uvB[0] / uvB[2]) >= 0.01 ||
            std::fabs(uvA[1] / uvA[2] - uvB[1] / uvB[2]) >= 0.01)
            return false;
    }
    return true;
}

namespace
{

// Decides whether erasing this edge would join two faces without a visible change. The geometric
// test is left to FindMergeableFaces; the rest compares the materials and the texture placement of
// both faces.
bool EdgeJoinsLikeFaces(CEdge* pEdge)
{
    // One use means a border with no second face, and three or more would tie further faces to the
    // edge. Two uses can still belong to one face, which the pFirst == pSecond test rules out.
    if (pEdge->CountEdgeUses() != 2)
        return false;
    CFace* pFirst = nullptr;
    CFace* pSecond = nullptr;
    if (!pEdge->FindMergeableFaces(&pFirst, &pSecond, true) || pFirst == nullptr || pSecond == nullptr ||
        pFirst == pSecond)
        return false;
    if (pFirst->GetBackMaterial() != pSecond->GetBackMaterial() ||
        pFirst->GetMaterial() != pSecond->GetMaterial())
        return false;
    const bool bFirstMapped = CFaceTextureCoords::Find(pFirst) != nullptr;
    const bool bSecondMapped = CFaceTextureCoords::Find(pSecond) != nullptr;
    if (!bFirstMapped && !bSecondMapped)
        return true;
    // With a placement on just one of the faces, the merged face could not keep the look of both,
    // so the edge stays.
    if (bFirstMapped != bSecondMapped)
        return false;
    // The corners of the first face's outer loop serve as sample points. They are measured against
    // both faces, so the second placement is judged outside its own face as well.
    std::vector<CPoint3d> samples;
    if (CLoop* pOuter = pFirst->GetOuterLoop())
    {
        std::unique_ptr<CEnumVertex> vertices(pOuter->EnumVertices());
        CVertex* pVertex = nullptr;
        while (vertices->Next(pVertex))
        {
            if (pVertex != nullptr)
                samples.push_back(pVertex->GetPosition());
        }
    }
    return CComponent::CompareFaceTextureMapping(true, pFirst, pSecond, samples) &&
           CComponent::CompareFaceTextureMapping(false, pFirst, pSecond, samples);
}

// The definitions a clean-up command goes on with: all of them, or those this component uses.
std::vector<CComponentDefinition*> DefinitionsToClean(CComponent* pComponent, bool bAllDefinitions)
{
    if (bAllDefinitions)
        return pComponent->GetDefinitionsInOrder();
    // The choice is gathered into a set, so a definition used by several instances is cleaned
    // once.
    CEntitySet used;
    pComponent->CollectDefinitions(used, true);
    std::vector<CComponentDefinition*> definitions;
    for (CEntity* pEntity : used)
        definitions.push_back(static_cast<CComponentDefinition*>(pEntity));
    return definitions;
}

} // namespace

void CComponent::MergeCoplanarFaces(bool bAllDefinitions, bool bIncludeDefinitions)
{
    // Erasing an edge changes the faces around it, which may make an edge already passed
    // mergeable, so passes repeat until one erases nothing. At least one pass without a change
    // always ends the loop.
    for (bool bChanged = true; bChanged;)
    {
        bChanged = false;
        // Edges are erased from this component while it is being walked, which a plain loop over
        // m_elements would not survive.
        CComponentSafeEntityIterator it(this);
        CEntity* pEntity = nullptr;
        while (it.Next(pEntity))
        {
            if (pEntity == nullptr || pEntity->GetEntityType() != KVR_Edge)
                continue;
            auto* pEdge = static_cast<CEdge*>(pEntity);
            // bChanged is set only when the erase succeeded. An edge that qualifies but refuses to
            // go would otherwise keep the outer loop running forever.
            if (EdgeJoinsLikeFaces(pEdge) && pEdge->EraseFrom(this))
                bChanged = true;
        }
    }
    if (bIncludeDefinitions)
    {
        for (CComponentDefinition* pDefinition : DefinitionsToClean(this, bAllDefinitions))
            pDefinition->MergeCoplanarFaces(false, false);
    }
}

void CComponent::OrientFaces(bool bAllDefinitions, bool bIncludeDefinitions)
{
    std::vector<CFace*> faces;
    for (CDrawingElement* pElement : m_elements)
    {
        if (CFace* pFace = AsWalkedFace(pElement))
        {
            // All marks are cleared before the first seed is taken. A mark of 1 left from an
            // earlier walk would make the loop below skip a face that was never visited.
            pFace->SetSearchMark(0);
            faces.push_back(pFace);
        }
    }
    for (CFace* pSeed : faces)
    {
        if (pSeed->GetSearchMark() == 1)
            continue;
        // Each unmarked face starts a new flood over its neighbours. OrientNeighbours receives the
        // stack and can add faces to it, so an explicit stack replaces recursion and a large
        // surface cannot exhaust the call stack.
        std::vector<CFace*> stack{pSeed};
        while (!stack.empty())
        {
            CFace* pFace = stack.back();
            stack.pop_back();
            pFace->OrientNeighbours(stack);
        }
    }
    if (bIncludeDefinitions)
    {
        for (CComponentDefinition* pDefinition : DefinitionsToClean(this, bAllDefinitions))
            pDefinition->OrientFaces(false, false);
    }
}

bool CComponent::FixNonPlanarFaces()
{
    // The faces are gathered first because Triangulate is given this component and may change its
    // elements, which would break a loop running over them.
    std::vector<CFace*> faces;
    for (CDrawingElement* pElement : m_elements)
    {
        CFace* pFace = AsWalkedFace(pElement);
        // Three points always lie in one plane, so a face with three edges needs no test.
        if (pFace != nullptr && pFace->CountEdges() > 3 && !pFace->IsPlanar(nullptr))
            faces.push_back(pFace);
    }
    bool bFound = !faces.empty();
    for (CFace* pFace : faces)
    {
        const CLazyEntityDescription description(pFace);
        std::vector<CFace*> newFaces;
        std::vector<CEdge*> newEdges;
        pFace->Triangulate(this, nullptr, newFaces, newEdges, true);
        AppendToMessageLog(kSplitFaceMessage, static_cast<LPCTSTR>(description),
                           static_cast<int>(newFaces.size()), static_cast<int>(newEdges.size()));
        for (CFace* pNewFace : newFaces)
            pNewFace->ComputePlane(nullptr, true);
    }
    // The call stands left of ||, so it runs for each definition even when bFound is already true.
    // Swapping the operands would stop the repair at the first find.
    for (CComponentDefinition* pDefinition : GetDefinitionsInOrder())
        bFound = pDefinition->FixNonPlanarFaces() || bFound;
    return bFound;
}

bool CComponent::CheckRelationships()
{
    // A relationship is sound when both its ends exist and are direct children of this component.
    // Broken ones are erased, yet the result is still false, so it tells what was found and not
    // what is left.
    bool bResult = true;
    if (m_pRelationships != nullptr && !m_pRelationships->IsEmpty())
    {
        // Erasing inside the loop would shift the indices that GetEntityAt works with, so the
        // broken ones are gathered and erased afterwards.
        std::vector<CRelationship*> broken;
        for (int i = 0; i < m_pRelationships->GetCount(); ++i)
        {
            auto* pRelationship = dynamic_cast<CRelationship*>(m_pRelationships->GetEntityAt(i));
            if (pRelationship == nullptr)
            {
                AfxAssertFailedLine(__FILE__, __LINE__, "IsCRelationship(pEntity)");
                // An entry of another type is reported and left in place, and it does not change
                // the result.
                continue;
            }
            CEntity* pDriving = pRelationship->GetDriving();
            CEntity* pDriven = pRelationship->GetDriven();
            if (pDriving == nullptr || pDriven == nullptr || pDriving->GetParent() != this ||
                pDriven->GetParent() != this)
            {
                AfxAssertFailedLine(__FILE__, __LINE__, "0");
                broken.push_back(pRelationship);
            }
        }
        for (CRelationship* pRelationship : broken)
            EraseRelationship(pRelationship);
        bResult = broken.empty();
    }
    for (CComponentDefinition* pDefinition : GetDefinitionsInOrder())
        bResult = pDefinition->CheckRelationships() && bResult;
    return bResult;
}
