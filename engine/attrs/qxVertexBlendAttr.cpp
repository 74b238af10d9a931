/*
 * Feeds vertex-blending (skinning) matrices and the blending switch to the OpenGL context. Two
 * attributes load one matrix each onto a blend matrix stack picked by their unit, while the array
 * attributes hand over a whole array at once through setBlendingMatrices. The list attribute
 * rebuilds its array from matrix objects at each apply, whereas the blend-matrices attribute sends
 * a block that others have filled. A palette attribute holds indices and gathers matrices from a
 * palette or an object list into such a block, so the target has to be configured before the
 * gathering and applied after it. Counts are kept within the allocated sizes, and a failed
 * allocation ends in zero matrices being sent.
 */
#include "engine/attrs/qxVertexBlendAttr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/attrs/qxAttrFields.h"
#include "engine/core/qxMemory.h"
#include "engine/gfx/qxCapabilityManager.h"
#include "engine/gfx/qxOglVisualContext.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/utils/qxValueObject.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::qxOglVisualContext;
using Gfx::qxVisualContext;
using Math::qxMatrix44f;
using Math::qxMatrix44fMetaField;

// Null-terminated list passed to the class macro below. The class depends on the matrix object
// class twice: as the type of its reference field, and through that class's k_m field, which
// matrixOf reads.
static const qxVoidFunction qxRefVertexBlendMatrixAttr_dependents[] = {&Utils::qxMatrixObject::dazRegister,
                                                                       nullptr};
static const qxVoidFunction qxVertexBlendMatrixListAttr_dependents[] = {
    &Utils::qxMatrixObjectList::dazRegister, nullptr};

