#pragma once

#include <cstring>
#include <new>

#include "engine/core/qxSmartPointer.h"

namespace Qon::Core
{

class qxObject;
class qxMetaObject;
class qxMemoryPool;
class __internalObjectList;

typedef qxSmartPointer<__internalObjectList> qxPendingList;
typedef qxPendingList (*qxRegisterInternalFunction)();
typedef qxMetaObject* (*qxMetaFunction)();
typedef void* (*qxVTableFunction)();
typedef qxObject* (*qxInstanceFunction)(qxMemoryPool*);
typedef qxObject* (*qxConstructFunction)(void*);
typedef void (*qxVoidFunction)();

// Helpers behind the generated registration family.
qxMetaObject* qxGetClassTypeSafe(qxMetaObject** storage, qxRegisterInternalFunction registerInternal);
qxMetaObject* qxGetClassTypeLazy(qxMetaObject** storage);
qxObject* qxInstantiateRegistered(qxMetaObject** storage, qxRegisterInternalFunction registerInternal,
                                  qxMemoryPool* pool);
qxObject* qxInstantiateBootstrap(qxMetaObject* meta, qxInstanceFunction instanceFunction, qxMemoryPool* pool);

// The table of virtual operations that a constructed instance of C carries (its first word).
template <class C> void* qxRetrieveVTablePointer()
{
    alignas(C) unsigned char buffer[sizeof(C)];
    C* object = ::new (buffer) C();
    void* table;
    std::memcpy(&table, static_cast<void*>(object), sizeof table);
    object->C::~C();
    return table;
}

// Runs C's plain constructor on the object part of a block: this installs the table of virtual
// operations the way the language defines, instead of writing it into raw memory.
template <class C> qxObject* qxPlacementConstruct(void* memory)
{
    return ::new (memory) C();
}

} // namespace Qon::Core

// Registers the class whose dazRegisterInternal is given, with everything it pulls in, and runs
// the pending functions.
void qxDazRegister(Qon::Core::qxRegisterInternalFunction registerInternal);

// The full form: the registration record of one class. Returns the pending list that the caller
// must run (empty when this call registered nothing).
Qon::Core::qxPendingList
qxDazRegister(bool abstract, Qon::Core::qxMetaObject** metaStorage,
              Qon::Core::qxRegisterInternalFunction parentRegistration, Qon::Core::qxMetaFunction parentMeta,
              Qon::Core::qxMetaFunction ownMeta, const char* name, int size,
              Qon::Core::qxVTableFunction tableRetrieval, Qon::Core::qxInstanceFunction instanceFunction,
              Qon::Core::qxVoidFunction initialisation, Qon::Core::qxVoidFunction userHook,
              const Qon::Core::qxVoidFunction* dependents, Qon::Core::qxConstructFunction constructFunction);

namespace Qon
{
// The core library's one-time initialisation, run first by every registration of its classes.
void _libQXCore_Init();
} // namespace Qon

// ---- The registration family, declared in the class body and defined by one line in its source.
//
//   class qxThing : public qxNamedObject {            // qxThing.h
//       QX_DECLARE_CLASS(qxThing)
//   public:
//       qxThing() {}                                  // installs the table only; fields come later
//       static void dazRegisterInitialize();
//       static inline qxMetaField* k_count = nullptr; // one handle per declared field, defined here once
//       int _count;
//   };
//
//   QX_IMPLEMENT_CLASS(qxThing, qxNamedObject, &qxThing::dazRegisterInitialize, nullptr, nullptr) //
//   qxThing.cpp void qxThing::dazRegisterInitialize() {
//       static const qxFieldDeclaration fields[] = {QX_FIELD(qxThing, _count, qxIntMetaField)};
//       qxFieldDeclarations declared(_Meta, fields);
//       declared.as<qxIntMetaField>(0)->setDefault(3);
//       declared.complete();
//   }
//
// Objects are then made with qxThing::_instantiateFromPool(pool) and held by qxSmartPointer.

