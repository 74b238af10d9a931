/*
 * Places a group's children at a fixed model position by pushing one model-view matrix around
 * their traversal. Registration installs qxCommonTraverseAutoTransform for the class; that
 * function hands the node to shade, which gets the matrix from computeTransformAttr, pushes it,
 * traverses the group and pops it. The matrix is worked out afresh at each traversal, because the
 * turn and the scale depend on the current view.
 */
#include "engine/korvanta/AutoTransform.h"

#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/korvanta/FrameInfo.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxCommonTraversal.h"

namespace Qon::korvanta
{

using namespace Qon::Core;
using Math::qxMatrix44f;
using Math::qxVec3f;

QX_IMPLEMENT_KORVANTA_CLASS(AutoTransform, Sg::qxGroup, &AutoTransform::dazRegisterInitialize,
                            &AutoTransform::dazRegisterUser, nullptr)
QX_IMPLEMENT_KORVANTA_USER_REGISTRATION(AutoTransform)

void AutoTransform::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(AutoTransform, _autoAlign, qxBoolMetaField),
        QX_FIELD(AutoTransform, _autoScale, qxBoolMetaField),
        QX_FIELD(AutoTransform, _position, Math::qxVec3fMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxBoolMetaField>(0)->setDefault(false);
    declared.as<qxBoolMetaField>(1)->setDefault(false);
    declared.complete();
}

void AutoTransform::userRegister()
{
    installCommonTraversalFunction(_Meta, &qxCommonTraverseAutoTransform);
}

void AutoTransform::userUnregister() {}

Attrs::qxModelViewMatrixAttr* AutoTransform::computeTransformAttr(Sg::qxCommonTraversal* traversal)
{
    const qxMatrix44f& modelView = traversal->getTopMatrix();
    qxMatrix44f m;
    // Matrices act on row vectors, so each multiply(x, m) below puts its step in front of those
    // already in m: children are scaled, then turned, then moved, and _position itself is neither
    // turned nor scaled.
    m.setTranslation(_position);
    if (_autoAlign)
    {
        // The turn of the eye towards the model, without the view's scale.
        const qxMatrix44f& inverse = traversal->getViewMatrixInverse();
        qxMatrix44f turn;
        for (int row = 0; row < 3; ++row)
        {
            qxVec3f axis(inverse(row, 0), inverse(row, 1), inverse(row, 2));
            // A view scale of 2 shows up here as a row such as (0, 2, 0), which becomes (0, 1, 0).
            axis.normalize();
            for (int column = 0; column < 3; ++column)
                turn(row, column) = axis[column];
        }
        m.multiply(turn, m);
    }
    if (_autoScale)
    {
        float s = traversal->computeModelSpaceDiameter(_position, 1.0f);
        // With s = 0.02 and a factor of 2, a child vertex 10 units from the children's origin ends
        // 0.4 from _position.
        if (FrameInfo* frame = FrameInfo::GetFrameInfo(traversal))
            s *= frame->pixel_size_scale_;
        qxMatrix44f scale;
        scale.makeScale(s, s, s);
        m.multiply(scale, m);
    }
    auto* attr = traversal->allocateAttrFromPool<Attrs::qxModelViewMatrixAttr>();
    if (!attr)
        return nullptr;
    qxMatrix44f placed;
    placed.multiply(m, modelView);
    attr->setMatrix(placed);
    return attr;
}

Sg::QX_TRAVERSAL_RETURN AutoTransform::shade(Sg::qxCommonTraversal* traversal)
{
    Attrs::qxModelViewMatrixAttr* attr = computeTransformAttr(traversal);
    Sg::qxAttrStackManager* stack = traversal->getAttrStackManager();
    // When the pool yields no attribute, the children are still drawn, under the matrix already on
    // the stack. Push and pop test the same pointer so that they stay paired.
    if (attr)
        stack->fastPushAttr(attr);
    Sg::QX_TRAVERSAL_RETURN result = Sg::qxTraverseGroup(traversal, this);
    if (attr)
        stack->fastPopAttr(attr);
    return result;
}

Sg::QX_TRAVERSAL_RETURN qxCommonTraverseAutoTransform(Sg::qxTraversal* traversal, qxObject* node)
{
    auto* common = Sg::qxCommonTraversal::dynamicCast(traversal);
    return common ? static_cast<AutoTransform*>(node)->shade(common) : Sg::QX_TRAVERSAL_CONTINUE;
}

} // namespace Qon::korvanta
