/*
 * Supplies the nodes that change space or time for their subtree, and registers the record used
 * for compiled transforms. A transform node's matrix is either set directly or overwritten from
 * its source at each update, and the edit, reset and transformability methods branch on whether a
 * source is present. The time transform multiplies a coarse tick count by a float scale and adds a
 * nanosecond bias. Data stored in the older abstract form, with a double scale and a bias in
 * seconds, is converted in makeConcrete.
 */
#include "engine/sg/qxTransform.h"

#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxStringObj.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;

// ---- qxTransform

QX_IMPLEMENT_SG_CLASS(qxTransform, qxGroup, &qxTransform::dazRegisterInitialize, nullptr, nullptr)

qxMetaEnum* qxTransform::getTARGETMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    static const char* const names[] = {
        "MODEL_VIEW_MATRIX",     "VERTEX_BLEND_MATRIX_0", "VERTEX_BLEND_MATRIX_1", "VERTEX_BLEND_MATRIX_2",
        "VERTEX_BLEND_MATRIX_3", "VERTEX_BLEND_MATRIX_4", "VERTEX_BLEND_MATRIX_5", "VERTEX_BLEND_MATRIX_6",
        "VERTEX_BLEND_MATRIX_7", "TEXTURE_MATRIX_0",      "TEXTURE_MATRIX",        "TEXTURE_MATRIX_1",
        "TEXTURE_MATRIX_2",      "TEXTURE_MATRIX_3",      "TEXTURE_MATRIX_4",      "TEXTURE_MATRIX_5",
        "TEXTURE_MATRIX_6",      "TEXTURE_MATRIX_7"};
    // Names and values pair up by position, and the 18 below counts the pairs. Two names share the
    // value 9, so there are 18 names but 17 distinct values.
    static const int values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 10, 11, 12, 13, 14, 15, 16};
    return qxMetaEnum::getOrCreate(&meta, "TARGET", names, values, 18);
}

void qxTransform::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxTransform, _m, Math::qxMatrix44fMetaField),
        QX_FIELD(qxTransform, _target, qxEnumMetaField),
        QX_FIELD(qxTransform, _mvm, qxObjectRefMetaField),
        QX_FIELD(qxTransform, _transformInput, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<Math::qxMatrix44fMetaField>(0)->setDefault(Math::qxMatrix44f::identityMatrix);
    declared.as<qxEnumMetaField>(1)->_getMetaEnumFunction = &qxTransform::getTARGETMetaEnum;
    Utils::qxRestrictReference(declared.field(2), Attrs::qxVisualAttribute::getClassTypeSafe(), false);
    declared.field(2)->_persistent = false;
    Utils::qxRestrictReference(declared.field(3), qxTransformSource::getClassTypeSafe(), false);
    declared.complete();
}

void qxTransform::userInstantiate(bool fromFile)
{
    qxGroup::userInstantiate(fromFile);
    // Set here only for nodes not created from a file.
    if (!fromFile)
        setFlags(HAS_TRANSFORM, true);
}

bool qxTransform::isTransformable() const
{
    // Under several parents, a change made for one would also move the node for the others. A
    // matrix for another target does not place the subtree in space, so it cannot absorb a spatial
    // change either.
    if (getParentCount() > 1 || _target != MODEL_VIEW_MATRIX)
        return false;
    return _transformInput ? _transformInput->isTransformable() : true;
}

void qxTransform::transform(const Math::qxMatrix44f& m)
{
    // With a source the change has to go into the source, because the next update overwrites _m
    // and a change made there would be lost.
    if (_transformInput)
        _transformInput->transform(m);
    else
        _m.multiply(_m, m);
}

int qxTransform::getInherantFlags()
{
    return HAS_TRANSFORM;
}

void qxTransform::reset()
{
    // Without a source, _m is the node's only record of its placement, so it must survive a reset.
    // With one, identity is just a starting value until the next update.
    if (!_transformInput)
        return;
    _transformInput->reset();
    _m.makeIdentity();
}

void qxTransform::setMatrix(const Math::qxMatrix44f* m)
{
    if (m)
        _m.copyMatrix(*m);
}

void qxTransform::setTarget(int target)
{
    _target = target;
}

void qxTransform::update(long long time)
{
    if (_transformInput)
        _transformInput->getMatrix(_m, time);
}

void qxTransform::setTransformInput(qxTransformSource* source)
{
    Utils::qxSetReference(this, k_transformInput, source);
}

static const qxVoidFunction transformFirst[] = {&qxTransform::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxTransformStack, ::Qon::Utils::qxNonRefCountedObjectStack, nullptr, nullptr,
                      transformFirst)
