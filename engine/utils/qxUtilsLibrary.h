// The utility library's frame: its one-time initialisation, the entry that registers every class
// of the library, and the registration form shared by its classes.
#pragma once

#include "engine/core/qxDazRegister.h"

namespace Qon
{
// Sets the library's initialisation flag to 1 when it is 0 and answers it. Every registration of
// a class of the library runs it first.
int _libQXUtils_Init();

// Registers every class of the library, in the library's fixed order; registering twice has no
// further effect.
void libQXUtils_dazRegister();

namespace Utils
{
// Memory-tracking group and target bit of the library.
extern const char* const qxMemoryTrackingGroup;
extern const unsigned int qxMemoryTrackingTargetFlags;
} // namespace Utils
} // namespace Qon

// The generated members of a class of the library: the registration family, and dynamicCast, the
// object as this class or null when it is none (or null).
#define QX_DECLARE_UTILS_CLASS(Class)                                                                        \
    QX_DECLARE_CLASS(Class)                                                                                  \
    static Class* dynamicCast(::Qon::Core::qxObject* object)                                                 \
    {                                                                                                        \
        return object && _Meta && object->isOfType(_Meta) ? static_cast<Class*>(object) : nullptr;           \
    }

// A class of the utility library. INIT: dazRegisterInitialize or nullptr; DEPS: a null-terminated
// array of dazRegister functions of classes that must register first, or nullptr.
#define QX_IMPLEMENT_UTILS_CLASS(Class, Parent, INIT, DEPS)                                                  \
    QX_IMPLEMENT_LIBRARY_CLASS(Class, Parent, INIT, nullptr, DEPS, ::Qon::_libQXUtils_Init())

#define QX_IMPLEMENT_UTILS_ABSTRACT_CLASS(Class, Parent, INIT, DEPS)                                         \
    QX_IMPLEMENT_LIBRARY_ABSTRACT_CLASS(Class, Parent, INIT, nullptr, DEPS, ::Qon::_libQXUtils_Init())
