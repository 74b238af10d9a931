#pragma once

#include <cstddef>
#include <initializer_list>

#include "engine/core/__internalObjectList.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxObject.h"

// Field offsets come from offsetof on engine classes, which have virtual operations; g++ gives
// the offsets the program uses, and the declarations below rely on that.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace Qon::Core
{

class qxMetaField;
class qxMetaEnum;
class qxStringMetaField;
class qxMetaObjectList;
class __internalObjectList;

// One declared field of a class: its name, the address of its handle, its offset in the instance
// structure and the factory of its field-description class.
struct qxFieldDeclaration
{
    const char* name;
    qxMetaField** handle;
    int offset;
    qxInstanceFunction factory;
};

template <class Kind> qxObject* qxFieldFactory(qxMemoryPool* pool)
{
    return reinterpret_cast<qxObject*>(Kind::_instantiateFromPool(pool));
}

// {"_name", &Class::k_name, offsetof(Class, _name), factory of Kind}
#define QX_FIELD(Class, field, Kind)                                                                         \
    {                                                                                                        \
#field, &Class::k##field, (int)offsetof(Class, field), &::Qon::Core::qxFieldFactory < Kind>          \
    }

// The run-time description of one engine class: name, parent and subclasses, instance size, the
// ordered field descriptions (inherited ones first), live instances, and the means to create an
// instance. Every engine class has exactly one, reached through the class's static _Meta.
class qxMetaObject : public qxObject
{
    QX_DECLARE_CLASS(qxMetaObject)
public:
    enum Validity
    {
        kInheritance = 1,
        kFields = 2,
        kInternals = 4,
        kBusy = 8
    };

    qxMetaObject() {}
    // The hand-written constructor of the bootstrap.
    qxMetaObject(qxMetaObject* meta, bool);
    static qxObject* instanceFunction(qxMemoryPool* pool);

    void userDestruct() override;
    void postFileRead() override;

    // Queries on one class.
    bool isOfType(const qxMetaObject* other) const;
    bool hasInternals() const { return (_validity & kInternals) != 0; }
    const char* getName() const { return _name.c_str(); }
    qxMetaObject* getParent() const { return _parent; }
    __internalObjectList* getChildren() const { return _children; }
    int getChildCount() const;
    qxMetaObject* getChild(int i) const;
    qxMetaObject* getChild(const char* name) const;
    int getDerivedTypeCount() const;
    qxMetaObject* getDerivedType(int n) const;
    int getMetaFieldCount() const;
    qxMetaField* getIndexedMetaField(int i) const;
    qxMetaField* getMetaField(const char* name) const;
    qxMetaField* getMetaField(qxMetaField* field) const { return field; }
    int getRegularFieldCount();
    int getInstanceCount(bool withSubclasses) const;
    qxObject* getInstance(int i, bool withSubclasses) const;
    qxObject* getInstance(qxStringMetaField* field, const char* text, bool withSubclasses) const;

    // Creation; a null pool means the current pool. The caller owns the one reference.
    qxObject* createInstance(qxMemoryPool* pool) const;
    qxObject* createInstance() const { return createInstance(static_cast<qxMemoryPool*>(nullptr)); }
    qxObject* createInstance(int n, qxMemoryPool* pool) const;
    qxObject* createInstance(int n) const { return createInstance(n, nullptr); }
    static qxObject* createInstance(const char* className);
    static qxObject* createInstanceByGlobalIndex(int index);
    qxSmartPointer<qxObject> createInstanceRef(qxMemoryPool* pool) const;
    qxSmartPointer<qxObject> createInstanceRef() const
    {
        return createInstanceRef(static_cast<qxMemoryPool*>(nullptr));
    }
    qxSmartPointer<qxObject> createInstanceRef(int n, qxMemoryPool* pool) const;
    qxSmartPointer<qxObject> createInstanceRef(int n) const { return createInstanceRef(n, nullptr); }
    static qxSmartPointer<qxObject> createInstanceRef(const char* className);
    static qxSmartPointer<qxObject> createInstanceRefByGlobalIndex(int index);
    qxObject* createPersistentInstance(qxMemoryPool* pool) const;
    qxObject* createPersistentInstance() const { return createPersistentInstance(nullptr); }

    // The class list.
    static qxMetaObject* findType(const char* name);
    static qxMetaObject* getType(int index);
    static int getTypeCount();
    static void forceWriteAbstract();
    static void forceWriteConcrete();
    // Makes sure that `meta` and its ancestors are in `list`, every ancestor ahead of its
    // descendants; answers the position of `meta`.
    static int appendUniqueMetaObjectToListWithParents(qxMetaObjectList* list, qxMetaObject* meta);
    static void registerClassDestructor(void (*fn)());
    static void registerClassRegistrationCallback(void (*cb)(qxMetaObject*));
    static qxMetaEnum* getValidityMetaEnum();

    // Building a class.
    void initParentInfo(qxMetaObject* parent);
    void appendChild(qxMetaObject* child);
    void appendMetaField(qxMetaField* field);
    void validateAndAppendMetaField(qxMetaField* field);
    void validateAndSetMetaField(int i, qxMetaField* field);
    void instantiateAndAppendFields(qxInstanceFunction* factories, int n);
    void setMetaFieldBasicPropertiesAndValidateAll(const char* const* names, qxMetaField** const* handles,
                                                   const int* offsets, int first);
    void setMetaFieldBasicPropertiesAndValidateAll(const qxFieldDeclaration* fields, int first);
    void appendToDazCore();
    void validate();
    void validateWithChildren();
    void appendRunTimeField(qxMetaField* field);
    void appendRunTimeFieldAndValidate(qxMetaField* field);
    void appendInstance(qxObject* object);
    int findAndRemoveInstance(qxObject* object);
    void setName(const char* name) { _name = name; }
    static qxMetaObject* _instantiate(qxMetaObject* parent, qxMemoryPool* pool);
    static qxMetaObject* _instantiate(qxMetaObject* parent) { return _instantiate(parent, nullptr); }

    static void dazRegisterInitialize();

    static qxMetaField* k_id;
    static qxMetaField* k_index;
    static qxMetaField* k_majorVersion;
    static qxMetaField* k_minorVersion;
    static qxMetaField* k_volatile;
    static qxMetaField* k_persistent;
    static qxMetaField* k_abstractState;
    static qxMetaField* k_name;
    static qxMetaField* k_runTimeSize;
    static qxMetaField* k_validity;
    static qxMetaField* k_metaFields;
    static qxMetaField* k_instanceCount;
    static qxMetaField* k_instances;
    static qxMetaField* k_children;
    static qxMetaField* k_parent;
    static qxMetaField* k_abstractProxy;
    static qxMetaField* k_writeProxy;
    static qxMetaField* k_templateObject;
    static qxMetaField* k_sizeofSize;
    static qxMetaField* k_setupFunction;
    static qxMetaField* k_cleanupFunction;
    static qxMetaField* k_instanceFunction;
    static qxMetaField* k_getMetaObjectFunction;
    static qxMetaField* k_requiredAlignment;
    static qxMetaField* k_vTablePointer;
    static qxMetaEnum* Validity_Meta;

    int _id;
    int _index;
    int _majorVersion;
    int _minorVersion;
    bool _volatile;
    bool _persistent;
    bool _abstractState;
    qxStringRef _name;
    int _runTimeSize;
    int _validity;
    __internalObjectList* _metaFields;
    int _instanceCount;
    __internalObjectList* _instances;
    __internalObjectList* _children;
    qxMetaObject* _parent;
    qxMetaFunction _abstractProxy;
    qxMetaFunction _writeProxy;
    qxObject* _templateObject;
    int _sizeofSize;
    void (*_setupFunction)(qxMetaObject*);
    void (*_cleanupFunction)();
    qxInstanceFunction _instanceFunction;
    qxMetaFunction _getMetaObjectFunction;
    unsigned short _requiredAlignment;
    void* _vTablePointer;
    // Runs the class's plain constructor on an object's memory (not a described field: it is a
    // property of the running program, never stored).
    qxConstructFunction _constructFunction = nullptr;
};

// The shape of every dazRegisterInitialize: the fields are created and appended, the class
// configures them (defaults, target classes, flags), then complete() names, places and validates
// them.
class qxFieldDeclarations
{
public:
    template <size_t N>
    qxFieldDeclarations(qxMetaObject* meta, const qxFieldDeclaration (&fields)[N])
        : qxFieldDeclarations(meta, fields, (int)N)
    {
    }
    qxFieldDeclarations(qxMetaObject* meta, const qxFieldDeclaration* fields, int count);

    qxMetaField* field(int k) const;
    template <class Kind> Kind* as(int k) const { return reinterpret_cast<Kind*>(field(k)); }
    int first() const { return _first; }
    void complete();

    // One object reference among the fields: the field, the class it refers to, and whether the object
    // makes it when it is made; the object releases whatever it holds.
    struct Reference
    {
        int index;
        qxMetaObject* kind;
        bool made;
    };
    void declareReferences(std::initializer_list<Reference> references) const;

private:
    qxMetaObject* _meta;
    const qxFieldDeclaration* _fields;
    int _first;
};

// The own factory of a class of the object model (instanceFunction): through its meta object once
// that is usable, else its hand-written constructor on an instance-sized block.
template <class K> qxObject* qxInstantiateFieldKind(qxMemoryPool* pool)
{
    if (!pool)
        pool = qxMemoryPool::getCurrentMemoryPool();
    if (K::_Meta && K::_Meta->hasInternals())
    {
        char* block =
            reinterpret_cast<char*>(pool->malloc((unsigned int)(K::_Meta->_runTimeSize + sizeof(K))));
        return block ? qxObject::constructInPlace(block + K::_Meta->_runTimeSize, K::_Meta) : nullptr;
    }
    void* memory = qxObject::allocateInstanceMemory(sizeof(K), 0, pool);
    return memory ? ::new (memory) K(K::_Meta, true) : nullptr;
}

} // namespace Qon::Core
