// The extension library's frame: its one-time initialisation, the entry that registers its classes
// in the library's order, and the registration form shared by its classes.
#pragma once

#include "engine/core/qxDazRegister.h"
#include "engine/core/qxObject.h"
#include "engine/sg/qxTraversal.h"

namespace Qon::Core
{
class qxLibrary;
}

namespace Qon::korvanta
{
// Sets the library's initialisation flag on the first call and answers it. Every registration of
// a class of the library runs it first.
int _korvanta_vorthexext_Init();

// Registers the library's 23 classes in the library's fixed order; registering again does nothing
// further.
void korvanta_vorthexext_dazRegister();

// Registers the classes a class needs (a null-terminated list of dazRegister functions, or null)
// ahead of the class itself.
void registerDependencies(const Core::qxVoidFunction* first);

// Puts a node class's function in the common render traversal's table (registering the traversal
// first, whose registration fills the table for the classes known then).
void installCommonTraversalFunction(Core::qxMetaObject* type, Sg::qxTraversalFunction function);
} // namespace Qon::korvanta

// Creates the library's object (in the current pool) whose registration function is
// korvanta_vorthexext_dazRegister; the caller's pointer holds the only reference.
extern "C" void createLibraryObject(Qon::qxSmartPointer<Qon::Core::qxLibrary>* library);

// The generated members of a class of the library: the registration family, and dynamicCast, the
// object as this class or null when it is none (or null).
#define QX_DECLARE_KORVANTA_CLASS(Class)                                                                     \
    QX_DECLARE_CLASS(Class)                                                                                  \
    static Class* dynamicCast(::Qon::Core::qxObject* object)                                                 \
    {                                                                                                        \
        return object && _Meta && object->isOfType(_Meta) ? static_cast<Class*>(object) : nullptr;           \
    }

// A class of the extension library. INIT: dazRegisterInitialize or nullptr; USER: dazRegisterUser or
// nullptr; FIRST: a null-terminated array of dazRegister functions of the classes that register
// before this one, or nullptr.
#define QX_IMPLEMENT_KORVANTA_CLASS(Class, Parent, INIT, USER, FIRST)                                        \
    QX_IMPLEMENT_LIBRARY_CLASS(                                                                              \
        Class, Parent, INIT, USER, nullptr,                                                                  \
        (::Qon::korvanta::_korvanta_vorthexext_Init(), ::Qon::korvanta::registerDependencies(FIRST)))

// The registration work of a class with its own userRegister and userUnregister: dazRegisterUser
// runs userRegister once the class is registered and hands userUnregister to the engine, which
// runs it at exit.
#define QX_IMPLEMENT_KORVANTA_USER_REGISTRATION(Class)                                                       \
    void Class::dazRegisterUser()                                                                            \
    {                                                                                                        \
        userRegister();                                                                                      \
        ::Qon::Core::qxMetaObject::registerClassDestructor(&Class::userUnregister);                          \
    }
