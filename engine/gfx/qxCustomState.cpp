/*
 * Registers the vector and matrix states and their list classes with the engine's type system.
 * Each state exposes its changed flag and its value as fields, in that order. The flag is raised
 * by every setValue, even with an equal value, and stays up until clearChanged.
 */
#include "engine/gfx/qxCustomState.h"

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxGfxRegister.h"
#include "engine/math/qxMathMetaField.h"

namespace Qon::Gfx
{

QX_IMPLEMENT_GFX_CLASS(qxCustomVectorState, Core::qxObject, &qxCustomVectorState::dazRegisterInitialize,
                       nullptr, nullptr)
QX_IMPLEMENT_GFX_CLASS(qxCustomMatrixState, Core::qxObject, &qxCustomMatrixState::dazRegisterInitialize,
                       nullptr, nullptr)

static const Core::qxVoidFunction qxCustomVectorStateList_dependents[] = {&qxCustomVectorState::dazRegister,
                                                                          nullptr};
// A null-terminated list of registrations that the list class depends on: naming the element class
// here ties its registration to the list's.
static const Core::qxVoidFunction qxCustomMatrixStateList_dependents[] = {&qxCustomMatrixState::dazRegister,
                                                                          nullptr};
// The lists add no fields of their own, so they pass no initialiser, only their dependents.
QX_IMPLEMENT_GFX_CLASS(qxCustomVectorStateList, Core::qxObjectList, nullptr, nullptr,
                       qxCustomVectorStateList_dependents)
QX_IMPLEMENT_GFX_CLASS(qxCustomMatrixStateList, Core::qxObjectList, nullptr, nullptr,
                       qxCustomMatrixStateList_dependents)

void qxCustomVectorState::dazRegisterInitialize()
{
    using namespace Core;
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxCustomVectorState, _changed, qxBoolMetaField),
        QX_FIELD(qxCustomVectorState, _value, Math::qxVec4fMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.complete();
}

void qxCustomMatrixState::dazRegisterInitialize()
{
    using namespace Core;
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxCustomMatrixState, _changed, qxBoolMetaField),
        QX_FIELD(qxCustomMatrixState, _value, Math::qxMatrix44fMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // Index 1 is `_value`, as `_changed` stands at 0; reordering the table means changing this
    // number, or the cast would meet the flag's field. The default is set before complete().
    declared.as<Math::qxMatrix44fMetaField>(1)->setDefault(Math::qxMatrix44f());
    declared.complete();
}

} // namespace Qon::Gfx
