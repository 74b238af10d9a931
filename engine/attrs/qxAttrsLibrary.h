// The attribute library's frame: its one-time initialisation and the registration form shared by
// its classes. The entry that registers every class of the library lives beside its class table.
#pragma once

#include "engine/core/qxDazRegister.h"
#include "engine/core/qxObject.h"

namespace Qon
{
// Sets the library's initialisation flag to 1 when it is 0 and answers it. Every registration of
// a class of the library runs it first.
int _libQXAttrs_Init();
} // namespace Qon

// The generated members of a class of the library: the registration family, and dynamicCast, the
// object as this class or null when it is none (or null).
#define QX_DECLARE_ATTRS_CLASS(Class)                                                                        \
    QX_DECLARE_CLASS(Class)                                                                                  \
    static Class* dynamicCast(::Qon::Core::qxObject* object)                                                 \
    {                                                                                                        \
        return object && _Meta && object->isOfType(_Meta) ? static_cast<Class*>(object) : nullptr;           \
    }

// A class of the attribute library. INIT: dazRegisterInitialize or nullptr; USER: dazRegisterUser
// or nullptr; DEPS: a null-terminated array of dazRegister functions of the classes to register
// after this one, or nullptr.
#define QX_IMPLEMENT_ATTRS_CLASS(Class, Parent, INIT, USER, DEPS)                                            \
    QX_IMPLEMENT_LIBRARY_CLASS(Class, Parent, INIT, USER, DEPS, ::Qon::_libQXAttrs_Init())

#define QX_IMPLEMENT_ATTRS_ABSTRACT_CLASS(Class, Parent, INIT, USER, DEPS)                                   \
    QX_IMPLEMENT_LIBRARY_ABSTRACT_CLASS(Class, Parent, INIT, USER, DEPS, ::Qon::_libQXAttrs_Init())
