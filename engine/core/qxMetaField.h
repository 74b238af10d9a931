/*
 * Defines the description of a single field as a set of virtual operations plus the data they work
 * from: offset, size, default block and one stored method code for each kind of copy, comparison
 * and reset. Callers use the non-virtual entry points, which read a code and call the matching
 * virtual method, so a field's behaviour can be changed by its kind (override) or individually
 * (code). Every kind also has one generic field, whose index in a shared list serves as the type
 * index of the fields of that kind. The macros at the end generate the statics and the
 * registration step that kinds need for this.
 */
#pragma once

#include "engine/core/qxObject.h"

namespace Qon::Core
{

class qxMetaEnum;
class qxDirectory;

// Describes one field of an engine class: where it lies in an instance, its name, type, size,
// alignment and default, whether scene files store it, and how it is copied, compared and reset.
// The generic operations of qxObject work field by field through these descriptions.
class qxMetaField : public qxObject
{
    QX_DECLARE_CLASS(qxMetaField)
public:
    // Values of _resetMethod, which reset() dispatches on. They are listed again with their names
    // in getResetTypeMetaEnum, so both places change together.
    enum ResetType
    {
        kResetByValue = 0,
        kResetByValueShallow = 1,
        kResetByReference = 2,
        kResetByNoReset = 3
    };
    // Values shared by the three copy-method members. A field can thus be cloned in a deep copy
    // and merely pointed to in a shallow one.
    enum CopyType
    {
        kCopyByValue = 0,
        kCopyByReference = 1,
        kCopyByValueShallow = 2,
        kCopyByReset = 3,
        kCopyByNoCopy = 4
    };
    // Selects the comparison in isAlike. kIsAlikeCompareNoCompare makes a field count as equal
    // whatever it holds, which takes it out of the comparison.
    enum IsAlikeCompareType
    {
        kIsAlikeCompareExactly = 0,
        kIsAlikeCompareDeep = 1,
        kIsAlikeCompareShallow = 2,
        kIsAlikeCompareNoCompare = 3
    };
    enum FieldTraverseReturnValue
    {
        kContinue = 0,
        kTerminate = 1
    };

    // Sets no plain member, so offset, size and method codes are not usable until something else
    // has filled them.
    qxMetaField() {}
    // The hand-written constructor of the bootstrap, run by the kinds' own factories.
    qxMetaField(qxMetaObject* meta, bool);

    // Provides the default block again after a field description has been read from a scene file.
    void postRead() override;

    virtual qxMetaField* getGenericMetaField();
    virtual void setFromMemory(qxObject* obj, const void* src);
    // The size of the whole field in an object. It may depend on members of the kind, and validate
    // stores the result in _size, so those members must be set before validation.
    virtual int computeSize();
    // The size of one element, used as the step when several elements are converted to or from
    // text. In the base kind it equals the whole size.
    virtual int computeTypeSize();
    // A result below 1 states no requirement, and the layout in qxMetaObject::validate then uses
    // 1. Other results must be powers of two, because that layout rounds with a bit mask.
    virtual int computeRequiredAlignment();
    virtual void resetByValue(qxObject* obj);
    virtual void resetByNoReset(qxObject* obj);
    virtual void resetByReference(qxObject* obj);
    virtual void construct(qxObject* obj);
    virtual void destruct(qxObject* obj);
    virtual void commission(qxObject* obj);
    virtual void decommission(qxObject* obj);
    virtual void setDefaultMemory(const void* value);
    virtual void copyByValue(qxObject* dst, const qxObject* src);
    virtual void copyByReference(qxObject* dst, const qxObject* src);
    virtual void copyByValueShallow(qxObject* dst, const qxObject* src);
    virtual void copyByReset(qxObject* dst, const qxObject* src);
    virtual void copyByNoCopy(qxObject* dst, const qxObject* src);
    virtual void print(const qxObject* obj, unsigned int depth, const char* indent);
    virtual void traverse(qxObject* obj, int (*fn)(qxObject*, qxMetaField*, void*), void* data);
    // Returns 0 for a field that scene files store and -1 for one that they do not.
    virtual int addToDirectory(qxObject* obj, qxDirectory* dir);
    virtual int compare(const qxObject* a, const qxObject* b);
    virtual bool isAlikeCompareExactly(const qxObject* a, const qxObject* b);
    virtual bool isAlikeCompareDeep(const qxObject* a, const qxObject* b);
    virtual bool isAlikeCompareShallow(const qxObject* a, const qxObject* b);
    virtual bool isAlikeCompareNoCompare(const qxObject* a, const qxObject* b);
    virtual int getIoSize(const qxObject* obj);
    // The raw methods return the bytes really used, without padding; writeToMemory and
    // readFromMemory round that number up.
    virtual int writeRawFieldMemory(const void* src, void* dst, const qxDirectory* dir, bool swap);
    virtual int readRawFieldMemory(void* dst, const void* src, const qxDirectory* dir, bool swap);
    virtual void endianSwapMemory(void* mem, int count);
    virtual void endianSwap(qxObject* obj);
    virtual int setByString(qxObject* obj, const char* text, const qxDirectory* dir);
    virtual qxStringRef getByString(const qxObject* obj, const qxDirectory* dir);
    virtual int setMemoryByString(void* mem, const char* text, const qxDirectory* dir);
    virtual qxStringRef getStringFromMemory(const void* mem, const qxDirectory* dir);
    virtual qxStringRef convertMemoryToString(const void* mem, int count, const qxDirectory* dir,
                                              const char* header, int width);
    virtual int convertStringToMemory(const char* text, void* mem, int count, const qxDirectory* dir);

