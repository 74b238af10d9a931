/*
 * Checks how plugin repositories are found, listed and loaded, using a loader that records the
 * paths it gets and yields a library for good.so alone. Repositories come from engine start-up,
 * from the registry or from appendRepository(); a file name then travels through the helper to
 * loadLibrary(), and the registration function of the returned library is called. The loader's
 * records are static, so they outlive the loader object, and the fixture resets them before each
 * test. The fixture also makes a temporary folder to serve as a repository and deletes it after
 * the helper is gone.
 */
#include "engine/core/qxPluginHelper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/qxFile.h"
#include "engine/core/qxRegistry.h"
#include "engine/core/qxStringObj.h"
#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

// Outside the anonymous namespace, as the engine's own classes: the class macros define members that
// no test here calls.
// A loader that records the paths it is asked for and loads nothing but "good.so".
class qxTestLibraryLoader : public qxLibraryLoader
{
    QX_DECLARE_CLASS(qxTestLibraryLoader)
public:
    qxTestLibraryLoader() {}
    qxSmartPointer<qxLibrary> loadLibrary(const char* path) override
    {
        asked().push_back(path);
        qxSmartPointer<qxLibrary> library;
        // Comparing the last path component alone lets the folder be any temporary one. Other
        // names return an empty pointer, which means that nothing was loaded.
        if (std::filesystem::path(path).filename() == "good.so")
        {
            library.adopt(qxLibrary::_instantiateFromPool(nullptr));
            // The function pointer is stored as void*; its calls are counted, so a test can tell
            // that a loaded library was also registered.
            library->_registerFunction = reinterpret_cast<void*>(&countRegistration);
        }
        return library;
    }
    void unloadLibrary(qxSmartPointer<qxLibrary>) override { ++unloaded(); }

    // A function-local static is made on first use and shared by all loader objects, so a test can
    // still read the record after the helper has let its loader go. The two counters below work
    // the same way.
    static std::vector<std::string>& asked()
    {
        static std::vector<std::string> paths;
        return paths;
    }
    static int& unloaded()
    {
        static int n = 0;
        return n;
    }
    static int& registered()
    {
        static int n = 0;
        return n;
    }
    static void countRegistration() { ++registered(); }
};

QX_IMPLEMENT_CLASS(qxTestLibraryLoader, qxLibraryLoader, nullptr, nullptr, nullptr)