QX_IMPLEMENT_SG_OBJECT_LIST(qxTransformList, ::Qon::Core::qxObjectList, qxTransform)
QX_IMPLEMENT_SG_OBJECT_LIST(qxTransformListList, ::Qon::Core::qxObjectList, qxTransformList)
QX_IMPLEMENT_SG_OBJECT_LIST(qxNonRefCountedTransformList, ::Qon::Core::qxNonRefCountedObjectList, qxTransform)

// ---- qxTimeTransform

QX_IMPLEMENT_SG_ABSTRACT_CLASS(qxTimeTransform, qxGroup, &qxTimeTransform::dazRegisterInitialize, nullptr,
                               nullptr)

void qxTimeTransform::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxTimeTransform, _scale, qxDoubleMetaField),
        QX_FIELD(qxTimeTransform, _bias, qxDoubleMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxDoubleMetaField>(0)->setDefault(1.0);
    declared.complete();
    // The abstract class cannot be instantiated, so it names the concrete class to use in its
    // place.
    _Meta->_abstractProxy = &qxTimeTransform1_5::getClassMetaSafe;
}

QX_IMPLEMENT_SG_CLASS(qxTimeTransform1_5, qxTimeTransform, &qxTimeTransform1_5::dazRegisterInitialize,
                      nullptr, nullptr)

void qxTimeTransform1_5::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxTimeTransform1_5, _scaleFloat, qxFloatMetaField),
        QX_FIELD(qxTimeTransform1_5, _biasLong, qxLongMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxFloatMetaField>(0)->setDefault(1.0f);
    declared.complete();
}

void qxTimeTransform1_5::makeConcrete(qxMetaObject* storedAs)
{
    qxTimeTransform::makeConcrete(storedAs);
    // Only data stored as the abstract class needs converting. For an object stored as this class,
    // copying _scale and _bias would replace its own _scaleFloat and _biasLong.
    if (!storedAs || storedAs != qxTimeTransform::_Meta)
        return;
    _scaleFloat = (float)_scale;
    // Seconds become nanoseconds, with any fraction dropped: a bias of 0.5 becomes 500000000.
    _biasLong = (long long)(1e9 * _bias);
}

long long qxTimeTransform1_5::getTransformedTime(long long time)
{
    // One tick is 2^18 = 262144 ns, about a quarter of a millisecond. A time of 1000000 is 3 whole
    // ticks; a scale of 2 makes 6, and shifting back gives 1572864 before the bias. The count is
    // kept in 32 bits, so it starts again from 0 every 2^50 ns, about 13 days.
    unsigned int u = (unsigned int)((unsigned long long)time >> 18);
    float f = (float)u;
    long long r = (long long)(f * _scaleFloat);
    // The shift is done on the unsigned form because a negative scale makes r negative, and
    // left-shifting a negative signed value is undefined before C++20. The bias is added after it
    // and so is not rounded to a tick.
    return (long long)((unsigned long long)r << 18) + _biasLong;
}

// ---- qxCompiledTransform

static const qxVoidFunction compiledThen[] = {&qxTransformSource::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxCompiledTransform, ::Qon::Core::qxObject, &qxCompiledTransform::dazRegisterInitialize,
                      nullptr, compiledThen)

void qxCompiledTransform::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxCompiledTransform, _parentIdx, qxIntMetaField),
        QX_FIELD(qxCompiledTransform, _source, qxObjectRefMetaField),
        QX_FIELD(qxCompiledTransform, _moIdx, qxIntMetaField),
        QX_FIELD(qxCompiledTransform, _invJoint, qxRawRefMetaField),
        QX_FIELD(qxCompiledTransform, _name, qxObjectRefMetaField),
        QX_FIELD(qxCompiledTransform, _isNode, qxBoolMetaField),
        QX_FIELD(qxCompiledTransform, _isJointChainStart, qxBoolMetaField),
        QX_FIELD(qxCompiledTransform, _boneIndex, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(1), qxTransformSource::getClassTypeSafe(), false);
    declared.as<qxIntMetaField>(2)->setDefault(-1);
    Utils::qxRestrictReference(declared.field(4), qxStringObj::getClassTypeSafe(), true);
    declared.as<qxBoolMetaField>(5)->setDefault(true);
    // No field of the record is persistent. The bound must match the number of rows in the table
    // above.
    for (int i = 0; i < 8; ++i)
        declared.field(i)->_persistent = false;
    declared.complete();
}

QX_IMPLEMENT_SG_OBJECT_LIST(qxCompiledTransformList, ::Qon::Core::qxObjectList, qxCompiledTransform)

} // namespace Qon::Sg
