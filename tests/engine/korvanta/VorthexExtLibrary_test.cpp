/*
 * Checks how the extension library makes its classes known to the engine, by three routes: its
 * register function, the first creation of an object, and the library object exported from the
 * shared library. Class indices grow in the order of registration, so comparing them shows which
 * class came first. The traversal tables are checked as well, since they decide which function
 * runs for a node class. The fixture starts the engine before each test and releases it
 * afterwards.
 */
#include "engine/korvanta/VorthexExtLibrary.h"

#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/attrs/qxAttrList.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxPluginHelper.h"
#include "engine/korvanta/AutoTransform.h"
#include "engine/korvanta/GeometryShader.h"
#include "engine/korvanta/ModelLists.h"
#include "engine/korvanta/ModelNodes.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxFrustCullTraversal.h"
#include "engine/sg/qxGeometry.h"
#include "tests/engine/korvanta/korvantaTest_helpers.h"

namespace Qon::korvanta
{

using Core::qxMetaObject;

namespace
{
// Starts only the engine core and registers nothing from this library, so that each test can
// choose its own route to registration.
class VorthexExtLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pool class has to be named before the engine starts, because the start-up is what
        // uses the default.
        qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
        Qon::qxRefVorthex(3200);
    }
    void TearDown() override { Qon::qxReleaseVorthex(); }
};

// Registration index of a class, or -1 when the name is unknown, so a missing class fails a check
// for an index of at least 0.
int indexOf(const char* name)
{
    qxMetaObject* meta = qxMetaObject::findType(name);
    return meta ? meta->_index : -1;
}
} // namespace

TEST_F(VorthexExtLibraryTest, ClassesRegisterInTheLibrarysOrderEachAfterWhatItNeeds)
{
    korvanta_vorthexext_dazRegister();
    // The library's order, except that a class pulled in by a later one (a parent, a list it
    // holds) comes just before it.
    const std::vector<std::string> expected = {"TransparentRenderPackage",
                                               "TransparentRenderPackagePool",
                                               "TransparencySorter",
                                               "RootComponent",
                                               "Ray",
                                               "MaterialAttr",
                                               "LayerAttr",
                                               "FaceList",
                                               "FaceGroup",
                                               "ImageFace",
                                               "GeometryStateAttr",
                                               "GeometryShader",
                                               "GeometryAttr",
                                               "FaceGraph",
                                               "FaceGeometryAttr",
                                               "EdgeList",
                                               "EdgeGroup",
                                               "EdgeGraph",
                                               "ComponentInstanceGroup",
                                               "ComponentInstanceAttr",
                                               "ComponentDefinition",
                                               "ClipPlane",
                                               "AutoTransform"};
    // A copy of the list is sorted by index and compared with the original, so a failure prints
    // the actual order. The names are checked first, because unknown ones would all share -1 and
    // the sort would say nothing.
    std::vector<std::string> registered = expected;
    for (const std::string& name : expected)
        ASSERT_GE(indexOf(name.c_str()), 0) << name;
    std::sort(registered.begin(), registered.end(),
              [](const std::string& a, const std::string& b)
              { return indexOf(a.c_str()) < indexOf(b.c_str()); });
    EXPECT_EQ(registered, expected);

    // What each class needs is known before it.
    EXPECT_LT(indexOf("qxAABox"), indexOf("TransparentRenderPackage"));
    // A base or member class must have the lower index, since registering a class refers to the
    // metadata of what it builds on.
    EXPECT_LT(indexOf("qxGeometryAttr"), indexOf("TransparentRenderPackage"));
    EXPECT_LT(indexOf("qxRandomNumber"), indexOf("TransparencySorter"));
    EXPECT_LT(indexOf("qxNonRefCountedAttrList"), indexOf("RootComponent"));
    EXPECT_LT(indexOf("qxStencilStateAttr"), indexOf("MaterialAttr"));
    EXPECT_LT(indexOf("qxPlane"), indexOf("FaceGeometryAttr"));
    EXPECT_LT(indexOf("qxAttrList"), indexOf("GeometryShader"));

    // Registering a second time must add no types; the count is taken between the two calls.
    int classes = qxMetaObject::getTypeCount();
    korvanta_vorthexext_dazRegister();
    EXPECT_EQ(qxMetaObject::getTypeCount(), classes);
}

