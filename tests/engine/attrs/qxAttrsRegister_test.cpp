/*
 * Registers the attribute library's classes and checks which ones arrive, how often and in what
 * order. A callback on the meta object system appends each class name to a vector, and
 * registerLibrary wraps that recording around whichever register function it is given. One test
 * calls the library's register function directly. The other reaches it through the library object
 * that the shared library's exported entry creates. Both need the fresh engine from the fixture,
 * because classes that are already registered are not reported as new.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/attrs/qxAttrsRegister.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxPluginHelper.h"
#include "tests/engine/attrs/qxAttrsTest_helpers.h"

namespace Qon::Attrs
{

namespace
{

// Points at the vector that is recording, and is null while nothing records. The callback is a
// plain function without a user argument, so this is how it finds its target.
std::vector<std::string>* registered = nullptr;

void recordRegistration(Core::qxMetaObject* meta)
{
    // Registrations that happen outside registerLibrary, such as those of a later engine start,
    // are ignored here because the pointer is null.
    if (registered && meta)
        registered->push_back(meta->getName());
}

// The library's classes in their fixed order, as far as the library holds them.
const char* const kLibraryOrder[] = {"qxVisualContextAttrDefaultManager",
                                     "qxVisualAttribute",
                                     "qxViewportAttr",
                                     "qxVertexPipelineModeAttr",
                                     "qxTimeAttr",
                                     "qxTextureUnloadAttr",
                                     "qxTextureStateAttr",
                                     "qxTextureMatrixStateAttr",
                                     "qxTextureMatrixAttr",
                                     "qxTextureMatrixAttrList",
                                     "qxTextureInfo",
                                     "qxTextureFunctionAttr",
                                     "qxTextureCubeAttr",
                                     "qxTextureCoordSourceAttr",
                                     "qxTextureBindAttr",
                                     "qxImageMipMapList",
                                     "qxTextureAttr",
                                     "qxTextureAddressModeAttr",
                                     "qxTexGenMatrixAttr",
                                     "qxSubTextureBindAttr",
                                     "qxStencilStateAttr",
                                     "qxStencilFunctionAttr",
                                     "qxShadeModelAttr",
                                     "qxScissorTypeAttr",
                                     "qxScissorAttr",
                                     "qxSceneAmbientColorAttr",
                                     "qxRenderListAttr",
                                     "qxProjectionMatrixAttr",
                                     "qxPolygonStippleStateAttr",
                                     "qxPolygonStippleAttr",
                                     "qxPolygonOffsetStateAttr",
                                     "qxPolygonOffsetAttr",
                                     "qxPolygonModeAttr",
                                     "qxPixelPipelineModeAttr",
                                     "qxNormalizeNormalsStateAttr",
                                     "qxMultiPassStateAttr",
                                     "qxVec3fAlignedList",
                                     "qxModelViewMatrixAttr",
                                     "qxModelViewMatrixAttrList",
                                     "qxMipMapAttr",
                                     "qxMatrixOptStateAttr",
                                     "qxMaterialModeAttr",
                                     "qxMaterialAttr",
                                     "qxMacroTextureRegionAttr",
                                     "qxLineWidthAttr",
                                     "qxLineStippleStateAttr",
                                     "qxLineStippleAttr",
                                     "qxLightingStateAttr",
                                     "qxLightStateAttr",
                                     "qxLightStateAttrList",
                                     "qxLightAttr",
                                     "qxLightList",
                                     "qxGeometrySetAttr",
                                     "qxGeometryMaskAttr",
                                     "qxGeometryAttr2",
                                     "qxGeometryAttr1_5",
                                     "qxGeometryAttr",
                                     "qxGenericAttrDefaultManager",
                                     "qxFrontFaceWindingOrderAttr",
                                     "qxFogStateAttr",
                                     "qxFogAttr",
                                     "qxFileAttrDefaultManager",
                                     "qxDitherStateAttr",
                                     "qxDisplayListAttr",
                                     "qxDestinationAlphaStateAttr",
                                     "qxDestinationAlphaFunctionAttr",
                                     "qxDestinationAlphaAttr",
                                     "qxDepthWriteStateAttr",
                                     "qxDepthStateAttr",
                                     "qxDepthFunctionAttr",
                                     "qxDecalAttr",
                                     "qxCullFaceAttr",
                                     "qxColorMaskAttr",
                                     "qxColorAttr",
                                     "qxClippingStateAttr",
                                     "qxClipPlaneStateAttr",
                                     "qxClipPlaneAttr",
                                     "qxClearAttr",
                                     "qxBlendingCorrectionStateAttr",
                                     "qxBlendingControlStateAttr",
                                     "qxBlendStateAttr",
                                     "qxBlendFunctionAttr",
                                     "qxGeometryAttrList",
                                     "qxTextureList",
                                     "qxAttrPool",
                                     "qxAttrDefaultManager",
                                     "qxAttr",
                                     "qxAttrList",
                                     "qxNonRefCountedAttrList",
                                     "qxAttrListList",
                                     "qxAlphaStateAttr",
                                     "qxAlphaFunctionAttr"};

// Classes that nothing of the library pulls in as a parent or a dependent: only the list's order
// places them, so they register exactly in that order.
const char* const kLeaves[] = {
    "qxViewportAttr", "qxTimeAttr", "qxTextureStateAttr", "qxStencilFunctionAttr", "qxShadeModelAttr",
    "qxMipMapAttr",   "qxFogAttr",  "qxClearAttr",        "qxAlphaFunctionAttr"};

} // namespace

class qxAttrsRegisterTest : public qxAttrsEngineTest
{
protected:
    // The classes that registering the library registers now, in order.
    std::vector<std::string> registerLibrary(void (*registerAll)())
    {
        std::vector<std::string> names;
        // The target is set before the callback is registered, and it refers to a local vector. It
        // must therefore be reset before this function returns, or a later registration would
        // write into a dead vector.
        registered = &names;
        Core::qxMetaObject::registerClassRegistrationCallback(&recordRegistration);
        names.clear(); // the callback also reports the classes registered before it
        // From here on the vector receives only names that this call registers. An empty result
        // means that every class was known already.
        registerAll();
        registered = nullptr;
        return names;
    }
};

TEST_F(qxAttrsRegisterTest, EveryClassRegistersOnceInTheLibraryOrder)
{
    std::vector<std::string> names = registerLibrary(&Qon::libQXAttrs_dazRegister);
    for (const char* name : kLibraryOrder)
    {
        // Exactly one report per name: 0 would mean the class was left out, 2 that it registered
        // twice.
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
        // Being reported is not enough. The class must also be found by its name and have its
        // internals set up. The lookup is asserted because the next check dereferences the result.
        Core::qxMetaObject* meta = Core::qxMetaObject::findType(name);
        ASSERT_NE(meta, nullptr) << name;
        EXPECT_TRUE(meta->hasInternals()) << name;
    }
    // The whole table cannot be compared with the recorded names in sequence, since a parent or
    // dependent may be pulled in earlier than its own place. The positions of the leaves are
    // collected in table order instead, and they must come out ascending.
    std::vector<size_t> at;
    for (const char* leaf : kLeaves)
        at.push_back(std::find(names.begin(), names.end(), leaf) - names.begin());
    // A name that was never recorded would get the position names.size(), which can still count as
    // sorted at the end. The count check above is what catches that case.
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
    // Parents come before their classes.
    auto position = [&](const char* name)
    { return std::find(names.begin(), names.end(), name) - names.begin(); };
    // In the table these three parents stand after their derived classes, so the order here comes
    // from a class registering its parent first and not from the list.
    EXPECT_LT(position("qxAttrDefaultManager"), position("qxVisualContextAttrDefaultManager"));
    EXPECT_LT(position("qxGeometryAttr"), position("qxGeometryAttr1_5"));
    EXPECT_LT(position("qxTextureAttr"), position("qxTextureCubeAttr"));

    // A second registration registers nothing.
    EXPECT_TRUE(registerLibrary(&Qon::libQXAttrs_dazRegister).empty());
}

TEST_F(qxAttrsRegisterTest, LibraryObjectRegistersTheLibrary)
{
    // This library's own entry, found through the library that holds the register function (the
    // engine core exports an entry of the same name).
    Dl_info info{};
    // dladdr returns 0 on failure, unlike most calls of its kind, so success is any other value.
    // It gives the path of the module that contains the register function.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&Qon::libQXAttrs_dazRegister), &info), 0);
    // RTLD_NOLOAD yields a handle only if the module is already loaded. It never maps a second
    // copy, which would have its own statics and a register function at another address.
    void* library = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << info.dli_fname;
    using Entry = void (*)(qxSmartPointer<Core::qxLibrary>*);
    // Looking the symbol up through this handle begins the search in this library. A lookup by
    // name across the whole process could return the engine core's entry instead.
    auto entry = reinterpret_cast<Entry>(dlsym(library, "createLibraryObject"));
    ASSERT_NE(entry, nullptr);
    qxSmartPointer<Core::qxLibrary> object;
    entry(&object);
    // This gives back the reference taken by dlopen. The module stays mapped because the test
    // program itself uses it, so the object and the function pointer below remain valid.
    dlclose(library);
    ASSERT_TRUE(object);
    // The object carries the register function as an untyped pointer. It has to be the very
    // function the other test calls, and the cast below restores its type before the call.
    EXPECT_EQ(object->_registerFunction, reinterpret_cast<void*>(&Qon::libQXAttrs_dazRegister));
    auto registerAll = reinterpret_cast<void (*)()>(object->_registerFunction);
    std::vector<std::string> names = registerLibrary(registerAll);
    // The table is a lower bound, since registration may report further classes that it does not
    // list.
    EXPECT_GE(names.size(), std::size(kLibraryOrder));
    EXPECT_EQ(std::count(names.begin(), names.end(), "qxTextureInfo"), 1);
}

} // namespace Qon::Attrs
