/*
 * Keeps keyed properties on group nodes in two ways and registers the fields of these classes with
 * the meta system. Both carriers share the property list of their base, which does the counting
 * and the access by index; they differ in how a key finds its place. The simple carrier scans for
 * the first alike key, while the hashed one sends lookup, removal and insertion through locate,
 * which bisects in the order given by hashedFunction. That bisection relies on a list sorted by
 * distinct, orderable keys: insertProperty keeps it so, and postFileRead restores it after
 * loading.
 */
#include "engine/sg/qxUserInfo.h"

#include <cstring>

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxReportHandler.h"
#include "engine/core/qxStringObj.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;

namespace
{
const char* textOf(const qxStringRef& s)
{
    // A null reference has no text to hand to strcmp, so it reads as the empty string.
    return s.isNull() ? "" : s.c_str();
}
} // namespace

// ---- keys and values

QX_IMPLEMENT_SG_ABSTRACT_CLASS(qxPropertyKey, ::Qon::Core::qxObject, nullptr, nullptr, nullptr)
QX_IMPLEMENT_SG_ABSTRACT_CLASS(qxPropertyValue, ::Qon::Core::qxObject, nullptr, nullptr, nullptr)

QX_IMPLEMENT_SG_CLASS(qxStringKey, qxPropertyKey, &qxStringKey::dazRegisterInitialize, nullptr, nullptr)

void qxStringKey::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxStringKey, _value, qxStringMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declared.complete();
}

bool qxStringKey::isHashableWith(const qxPropertyKey* other) const
{
    // The exact type is asked for, so a key of a derived class is refused here although compare
    // would accept it through dynamicCast.
    return other && other->isOfExactType(getMeta());
}

int qxStringKey::compare(const qxPropertyKey* other) const
{
    // dynamicCast gives null for a null key and for a key of another class, and either is then
    // compared as an empty text. The key "b" is greater than such a key, and a key without text
    // equals it.
    const qxStringKey* key = dynamicCast(other);
    return std::strcmp(textOf(_value), key ? textOf(key->_value) : "");
}

QX_IMPLEMENT_SG_CLASS(qxStringValue, qxPropertyValue, &qxStringValue::dazRegisterInitialize, nullptr, nullptr)

void qxStringValue::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxStringValue, _value, qxStringMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declared.complete();
}

// ---- qxProperty

static const qxVoidFunction propertyThen[] = {&qxPropertyKey::dazRegister, &qxPropertyValue::dazRegister,
                                              nullptr};
QX_IMPLEMENT_SG_CLASS(qxProperty, ::Qon::Core::qxObject, &qxProperty::dazRegisterInitialize, nullptr,
                      propertyThen)

void qxProperty::dazRegisterInitialize()
{
    // The positions in this table are the numbers passed to declared.field below, so the order
    // here and the restrictions that follow must change together.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxProperty, _key, qxObjectRefMetaField),
        QX_FIELD(qxProperty, _value, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxPropertyKey::getClassTypeLazy(), false);
    Utils::qxRestrictReference(declared.field(1), qxPropertyValue::getClassTypeLazy(), false);
    declared.complete();
}

// Setting the key does not move the property within a list that holds it. In a hashed carrier a
// new key can therefore leave the list out of order, and bisection may miss it; remove the
// property first, then change the key and insert it again.
void qxProperty::setKey(qxPropertyKey* key)
{
    Utils::qxSetReference(this, k_key, key);
}

void qxProperty::setValue(qxPropertyValue* value)
{
    Utils::qxSetReference(this, k_value, value);
}

QX_IMPLEMENT_SG_OBJECT_LIST(qxPropertyList, ::Qon::Core::qxObjectList, qxProperty)

// ---- qxUserInfo

static const qxVoidFunction userInfoThen[] = {&qxPropertyList::dazRegister, nullptr};
QX_IMPLEMENT_SG_ABSTRACT_CLASS(qxUserInfo, qxGroup, &qxUserInfo::dazRegisterInitialize, nullptr, userInfoThen)

void qxUserInfo::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxUserInfo, _propertyList, qxObjectRefMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxPropertyList::getClassTypeLazy(), true);
    declared.complete();
}

// A missing list counts as 0, and that alone makes the index checks of the other methods turn down
// every index before the list is touched.
unsigned int qxUserInfo::getPropertyCount() const
{
    return _propertyList ? (unsigned int)_propertyList->getCount() : 0;
}

