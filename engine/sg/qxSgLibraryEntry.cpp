// The scene-graph library's entry point for the engine's library loader. Every engine library has one of
// this name, so it is built into the shared library alone: a program that holds the objects of
// several libraries itself has no loader looking for it.
#include "engine/core/qxPluginHelper.h"
#include "engine/sg/qxSgLibrary.h"

// The library's object for the engine's library loader: registering it registers the library.
extern "C" void createLibraryObject(Qon::qxSmartPointer<Qon::Core::qxLibrary>* out)
{
    if (!out)
        return;
    Qon::qxSmartPointer<Qon::Core::qxLibrary> library;
    library.adopt(Qon::Core::qxLibrary::_instantiateFromPool(nullptr));
    if (library)
        library->_registerFunction = reinterpret_cast<void*>(&Qon::libQXSg_dazRegister);
    *out = library;
}