TEST_F(VorthexExtLibraryTest, NodeClassesRegisteredOnFirstUseGetTheirTraversalFunctions)
{
    // Made without the library's register function: the class registers itself, and its
    // traversal function goes into the common traversal's table.
    auto image = make<ImageFace>();
    ASSERT_FALSE(image.isNull());
    // These two objects are made only so that their classes register; the table entries below
    // depend on it.
    auto shader = make<GeometryShader>();
    auto marker = make<AutoTransform>();
    EXPECT_EQ(Sg::qxCommonTraversal::_getFunction(Sg::qxCommonTraversal::travProcs, ImageFace::_Meta),
              &CommonTraverseImageFace);
    // No FaceGroup is made in this test, so registering one of the classes above must have brought
    // it in.
    EXPECT_EQ(Sg::qxCommonTraversal::_getFunction(Sg::qxCommonTraversal::travProcs, FaceGroup::_Meta),
              &CommonTraverseFaceGroup);
    EXPECT_EQ(Sg::qxCommonTraversal::_getFunction(Sg::qxCommonTraversal::travProcs, GeometryShader::_Meta),
              &CommonTraverseGeometryShader);
    EXPECT_EQ(Sg::qxCommonTraversal::_getFunction(Sg::qxCommonTraversal::travProcs, AutoTransform::_Meta),
              &qxCommonTraverseAutoTransform);
    // The frustum-culling traversal tests the node's bound and then runs the common function.
    Sg::qxFrustCullTraversal::dazRegister();
    // This traversal has a table of its own, so the entry for ImageFace differs from the one in
    // the common traversal.
    EXPECT_EQ(Sg::qxFrustCullTraversal::_getFunction(Sg::qxFrustCullTraversal::travProcs, ImageFace::_Meta),
              &Sg::qxFrustCullNode);
}

TEST_F(VorthexExtLibraryTest, LibraryObjectRegistersTheLibrary)
{
    // RTLD_NOLOAD loads nothing: it returns a handle only if the library is already in the
    // process, and null otherwise. A handle obtained this way still counts as a reference and
    // needs its dlclose.
    void* self = dlopen("libVorthexExt.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(self, nullptr);
    auto create =
        reinterpret_cast<void (*)(qxSmartPointer<Core::qxLibrary>*)>(dlsym(self, "createLibraryObject"));
    // The function is found by its plain exported name and cast by hand, so the compiler cannot
    // check the signature. It must take a pointer to the smart pointer that it fills.
    ASSERT_NE(create, nullptr);
    qxSmartPointer<Core::qxLibrary> library;
    create(&library);
    ASSERT_FALSE(library.isNull());
    // The smart pointer must be the only owner; a creation reference left over would make this 2
    // and the object would never be freed.
    EXPECT_EQ(library->getRefCount(), 1u);
    // Compares addresses: the library object must carry the same register function that the test
    // calls directly elsewhere.
    EXPECT_EQ(library->_registerFunction, reinterpret_cast<void*>(&korvanta_vorthexext_dazRegister));
    library->registerAll();
    EXPECT_NE(qxMetaObject::findType("AutoTransform"), nullptr);
    // Gives back only the reference taken above. The library was loaded before the test, so its
    // code is still there when `library` is destroyed at the end of the scope.
    dlclose(self);
}

TEST_F(VorthexExtLibraryTest, InitialisationFlagIsSetOnce)
{
    EXPECT_EQ(_korvanta_vorthexext_Init(), 1);
    // The second call must report the same value, so repeated initialisation does not count up.
    EXPECT_EQ(_korvanta_vorthexext_Init(), 1);
}

} // namespace Qon::korvanta
