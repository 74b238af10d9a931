// A group whose children are drawn at a fixed model position, optionally turned to face the viewer
// and optionally kept at a constant size on screen: markers and other screen-aligned symbols.
#pragma once

#include "engine/korvanta/VorthexExtLibrary.h"
#include "engine/math/qxVec.h"
#include "engine/sg/qxNode.h"
#include "engine/sg/qxTraversal.h"

namespace Qon::Attrs
{
class qxModelViewMatrixAttr;
}
namespace Qon::Sg
{
class qxCommonTraversal;
}

namespace Qon::korvanta
{

class AutoTransform : public Sg::qxGroup
{
    QX_DECLARE_KORVANTA_CLASS(AutoTransform)
public:
    AutoTransform() {}

    // The model-view matrix of the children, from the traversal's attribute pool: a child vertex p
    // is drawn at p S R T(_position) MV (S the screen-size scale, R the turn towards the viewer).
    Attrs::qxModelViewMatrixAttr* computeTransformAttr(Sg::qxCommonTraversal* traversal);
    // Draws the children under that matrix.
    Sg::QX_TRAVERSAL_RETURN shade(Sg::qxCommonTraversal* traversal);

    static void dazRegisterInitialize();
    static void dazRegisterUser();
    static void userRegister();
    static void userUnregister();
    static inline Core::qxMetaField* k_autoAlign = nullptr;
    static inline Core::qxMetaField* k_autoScale = nullptr;
    static inline Core::qxMetaField* k_position = nullptr;

    bool _autoAlign;
    bool _autoScale;
    Math::qxVec3f _position;
};

Sg::QX_TRAVERSAL_RETURN qxCommonTraverseAutoTransform(Sg::qxTraversal* traversal, Core::qxObject* node);

} // namespace Qon::korvanta
