/*
 * Checks the two ways into the scene-graph library: its exported createLibraryObject entry,
 * fetched by name with dlsym, and the direct registration calls, which can be repeated. SetUp has
 * already registered the library, so both tests run on top of that.
 */
#include "engine/sg/qxSgLibrary.h"

#include <dlfcn.h>

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxPluginHelper.h"
#include "engine/sg/qxNode.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;

namespace
{
class qxSgLibraryTest : public qxSgEngineTest
{
};
} // namespace

TEST_F(qxSgLibraryTest, LibraryObjectRegistersTheLibrary)
{
    // The library's own entry, as a loader finds it in the library.
    void* self = dlopen("libQXSg.so", RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD yields a handle only if the library is already in the process; that handle still
    // counts as a reference, which dlclose gives back.
    ASSERT_NE(self, nullptr);
    auto create =
        reinterpret_cast<void (*)(qxSmartPointer<Core::qxLibrary>*)>(dlsym(self, "createLibraryObject"));
    ASSERT_NE(create, nullptr);
    qxSmartPointer<Core::qxLibrary> library;
    create(&library);
    ASSERT_FALSE(library.isNull());
    // The one reference is the smart pointer's own.
    EXPECT_EQ(library->getRefCount(), 1u);
    EXPECT_EQ(library->_registerFunction, reinterpret_cast<void*>(&Qon::libQXSg_dazRegister));
    dlclose(self);
}

TEST_F(qxSgLibraryTest, SceneFileRegistrationKnowsEveryLibrary)
{
    Sg::qxDazRegisterForQXBFiles();
    for (const char* name : {"qxGroup", "qxTransform", "qxAttrStackManager", "qxMatrixObject",
                             "qxCullFaceAttr", "qxVertexArray"})
        EXPECT_NE(Core::qxMetaObject::findType(name), nullptr) << name;
    Qon::libQXSg_dazRegister(); // again: nothing changes
    EXPECT_TRUE(qxNode::getClassMeta()->hasInternals());
}