qxProperty* qxUserInfo::getProperty(unsigned int index) const
{
    return index < getPropertyCount() ? _propertyList->get((int)index) : nullptr;
}

qxResult qxUserInfo::removeProperty(unsigned int index)
{
    if (index >= getPropertyCount())
        return kFailure;
    _propertyList->remove((int)index);
    return kSuccess;
}

// ---- qxSimpleUserInfo

QX_IMPLEMENT_SG_CLASS(qxSimpleUserInfo, qxUserInfo, nullptr, nullptr, nullptr)

qxProperty* qxSimpleUserInfo::getProperty(const qxPropertyKey* key) const
{
    for (unsigned int i = 0; key && i < getPropertyCount(); ++i)
    {
        qxProperty* p = _propertyList->get((int)i);
        // Null entries and properties without a key are passed over, because the setters of this
        // class take a property without looking at it.
        if (p && p->_key && p->_key->isAlikeShallow(key))
            return p;
    }
    return nullptr;
}

qxResult qxSimpleUserInfo::removeProperty(const qxPropertyKey* key)
{
    // The removal goes through the index form and ends the loop, so later properties with an equal
    // key stay in the list.
    for (unsigned int i = 0; key && i < getPropertyCount(); ++i)
    {
        qxProperty* p = _propertyList->get((int)i);
        if (p && p->_key && p->_key->isAlikeShallow(key))
            return qxUserInfo::removeProperty(i);
    }
    return kFailure;
}

qxResult qxSimpleUserInfo::insertProperty(qxProperty* property)
{
    if (!_propertyList)
        return kFailure;
    _propertyList->append(property);
    return kSuccess;
}

void qxSimpleUserInfo::setPropertyCount(unsigned int count)
{
    // The list counts in int, where a larger value would not fit; such a count is ignored and the
    // list stays as it is.
    if (_propertyList && count <= 0x7FFFFFFFu)
        _propertyList->setCount((int)count);
}

void qxSimpleUserInfo::appendProperty(qxProperty* property)
{
    if (_propertyList)
        _propertyList->append(property);
}

qxResult qxSimpleUserInfo::insertProperty(unsigned int index, qxProperty* property)
{
    if (!_propertyList || index > getPropertyCount())
        return kFailure;
    _propertyList->insert((int)index, property);
    return kSuccess;
}

qxResult qxSimpleUserInfo::setProperty(unsigned int index, qxProperty* property)
{
    if (index >= getPropertyCount())
        return kFailure;
    _propertyList->set((int)index, property);
    return kSuccess;
}

// ---- qxHashedUserInfo

static const qxVoidFunction hashedUserInfoThen[] = {&qxProperty::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxHashedUserInfo, qxUserInfo, &qxHashedUserInfo::dazRegisterInitialize, nullptr,
                      hashedUserInfoThen)

void qxHashedUserInfo::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxHashedUserInfo, _searchProperty, qxObjectRefMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxProperty::getClassTypeLazy(), false);
    declared.field(0)->_persistent = false;
    declared.complete();
}

bool qxIsOrderableKey(const qxPropertyKey* key)
{
    // The exact type test has to precede the static_cast. A null text is refused because compare
    // could not tell it from a key holding "".
    return key && qxStringKey::_Meta && key->isOfExactType(qxStringKey::_Meta) &&
           !static_cast<const qxStringKey*>(key)->_value.isNull();
}

qxProperty* qxHashedUserInfo::getSearchProperty() const
{
    if (!_searchProperty)
    {
        // The smart pointer owns the new property only until the field has been set. Lookups are
        // const, hence the const_cast to fill the field on first use.
        qxSmartPointer<qxProperty> p;
        p.adopt(qxProperty::_instantiateFromPool(nullptr));
        Utils::qxSetReference(const_cast<qxHashedUserInfo*>(this), k_searchProperty, p.get());
    }
    return _searchProperty;
}

