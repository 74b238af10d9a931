// A geometry node that honours the geometry state on the attribute stack (normal, faded, hidden)
// and pushes attributes of its own around its geometry for one draw: edges, polylines, section
// cuts and guides are drawn through it.
#pragma once

#include "engine/korvanta/VorthexExtLibrary.h"
#include "engine/math/qxVec.h"
#include "engine/sg/qxGeometry.h"

namespace Qon::Attrs
{
class qxAttrList;
}
namespace Qon::Sg
{
class qxCommonTraversal;
}

namespace Qon::korvanta
{

class GeometryShader : public Sg::qxGeometry
{
    QX_DECLARE_KORVANTA_CLASS(GeometryShader)
public:
    GeometryShader() {}

    // Appends to list a colour from the traversal's pool between the fade colour (weight 0) and the
    // current colour (weight 1); nothing without a current colour.
    void getFadeAttrs(float weight, const Math::qxVec4f& fadeColor, Sg::qxCommonTraversal* traversal,
                      Attrs::qxAttrList* list);
    // Draws the geometry unless it is hidden, under the fade and the pushed attributes, and empties
    // the pushed attributes.
    Sg::QX_TRAVERSAL_RETURN shade(Sg::qxCommonTraversal* traversal);

    static void dazRegisterInitialize();
    static void dazRegisterUser();
    static void userRegister();
    static void userUnregister();
    static inline Core::qxMetaField* k_pushedAttrs = nullptr;

    // Pushed around the geometry at the next draw, then removed. The frame's display list holds no
    // references: whoever appends an attribute keeps it alive until the frame is drawn.
    Attrs::qxAttrList* _pushedAttrs;
};

Sg::QX_TRAVERSAL_RETURN CommonTraverseGeometryShader(Sg::qxTraversal* traversal, Core::qxObject* node);

} // namespace Qon::korvanta