    // Comes before validate, which needs the handle stored here in order to publish the field.
    void setBasicProperties(const char* name, qxMetaField** handle, int offset, qxMetaObject* owner);
    void validate();
    void initDefaultMemory();
    void setFieldName(qxStringRef name) { _fieldName = name; }
    const char* getFieldName() const { return _fieldName.c_str(); }
    void* align(void* address);
    void reset(qxObject* obj);
    void copy(qxObject* dst, const qxObject* src, int method);
    void copyShallow(qxObject* dst, const qxObject* src) { copy(dst, src, _shallowCopyMethod); }
    void copyDeep(qxObject* dst, const qxObject* src) { copy(dst, src, _deepCopyMethod); }
    void copyConstruct(qxObject* dst, const qxObject* src) { copy(dst, src, _constructCopyMethod); }
    bool isAlike(const qxObject* a, const qxObject* b, int kind);
    // The three wrappers read the code from this field, not from the objects, so all instances of
    // a class are compared by the same rule.
    bool isAlikeExactly(const qxObject* a, const qxObject* b) { return isAlike(a, b, _isAlikeExactlyMethod); }
    bool isAlikeDeep(const qxObject* a, const qxObject* b) { return isAlike(a, b, _isAlikeDeepMethod); }
    bool isAlikeShallow(const qxObject* a, const qxObject* b) { return isAlike(a, b, _isAlikeShallowMethod); }
    int writeToMemory(const qxObject* obj, void* dst, const qxDirectory* dir, bool swap);
    int readFromMemory(qxObject* obj, const void* src, const qxDirectory* dir, bool swap);
    int readFromMemoryVersion3(qxObject* obj, const void* src, const qxDirectory* dir, bool swap);
    void getToMemory(const qxObject* obj, void* dst);
    void setFromField(qxObject* obj, qxMetaField* other, qxObject* src);
    static void removeMetaFields(qxMetaObject* meta);
    static qxMetaEnum* getResetTypeMetaEnum();
    static qxMetaEnum* getCopyTypeMetaEnum();
    static qxMetaEnum* getIsAlikeCompareTypeMetaEnum();
    static qxMetaEnum* getFieldTraverseReturnValueMetaEnum();

    // Where the field lies in an object, and its default block.
    void* fieldAddress(const qxObject* obj) const
    {
        // Counts in bytes from the object's start. A run-time field has a negative offset: with -4
        // it lies in the four bytes just before the object. The const is dropped so that one
        // helper serves reading and writing; methods that take a const object must not write
        // through it.
        return const_cast<char*>(reinterpret_cast<const char*>(obj)) + _offset;
    }
    void* getDefault() const { return _default; }
    bool isPersistent() const { return _persistent; }
    bool isRunTime() const { return _isRunTime; }

    static void dazRegisterInitialize();
    static void dazRegisterMetaValidate();
    // Creates X's generic field when it has none: X::_MetaField, appended to the field-type list.
    static void createGenericField(qxMetaObject* meta, qxMetaField** storage);

