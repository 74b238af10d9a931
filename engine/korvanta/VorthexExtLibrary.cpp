/*
 * Brings the library's classes into the engine's type system. The entry point passes each class's
 * registration function to the engine, and a class built with the library's macro first sets the
 * initialisation flag, then runs the registrations it depends on. Node classes can also place
 * their own function in the common render traversal's table.
 */
#include "engine/korvanta/VorthexExtLibrary.h"

#include "engine/core/qxPluginHelper.h"
#include "engine/korvanta/AutoTransform.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "engine/korvanta/GeometryShader.h"
#include "engine/korvanta/ModelLists.h"
#include "engine/korvanta/ModelNodes.h"
#include "engine/korvanta/Ray.h"
#include "engine/korvanta/TransparencySorter.h"
#include "engine/sg/qxCommonTraversal.h"

namespace Qon::korvanta
{

namespace
{
// Shared by every class registration; it goes from 0 to 1 once and is not reset here.
int initialized = 0;
}

int _korvanta_vorthexext_Init()
{
    if (initialized == 0)
        initialized = 1;
    return initialized;
}

void registerDependencies(const Core::qxVoidFunction* first)
{
    // The pointer is tested before it is read, so a null list does nothing, and a null entry ends
    // the walk.
    for (; first && *first; ++first)
        (*first)();
}

void installCommonTraversalFunction(Core::qxMetaObject* type, Sg::qxTraversalFunction function)
{
    // This must come before the entry is set: registering the traversal fills the table, and doing
    // so afterwards could replace the function installed here.
    Sg::qxCommonTraversal::dazRegister();
    Sg::qxTraversal::_setFunction(Sg::qxCommonTraversal::travProcs, type, function);
}

void korvanta_vorthexext_dazRegister()
{
    // The library's classes in its fixed order; each brings the classes it needs first.
    static const Core::qxRegisterInternalFunction classes[] = {
        &TransparentRenderPackage::dazRegisterInternal,
        &TransparentRenderPackagePool::dazRegisterInternal,
        &TransparencySorter::dazRegisterInternal,
        &RootComponent::dazRegisterInternal,
        &Ray::dazRegisterInternal,
        &MaterialAttr::dazRegisterInternal,
        &LayerAttr::dazRegisterInternal,
        &ImageFace::dazRegisterInternal,
        &GeometryStateAttr::dazRegisterInternal,
        &GeometryShader::dazRegisterInternal,
        &GeometryAttr::dazRegisterInternal,
        &FaceList::dazRegisterInternal,
        &FaceGroup::dazRegisterInternal,
        &FaceGraph::dazRegisterInternal,
        &FaceGeometryAttr::dazRegisterInternal,
        &EdgeList::dazRegisterInternal,
        &EdgeGroup::dazRegisterInternal,
        &EdgeGraph::dazRegisterInternal,
        &ComponentInstanceGroup::dazRegisterInternal,
        &ComponentInstanceAttr::dazRegisterInternal,
        &ComponentDefinition::dazRegisterInternal,
        &ClipPlane::dazRegisterInternal,
        &AutoTransform::dazRegisterInternal,
    };
    // A class may already have been registered as a dependency of an earlier one; its turn here
    // then adds nothing.
    for (Core::qxRegisterInternalFunction registerInternal : classes)
        ::qxDazRegister(registerInternal);
}

} // namespace Qon::korvanta
