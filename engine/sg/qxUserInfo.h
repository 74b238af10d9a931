// Key/value data that applications and tools hang into a scene graph: a user-info group node holds
// a list of properties, each pairing a key object with a value object. The simple carrier keeps
// insertion order and searches one by one; the hashed carrier keeps its properties sorted by key and
// bisects. Keys and values are small polymorphic objects; strings are provided.
#pragma once

#include "engine/core/qxObjectList.h"
#include "engine/core/qxResult.h"
#include "engine/sg/qxNode.h"

namespace Qon::Sg
{

class qxPropertyKey : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxPropertyKey)
public:
    qxPropertyKey() {}
    // Whether compare may order this key against the other.
    virtual bool isHashableWith(const qxPropertyKey* other) const = 0;
    virtual int compare(const qxPropertyKey* other) const = 0;
};

class qxStringKey : public qxPropertyKey
{
    QX_DECLARE_CLASS(qxStringKey)
public:
    qxStringKey() {}

    // True only for another key of exactly this class.
    bool isHashableWith(const qxPropertyKey* other) const override;
    // Byte-wise, as the C library compares; a missing text counts as the empty one.
    int compare(const qxPropertyKey* other) const override;
    void setValue(const char* text) { _value = text; }
    const char* getValue() const { return _value.c_str(); }

    static const qxStringKey* dynamicCast(const Core::qxObject* object)
    {
        return object && _Meta && object->isOfType(_Meta) ? static_cast<const qxStringKey*>(object) : nullptr;
    }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_value = nullptr;

    Core::qxStringRef _value;
};

class qxPropertyValue : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxPropertyValue)
public:
    qxPropertyValue() {}
};

class qxStringValue : public qxPropertyValue
{
    QX_DECLARE_SG_CLASS(qxStringValue)
public:
    qxStringValue() {}
    void setValue(const char* text) { _value = text; }
    const char* getValue() const { return _value.c_str(); }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_value = nullptr;

    Core::qxStringRef _value;
};

class qxProperty : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxProperty)
public:
    qxProperty() {}

    void setKey(qxPropertyKey* key);
    void setValue(qxPropertyValue* value);
    qxPropertyKey* getKey() const { return _key; }
    qxPropertyValue* getValue() const { return _value; }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_key = nullptr;
    static inline Core::qxMetaField* k_value = nullptr;

    qxPropertyKey* _key;     // counted
    qxPropertyValue* _value; // counted
};

QX_DECLARE_SG_OBJECT_LIST(qxPropertyList, Core::qxTObjectList, qxProperty)

class qxUserInfo : public qxGroup
{
    QX_DECLARE_SG_CLASS(qxUserInfo)
public:
    qxUserInfo() {}

    virtual qxProperty* getProperty(const qxPropertyKey* key) const = 0;
    virtual qxResult removeProperty(const qxPropertyKey* key) = 0;
    virtual qxResult insertProperty(qxProperty* property) = 0;

    unsigned int getPropertyCount() const;
    // Null for an index at or beyond the count.
    qxProperty* getProperty(unsigned int index) const;
    // Failure, and nothing changes, for an index at or beyond the count.
    qxResult removeProperty(unsigned int index);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_propertyList = nullptr;

    qxPropertyList* _propertyList; // created with the node
};

class qxSimpleUserInfo : public qxUserInfo
{
    QX_DECLARE_SG_CLASS(qxSimpleUserInfo)
public:
    qxSimpleUserInfo() {}

    using qxUserInfo::getProperty;
    using qxUserInfo::removeProperty;
    // The first property, in list order, whose key is alike to key (same class, equal fields).
    qxProperty* getProperty(const qxPropertyKey* key) const override;
    qxResult removeProperty(const qxPropertyKey* key) override;
    // Appends; equal keys are allowed.
    qxResult insertProperty(qxProperty* property) override;

    void setPropertyCount(unsigned int count);
    void appendProperty(qxProperty* property);
    // index may equal the count (appends); beyond it nothing changes and the answer is failure.
    qxResult insertProperty(unsigned int index, qxProperty* property);
    // Failure, and nothing changes, for an index at or beyond the count.
    qxResult setProperty(unsigned int index, qxProperty* property);
};

class qxHashedUserInfo : public qxUserInfo
{
    QX_DECLARE_SG_CLASS(qxHashedUserInfo)
public:
    qxHashedUserInfo() {}

    // A file may hold properties out of order or with keys that cannot be ordered: the list is put
    // back in key order, keeping the first of equal keys.
    void postFileRead() override;

    using qxUserInfo::getProperty;
    using qxUserInfo::removeProperty;
    qxProperty* getProperty(const qxPropertyKey* key) const override;
    qxResult removeProperty(const qxPropertyKey* key) override;
    // Failure when a property with an equal key is present, or when the key cannot be ordered
    // (not exactly a string key with a text): nothing is added then.
    qxResult insertProperty(qxProperty* property) override;

    // The scratch property of lookups, made on first use.
    qxProperty* getSearchProperty() const;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_searchProperty = nullptr;

    qxProperty* _searchProperty; // not stored in files

private:
    // Bisection for key: the index of an equal property (found set), else where it would go.
    int locate(const qxPropertyKey* key, bool& found) const;
};

// Whether a hashed carrier can order the key: exactly a string key, holding a text.
bool qxIsOrderableKey(const qxPropertyKey* key);

// Comparators of sorted lists, called with two element addresses.
// Elements qxProperty*: the first property's key compared with the second's.
int hashedFunction(const void* a, const void* b);
// Elements const char*: case-insensitive comparison.
int caseInsensitiveStringCompare(const void* a, const void* b);
// Elements qxStringObj*: their texts compared, a missing text being the empty one.
int qxCompareStringObjs(const void* a, const void* b);

} // namespace Qon::Sg