#define QX_DECLARE_CLASS(Class)                                                                              \
public:                                                                                                      \
    static ::Qon::Core::qxMetaObject* _Meta;                                                                 \
    static void dazRegister();                                                                               \
    static ::Qon::Core::qxPendingList dazRegisterInternal();                                                 \
    static Class* _instantiateFromPool(::Qon::Core::qxMemoryPool* pool = nullptr);                           \
    static void* retrieveVTablePointer();                                                                    \
    static ::Qon::Core::qxObject* placementConstruct(void* memory);                                          \
    static ::Qon::Core::qxMetaObject* getClassTypeSafe();                                                    \
    static ::Qon::Core::qxMetaObject* getClassMetaSafe();                                                    \
    static ::Qon::Core::qxMetaObject* getClassTypeLazy();                                                    \
    static ::Qon::Core::qxMetaObject* getClassMeta()                                                         \
    {                                                                                                        \
        return _Meta;                                                                                        \
    }

// Members shared by every form. LIBINIT is the library's one-time initialisation (or nothing).
#define QX_IMPLEMENT_CLASS_COMMON(Class, Parent, ABSTRACT, INIT, USER, DEPS, LIBINIT, INSTFN, VTABLE,        \
                                  CONSTRUCT)                                                                 \
    ::Qon::Core::qxMetaObject* Class::_Meta = nullptr;                                                       \
    void Class::dazRegister()                                                                                \
    {                                                                                                        \
        ::qxDazRegister(&Class::dazRegisterInternal);                                                        \
    }                                                                                                        \
    ::Qon::Core::qxPendingList Class::dazRegisterInternal()                                                  \
    {                                                                                                        \
        LIBINIT;                                                                                             \
        return ::qxDazRegister(ABSTRACT, &Class::_Meta, &Parent::dazRegisterInternal, &Parent::getClassMeta, \
                               &Class::getClassMetaSafe, #Class, (int)sizeof(Class), VTABLE, INSTFN, INIT,   \
                               USER, DEPS, CONSTRUCT);                                                       \
    }                                                                                                        \
    ::Qon::Core::qxMetaObject* Class::getClassTypeLazy()                                                     \
    {                                                                                                        \
        return ::Qon::Core::qxGetClassTypeLazy(&_Meta);                                                      \
    }                                                                                                        \
    ::Qon::Core::qxMetaObject* Class::getClassTypeSafe()                                                     \
    {                                                                                                        \
        return ::Qon::Core::qxGetClassTypeSafe(&_Meta, &Class::dazRegisterInternal);                         \
    }

#define QX_IMPLEMENT_REGISTERED(Class)                                                                       \
    ::Qon::Core::qxMetaObject* Class::getClassMetaSafe()                                                     \
    {                                                                                                        \
        return getClassTypeSafe();                                                                           \
    }                                                                                                        \
    Class* Class::_instantiateFromPool(::Qon::Core::qxMemoryPool* pool)                                      \
    {                                                                                                        \
        return static_cast<Class*>(                                                                          \
            ::Qon::Core::qxInstantiateRegistered(&_Meta, &Class::dazRegisterInternal, pool));                \
    }

#define QX_IMPLEMENT_CONCRETE(Class)                                                                         \
    void* Class::retrieveVTablePointer()                                                                     \
    {                                                                                                        \
        return ::Qon::Core::qxRetrieveVTablePointer<Class>();                                                \
    }                                                                                                        \
    ::Qon::Core::qxObject* Class::placementConstruct(void* memory)                                           \
    {                                                                                                        \
        return ::Qon::Core::qxPlacementConstruct<Class>(memory);                                             \
    }

#define QX_IMPLEMENT_ABSTRACT(Class)                                                                         \
    void* Class::retrieveVTablePointer()                                                                     \
    {                                                                                                        \
        return nullptr;                                                                                      \
    }                                                                                                        \
    ::Qon::Core::qxObject* Class::placementConstruct(void*)                                                  \
    {                                                                                                        \
        return nullptr;                                                                                      \
    }