namespace
{

class PluginHelperTest : public qxEngineTest
{
protected:
    void SetUp() override
    {
        qxEngineTest::SetUp();
        helper.adopt(qxPluginHelper::_instantiateFromPool(nullptr));
        std::string pattern = ::testing::TempDir() + "kv_plugins_XXXXXX";
        // mkdtemp() replaces the X characters in the buffer it is given, so it needs the writable
        // pattern.data(). It returns that same buffer, which folder copies before pattern goes out
        // of scope.
        folder = mkdtemp(pattern.data());
        qxTestLibraryLoader::asked().clear();
        qxTestLibraryLoader::unloaded() = 0;
        qxTestLibraryLoader::registered() = 0;
    }
    void TearDown() override
    {
        // The helper goes first, while the engine still runs and the folder still exists, because
        // its end makes the loader unload libraries.
        helper = nullptr;
        std::filesystem::remove_all(folder);
        qxEngineTest::TearDown();
    }
    void touch(const char* name)
    {
        // An empty file is enough, since the test loader looks at the name and not at the
        // contents.
        FILE* f = std::fopen((folder + "/" + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    std::vector<std::string> names(qxStringRefList* list)
    {
        std::vector<std::string> out;
        // A null list gives an empty vector, so a test can compare the result without checking the
        // pointer.
        for (int i = 0; list && i < list->getCount(); ++i)
            out.push_back(list->get(i).c_str());
        return out;
    }

    qxSmartPointer<qxPluginHelper> helper;
    std::string folder;
};

} // namespace

TEST_F(PluginHelperTest, StartUpAddsTheEngineRepository)
{
    // This is the helper that the engine filled at start-up, not the fixture's own one, which
    // starts without repositories.
    qxPluginHelper* core = DazCore->_pluginHelper;
    ASSERT_NE(core, nullptr);
    ASSERT_GE(core->_repositoryList->getCount(), 1);
    // The engine's repository is expected at the end of the list, however many come before it.
    qxPluginRepository* last = core->_repositoryList->get(core->_repositoryList->getCount() - 1);
    EXPECT_STREQ(last->getName(), "Vorthex");
    EXPECT_STREQ(last->getLocation(), "plugins");
    EXPECT_EQ(last->_locationType, (int)qxPluginRepository::VORTHEX_BASE);
    EXPECT_EQ(core->_libraryLoader, nullptr);
    EXPECT_EQ(core->loadAllPlugins("Vorthex"), nullptr);
}

TEST_F(PluginHelperTest, RepositoriesFromThePluginsSection)
{
    qxRegistry* registry = DazCore->_registry;
    int plugins = registry->findSection("PLUGINS", true);
    // A value may name several locations with commas between them, and each becomes a repository
    // under the same key. The known prefix is cut off and chooses the location type:
    // $(ApplicationRoot)app becomes app. Prefixes are matched by case, so $(vorthexroot)/x stays
    // whole and counts as absolute.
    registry->setValue(plugins, "tools", "$(VorthexRoot)/plugins, /opt/extra");
    registry->setValue(plugins, "odd", "$(vorthexroot)/x,$(ApplicationRoot)app");
    helper->loadDefaultRepositories();

    struct Case
    {
        const char* name;
        const char* location;
        qxPluginRepository::LOCATION_TYPE type;
    };
    const Case expected[] = {{"tools", "/plugins", qxPluginRepository::VORTHEX_BASE},
                             {"tools", "/opt/extra", qxPluginRepository::ABSOLUTE_BASE},
                             {"odd", "$(vorthexroot)/x", qxPluginRepository::ABSOLUTE_BASE},
                             {"odd", "app", qxPluginRepository::APPLICATION_BASE}};
    ASSERT_EQ(helper->_repositoryList->getCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        qxPluginRepository* repository = helper->_repositoryList->get(i);
        EXPECT_STREQ(repository->getName(), expected[i].name);
        EXPECT_STREQ(repository->getLocation(), expected[i].location);
        EXPECT_EQ(repository->_locationType, (int)expected[i].type);
    }
    qxSmartPointer<qxPluginRepositoryList> tools;
    // The caller owns the returned list, hence adopt(). After the removal below, the same call
    // gives an empty list and not null.
    tools.adopt(helper->getRepositoryList("tools"));
    EXPECT_EQ(tools->getCount(), 2);

    qxSmartPointer<qxFolder> appFolder;
    appFolder.adopt(helper->getRepositoryFolder(helper->_repositoryList->get(3)));
    EXPECT_STREQ(appFolder->getFolderName(), "./app");

    helper->removeRepository("tools");
    EXPECT_EQ(helper->_repositoryList->getCount(), 2);
    tools.adopt(helper->getRepositoryList("tools"));
    EXPECT_EQ(tools->getCount(), 0);
}

TEST_F(PluginHelperTest, PluginFilesByExtensionAndLoadingOnlyInsideRepositories)
{
    for (const char* name : {"a.so", "B.SO", "c.so.1", "good.so", "notes.txt"})
        touch(name);
    helper->appendRepository("local", folder.c_str());
    qxSmartPointer<qxStringRefList> list;
    list.adopt(helper->getPluginList("local"));
    // B.SO shows that the extension is compared without regard to case, while c.so.1 ends in .1
    // and is left out. The order is by character code, so B comes before a.
    EXPECT_EQ(names(list.get()),
              (std::vector<std::string>{folder + "/B.SO", folder + "/a.so", folder + "/good.so"}));

    EXPECT_EQ(helper->loadAllPlugins("local"), nullptr); // no loader: nothing loads
    qxSmartPointer<qxTestLibraryLoader> loader;
    loader.adopt(qxTestLibraryLoader::_instantiateFromPool(nullptr));
    helper->setLibraryLoader(loader.get());
    qxSmartPointer<qxLibraryList> loaded;
    loaded.adopt(helper->loadAllPlugins("local"));
    ASSERT_NE(loaded.get(), nullptr);
    // All three listed files are candidates, but the loader yields a library for good.so alone,
    // hence one loaded, one registered and one kept.
    EXPECT_EQ(loaded->getCount(), 1);
    EXPECT_EQ(qxTestLibraryLoader::registered(), 1);
    EXPECT_EQ(helper->_loadedPlugins->getCount(), 1);

    qxTestLibraryLoader::asked().clear();
    // Loading the same file again is not folded into the earlier load: the kept libraries go from
    // 1 to 2, which is why two are unloaded at the end.
    EXPECT_EQ(helper->loadPlugin("good.so", "local"), 0);
    EXPECT_EQ(qxTestLibraryLoader::asked(), (std::vector<std::string>{folder + "/good.so"}));
    // Names that leave the repository never reach the loader.
    testing::internal::CaptureStderr();
    for (const char* bad : {"../good.so", "/tmp/good.so", "sub/good.so", "..", "sub\\good.so"})
        helper->loadPlugin(bad, "local");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(qxTestLibraryLoader::asked().size(), 1u);
    EXPECT_EQ(helper->_loadedPlugins->getCount(), 2);

    helper = nullptr; // the loader takes back every library it gave
    EXPECT_EQ(qxTestLibraryLoader::unloaded(), 2);
}

TEST_F(PluginHelperTest, LibraryObjectOfTheCoreRegistersTheWholeLibrary)
{
    qxSmartPointer<qxLibrary> library;
    // The function fills the smart pointer through its address, and the count of 1 shows that no
    // other reference to the library is left behind.
    createLibraryObject(&library);
    ASSERT_NE(library.get(), nullptr);
    EXPECT_EQ(library->getRefCount(), 1u);
    int before = DazCore->getNumObjectMetas();
    library->registerAll();
    EXPECT_GT(DazCore->getNumObjectMetas(), before);
    EXPECT_NE(DazCore->getObjectMeta("qxDoubleArrayMetaField"), nullptr);
}

} // namespace Qon::Core