QX_IMPLEMENT_ATTRS_CLASS(qxVertexBlendMatrixAttr, qxVisualAttribute,
                         &qxVertexBlendMatrixAttr::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_ATTRS_CLASS(qxRefVertexBlendMatrixAttr, qxVisualAttribute,
                         &qxRefVertexBlendMatrixAttr::dazRegisterInitialize, nullptr,
                         qxRefVertexBlendMatrixAttr_dependents)
QX_IMPLEMENT_ATTRS_CLASS(qxVertexBlendMatrixListAttr, qxVisualAttribute,
                         &qxVertexBlendMatrixListAttr::dazRegisterInitialize, nullptr,
                         qxVertexBlendMatrixListAttr_dependents)
QX_IMPLEMENT_ATTRS_CLASS(qxBlendMatricesAttr, qxVisualAttribute, &qxBlendMatricesAttr::dazRegisterInitialize,
                         nullptr, nullptr)
QX_IMPLEMENT_ATTRS_CLASS(qxBlendMatrixPaletteAttr, qxVisualAttribute,
                         &qxBlendMatrixPaletteAttr::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_ATTRS_CLASS(qxVertexBlendStateAttr, qxVisualAttribute,
                         &qxVertexBlendStateAttr::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_ATTR_LIST(qxVertexBlendMatrixAttrList, ::Qon::Core::qxObjectList, qxVertexBlendMatrixAttr)
QX_IMPLEMENT_ATTR_LIST(qxBlendMatrixPaletteAttrList, ::Qon::Core::qxObjectList, qxBlendMatrixPaletteAttr)

namespace
{

// Unit n maps to stack kBlendMatrixStack + n, so unit 0 is the first blend stack and unit 3 the
// fourth.
constexpr int kBlendMatrixStack = Gfx::QX_GFX_MATRIX_STACK_BLEND0;
constexpr unsigned short kMatrixAlignment = 16;
// Blocks are sized by callers and files: more matrices than this is never a skeleton.
constexpr unsigned int kMaxBlendMatrices = 1u << 20;

// A block of matrices owned by the attribute and freed with it; a copy or a reset lets go of the
// copy's or the reset attribute's own block first.
void declareMatrixBlock(qxMetaField* field, qxMetaField* elementType)
{
    // The cast is unchecked: the field has to be declared as a qxMemoryRefMetaField in its class's
    // table.
    auto* block = reinterpret_cast<qxMemoryRefMetaField*>(field);
    block->_memType = elementType;
    block->_destruct = true;
    block->_releaseOnCopy = true;
    block->_releaseOnReset = true;
}

// Gives the block field of obj a fresh block of n elements of `size` bytes, 16-byte aligned;
// false (and no block) when n is too large or no memory was had.
bool allocateBlock(qxObject* obj, qxMetaField* field, unsigned int n, unsigned int size)
{
    auto* block = reinterpret_cast<qxMemoryRefMetaField*>(field);
    // The old block goes before the new one is requested, so its contents are not carried over.
    // Clearing the pointer at once means a later failure leaves null, not a dangling address.
    if (qxMemory* old = block->get(obj))
        obj->free(old);
    block->setPointer(obj, nullptr);
    // Zero elements count as success and leave no block, which lets a caller use n = 0 purely to
    // release one.
    if (n == 0 || n > kMaxBlendMatrices)
        return n == 0;
    // The 32-bit product cannot overflow thanks to the limit above: 1,048,576 matrices of sixteen
    // floats (64 bytes) come to 67,108,864 bytes.
    qxMemory* fresh = obj->mallocAligned(n * size, kMatrixAlignment);
    if (!fresh)
        return false;
    std::memset(static_cast<void*>(fresh), 0, (size_t)n * size);
    block->setPointer(obj, fresh);
    return true;
}

// True when each element lies within about 1e-6 of the identity. The tests are written as "inside
// the range", so a NaN element fails them and the matrix counts as not identity.
bool isIdentity(const qxMatrix44f& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            const float v = m[4 * r + c];
            const bool ok = r == c ? (v >= 0.999999f && v <= 1.000001f) : (v >= -1e-6f && v <= 1e-6f);
            if (!ok)
                return false;
        }
    return true;
}

// Reads the matrix in place through the field's address. The object must not be null, and the
// reference is good only as long as the object lives.
const qxMatrix44f& matrixOf(const Utils::qxMatrixObject* object)
{
    return *reinterpret_cast<const qxMatrix44f*>(Utils::qxMatrixObject::k_m->fieldAddress(object));
}

} // namespace

// ---- qxVertexBlendMatrixAttr

void qxVertexBlendMatrixAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxVertexBlendMatrixAttr, _m, qxMatrix44fMetaField),
        QX_FIELD(qxVertexBlendMatrixAttr, _blendMatID, qxUnsignedShortMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxMatrix44fMetaField>(0)->setDefault(qxMatrix44f::identityMatrix);
    declared.as<qxUnsignedShortMetaField>(1)->setDefault(0);
    declared.complete();
}

// Does nothing when oglContext yields no OpenGL context. The qualified call names the
// implementation directly and so bypasses virtual dispatch.
void qxVertexBlendMatrixAttr::apply(qxVisualContext* ctx)
{
    if (qxOglVisualContext* gl = oglContext(ctx))
        gl->qxOglVisualContext::setMatrix(kBlendMatrixStack + getUnitID(), _m);
}

void qxVertexBlendMatrixAttr::synchronizeDefault(qxVisualContext* ctx)
{
    if (!ctx)
        return;
    // Starts from identity so that a defined matrix is stored even if the context writes nothing
    // into m.
    qxMatrix44f m;
    m.makeIdentity();
    ctx->getMatrix(kBlendMatrixStack + getUnitID(), m);
    setMatrix(m);
}

// Without a capability manager a single unit is assumed.
int qxVertexBlendMatrixAttr::getUnitCount(Gfx::qxCapabilityManager* capabilities)
{
    return capabilities ? capabilities->getIntegerCapability(Gfx::QX_GFX_CAPABILITY_VERTEX_BLEND_MATRICES)
                        : 1;
}

// ---- qxRefVertexBlendMatrixAttr

void qxRefVertexBlendMatrixAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxRefVertexBlendMatrixAttr, _m, qxObjectRefMetaField),
        QX_FIELD(qxRefVertexBlendMatrixAttr, _blendMatID, qxUnsignedShortMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxObjectRefMetaField>(0)->_metaObject = Utils::qxMatrixObject::getClassTypeLazy();
    declared.as<qxUnsignedShortMetaField>(1)->setDefault(0);
    declared.complete();
}

