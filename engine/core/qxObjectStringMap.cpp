/*
 * Keeps named objects in two lists that run in step, one holding small objects that carry the
 * names, the other the values. Adding, removing and clearing change both together, because the
 * count is read from the name list alone and an index found there is used on the other.
 */
#include "engine/core/qxObjectStringMap.h"
#include "engine/core/qxObjectList.h"

#include <cstring>

namespace Qon::Core
{

qxMetaField* qxObjectStringMap::k_names = nullptr;
qxMetaField* qxObjectStringMap::k_data = nullptr;

// Both list classes register first, since the initializer asks for their class types.
static const qxVoidFunction qxObjectStringMap_regDependents[] = {&qxNamedObjectList::dazRegister,
                                                                 &qxObjectList::dazRegister, nullptr};
QX_IMPLEMENT_CLASS(qxObjectStringMap, qxObject, &qxObjectStringMap::dazRegisterInitialize, nullptr,
                   qxObjectStringMap_regDependents)

void qxObjectStringMap::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxObjectStringMap, _names, qxObjectRefMetaField),
        QX_FIELD(qxObjectStringMap, _data, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.declareReferences(
        {{0, qxNamedObjectList::getClassTypeSafe(), true}, {1, qxObjectList::getClassTypeSafe(), true}});
    declared.complete();
}

void qxObjectStringMap::addObject(const char* name, qxObject* object)
{
    // The name object is made before either list is touched, so a failure here leaves the lists
    // equally long.
    qxNamedObject* named = qxNamedObject::_instantiateFromPool(nullptr);
    if (!named)
        return;
    named->setName(name);
    _names->append(named);
    _data->append(object);
    named->release();
}

int qxObjectStringMap::find(const char* name) const
{
    // A null name ends the loop before its first step and gives -1; entries without a name are
    // passed over.
    for (int i = 0; name && i < getCount(); ++i)
    {
        qxNamedObject* named = _names->get(i);
        if (named && named->getName() && std::strcmp(named->getName(), name) == 0)
            return i;
    }
    return -1;
}

qxObject* qxObjectStringMap::findObject(const char* name) const
{
    int i = find(name);
    return i < 0 ? nullptr : _data->get(i);
}

const char* qxObjectStringMap::getObjectName(int index) const
{
    qxNamedObject* named = _names->get(index);
    return named ? named->getName() : nullptr;
}

void qxObjectStringMap::removeByIndex(int index)
{
    int last = getCount() - 1;
    if (index < 0 || index > last)
        return;
    // The last entry fills the gap, so removal does not keep the order: of entries 0 to 3,
    // removing 1 moves entry 3 to place 1 and drops place 3.
    if (index != last)
    {
        _names->set(index, _names->get(last));
        _data->set(index, _data->get(last));
    }
    _names->remove(last);
    _data->remove(last);
}

qxResult qxObjectStringMap::removeByName(const char* name)
{
    int i = find(name);
    if (i < 0)
        return Qon::kFailure;
    removeByIndex(i);
    return Qon::kSuccess;
}

void qxObjectStringMap::removeAll()
{
    _names->removeAll();
    _data->removeAll();
}

} // namespace Qon::Core