int qxHashedUserInfo::locate(const qxPropertyKey* key, bool& found) const
{
    found = false;
    qxProperty* probe = getSearchProperty();
    if (!probe)
        return 0;
    // The probe goes on referring to this key after the lookup, until the next one replaces it.
    // The const_cast only satisfies the setter.
    probe->setKey(const_cast<qxPropertyKey*>(key));
    int count = (int)getPropertyCount();
    auto compareAt = [&](int i)
    {
        qxProperty* element = _propertyList->get(i);
        return hashedFunction(&element, &probe);
    };
    // With no elements there is nothing for compareAt to read, and 0 is the place of the first
    // property. A missing list ends here too.
    if (count == 0)
        return 0;
    bool equal;
    int i = qxListBinarySearch(count, compareAt, equal);
    if (equal)
    {
        found = true;
        return i;
    }
    // Without an equal element, i lies next to the gap, and one more comparison picks the side.
    // With keys "a" and "c" and a search for "b", ending at 0 compares below zero and gives 1;
    // ending at 1 compares above zero and also gives 1.
    int r = compareAt(i);
    found = r == 0;
    return r < 0 ? i + 1 : i;
}

qxProperty* qxHashedUserInfo::getProperty(const qxPropertyKey* key) const
{
    if (!qxIsOrderableKey(key))
        return nullptr;
    bool found;
    int i = locate(key, found);
    return found ? _propertyList->get(i) : nullptr;
}

qxResult qxHashedUserInfo::removeProperty(const qxPropertyKey* key)
{
    if (!qxIsOrderableKey(key))
        return kFailure;
    bool found;
    int i = locate(key, found);
    if (!found)
        return kFailure;
    _propertyList->remove(i);
    return kSuccess;
}

qxResult qxHashedUserInfo::insertProperty(qxProperty* property)
{
    if (!property || !_propertyList || !qxIsOrderableKey(property->_key))
        return kFailure;
    bool found;
    // The index serves as the insertion point, which is what keeps the list sorted without a
    // separate sort.
    int i = locate(property->_key, found);
    if (found)
        return kFailure;
    _propertyList->insert(i, property);
    return kSuccess;
}

void qxHashedUserInfo::postFileRead()
{
    qxUserInfo::postFileRead();
    if (!_propertyList)
        return;
    bool ordered = true;
    for (int i = 0; ordered && i < _propertyList->getCount(); ++i)
    {
        qxProperty* p = _propertyList->get(i);
        // The comparison must be strictly below zero, so equal neighbours count as disorder just
        // as a wrong order does. A list that passes is left untouched.
        ordered =
            p && qxIsOrderableKey(p->_key) &&
            (i == 0 || hashedFunction(&_propertyList->getArray()[i - 1], &_propertyList->getArray()[i]) < 0);
    }
    if (ordered)
        return;
    qxSmartPointer<qxPropertyList> stored;
    stored.adopt(qxPropertyList::_instantiateFromPool(getMemoryPool()));
    if (!stored)
        return;
    // The second list holds the properties while the first is emptied and refilled. insertProperty
    // turns away null properties, keys that cannot be ordered and repeated keys, so b1, a, b2 with
    // two equal b keys ends as a, b1.
    stored->concatenate(_propertyList);
    _propertyList->removeAll();
    for (int i = 0; i < stored->getCount(); ++i)
        insertProperty(stored->get(i));
}

// ---- comparators

int hashedFunction(const void* a, const void* b)
{
    const qxProperty* pa = *static_cast<const qxProperty* const*>(a);
    const qxProperty* pb = *static_cast<const qxProperty* const*>(b);
    // A null property or one without a key sorts before one with a key, and two of them are equal.
    // This case is settled first because compare is called on the first key.
    if (!pa || !pa->_key)
        return (pb && pb->_key) ? -1 : 0;
    return pa->_key->compare(pb ? pb->_key : nullptr);
}

int caseInsensitiveStringCompare(const void* a, const void* b)
{
    const char* sa = *static_cast<const char* const*>(a);
    const char* sb = *static_cast<const char* const*>(b);
    return stricmp(sa ? sa : "", sb ? sb : "");
}

int qxCompareStringObjs(const void* a, const void* b)
{
    const qxStringObj* sa = *static_cast<const qxStringObj* const*>(a);
    const qxStringObj* sb = *static_cast<const qxStringObj* const*>(b);
    return std::strcmp(sa ? sa->c_str() : qxStringObj::EMPTY_STRING,
                       sb ? sb->c_str() : qxStringObj::EMPTY_STRING);
}

} // namespace Qon::Sg
