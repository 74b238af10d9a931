/*
 * Tells whether moving component instances run into fixed ones by comparing bounding boxes rather
 * than real geometry, so a hit means that they could touch. A Begin method first takes a snapshot
 * of the instances into FIXED and, for a move, MOVING; CheckMove or CheckBox then answers for each
 * step. CheckMove goes from coarse to fine: whole sets, single objects in world coordinates, then
 * pairs in each other's local frame.
 */
#include "tools/interferencedetection.h"

#include <sstream>

#include "geometry/tolerance.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/entity/entityset.h"
#include "model/root/korvantamodel.h"
#include "platform/application/sound.h"
#include "platform/base/log.h"
#include "view/document/preferences.h"

using namespace tavrel::geometry;

namespace
{

// Played when a moving instance starts to run into one that stays.
constexpr unsigned kInterferenceSound = 209;

CBoundingBox3d DefinitionBox(CComponentInstance* pInstance)
{
    CBoundingBox3d box;
    CComponentDefinition* pDefinition = pInstance != nullptr ? pInstance->GetDefinition() : nullptr;
    if (pDefinition != nullptr)
        box = pDefinition->GetBounds();
    // Both boxes of a pair get this margin, so instances whose faces just touch already count as
    // interfering. It is added before the placement and so scales with the instance.
    box.Expand(g_lengthTolerance);
    return box;
}

// The instances among the root component's own elements; nested ones are not looked at.
template <class Visit> void ForEachRootInstance(Visit visit)
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    CComponent* pRoot = pModel != nullptr ? pModel->GetRootComponent() : nullptr;
    if (pRoot == nullptr)
        return;
    auto* pElements = new CComponentEntityIterator(pRoot);
    CEntity* pEntity = nullptr;
    while (pElements->Next(pEntity))
        if (auto* pInstance = DYNAMIC_DOWNCAST(CComponentInstance, pEntity))
            visit(pInstance);
    delete pElements;
}

} // namespace

// ---- CInterferenceDetectionObject

CInterferenceDetectionObject::CInterferenceDetectionObject(CComponentInstance* pInstance)
    : m_pInstance(pInstance), m_box(DefinitionBox(pInstance))
{
    if (pInstance != nullptr)
        m_transform = pInstance->GetTransform();
}

CBoundingBox3d CInterferenceDetectionObject::GetWorldBox() const
{
    // Built anew from the definition box each time; re-boxing a stored world box after every
    // rotation would make it grow step by step.
    return m_transform * m_box;
}

void CInterferenceDetectionObject::Transform(const CTransformation& t)
{
    m_transform = t * m_transform;
}

bool CInterferenceDetectionObject::Interferes(const CInterferenceDetectionObject& other,
                                              const CTransformation& t) const
{
    // The cheap test comes first. A 10 by 1 box turned by 45 degrees has a world hull about 7.8
    // wide, mostly empty, so passing here is not enough.
    if (!GetWorldBox().Intersects(t * other.GetWorldBox()))
        return false;
    // Axis-aligned hulls in each frame: conservative, so a rotated pair apart in either frame is apart.
    CTransformation toThis = m_transform;
    toThis.Invert();
    // Read right to left: from the other's definition coordinates to world, moved by t, then into
    // this definition's coordinates. With shifts along x of 4 for the other, 3 for t and 10 for
    // this, it is 4 + 3 - 10 = -3.
    CTransformation relative = toThis * t * other.m_transform;
    if (!(relative * other.m_box).Intersects(m_box))
        return false;
    // The same relation seen from the other side, +3 in that example; a gap may show in just one
    // of the two frames.
    relative.Invert();
    return (relative * m_box).Intersects(other.m_box);
}

// ---- CInterferenceDetectionSet

CInterferenceDetectionSet::CInterferenceDetectionSet()
{
    m_box.SetEmpty();
}

void CInterferenceDetectionSet::Clear()
{
    m_box.SetEmpty();
    // Without this, the common box of the objects added next would be shifted by the moves of the
    // previous drag.
    m_transform.SetIdentity();
    m_objects.clear();
}

void CInterferenceDetectionSet::Add(CComponentInstance* pInstance)
{
    m_objects.emplace_back(pInstance);
    // Needs a set not yet transformed: GetWorldBox applies m_transform on top of this union, so
    // adding after a Transform would apply the earlier moves to the new box too.
    m_box += m_objects.back().GetWorldBox();
}

CBoundingBox3d CInterferenceDetectionSet::GetWorldBox() const
{
    return m_transform * m_box;
}

void CInterferenceDetectionSet::Transform(const CTransformation& t)
{
    m_transform = t * m_transform;
    for (CInterferenceDetectionObject& object : m_objects)
        object.Transform(t);
}

