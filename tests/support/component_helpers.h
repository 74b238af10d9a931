// A fixture for tests of component drawing, picking, bounds and shadows: definitions with faces and
// edges built by corner lists, instances placed in the root or in other definitions, image entities
// over a small bitmap, and the recording view of the face fixture.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "geometry/transformation.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/materials/dib.h"
#include "model/materials/materialmanager.h"
#include "model/materials/modelimage.h"
#include "model/materials/texture.h"
#include "tests/support/face_helpers.h"

namespace kvtest
{

class ComponentViewTest : public FaceViewTest
{
public:
    using T = tavrel::geometry::CTransformation;

    CComponent* Root() const { return m_pModel->GetRootComponent(); }

    CComponentDefinition* Definition(const char16_t* name, int type = CComponentDefinition::kComponent)
    {
        CUndoSuspend suspend(true);
        CString text(name);
        CComponentDefinition* pDefinition = CComponentDefinition::Create(&text, type);
        Root()->GetDefinitions()->AddDefinition(pDefinition, false);
        return pDefinition;
    }

    // A face over new vertices and edges inside the component: the edges first, then the face.
    CFace* FaceIn(CComponent* pIn, std::initializer_list<P> points,
                  const tavrel::geometry::CPlane& plane = tavrel::geometry::CPlane(0, 0, 1, 0))
    {
        CUndoSuspend suspend(true);
        std::vector<P> corners(points);
        std::vector<CVertex*> vertices;
        for (const P& p : corners)
            vertices.push_back(new CVertex(p));
        std::vector<CEdge*> edges;
        for (size_t i = 0; i < vertices.size(); ++i)
        {
            auto* pEdge = new CEdge(vertices[i], vertices[(i + 1) % vertices.size()], false);
            pIn->AddElement(pEdge);
            edges.push_back(pEdge);
        }
        auto* pFace = new CFace(static_cast<int>(edges.size()), edges.data(), plane);
        pIn->AddElement(pFace);
        return pFace;
    }

    // The six faces of the box [x0, x1] x [y0, y1] x [z0, z1], outward, sharing their edges.
    std::vector<CFace*> BoxIn(CComponent* pIn, const P& lo, const P& hi);

    CComponentInstance* Place(CComponentDefinition* pDefinition, CComponent* pIn, const T& t = T())
    {
        CUndoSuspend suspend(true);
        CComponentInstance* pInstance = pDefinition->CreateInstance();
        pIn->AddElement(pInstance);
        pInstance->SetTransform(t);
        return pInstance;
    }

    // An image definition of a w x h picture: four edges, then the face, with a texture material of the
    // root's material list that is used by the image; the image placed in the root.
    CImage* Image(int w, int h, const T& placement = T());

    static T Move(double x, double y, double z)
    {
        return T::Translation(tavrel::geometry::CVector3d(x, y, z));
    }
};

} // namespace kvtest