void qxRefVertexBlendMatrixAttr::setMatrixObject(Utils::qxMatrixObject* object)
{
    // Goes through the field description instead of assigning _m directly, leaving the handling of
    // the old and new reference to the helper.
    qxSetReference(this, k_m, object);
}

void qxRefVertexBlendMatrixAttr::apply(qxVisualContext* ctx)
{
    // With no matrix object set, nothing is sent and the stack keeps whatever it held before.
    qxOglVisualContext* gl = oglContext(ctx);
    if (gl && _m)
        gl->qxOglVisualContext::setMatrix(kBlendMatrixStack + getUnitID(), matrixOf(_m));
}

void qxRefVertexBlendMatrixAttr::synchronizeDefault(qxVisualContext*) {}

// ---- qxVertexBlendMatrixListAttr

void qxVertexBlendMatrixListAttr::dazRegisterInitialize()
{
    // The calls below address these rows by position, so inserting or reordering a row means
    // renumbering them, including the {3, 6} loop.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxVertexBlendMatrixListAttr, _matrixList, qxObjectRefMetaField),
        QX_FIELD(qxVertexBlendMatrixListAttr, _skeletonTransform, qxMatrix44fMetaField),
        QX_FIELD(qxVertexBlendMatrixListAttr, _skeletonInverseTransform, qxMatrix44fMetaField),
        QX_FIELD(qxVertexBlendMatrixListAttr, _matrixCache, qxRawRefMetaField),
        QX_FIELD(qxVertexBlendMatrixListAttr, _isSkeletonTransformIdentity, qxBoolMetaField),
        QX_FIELD(qxVertexBlendMatrixListAttr, _isSkeletonTransformSet, qxBoolMetaField),
        QX_FIELD(qxVertexBlendMatrixListAttr, _currentMatrixCount, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    auto* list = declared.as<qxObjectRefMetaField>(0);
    list->_metaObject = Utils::qxMatrixObjectList::getClassTypeLazy();
    // Has the field construct its list, though the methods below still check for a null one.
    list->_construct = true;
    declared.as<qxMatrix44fMetaField>(1)->setDefault(qxMatrix44f::identityMatrix);
    declared.as<qxMatrix44fMetaField>(2)->setDefault(qxMatrix44f::identityMatrix);
    // The cache and its size belong to this instance: a copy makes its own cache at its first
    // apply (sharing the block would free it twice).
    for (int k : {3, 6})
    {
        qxMetaField* own = declared.field(k);
        qxSetTransient(own);
        own->_shallowCopyMethod = qxMetaField::kCopyByNoCopy;
        own->_deepCopyMethod = qxMetaField::kCopyByNoCopy;
        own->_isAlikeShallowMethod = qxMetaField::kIsAlikeCompareNoCompare;
    }
    // Both flags start false, so the first apply passes the stored transform through
    // setSkeletonTransform and works out the identity flag from the matrix itself.
    declared.as<qxBoolMetaField>(4)->setDefault(false);
    qxSetTransient(declared.field(4));
    declared.as<qxBoolMetaField>(5)->setDefault(false);
    qxSetTransient(declared.field(5));
    // -1 stands for "no cache yet" and is below any valid count.
    declared.as<qxIntMetaField>(6)->setDefault(-1);
    declared.complete();
}

void qxVertexBlendMatrixListAttr::userDestruct()
{
    // The cache is a raw reference that this class allocates itself, so it is released here,
    // before the base class tears down the object.
    if (_matrixCache)
        free(_matrixCache);
    _matrixCache = nullptr;
    qxVisualAttribute::userDestruct();
}

// The transform should be changed through this method: apply trusts the identity flag computed
// here and would otherwise skip or perform the multiplication wrongly. The inverse is stored as
// given, neither checked against the transform nor used by apply. Passing the attribute's own
// matrices, as apply does, is fine.
void qxVertexBlendMatrixListAttr::setSkeletonTransform(const qxMatrix44f& transform,
                                                       const qxMatrix44f& inverse)
{
    _isSkeletonTransformIdentity = isIdentity(transform);
    _skeletonTransform = transform;
    _skeletonInverseTransform = inverse;
    _isSkeletonTransformSet = true;
}

// Hands out pointers to the attribute's own fields, not copies; they are never null, show later
// changes and die with the attribute.
void qxVertexBlendMatrixListAttr::getSkeletonTransform(const qxMatrix44f*& transform,
                                                       const qxMatrix44f*& inverse) const
{
    transform = &_skeletonTransform;
    inverse = &_skeletonInverseTransform;
}

int qxVertexBlendMatrixListAttr::getMatrixCount() const
{
    return _matrixList ? _matrixList->getCount() : 0;
}

Utils::qxMatrixObject* qxVertexBlendMatrixListAttr::getMatrixPointer(int i) const
{
    return _matrixList && i >= 0 && i < _matrixList->getCount() ? _matrixList->get(i) : nullptr;
}

void qxVertexBlendMatrixListAttr::setMatrixPointer(int i, Utils::qxMatrixObject* object)
{
    if (_matrixList && i >= 0)
        _matrixList->set(i, object);
}

// Replaces the cache with one of n matrices, keeping the leading ones and filling the rest with
// identity. Going from 3 to 5 copies entries 0 to 2 and sets 3 and 4 to identity. The old cache is
// freed only after the new one exists, so on false the old cache and its count are still valid.
bool qxVertexBlendMatrixListAttr::reallocateCache(int n)
{
    if (n <= 0 || (unsigned int)n > kMaxBlendMatrices)
        return false;
    void* fresh = mallocAligned((unsigned int)n * sizeof(qxMatrix44f), kMatrixAlignment);
    if (!fresh)
        return false;
    const int kept = _matrixCache && _currentMatrixCount > 0 ? std::min(_currentMatrixCount, n) : 0;
    if (kept > 0)
        std::memcpy(fresh, _matrixCache, (size_t)kept * sizeof(qxMatrix44f));
    for (int i = kept; i < n; ++i)
        static_cast<qxMatrix44f*>(fresh)[i].makeIdentity();
    if (_matrixCache)
        free(_matrixCache);
    _matrixCache = fresh;
    _currentMatrixCount = n;
    return true;
}

void qxVertexBlendMatrixListAttr::setMatrixCount(int n)
{
    if (!_matrixList || n < 0)
        return;
    _matrixList->setCount(n);
    // Trims spare room so the list holds exactly its count.
    if (_matrixList->getCapacity() > _matrixList->getCount())
        _matrixList->setCapacity(_matrixList->getCount(), (int)sizeof(qxObject*));
    // The cache only grows: going from 40 joints to 20 keeps the 40 entries, and returning to 40
    // allocates nothing. A failure can be ignored here because apply checks the size and tries
    // again.
    if (n > _currentMatrixCount)
        reallocateCache(n);
}

// Builds the final matrices in the cache and passes them on. The joints are read anew at each
// apply, so changes to their matrix objects take effect without notifying this attribute.
void qxVertexBlendMatrixListAttr::apply(qxVisualContext* ctx)
{
    qxOglVisualContext* gl = oglContext(ctx);
    if (!gl)
        return;
    int count = getMatrixCount();
    if (!_isSkeletonTransformSet)
        setSkeletonTransform(_skeletonTransform, _skeletonInverseTransform);
    // A list that grew without setMatrixCount needs the larger cache before matrices are written.
    if (count > 0 && (!_matrixCache || _currentMatrixCount < count) && !reallocateCache(count))
        count = 0;
    auto* cache = static_cast<qxMatrix44f*>(_matrixCache);
    for (int i = 0; i < count; ++i)
    {
        Utils::qxMatrixObject* joint = _matrixList->get(i);
        // An empty slot counts as identity, so the later joints keep their indices.
        const qxMatrix44f& m = joint ? matrixOf(joint) : qxMatrix44f::identityMatrix;
        // The common product is skipped for an identity skeleton transform and the joint matrix is
        // copied as it is.
        if (_isSkeletonTransformIdentity)
            cache[i] = m;
        else
            cache[i].multiply(_skeletonTransform, m);
    }
    // Called even for zero matrices, with a null pointer, so the context is told that there are
    // none.
    gl->qxVisualContext::setBlendingMatrices(count, count > 0 ? cache : nullptr);
}

void qxVertexBlendMatrixListAttr::synchronizeDefault(qxVisualContext*) {}

// ---- qxBlendMatricesAttr

void qxBlendMatricesAttr::dazRegisterInitialize()
{
    // Must come first: the element type handed to declareMatrixBlock below is the static that this
    // registration provides.
    qxMatrix44fMetaField::dazRegister();
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxBlendMatricesAttr, _matrixCache, qxMemoryRefMetaField),
        QX_FIELD(qxBlendMatricesAttr, _currentMatrixCount, qxUnsignedIntMetaField),
        QX_FIELD(qxBlendMatricesAttr, _matrixCacheCapacity, qxUnsignedIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declareMatrixBlock(declared.field(0), qxMatrix44fMetaField::_MetaField);
    declared.as<qxUnsignedIntMetaField>(1)->setDefault(0u);
    declared.as<qxUnsignedIntMetaField>(2)->setDefault(0u);
    declared.complete();
}

void qxBlendMatricesAttr::postFileRead()
{
    qxVisualAttribute::postFileRead();
    // A stored capacity of zero is taken to mean "as many as the count". With a count of 60, no
    // capacity and a block of 3200 bytes, the block holds 3200 / 64 = 50 matrices, so both numbers
    // end up as 50.
    if (_matrixCacheCapacity == 0)
        _matrixCacheCapacity = _currentMatrixCount;
    // What a file says is checked against the block it brought.
    const unsigned int held = _matrixCache ? _matrixCache->getSize() / (unsigned int)sizeof(qxMatrix44f) : 0;
    _matrixCacheCapacity = std::min(_matrixCacheCapacity, held);
    _currentMatrixCount = std::min(_currentMatrixCount, _matrixCacheCapacity);
}

// Makes room for n matrices and sets the count. Growing past the capacity gives a new block of
// zeros, not identities, and drops the old contents, so the caller has to fill it again. A smaller
// n keeps block and contents: after 30, asking for 20 only changes the count.
void qxBlendMatricesAttr::configure(unsigned int n)
{
    if (_matrixCacheCapacity < n)
    {
        // Cleared before allocating because the old block is gone even if the new one fails; count
        // and capacity are then both zero.
        _matrixCacheCapacity = 0;
        if (!allocateBlock(this, k_matrixCache, n, sizeof(qxMatrix44f)))
        {
            _currentMatrixCount = 0;
            return;
        }
        _matrixCacheCapacity = n;
    }
    _currentMatrixCount = n;
}

void qxBlendMatricesAttr::apply(qxVisualContext* ctx)
{
    qxOglVisualContext* gl = oglContext(ctx);
    if (!gl)
        return;
    // The count is limited again here, so a count above the capacity cannot make the context read
    // past the block.
    const unsigned int count = _matrixCache ? std::min(_currentMatrixCount, _matrixCacheCapacity) : 0;
    gl->qxVisualContext::setBlendingMatrices((int)count, count ? getMatrices() : nullptr);
}

void qxBlendMatricesAttr::synchronizeDefault(qxVisualContext*) {}

// ---- qxBlendMatrixPaletteAttr

void qxBlendMatrixPaletteAttr::dazRegisterInitialize()
{
    qxMatrix44fMetaField::dazRegister();
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxBlendMatrixPaletteAttr, _matrixCache, qxMemoryRefMetaField),
        QX_FIELD(qxBlendMatrixPaletteAttr, _matrixIndices, qxMemoryRefMetaField),
        QX_FIELD(qxBlendMatrixPaletteAttr, _currentMatrixCount, qxUnsignedIntMetaField),
        QX_FIELD(qxBlendMatrixPaletteAttr, _capacity, qxUnsignedIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declareMatrixBlock(declared.field(0), qxMatrix44fMetaField::_MetaField);
    // The index array follows the same ownership rules as the matrices; only its element type
    // differs.
    declareMatrixBlock(declared.field(1), qxUnsignedIntMetaField::_MetaField);
    declared.as<qxUnsignedIntMetaField>(2)->setDefault(0u);
    declared.as<qxUnsignedIntMetaField>(3)->setDefault(0u);
    declared.complete();
}

void qxBlendMatrixPaletteAttr::postFileRead()
{
    qxVisualAttribute::postFileRead();
    if (_capacity == 0)
        _capacity = _currentMatrixCount;
    // Capacity is measured by the index block here, since the gathering methods walk the indices
    // up to the count.
    const unsigned int indices =
        _matrixIndices ? _matrixIndices->getSize() / (unsigned int)sizeof(unsigned int) : 0;
    _capacity = std::min(_capacity, indices);
    _currentMatrixCount = std::min(_currentMatrixCount, _capacity);
}

// Sizes the index array only. Growing also releases the matrix cache, after which apply sends zero
// matrices. The new indices are all zero, so each slot refers to palette entry 0 until the caller
// fills them in.
void qxBlendMatrixPaletteAttr::configureWithoutCache(unsigned int n)
{
    if (_capacity < n)
    {
        allocateBlock(this, k_matrixCache, 0, sizeof(qxMatrix44f));
        _capacity = 0;
        if (!allocateBlock(this, k_matrixIndices, n, sizeof(unsigned int)))
        {
            _currentMatrixCount = 0;
            return;
        }
        _capacity = n;
    }
    _currentMatrixCount = n;
}

// Copies palette[indices[i]] into slot i of the target. With indices 4, 0, 9 and a palette of 8,
// slots 0 and 1 receive entries 4 and 0, while slot 2 keeps its old matrix because 9 is out of
// range. The target's capacity limits the copy, but its current count is not changed, so the
// caller configures it first.
void qxBlendMatrixPaletteAttr::setMatricesUsingPalette(const qxMatrix44f* palette, unsigned int paletteCount,
                                                       qxBlendMatricesAttr* target) const
{
    if (!palette || !target || !_matrixIndices || !target->_matrixCache)
        return;
    const unsigned int count = std::min(_currentMatrixCount, target->_matrixCacheCapacity);
    const unsigned int* indices = getMatrixIndices();
    for (unsigned int i = 0; i < count; ++i)
        if (indices[i] < paletteCount)
            target->getMatrices()[i] = palette[indices[i]];
}

// Same gathering from matrix objects, where a null entry also leaves its slot untouched. The
// values are copied now, so a later change to an object shows only after another call.
void qxBlendMatrixPaletteAttr::setMatricesUsingList(const Utils::qxNonRefCountedMatrixObjectList* list,
                                                    qxBlendMatricesAttr* target) const
{
    if (!list || !target || !_matrixIndices || !target->_matrixCache)
        return;
    const unsigned int count = std::min(_currentMatrixCount, target->_matrixCacheCapacity);
    const unsigned int* indices = getMatrixIndices();
    for (unsigned int i = 0; i < count; ++i)
        if (indices[i] < (unsigned int)list->getCount() && list->get((int)indices[i]))
            target->getMatrices()[i] = matrixOf(list->get((int)indices[i]));
}

// Sends the palette's own matrix cache, not the gathered target, which is applied as an attribute
// of its own.
void qxBlendMatrixPaletteAttr::apply(qxVisualContext* ctx)
{
    qxOglVisualContext* gl = oglContext(ctx);
    if (!gl)
        return;
    const unsigned int count = _matrixCache ? std::min(_currentMatrixCount, _capacity) : 0;
    gl->qxVisualContext::setBlendingMatrices(
        (int)count, count ? reinterpret_cast<const qxMatrix44f*>(_matrixCache) : nullptr);
}

void qxBlendMatrixPaletteAttr::synchronizeDefault(qxVisualContext*) {}

// ---- qxVertexBlendStateAttr

void qxVertexBlendStateAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxVertexBlendStateAttr, _enabled, qxBoolMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxBoolMetaField>(0)->setDefault(false);
    declared.complete();
}

void qxVertexBlendStateAttr::apply(qxVisualContext* ctx)
{
    if (qxOglVisualContext* gl = oglContext(ctx))
        gl->qxVisualContext::setVertexBlendingState(_enabled);
}

void qxVertexBlendStateAttr::synchronizeDefault(qxVisualContext* ctx)
{
    // Takes over the context's present switch, so applying the attribute afterwards restores that
    // state.
    if (ctx)
        setState(ctx->getVertexBlendingState());
}

} // namespace Qon::Attrs