    // Each kind hides this with a static of its own name, so code must go through the virtual
    // getGenericMetaField to reach the right one.
    static qxMetaField* _MetaField;
    // Holds the generic fields in order of creation. A position in it is a type index, so entries
    // must not be moved once fields have been validated.
    static __internalObjectList* _MetaFieldList;
    static qxMetaEnum* ResetType_Meta;
    static qxMetaEnum* CopyType_Meta;
    static qxMetaEnum* IsAlikeCompareType_Meta;
    static qxMetaEnum* FieldTraverseReturnValue_Meta;
    // The handles give direct access to the description of each member. They are null until
    // validate fills them.
    static qxMetaField* k_offset;
    static qxMetaField* k_fieldName;
    static qxMetaField* k_typeIndex;
    static qxMetaField* k_internalIndex;
    static qxMetaField* k_size;
    static qxMetaField* k_parentMetaObject;
    static qxMetaField* k_externalEnumStorage;
    static qxMetaField* k_default;
    static qxMetaField* k_resetMethod;
    static qxMetaField* k_isRunTime;
    static qxMetaField* k_persistent;
    static qxMetaField* k_shallowCopyMethod;
    static qxMetaField* k_deepCopyMethod;
    static qxMetaField* k_constructCopyMethod;
    static qxMetaField* k_isAlikeExactlyMethod;
    static qxMetaField* k_isAlikeDeepMethod;
    static qxMetaField* k_isAlikeShallowMethod;
    static qxMetaField* k_invarianceFunction;

    // Signed, because run-time fields lie in front of the object.
    int _offset;
    qxStringRef _fieldName;
    // The _internalIndex of the kind's generic field, or -1 without one.
    short _typeIndex;
    // For a generic field, its position in _MetaFieldList; for a field of a class, its position
    // among that class's fields with run-time fields left out.
    short _internalIndex;
    unsigned short _size;
    // The class that declared the field. Derived classes share the same field object, so this need
    // not be the class whose list it was found in.
    qxMetaObject* _parentMetaObject;
    qxMetaField** _externalEnumStorage;
    // Holds at least _size bytes once initDefaultMemory has run; resetByValue copies from it.
    qxMemory* _default;
    char _resetMethod;
    // Set for fields added to a class after its declaration. They are placed in front of the
    // object and take no space in the size reported by getIoSize.
    bool _isRunTime;
    bool _persistent;
    char _shallowCopyMethod;
    char _deepCopyMethod;
    char _constructCopyMethod;
    char _isAlikeExactlyMethod;
    char _isAlikeDeepMethod;
    char _isAlikeShallowMethod;
    void (*_invarianceFunction)(qxObject*, qxObject*);
};

// Declares the generic-field members of a field-description class X.
#define QX_DECLARE_META_FIELD(Class)                                                                         \
    QX_DECLARE_CLASS(Class)                                                                                  \
public:                                                                                                      \
    static ::Qon::Core::qxMetaField* _MetaField;                                                             \
    static void dazRegisterMetaValidate();                                                                   \
    ::Qon::Core::qxMetaField* getGenericMetaField() override                                                 \
    {                                                                                                        \
        return _MetaField;                                                                                   \
    }

// Needs the _Meta of the kind to exist when the generated function runs, since createGenericField
// does nothing for a null class. The kind must also be creatable, or its _MetaField stays null.
#define QX_IMPLEMENT_META_FIELD_COMMON(Class)                                                                \
    ::Qon::Core::qxMetaField* Class::_MetaField = nullptr;                                                   \
    void Class::dazRegisterMetaValidate()                                                                    \
    {                                                                                                        \
        createGenericField(_Meta, &_MetaField);                                                              \
    }

// A field-description class: its registration runs its dazRegisterMetaValidate afterwards, which
// makes its generic field. IMPL is QX_IMPLEMENT_CLASS or QX_IMPLEMENT_BOOTSTRAP_CLASS.
#define QX_IMPLEMENT_FIELD_KIND(IMPL, Class, Parent, INIT)                                                   \
    QX_IMPLEMENT_META_FIELD_COMMON(Class)                                                                    \
    static const ::Qon::Core::qxVoidFunction Class##_dependents[] = {&Class::dazRegisterMetaValidate,        \
                                                                     nullptr};                               \
    IMPL(Class, Parent, INIT, nullptr, Class##_dependents)

// An array kind of a field-description class: each declares its element count _num, 1 by default.
#define QX_IMPLEMENT_ARRAY_FIELD_KIND(Class, Element)                                                        \
    QX_IMPLEMENT_FIELD_KIND(QX_IMPLEMENT_CLASS, Class, Element, &Class::dazRegisterInitialize)               \
    qxMetaField* Class::k_num = nullptr;                                                                     \
    void Class::dazRegisterInitialize()                                                                      \
    {                                                                                                        \
        static const qxFieldDeclaration fields[] = {QX_FIELD(Class, _num, qxIntMetaField)};                  \
        qxFieldDeclarations declared(_Meta, fields);                                                         \
        declared.as<qxIntMetaField>(0)->setDefault(1);                                                       \
        declared.complete();                                                                                 \
    }

} // namespace Qon::Core
