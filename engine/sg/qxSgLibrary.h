// The scene-graph library's frame: its one-time initialisation, the entry that registers every class
// of the library, and the registration form shared by its classes.
#pragma once

#include "engine/core/__internalObjectList.h"
#include "engine/core/qxDazRegister.h"
#include "engine/core/qxObject.h"

namespace Qon
{
// Sets the library's initialisation flag to 1 when it is 0 and answers it. Every registration of
// a class of the library runs it first.
int _libQXSg_Init();

// Registers every class of the library, in the library's fixed order; registering twice has no
// further effect.
void libQXSg_dazRegister();

namespace Sg
{
// Registers every class that binary scene files of the scene graph can hold: the graphics,
// attribute, scene-graph and utility libraries, in this order.
void qxDazRegisterForQXBFiles();
// Exported; does nothing.
void __myDummy();
} // namespace Sg
} // namespace Qon

namespace Qon::Core
{
class qxLibrary;
}
// Creates the library's object (in the current pool) whose registration function is
// libQXSg_dazRegister; the caller's pointer holds the only reference.
extern "C" void createLibraryObject(Qon::qxSmartPointer<Qon::Core::qxLibrary>* library);

// The generated members of a class of the library: the registration family, and dynamicCast, the
// object as this class or null when it is none (or null).
#define QX_DECLARE_SG_CLASS(Class)                                                                           \
    QX_DECLARE_CLASS(Class)                                                                                  \
    static Class* dynamicCast(::Qon::Core::qxObject* object)                                                 \
    {                                                                                                        \
        return object && _Meta && object->isOfType(_Meta) ? static_cast<Class*>(object) : nullptr;           \
    }

// A class of the scene-graph library. INIT: dazRegisterInitialize or nullptr; USER: dazRegisterUser
// or nullptr; DEPS: a null-terminated array of dazRegister functions of the classes to register
// after this one, or nullptr.
#define QX_IMPLEMENT_SG_CLASS(Class, Parent, INIT, USER, DEPS)                                               \
    QX_IMPLEMENT_LIBRARY_CLASS(Class, Parent, INIT, USER, DEPS, ::Qon::_libQXSg_Init())

#define QX_IMPLEMENT_SG_ABSTRACT_CLASS(Class, Parent, INIT, USER, DEPS)                                      \
    QX_IMPLEMENT_LIBRARY_ABSTRACT_CLASS(Class, Parent, INIT, USER, DEPS, ::Qon::_libQXSg_Init())

// A registered typed object list of the library; Base is Core::qxTObjectList or
// Core::qxTNonRefCountedObjectList.
#define QX_DECLARE_SG_OBJECT_LIST(Name, Base, Element)                                                       \
    class Name : public Base<Element>                                                                        \
    {                                                                                                        \
        QX_DECLARE_SG_CLASS(Name)                                                                            \
    public:                                                                                                  \
        Name() {}                                                                                            \
    };

// Its definition: registering the list registers its element class after it.
#define QX_IMPLEMENT_SG_OBJECT_LIST(Name, Parent, Element)                                                   \
    static const ::Qon::Core::qxVoidFunction Name##_element[] = {&Element::dazRegister, nullptr};            \
    QX_IMPLEMENT_SG_CLASS(Name, Parent, nullptr, nullptr, Name##_element)
