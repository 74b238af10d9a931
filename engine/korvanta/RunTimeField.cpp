/*
 * Appends non-persistent fields to the engine's traversal classes and reaches the values stored in
 * them. A pointer field keeps its description in one static per pointer type, which Get and Set
 * read, while the component identifier is looked up by name. Registration has to come before the
 * traversals that are to carry the fields are made.
 */
#include "engine/korvanta/RunTimeField.h"

#include "engine/core/qxDazCore.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/korvanta/FrameInfo.h"
#include "engine/korvanta/ShaderLibrary.h"
#include "engine/sg/qxCommonTraversal.h"

namespace Qon::korvanta
{

using namespace Qon::Core;

template <class T> qxSmartPointer<qxRawRefMetaField> MetaField<T*>::Create(const char* name)
{
    qxSmartPointer<qxRawRefMetaField> field;
    field.adopt(qxRawRefMetaField::_instantiateFromPool(nullptr));
    if (field)
    {
        field->setFieldName(name);
        field->setDefault(nullptr);
        field->_persistent = false;
    }
    return field;
}

template <class T> qxMetaField* RunTimeField<T*, Sg::qxTraversal>::meta_field_ = nullptr;

template <class T> void RunTimeField<T*, Sg::qxTraversal>::AddFieldToContainerClass(const char* name)
{
    qxMetaObject* traversal = Sg::qxTraversal::getClassTypeSafe();
    qxSmartPointer<qxRawRefMetaField> field = MetaField<T*>::Create(name);
    if (!traversal || !field)
        return;
    traversal->appendRunTimeFieldAndValidate(field);
    // Set after the append: until then Get and Set find no description and do nothing.
    meta_field_ = field;
    // The description dies with the engine; a later engine registers the field again.
    DazCore->registerStaticReset(reinterpret_cast<void**>(&meta_field_));
}

// The template bodies are in this source file, so a further pointer type needs its instantiations
// here and an extern declaration in the header.
template struct MetaField<ShaderLibrary*>;
template struct MetaField<FrameInfo*>;
template class RunTimeField<ShaderLibrary*, Sg::qxTraversal>;
template class RunTimeField<FrameInfo*, Sg::qxTraversal>;

// ---- The component identifier

const char* const kComponentIDFieldName = "_componentID";

namespace
{
// The identifier's slot in the traversal, or null where the traversal has none.
int* componentIDSlot(const Sg::qxCommonTraversal* traversal)
{
    if (!traversal)
        return nullptr;
    qxMetaField* field = traversal->getMeta()->getMetaField(kComponentIDFieldName);
    // The class may know a field for which an older traversal object has no room, so the object
    // itself is asked before an address is formed.
    if (!field || !traversal->holdsField(field))
        return nullptr;
    return static_cast<int*>(field->fieldAddress(traversal));
}
} // namespace

void ComponentIDField::Register()
{
    qxMetaObject* common = Sg::qxCommonTraversal::getClassTypeSafe();
    qxSmartPointer<qxIntMetaField> field;
    field.adopt(qxIntMetaField::_instantiateFromPool(nullptr));
    if (!common || !field)
        return;
    field->setFieldName(kComponentIDFieldName);
    field->setDefault(0);
    field->_persistent = false;
    common->appendRunTimeFieldAndValidate(field);
}

void ComponentIDField::GenerateComponentID(Sg::qxCommonTraversal* traversal)
{
    // Counts in place: from the default 0 the first call makes 1. Without a slot nothing happens.
    if (int* slot = componentIDSlot(traversal))
        ++*slot;
}

int ComponentIDField::GetCurrentID(const Sg::qxCommonTraversal* traversal)
{
    const int* slot = componentIDSlot(traversal);
    return slot ? *slot : 0;
}

} // namespace Qon::korvanta
