// Registration of the graphics library's engine classes.
#pragma once

#include "engine/core/qxDazRegister.h"

namespace Qon
{
// The library's one-time initialisation, run first by the registration of each of its classes.
void _libQXGfx_Init();
} // namespace Qon

namespace Qon::Gfx
{
// Registers every class of the library that scene files can hold.
void qxDazRegisterForQXBFiles();
} // namespace Qon::Gfx

#define QX_IMPLEMENT_GFX_CLASS(Class, Parent, INIT, USER, DEPS)                                              \
    QX_IMPLEMENT_LIBRARY_CLASS(Class, Parent, INIT, USER, DEPS, ::Qon::_libQXGfx_Init())
#define QX_IMPLEMENT_GFX_ABSTRACT_CLASS(Class, Parent, INIT, USER, DEPS)                                     \
    QX_IMPLEMENT_LIBRARY_ABSTRACT_CLASS(Class, Parent, INIT, USER, DEPS, ::Qon::_libQXGfx_Init())
