/*
 * Applies one transformation to a set of entities and to what hangs on them. Prepare asks the
 * controlled entities for their related ones and files the annotations of both sets under a code.
 * Transform then moves the related entities, lets curves take along the vertices they run through,
 * moves the annotations in a second pass and notifies the component definition open for editing.
 * The controlled set is only the starting point: apart from annotations, an entity moves only if
 * it got into the related set.
 */
#include "model/algorithms/transformcontroller.h"

#include <algorithm>
#include <set>
#include <utility>

#include "model/components/componentdefinition.h"
#include "model/entity/drawingelement.h"
#include "model/entity/entity.h"
#include "model/root/korvantamodel.h"
#include "model/text/dimension.h"
#include "model/text/text.h"
#include "model/topology/curve.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"

using namespace tavrel::geometry;

namespace
{

// A type listed here is skipped by the first loop of Transform and left to the second. That one
// handles only CText and CDimension, so a type of another class added here would stay where it is.
bool IsAnnotation(const CEntity* pEntity)
{
    switch (pEntity->GetEntityType())
    {
    case KVR_Dimension:
    case KVR_DimensionLinear:
    case KVR_DimensionRadial:
    case KVR_Text:
        return true;
    default:
        return false;
    }
}

} // namespace

CTransformController::CTransformController() : m_annotationFlag(0), m_bUpdateCurves(true) {}

CTransformController::CTransformController(CEntity* pEntity) : CTransformController()
{
    SetEntities(pEntity);
}

CTransformController::CTransformController(const CEntitySet& set) : CTransformController()
{
    SetEntities(set);
}

CTransformController::CTransformController(const std::vector<CEntity*>& entities) : CTransformController()
{
    SetEntities(entities);
}

CTransformController::~CTransformController() = default;

void CTransformController::SetEntities(CEntity* pEntity)
{
    Reset();
    m_controlled.Add(pEntity);
}

void CTransformController::SetEntities(const std::vector<CEntity*>& entities)
{
    Reset();
    m_controlled.Add(entities);
}

void CTransformController::SetEntities(const CEntitySet& set)
{
    Reset();
    m_controlled = set;
}

void CTransformController::Reset()
{
    m_controlled.clear();
    m_related.clear();
    m_annotations.clear();
}

void CTransformController::Prepare()
{
    m_related.clear();
    for (CEntity* pEntity : m_controlled)
        if (pEntity != nullptr)
            pEntity->CollectRelatedEntities(m_related);
    for (CEntity* pEntity : m_controlled)
        if (pEntity != nullptr && IsAnnotation(pEntity))
            m_annotations.emplace(pEntity, m_related.Contains(pEntity) ? 3 : 2);
    // An existing entry is left alone by emplace, so an annotation filed as 3 above is not lowered
    // to 1.
    for (CEntity* pEntity : m_related)
        if (pEntity != nullptr && IsAnnotation(pEntity))
            m_annotations.emplace(pEntity, 1);
}

bool CTransformController::MoveCurvesAt(CEntity* pEntity, const CTransformation& t)
{
    auto* pVertex = static_cast<CVertex*>(pEntity);
    // The target is worked out once, before any curve is reshaped, because the first MoveVertex
    // may already shift the vertex. With the vertex at (1, 0, 0) and a shift of 2 along x, every
    // curve is told to go from (1, 0, 0) to (3, 0, 0).
    CPoint3d from = pVertex->GetPosition();
    CPoint3d to = from;
    t.Transform(to);
    std::set<CCurve*> handled;
    // The vertex's edge list changes while a curve reshapes itself, so the edges are taken first.
    std::vector<CEdge*> edges;
    for (int i = 0; i < pVertex->CountEdges(); ++i)
        edges.push_back(pVertex->GetEdge(i));
    for (CEdge* pEdge : edges)
    {
        // Related edges are moved by Transform itself, so only curves of edges that stay behind
        // are adjusted here.
        if (pEdge == nullptr || m_related.Contains(pEdge))
            continue;
        CCurve* pCurve = pEdge->GetCurve();
        // Several edges can share one curve, and the set lets it follow the vertex only once.
        if (pCurve == nullptr || !handled.insert(pCurve).second)
            continue;
        pCurve->MoveVertex(pVertex, from, to);
    }
    return !handled.empty();
}

void CTransformController::Transform(const CTransformation& t, const CTransformation& tScreenText)
{
    // A caller may run Prepare first to look at the sets, and they are then used as they stand.
    // SetEntities empties them, so new entities are prepared afresh.
    if (m_related.empty())
        Prepare();
    for (CEntity* pEntity : m_related)
    {
        if (pEntity == nullptr || m_annotations.count(pEntity) != 0)
            continue;
        bool bMoved = false;
        if (pEntity->GetEntityType() == KVR_Vertex && m_bUpdateCurves)
            bMoved = MoveCurvesAt(pEntity, t);
        // A curve that followed the vertex has already put it in place; transforming it as well
        // would move it twice.
        if (!bMoved)
            pEntity->Transform(t);
        if (pEntity->IsDrawingElement())
            static_cast<CDrawingElement*>(pEntity)->OnMoved(0);
    }
    // Annotations follow in entity-id order, so a move never depends on where they were allocated.
    std::vector<std::pair<CEntityKey, int>> annotations;
    for (const auto& [pEntity, code] : m_annotations)
        annotations.emplace_back(CEntityKey(pEntity), code);
    std::sort(annotations.begin(), annotations.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, code] : annotations)
    {
        // A screen text moves its place on the screen by the second transformation.
        if (auto* pText = dynamic_cast<CText*>(key.m_pEntity))
            pText->Transform(pText->HasLeader() ? t : tScreenText, m_annotationFlag, code);
        else if (auto* pDimension = dynamic_cast<CDimension*>(key.m_pEntity))
            pDimension->Transform(t, m_annotationFlag, code);
    }
    // The definition open for editing re-checks what its instances are glued to.
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    if (auto* pDefinition =
            pModel != nullptr ? dynamic_cast<CComponentDefinition*>(pModel->GetActiveComponent()) : nullptr)
        pDefinition->NotifyDrivingElements();
}

// A text without a leader gets a default transformation here and so does not follow t.
void CTransformController::Transform(const CTransformation& t)
{
    Transform(t, CTransformation());
}
