/*
 * Writes float, vector and matrix constants into class-wide lists of states that a visual context
 * knows by a registration handle. On apply or synchronizeDefault an attribute first calls
 * checkHandle, which builds and registers the list of its class if the handle is -1; then it
 * writes or reads the state numbered by its _unitID. The base class holds the life cycle and
 * reaches the statics of each concrete class through virtual accessors, which a macro generates.
 * List, handle and owning context are set together and cleared together, so a handle other than -1
 * means that the other two are in place.
 */
#include "engine/attrs/qxShaderConstantAttr.h"

#include "engine/attrs/qxAttrFields.h"
#include "engine/gfx/qxCustomState.h"
#include "engine/gfx/qxVisualContext.h"
#include "engine/math/qxMathMetaField.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::qxVisualContext;

// The base is registered as abstract and passes null where the three concrete classes pass
// dazRegisterInitialize, since it declares no fields of its own.
QX_IMPLEMENT_ATTRS_ABSTRACT_CLASS(qxCustomStateCollectionAttr, qxVisualAttribute, nullptr, nullptr, nullptr)
QX_IMPLEMENT_ATTRS_CLASS(qxFloatConstantAttr, qxCustomStateCollectionAttr,
                         &qxFloatConstantAttr::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_ATTRS_CLASS(qxVectorConstantAttr, qxCustomStateCollectionAttr,
                         &qxVectorConstantAttr::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_ATTRS_CLASS(qxMatrixConstantAttr, qxCustomStateCollectionAttr,
                         &qxMatrixConstantAttr::dazRegisterInitialize, nullptr, nullptr)

qxSmartPointer<qxVisualContext> qxFloatConstantAttr::_handleOwner;
// Floats have their own list although the element type is the same as for vectors. Unit 3 of
// qxFloatConstantAttr and unit 3 of qxVectorConstantAttr are therefore different states, and
// resetting one class leaves the other registered.
qxSmartPointer<Gfx::qxCustomVectorStateList> qxFloatConstantAttr::_vectors;
// -1 stands for "not registered" in the whole life cycle: initStateCollection, checkHandle and
// reset all branch on it.
int qxFloatConstantAttr::_vectorCollectionHandle = -1;

qxSmartPointer<qxVisualContext> qxVectorConstantAttr::_handleOwner;
qxSmartPointer<Gfx::qxCustomVectorStateList> qxVectorConstantAttr::_vectors;
int qxVectorConstantAttr::_vectorCollectionHandle = -1;

qxSmartPointer<qxVisualContext> qxMatrixConstantAttr::_handleOwner;
qxSmartPointer<Gfx::qxCustomMatrixStateList> qxMatrixConstantAttr::_matrices;
int qxMatrixConstantAttr::_matrixCollectionHandle = -1;

namespace
{

// These sizes are both the number of states created and the unit count reported by getUnitCount.
// Valid units run from 0 to 127 for floats and vectors and from 0 to 31 for matrices.
constexpr int kVectorStates = 128;
constexpr int kMatrixStates = 32;

// The class-wide table of one constant class: its list of states, created with `count` states
// in the current memory pool when the class has none.
template <class List> void createStates(qxSmartPointer<List>& list, int count)
{
    // An existing list is kept as it is, so a repeated call neither adds states nor replaces those
    // that a context may have registered.
    if (list)
        return;
    // The smart pointer adopts the new list, taking over the reference it was created with instead
    // of adding one. If creation fails the pointer stays null, and statesOf and countOf then
    // report null and 0.
    list.adopt(List::_instantiateFromPool(nullptr));
    if (!list)
        return;
    for (int i = 0; i < count; ++i)
    {
        auto* state = List::Element::_instantiateFromPool(nullptr);
        list->append(state);
        // The list keeps the state from here on; the reference from creation is given up so that
        // dropping the list can free its states.
        if (state)
            state->release();
    }
}

template <class List> qxObject* const* statesOf(const qxSmartPointer<List>& list)
{
    // Callers may ask before the list exists, so a missing list reads as a null array, matching
    // the count of 0 from countOf.
    return list ? list->getArray() : nullptr;
}

template <class List> int countOf(const qxSmartPointer<List>& list)
{
    return list ? list->getCount() : 0;
}

// State `unit` of a class's table, or null when the unit lies outside it.
template <class List> typename List::Element* stateAt(const qxSmartPointer<List>& list, int unit)
{
    // The unit is a plain field that can hold any int, so it is checked here at each use. With 32
    // matrix states, unit 31 is found, while 32 and -1 give null and the caller then leaves both
    // state and value untouched.
    if (!list || unit < 0 || unit >= list->getCount())
        return nullptr;
    return list->get(unit);
}

// Fields of a constant class: _value (configured by the caller) and _unitID.
template <class C, class ValueField> qxFieldDeclarations declareConstant()
{
    // The order fixes the indices used afterwards: 0 is _value and 1 is _unitID. Being static in a
    // template, the array exists once for each constant class.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(C, _value, ValueField),
        QX_FIELD(C, _unitID, qxIntMetaField),
    };
    // Only the unit's default is set here. The caller gets the declarations back unfinished, may
    // configure field 0 with its own type, and must then call complete().
    qxFieldDeclarations declared(C::_Meta, fields);
    declared.template as<qxIntMetaField>(1)->setDefault(0);
    return declared;
}

} // namespace

// ---- qxCustomStateCollectionAttr

void qxCustomStateCollectionAttr::initStateCollection(qxVisualContext* ctx)
{
    // A registered class is left alone, whichever context is passed. Without a context there is
    // nothing to register with, so the handle stays -1.
    if (getStateCollectionHandle() != -1 || !ctx)
        return;
    // The states must exist before registration, because the call below hands over the list's
    // array and its count.
    createStateCollectionInstance();
    const int handle = ctx->registerCustomStates(getStateCollectionInstance(), getStateCollectionCount(),
                                                 getStateCollectionRoot());
    if (handle == -1)
    {
        // A refused registration drops the new list again. The handle is still -1 and no context
        // is held, so the next checkHandle starts from the beginning.
        releaseStateCollectionInstance();
        return;
    }
    // Storing the context takes the counted reference that keeps it alive until reset can
    // unregister the handle through it.
    setVisualContext(ctx);
    setStateCollectionHandle(handle);
}

// Both apply and synchronizeDefault go through here before touching a state. A table moves to
// another context only when the owner's reference count is 1, the one reference being the class's
// own. With a count of 2 or more it stays with its owner, and the result is true for a different
// ctx as well.
bool qxCustomStateCollectionAttr::checkHandle(qxVisualContext* ctx)
{
    // A table whose context nobody but this class holds any longer is drawn with no more: it is
    // released through that context and made again for this one.
    if (const qxVisualContext* owner = getVisualContext();
        ctx && getStateCollectionHandle() != -1 && owner && owner != ctx && owner->getRefCount() == 1)
        reset();
    // The handle is read again because the reset above may just have set it to -1.
    if (getStateCollectionHandle() != -1)
        return true;
    // Registration can fail or ctx can be null, so the answer comes from the handle afterwards and
    // not from having made the call.
    initStateCollection(ctx);
    return getStateCollectionHandle() != -1;
}

// Acts on the statics of the concrete class, so one call affects all its instances. Their _value
// and _unitID stay, and the next apply with a context registers a fresh table, into which each
// constant has to be applied again.
void qxCustomStateCollectionAttr::reset()
{
    const int handle = getStateCollectionHandle();
    if (handle == -1)
        return;
    // The handle is cleared before the outside call, so a reset that came back in during the
    // release would return at once. The local copy still carries the number to release.
    setStateCollectionHandle(-1);
    if (qxVisualContext* owner = getVisualContext())
        owner->releaseCustomStates(handle);
    // The list goes only after the context has given up the handle, since the registration was
    // made with the list's own array.
    releaseStateCollectionInstance();
    // The context comes last: this may be its final reference, and it was needed for the release
    // above.
    setVisualContext(nullptr);
}

void qxCustomStateCollectionAttr::userDestruct()
{
    qxMetaObject* meta = getMeta();
    // The table belongs to the class, so a single dying instance leaves it in place while others
    // are counted; it is unregistered only when the count reads zero.
    if (meta && meta->getInstanceCount(true) == 0)
        reset();
    qxVisualAttribute::userDestruct();
}

// ---- The three constant classes

#define QX_IMPLEMENT_CONSTANT_COLLECTION(C, LIST, HANDLE, COUNT, ROOT)                                       \
    int C::getUnitCount(Gfx::qxCapabilityManager*)                                                           \
    {                                                                                                        \
        return COUNT;                                                                                        \
    }                                                                                                        \
    qxObject* const* C::getStateCollectionInstance() const                                                   \
    {                                                                                                        \
        return statesOf(LIST);                                                                               \
    }                                                                                                        \
    int C::getStateCollectionCount() const                                                                   \
    {                                                                                                        \
        return countOf(LIST);                                                                                \
    }                                                                                                        \
    const char* C::getStateCollectionRoot() const                                                            \
    {                                                                                                        \
        return ROOT;                                                                                         \
    }                                                                                                        \
    void C::createStateCollectionInstance()                                                                  \
    {                                                                                                        \
        createStates(LIST, COUNT);                                                                           \
    }                                                                                                        \
    void C::releaseStateCollectionInstance()                                                                 \
    {                                                                                                        \
        LIST = nullptr;                                                                                      \
    }                                                                                                        \
    int C::getStateCollectionHandle() const                                                                  \
    {                                                                                                        \
        return HANDLE;                                                                                       \
    }                                                                                                        \
    void C::setStateCollectionHandle(int handle)                                                             \
    {                                                                                                        \
        HANDLE = handle;                                                                                     \
    }                                                                                                        \
    qxVisualContext* C::getVisualContext() const                                                             \
    {                                                                                                        \
        return _handleOwner.get();                                                                           \
    }                                                                                                        \
    void C::setVisualContext(qxVisualContext* context)                                                       \
    {                                                                                                        \
        _handleOwner = context;                                                                              \
    }                                                                                                        \
    /* The engine shuts down: the table and the reference on its context are dropped. */                     \
    void C::_classDestructor()                                                                               \
    {                                                                                                        \
        LIST = nullptr;                                                                                      \
        HANDLE = -1;                                                                                         \
        _handleOwner = nullptr;                                                                              \
    }

// Each use binds the accessors to the statics of one class. getUnitCount gives the fixed size even
// before a table exists, whereas getStateCollectionCount gives the present length of the list,
// which is 0 until it is created. The root name goes to the context at registration, so shader
// programs depend on its spelling.
QX_IMPLEMENT_CONSTANT_COLLECTION(qxFloatConstantAttr, _vectors, _vectorCollectionHandle, kVectorStates,
                                 "generic.floats")
QX_IMPLEMENT_CONSTANT_COLLECTION(qxVectorConstantAttr, _vectors, _vectorCollectionHandle, kVectorStates,
                                 "generic.vectors")
QX_IMPLEMENT_CONSTANT_COLLECTION(qxMatrixConstantAttr, _matrices, _matrixCollectionHandle, kMatrixStates,
                                 "generic.matrices")

void qxFloatConstantAttr::dazRegisterInitialize()
{
    // The template arguments must match the member's type, because field 0 is fetched as that same
    // meta field type on the next line.
    qxFieldDeclarations declared = declareConstant<qxFloatConstantAttr, qxFloatMetaField>();
    declared.as<qxFloatMetaField>(0)->setDefault(0.0f);
    declared.complete();
    // The class destructor clears statics that outlive every instance, so it is registered once
    // with the class.
    qxMetaObject::registerClassDestructor(&qxFloatConstantAttr::_classDestructor);
}

void qxFloatConstantAttr::apply(qxVisualContext* ctx)
{
    if (!checkHandle(ctx))
        return;
    // The states hold four floats, so the value is repeated in each: 0.5 is stored as (0.5, 0.5,
    // 0.5, 0.5).
    if (Gfx::qxCustomVectorState* state = stateAt(_vectors, _unitID))
        state->setValue(Math::qxVec4f(_value, _value, _value, _value));
}

void qxFloatConstantAttr::synchronizeDefault(qxVisualContext* ctx)
{
    if (!checkHandle(ctx))
        return;
    // Reads back only x, which equals the other components when the state was written by apply.
    // For a unit outside the table _value keeps what it had.
    if (Gfx::qxCustomVectorState* state = stateAt(_vectors, _unitID))
        _value = state->getValue().x;
}

void qxVectorConstantAttr::dazRegisterInitialize()
{
    // No default is set for _value here, unlike in the float and matrix classes; only _unitID gets
    // one, in declareConstant.
    qxFieldDeclarations declared = declareConstant<qxVectorConstantAttr, Math::qxVec4fMetaField>();
    declared.complete();
    qxMetaObject::registerClassDestructor(&qxVectorConstantAttr::_classDestructor);
}

void qxVectorConstantAttr::apply(qxVisualContext* ctx)
{
    if (!checkHandle(ctx))
        return;
    if (Gfx::qxCustomVectorState* state = stateAt(_vectors, _unitID))
        state->setValue(_value);
}

void qxVectorConstantAttr::synchronizeDefault(qxVisualContext* ctx)
{
    if (!checkHandle(ctx))
        return;
    // Reads the state shared by every vector constant with this unit, so the value may have been
    // applied by another instance.
    if (Gfx::qxCustomVectorState* state = stateAt(_vectors, _unitID))
        _value = state->getValue();
}

void qxMatrixConstantAttr::dazRegisterInitialize()
{
    qxFieldDeclarations declared = declareConstant<qxMatrixConstantAttr, Math::qxMatrix44fMetaField>();
    // Starts as the identity, as the constructor also does, so a matrix that was never set leaves
    // the vectors it transforms unchanged.
    declared.as<Math::qxMatrix44fMetaField>(0)->setDefault(Math::qxMatrix44f::identityMatrix);
    declared.complete();
    qxMetaObject::registerClassDestructor(&qxMatrixConstantAttr::_classDestructor);
}

void qxMatrixConstantAttr::apply(qxVisualContext* ctx)
{
    if (!checkHandle(ctx))
        return;
    // The matrix table is the smaller one: unit 40 is valid for a vector constant but finds no
    // state here, and nothing is written.
    if (Gfx::qxCustomMatrixState* state = stateAt(_matrices, _unitID))
        state->setValue(_value);
}

void qxMatrixConstantAttr::synchronizeDefault(qxVisualContext* ctx)
{
    if (!checkHandle(ctx))
        return;
    if (Gfx::qxCustomMatrixState* state = stateAt(_matrices, _unitID))
        _value = state->getValue();
}

} // namespace Qon::Attrs
