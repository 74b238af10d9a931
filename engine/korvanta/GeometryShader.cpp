/*
 * Draws geometry under the state found on the attribute stack and under the attributes queued in
 * _pushedAttrs. CommonTraverseGeometryShader, installed at registration, passes the node to shade,
 * which returns at once for hidden geometry and has getFadeAttrs queue a blended colour for faded
 * geometry. For geometry that is drawn, shade then pushes the queue, traverses, pops and empties
 * the queue.
 */
#include "engine/korvanta/GeometryShader.h"

#include "engine/attrs/qxAttrList.h"
#include "engine/attrs/qxColorAttr.h"
#include "engine/core/qxMetaObject.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "engine/korvanta/KorvantaFields.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxCommonTraverse.h"

namespace Qon::korvanta
{

using namespace Qon::Core;

namespace
{
const qxVoidFunction geometryShaderFirst[] = {&Attrs::qxAttrList::dazRegister, nullptr};
}

QX_IMPLEMENT_KORVANTA_CLASS(GeometryShader, Sg::qxGeometry, &GeometryShader::dazRegisterInitialize,
                            &GeometryShader::dazRegisterUser, geometryShaderFirst)
QX_IMPLEMENT_KORVANTA_USER_REGISTRATION(GeometryShader)

void GeometryShader::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(GeometryShader, _pushedAttrs, qxObjectRefMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declareReference(declared.field(0), Attrs::qxAttrList::getClassTypeSafe(), true);
    // The list is made with the node, but its contents are meant for one draw and so stay out of
    // scene files.
    declared.field(0)->_persistent = false;
    declared.complete();
}

void GeometryShader::userRegister()
{
    installCommonTraversalFunction(_Meta, &CommonTraverseGeometryShader);
}

void GeometryShader::userUnregister() {}

void GeometryShader::getFadeAttrs(float weight, const Math::qxVec4f& fadeColor,
                                  Sg::qxCommonTraversal* traversal, Attrs::qxAttrList* list)
{
    auto* current = static_cast<Attrs::qxColorAttr*>(
        traversal->getAttrStackManager()->getTop(Attrs::qxColorAttr::getClassTypeSafe()));
    if (!current || !list)
        return;
    Math::qxVec4f color;
    color.unpackColor(current->_colorPacked, 1);
    Math::qxVec4f faded;
    // With weight 0.25, a fade channel of 1.0 and a current channel of 0.2, the result is 0.8.
    faded.lerp(weight, fadeColor, color);
    auto* attr = traversal->allocateAttrFromPool<Attrs::qxColorAttr>();
    if (!attr)
        return;
    attr->set(faded);
    list->append(attr);
}

Sg::QX_TRAVERSAL_RETURN GeometryShader::shade(Sg::qxCommonTraversal* traversal)
{
    Sg::qxAttrStackManager* stack = traversal->getAttrStackManager();
    auto* state = static_cast<GeometryStateAttr*>(stack->getTop(GeometryStateAttr::getClassTypeSafe()));
    if (state && state->_state == GEOMETRY_STATE_HIDDEN)
        return Sg::QX_TRAVERSAL_CONTINUE;
    // The fade colour goes to the end of the list, is pushed last and so covers a colour that a
    // caller queued. The blend itself starts from the colour on the stack, as nothing from the
    // list is pushed yet.
    if (state && state->_state == GEOMETRY_STATE_FADED)
        getFadeAttrs(state->_fadeWeight, state->_fadeColor, traversal, _pushedAttrs);
    int count = _pushedAttrs ? _pushedAttrs->getCount() : 0;
    for (int i = 0; i < count; ++i)
        stack->fastPushAttr(_pushedAttrs->get(i));
    Sg::QX_TRAVERSAL_RETURN result = Sg::qxCommonTraverseGeometry(traversal, this);
    // Popped in reverse to unwind the stack. The count dates from before the traversal, so the
    // list must not change while the geometry is drawn.
    for (int i = count - 1; i >= 0; --i)
        stack->fastPopAttr(_pushedAttrs->get(i));
    if (_pushedAttrs)
        _pushedAttrs->removeAll();
    return result;
}

Sg::QX_TRAVERSAL_RETURN CommonTraverseGeometryShader(Sg::qxTraversal* traversal, qxObject* node)
{
    auto* common = Sg::qxCommonTraversal::dynamicCast(traversal);
    return common ? static_cast<GeometryShader*>(node)->shade(common) : Sg::QX_TRAVERSAL_CONTINUE;
}

} // namespace Qon::korvanta
