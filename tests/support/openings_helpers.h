// A window component for tests of openings: its definition's outline is the square
// [x0, x0 + side]^2 of its own z = 0 and cuts an opening where it is glued.
#pragma once

#include <vector>

#include "geometry/point3d.h"
#include "model/components/component.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/entity/relationship.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"

namespace kvtest
{

// Placed unmoved in the root and glued to the wall; the root owns everything made.
inline CComponentInstance* GlueWindow(CComponent* pRoot, CFace* pWall, double x0, double side)
{
    using tavrel::geometry::CPoint3d;
    CUndoSuspend suspend(true);
    CString name(u"Window");
    CComponentDefinition* pDefinition = CComponentDefinition::Create(&name, CComponentDefinition::kComponent);
    pRoot->GetDefinitions()->AddDefinition(pDefinition, false);
    const CPoint3d corners[4] = {
        {x0, x0, 0}, {x0 + side, x0, 0}, {x0 + side, x0 + side, 0}, {x0, x0 + side, 0}};
    std::vector<CVertex*> vertices;
    for (const CPoint3d& p : corners)
        vertices.push_back(new CVertex(p));
    for (size_t i = 0; i < 4; ++i)
        pDefinition->AddEntity(new CEdge(vertices[i], vertices[(i + 1) % 4], false));
    pDefinition->GetBehavior()->SetCutOpening(true);
    CComponentInstance* pInstance = pDefinition->CreateInstance();
    pRoot->AddEntity(pInstance);
    auto* pGlue = new CRelationship;
    pGlue->SetDriving(pWall);
    pGlue->SetDriven(pInstance);
    pRoot->GetRelationships()->AddRelationship(pGlue);
    return pInstance;
}

} // namespace kvtest
