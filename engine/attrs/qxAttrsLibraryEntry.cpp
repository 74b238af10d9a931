// The attribute library's entry point for the engine's library loader. Every engine library has one of
// this name, so it is built into the shared library alone: a program that holds the objects of
// several libraries itself has no loader looking for it.
#include "engine/attrs/qxAttrsRegister.h"
#include "engine/core/qxPluginHelper.h"

extern "C" void createLibraryObject(Qon::qxSmartPointer<Qon::Core::qxLibrary>* out)
{
    using namespace Qon::Core;
    if (!out)
        return;
    Qon::qxSmartPointer<qxLibrary> library;
    library.adopt(qxLibrary::_instantiateFromPool(nullptr));
    if (library)
        library->_registerFunction = reinterpret_cast<void*>(&Qon::libQXAttrs_dazRegister);
    *out = library;
}
