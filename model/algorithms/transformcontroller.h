// CTransformController: moves a set of entities by one transformation, with everything a move of them
// touches: what they own or share, the arc curves running from a moved vertex into geometry that
// stays, and the annotations attached to moved geometry. Built on the stack for one move; the
// entities record their own changes, so the caller opens the undo operation around Transform.
#pragma once

#include <map>
#include <vector>

#include "geometry/transformation.h"
#include "model/entity/entityset.h"

class CEntity;

class CTransformController
{
public:
    CTransformController();
    explicit CTransformController(CEntity* pEntity);
    explicit CTransformController(const CEntitySet& set);
    explicit CTransformController(const std::vector<CEntity*>& entities);
    ~CTransformController();
    CTransformController(const CTransformController&) = delete;
    CTransformController& operator=(const CTransformController&) = delete;

    void SetEntities(CEntity* pEntity);
    void SetEntities(const std::vector<CEntity*>& entities);
    void SetEntities(const CEntitySet& set);
    void Reset();
    // Fills the related set and the annotation map.
    void Prepare();
    const CEntitySet& GetRelatedEntities() const { return m_related; }
    // Annotation codes: 3 controlled and related, 2 controlled only, 1 related only.
    const std::map<CEntity*, int>& GetAnnotations() const { return m_annotations; }
    void SetUpdateCurves(bool bUpdate) { m_bUpdateCurves = bUpdate; }

    void Transform(const tavrel::geometry::CTransformation& t,
                   const tavrel::geometry::CTransformation& tScreenText);
    void Transform(const tavrel::geometry::CTransformation& t);

private:
    // True when a curve through the vertex followed it (and so moved it).
    bool MoveCurvesAt(CEntity* pVertex, const tavrel::geometry::CTransformation& t);

    CEntitySet m_controlled;
    CEntitySet m_related;
    int m_annotationFlag;
    std::map<CEntity*, int> m_annotations;
    bool m_bUpdateCurves;
};