// A class of an engine library whose registration first runs LIBINIT, the library's one-time
// initialisation (an expression, for example `::Qon::_libQXUtils_Init()`). INIT, USER:
// dazRegisterInitialize and dazRegisterUser or nullptr; DEPS: a null-terminated array of
// dazRegister functions or nullptr.
#define QX_IMPLEMENT_LIBRARY_CLASS(Class, Parent, INIT, USER, DEPS, LIBINIT)                                 \
    QX_IMPLEMENT_CLASS_COMMON(Class, Parent, false, INIT, USER, DEPS, LIBINIT, nullptr,                      \
                              &Class::retrieveVTablePointer, &Class::placementConstruct)                     \
    QX_IMPLEMENT_REGISTERED(Class)                                                                           \
    QX_IMPLEMENT_CONCRETE(Class)

#define QX_IMPLEMENT_LIBRARY_ABSTRACT_CLASS(Class, Parent, INIT, USER, DEPS, LIBINIT)                        \
    QX_IMPLEMENT_CLASS_COMMON(Class, Parent, true, INIT, USER, DEPS, LIBINIT, nullptr, nullptr, nullptr)     \
    QX_IMPLEMENT_REGISTERED(Class)                                                                           \
    QX_IMPLEMENT_ABSTRACT(Class)

// A class of the core library.
#define QX_IMPLEMENT_CLASS(Class, Parent, INIT, USER, DEPS)                                                  \
    QX_IMPLEMENT_LIBRARY_CLASS(Class, Parent, INIT, USER, DEPS, ::Qon::_libQXCore_Init())

#define QX_IMPLEMENT_ABSTRACT_CLASS(Class, Parent, INIT, USER, DEPS)                                         \
    QX_IMPLEMENT_LIBRARY_ABSTRACT_CLASS(Class, Parent, INIT, USER, DEPS, ::Qon::_libQXCore_Init())

// The object model's own classes, which exist before registration works: no library
// initialisation, getClassMetaSafe answers _Meta unchanged, and creation does not register but uses
// the class's own instanceFunction until its meta object is usable.
#define QX_IMPLEMENT_BOOTSTRAP_CLASS(Class, Parent, INIT, USER, DEPS)                                        \
    QX_IMPLEMENT_CLASS_COMMON(Class, Parent, false, INIT, USER, DEPS, (void)0, &Class::instanceFunction,     \
                              &Class::retrieveVTablePointer, &Class::placementConstruct)                     \
    ::Qon::Core::qxMetaObject* Class::getClassMetaSafe()                                                     \
    {                                                                                                        \
        return _Meta;                                                                                        \
    }                                                                                                        \
    Class* Class::_instantiateFromPool(::Qon::Core::qxMemoryPool* pool)                                      \
    {                                                                                                        \
        return static_cast<Class*>(                                                                          \
            ::Qon::Core::qxInstantiateBootstrap(_Meta, &Class::instanceFunction, pool));                     \
    }                                                                                                        \
    QX_IMPLEMENT_CONCRETE(Class)

#define QX_IMPLEMENT_BOOTSTRAP_ABSTRACT_CLASS(Class, Parent, INIT, USER, DEPS)                               \
    QX_IMPLEMENT_CLASS_COMMON(Class, Parent, true, INIT, USER, DEPS, (void)0, nullptr, nullptr, nullptr)     \
    ::Qon::Core::qxMetaObject* Class::getClassMetaSafe()                                                     \
    {                                                                                                        \
        return _Meta;                                                                                        \
    }                                                                                                        \
    Class* Class::_instantiateFromPool(::Qon::Core::qxMemoryPool* pool)                                      \
    {                                                                                                        \
        return static_cast<Class*>(::Qon::Core::qxInstantiateBootstrap(_Meta, nullptr, pool));               \
    }                                                                                                        \
    QX_IMPLEMENT_ABSTRACT(Class)