int CInterferenceDetectionSet::FindIntersecting(const CBoundingBox3d& box,
                                                std::vector<CInterferenceDetectionObject>& results) const
{
    results.clear();
    for (const CInterferenceDetectionObject& object : m_objects)
        if (object.GetWorldBox().Intersects(box))
            results.push_back(object);
    return static_cast<int>(results.size());
}

int CInterferenceDetectionSet::FindIntersecting(const CBoundingBox3d& box, const CTransformation& t,
                                                std::vector<CInterferenceDetectionObject>& results) const
{
    results.clear();
    for (const CInterferenceDetectionObject& object : m_objects)
        if ((t * object.GetWorldBox()).Intersects(box))
            results.push_back(object);
    return static_cast<int>(results.size());
}

bool CInterferenceDetectionSet::Interferes(const CInterferenceDetectionSet& fixed,
                                           const CInterferenceDetectionSet& moving, const CTransformation& t)
{
    // A pair that overlaps does so inside both set boxes, hence inside their overlap; filtering by
    // it loses no pair.
    CBoundingBox3d overlap;
    if (!fixed.GetWorldBox().Intersect(t * moving.GetWorldBox(), overlap))
        return false;
    std::vector<CInterferenceDetectionObject> fixedCandidates;
    std::vector<CInterferenceDetectionObject> movingCandidates;
    fixed.FindIntersecting(overlap, fixedCandidates);
    moving.FindIntersecting(overlap, t, movingCandidates);
    for (const CInterferenceDetectionObject& a : fixedCandidates)
        for (const CInterferenceDetectionObject& b : movingCandidates)
            if (a.Interferes(b, t))
                return true;
    return false;
}

void CInterferenceDetectionSet::Dump(const char* name) const
{
    std::ostringstream text;
    text << name << ": " << m_objects.size() << " instances";
    platform::logLine(text.str());
    for (const CInterferenceDetectionObject& object : m_objects)
    {
        const CBoundingBox3d box = object.GetWorldBox();
        std::ostringstream line;
        line << "  " << (object.GetInstance() != nullptr ? object.GetInstance()->GetId() : 0) << " "
             << box.GetMin() << " " << box.GetMax();
        platform::logLine(line.str());
    }
}

// ---- CInterferenceDetectionHelper

void CInterferenceDetectionHelper::Clear()
{
    FIXED.Clear();
    MOVING.Clear();
}

void CInterferenceDetectionHelper::SetInterfering(bool bInterfering)
{
    if (bInterfering && !m_interfering)
        platform::playSoundResource(kInterferenceSound);
    m_interfering = bInterfering;
}

void CInterferenceDetectionHelper::BeginMove(const CEntitySet* pSelection)
{
    if (!gInterferenceDetectionEnabled)
        return;
    Clear();
    if (pSelection != nullptr)
    {
        std::vector<CEntity*> selected;
        pSelection->GetEntities(selected);
        for (CEntity* pEntity : selected)
            if (auto* pInstance = DYNAMIC_DOWNCAST(CComponentInstance, pEntity))
                MOVING.Add(pInstance);
    }
    ForEachRootInstance(
        [&](CComponentInstance* pInstance)
        {
            // A selected instance left in FIXED would interfere with its own copy in MOVING.
            if (pSelection == nullptr || !pSelection->Contains(pInstance))
                FIXED.Add(pInstance);
        });
    // Set first so that CheckMove sees no change to true and stays silent at the start; the next
    // line stores the real answer.
    m_interfering = true;
    m_interfering = CheckMove(CTransformation());
    Dump();
}

void CInterferenceDetectionHelper::BeginFixedOnly()
{
    if (!gInterferenceDetectionEnabled)
        return;
    Clear();
    ForEachRootInstance([&](CComponentInstance* pInstance) { FIXED.Add(pInstance); });
}

bool CInterferenceDetectionHelper::CheckMove(const CTransformation& t)
{
    if (!gInterferenceDetectionEnabled)
        return false;
    const bool bInterferes = CInterferenceDetectionSet::Interferes(FIXED, MOVING, t);
    SetInterfering(bInterferes);
    // Comes after the test, which applies t itself. Moves add up even when they interfere: steps
    // of 2 and 3 are tested at 2 and 5.
    MOVING.Transform(t);
    return bInterferes;
}

bool CInterferenceDetectionHelper::CheckBox(const CBoundingBox3d& box, const CTransformation& t)
{
    if (!gInterferenceDetectionEnabled)
        return false;
    std::vector<CInterferenceDetectionObject> hits;
    // The move is not remembered, so t must be the full displacement of the box on each call. Only
    // world boxes are compared, without the local-frame tests of CheckMove.
    const bool bInterferes = FIXED.FindIntersecting(t * box, hits) > 0;
    SetInterfering(bInterferes);
    return bInterferes;
}

void CInterferenceDetectionHelper::Dump() const
{
    FIXED.Dump("FIXED");
    MOVING.Dump("MOVING");
}
