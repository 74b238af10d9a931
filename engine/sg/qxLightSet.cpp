/*
 * Implements a leaf node that holds lights and a group whose entries pair a light with an enabled
 * flag. Each class registers its list as a reference field restricted to one list type. The loops
 * depend on the count getters giving 0 for a null list, because the element getters dereference
 * the list unchecked. Null entries are skipped.
 */
#include "engine/sg/qxLightSet.h"

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;

QX_IMPLEMENT_SG_CLASS(qxLightSet, qxNode, &qxLightSet::dazRegisterInitialize, nullptr, nullptr)

void qxLightSet::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxLightSet, _lights, qxObjectRefMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    // The index is the position in the array above, so a field inserted before _lights would shift
    // it.
    Utils::qxRestrictReference(declared.field(0), Attrs::qxLightList::getClassTypeSafe(), true);
    declared.complete();
}

void qxLightSet::userInstantiate(bool fromFile)
{
    qxNode::userInstantiate(fromFile);
    // When fromFile is true, the flag is left as the base call leaves it.
    if (!fromFile)
        setFlags(HAS_LIGHT, true);
}

int qxLightSet::getInherantFlags()
{
    return HAS_LIGHT;
}

void qxLightSet::transform(const Math::qxMatrix44f& m)
{
    for (int i = 0; i < getLightCount(); ++i)
    {
        Attrs::qxLightAttr* light = getLight(i);
        if (!light)
            continue;
        Math::qxVec3f position;
        position.transformPoint(light->_position, m);
        light->setPosition(position);
        Math::qxVec3f direction;
        direction.transformVector(light->_direction, m);
        light->setDirection(direction);
    }
}

void qxLightSet::reset()
{
    for (int i = 0; i < getLightCount(); ++i)
        if (Attrs::qxLightAttr* light = getLight(i))
            light->reset();
}

void qxLightSet::appendLight(Attrs::qxLightAttr* light)
{
    // Without a list the light is dropped silently; none is created here.
    if (_lights && light)
        _lights->append(light);
}

QX_IMPLEMENT_SG_CLASS(qxLightStateSet, qxGroup, &qxLightStateSet::dazRegisterInitialize, nullptr, nullptr)

void qxLightStateSet::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxLightStateSet, _lightEnables, qxObjectRefMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), Attrs::qxLightStateAttrList::getClassTypeSafe(), true);
    declared.complete();
}

void qxLightStateSet::reset()
{
    for (int i = 0; i < getLightStateAttrCount(); ++i)
        if (Attrs::qxLightStateAttr* state = getLightStateAttr(i))
            state->reset();
}

void qxLightStateSet::setLightStateAttrs(Attrs::qxLightStateAttrList* list)
{
    // A null list leaves the count at 0, so later appends do nothing.
    Utils::qxSetReference(this, k_lightEnables, list);
}

void qxLightStateSet::appendLightStateAttr(Attrs::qxLightStateAttr* state)
{
    if (_lightEnables && state)
        _lightEnables->append(state);
}

// The search starts at the node itself. A set with no usable entry does not end it: if the parent
// set's single entry is disabled and the grandparent set enables light L, L is returned.
Attrs::qxLightAttr* qxLightStateSet::findFirstActiveLight(qxNode* node)
{
    for (qxNode* n = node; n; n = n->getParentCount() > 0 ? n->getParent(0) : nullptr)
    {
        qxLightStateSet* set = qxLightStateSet::dynamicCast(n);
        if (!set)
            continue;
        for (int i = 0; i < set->getLightStateAttrCount(); ++i)
        {
            Attrs::qxLightStateAttr* state = set->getLightStateAttr(i);
            if (state && state->_enabled && state->_light)
                return state->_light;
        }
    }
    return nullptr;
}

} // namespace Qon::Sg
