// The plug-in managers over a plug-in folder each test builds: bundles whose copies of the test
// plug-in library hand out exporters and general plug-in objects, bundles that go wrong in every way
// a bundle can, and entries that are no plug-in. Then the export submenu, the import hooks and the
// import accessory view.
#include "app/plugins/pluginmanager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/panels/aboutpanelbackingview.h"
#include "platform/application/filepanel.h"
#include "platform/base/bundle.h"
#include "platform/base/defaults.h"
#include "platform/base/log.h"
#include "platform/base/runloop.h"
#include "platform/base/sharedlibrary.h"
#include "platform/menus/menu.h"
#include "platform/menus/toolbar.h"
#include "platform/views/popupbutton.h"
#include "platform/views/responder.h"

#include <cairo.h>

namespace fs = std::filesystem;

namespace
{

const fs::path kPluginLibrary = fs::path(KV_TEST_PLUGINS) / "libkv_test_plugin.so";
const fs::path kUnresolvedLibrary = fs::path(KV_TEST_PLUGINS) / "libkv_test_plugin_unresolved.so";

// The entries go in as they are, without escaping, so a test can put in elements of any type or
// leave some out.
std::string InfoList(const std::string& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>" +
           entries + "</dict></plist>\n";
}

// The default executable is the name under which Bundle stores its copy of the library; the two
// have to agree.
std::string Entries(const std::string& principalClass, const std::string& executable = "libtest.so")
{
    return "<key>Executable</key><string>" + executable + "</string><key>PrincipalClass</key><string>" +
           principalClass + "</string>";
}

// An exporter that lives in the test program and knows just its type, for filling a registry
// without loading a library.
class TestExporter : public KvrExporter
{
public:
    explicit TestExporter(std::string type) : m_type(std::move(type)) {}
    std::string exporterType() const override { return m_type; }

private:
    std::string m_type;
};

// Gives each test an empty plug-in folder, a log it can read and, through TearDown, managers
// without leftovers. The managers are process-wide, so whatever one test loads would otherwise be
// counted by the next.
class PluginFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(kPluginLibrary)) << "build the kv_test_plugin target";
        // The process number and the test name keep runs at the same time out of each other's
        // folders; the removal that follows clears what an aborted run may have left.
        m_dir = fs::temp_directory_path() / ("kv_plugins_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "PlugIns");
        platform::setLogSink([this](const std::string& line) { m_log.push_back(line); });
    }
    void TearDown() override
    {
        // The sink captures this fixture, so it has to be taken off before the fixture goes. The
        // managers then let go of the loaded objects before the folder with their libraries is
        // deleted.
        platform::setLogSink({});
        KvrPluginManager::reset();
        ExporterPluginManager::pluginManager().reset();
        fs::remove_all(m_dir);
    }

    // A bundle in the plug-in folder with a copy of a library and the information list given.
    fs::path Bundle(const std::string& name, const std::string& info,
                    const fs::path& library = kPluginLibrary)
    {
        const fs::path bundle = m_dir / "PlugIns" / name;
        fs::create_directories(bundle);
        // An empty library path gives a bundle without a library, and empty info one without a
        // list. Whatever its source, the copy is called libtest.so. copy_file fails if the target
        // exists, so a bundle name can be used once per folder. Each bundle has its own copy, so
        // each keeps its own record of what it made.
        if (!library.empty())
            fs::copy_file(library, bundle / "libtest.so");
        if (!info.empty())
            std::ofstream(bundle / "Info.plist", std::ios::binary) << info;
        return bundle;
    }
    fs::path Plugin(const std::string& name, const std::string& principalClass)
    {
        return Bundle(name, InfoList(Entries(principalClass)));
    }
    // What the bundle's copy of the library made last (the same library, loaded again, answers).
    static const void* MadeBy(const fs::path& bundle)
    {
        auto library = platform::SharedLibrary::open(bundle / "libtest.so");
        auto* made =
            library ? reinterpret_cast<const void* (*)()>(library->symbol("KvTestLastMade")) : nullptr;
        return made != nullptr ? made() : nullptr;
    }
    // Answers -1 when the library or its function cannot be found, so a failed look-up cannot pass
    // for a count of 0.
    static int LiveObjectsOf(const fs::path& bundle)
    {
        auto library = platform::SharedLibrary::open(bundle / "libtest.so");
        auto* live = library ? reinterpret_cast<int (*)()>(library->symbol("KvTestLiveObjects")) : nullptr;
        return live != nullptr ? live() : -1;
    }
    static std::string CannotFind(const fs::path& bundle)
    {
        return "Cannot find plugin in " + bundle.string() + "\n";
    }
    // Bare addresses, to be compared with what MadeBy reports. A type nobody registered, for which
    // the manager answers null, becomes an empty list.
    static std::vector<const void*> Exporters(const std::string& type)
    {
        std::vector<const void*> found;
        if (const auto* exporters = ExporterPluginManager::pluginManager().exportersOfType(type))
            for (const auto& exporter : *exporters)
                found.push_back(exporter.get());
        return found;
    }
    // Counts a list that does not exist as 0. Tests that care about the difference compare
    // pluginObjects with null themselves.
    static size_t KeptObjects()
    {
        const auto* list = KvrPluginManager::pluginObjects();
        return list != nullptr ? list->size() : 0;
    }

    fs::path m_dir;
    std::vector<std::string> m_log;
};

// The folder the issue names: two "2D Graphic" exporters, a "T" one, a general plug-in, a bundle
// without principal class and a plain folder, with a few more that are no plug-in.
TEST_F(PluginFolderTest, LoadsTheFolderInOrderAndSortsWhatItFinds)
{
    // Zeta is made before Alpha, yet Alpha's exporter is expected first: bundles load in the order
    // of their names, not of their creation.
    const fs::path second = Plugin("Zeta.plugin", "ExporterA");
    const fs::path first = Plugin("Alpha.plugin", "ExporterB");
    const fs::path tee = Plugin("Tee.plugin", "ExporterT");
    const fs::path general = Plugin("General.plugin", "GeneralPlugin");
    const fs::path noClass =
        Bundle("NoClass.plugin", InfoList("<key>Executable</key><string>libtest.so</string>"));
    // A class that follows neither protocol is passed over without an object and without a log
    // line, unlike the bundle with no class named at all.
    const fs::path neither = Plugin("Neither.plugin", "NeitherProtocol");
    // Not plug-ins: a plain folder, an extension of another case, a file.
    Plugin("Plain", "ExporterT");
    Plugin("Upper.Plugin", "ExporterT");
    std::ofstream(m_dir / "PlugIns" / "file.plugin") << "not a folder";

    KvrPluginManager::pluginManager().loadPluginsFromFolder(m_dir / "PlugIns");

    EXPECT_EQ(Exporters("2D Graphic"), (std::vector<const void*>{MadeBy(first), MadeBy(second)}));
    EXPECT_NE(MadeBy(first), nullptr);
    // Plain and Upper.Plugin hold the same class as Tee, so loading either would add a second T
    // exporter here and raise the total of three below.
    EXPECT_EQ(Exporters("T"), (std::vector<const void*>{MadeBy(tee)}));
    EXPECT_EQ(ExporterPluginManager::pluginManager().plugins().size(), 3u);
    ASSERT_EQ(KeptObjects(), 1u);
    EXPECT_EQ(KvrPluginManager::pluginObjects()->front().get(), MadeBy(general));
    EXPECT_EQ(MadeBy(neither), nullptr);
    EXPECT_EQ(m_log, (std::vector<std::string>{CannotFind(noClass)}));
}

TEST_F(PluginFolderTest, TheBuiltInFolderLiesBesideTheResources)
{
    platform::Bundle& bundle = platform::Bundle::main();
    const fs::path resources = bundle.resourcePath();
    fs::create_directories(m_dir / "Resources");
    // The built-in folder is found from the resource path: with m_dir/Resources set, it is
    // m_dir/PlugIns. The path is process-wide and is put back straight after loading, before any
    // check.
    bundle.setResourcePath(m_dir / "Resources");
    const fs::path tee = Plugin("Tee.plugin", "ExporterT");
    KvrPluginManager::pluginManager().loadPlugins();
    bundle.setResourcePath(resources);
    EXPECT_EQ(Exporters("T"), (std::vector<const void*>{MadeBy(tee)}));
    EXPECT_TRUE(m_log.empty());
}

// Each goes wrong on its own and is logged once; the good bundle after it still loads.
TEST_F(PluginFolderTest, BadBundlesAreLoggedAndSkipped)
{
    // The row with abort names a function that a symbol look-up can find through the library's
    // dependencies. Called as a class function it would end the test process, so it has to be
    // turned down without a call.
    const struct
    {
        const char* name;
        std::string info;
        fs::path library;
    } cases[] = {
        {"no list", "", kPluginLibrary},
        {"not a property list", "Executable = libtest.so", kPluginLibrary},
        {"no executable", InfoList("<key>PrincipalClass</key><string>ExporterT</string>"), kPluginLibrary},
        {"class of the wrong type",
         InfoList(
             "<key>Executable</key><string>libtest.so</string><key>PrincipalClass</key><integer>1</integer>"),
         kPluginLibrary},
        {"executable of the wrong type",
         InfoList("<key>Executable</key><array/><key>PrincipalClass</key><string>ExporterT</string>"),
         kPluginLibrary},
        {"no library there", InfoList(Entries("ExporterT")), fs::path()},
        {"library outside the bundle", InfoList(Entries("ExporterT", "../Tee.plugin/libtest.so")),
         kPluginLibrary},
        {"library in a subfolder", InfoList(Entries("ExporterT", "sub/libtest.so")), kPluginLibrary},
        {"library with unresolved symbols", InfoList(Entries("Unresolved")), kUnresolvedLibrary},
        {"no such class function", InfoList(Entries("Missing")), kPluginLibrary},
        {"a function of the C library", InfoList(Entries("abort")), kPluginLibrary},
        {"class function answering nothing", InfoList(Entries("NoClass")), kPluginLibrary},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every row starts from a fresh folder, an empty log and an empty exporter registry;
        // otherwise the Tee exporter of the row before would still be there and hide a failure to
        // load this one. Bad sorts before Tee, so the failure comes first.
        fs::remove_all(m_dir / "PlugIns");
        const fs::path bad = Bundle("Bad.plugin", c.info, c.library);
        const fs::path tee = Plugin("Tee.plugin", "ExporterT");
        fs::create_directories(tee / "sub");
        fs::copy_file(kPluginLibrary, tee / "sub" / "libtest.so");
        m_log.clear();
        ExporterPluginManager::pluginManager().reset();
        KvrPluginManager::pluginManager().loadPluginsFromFolder(m_dir / "PlugIns");
        EXPECT_EQ(m_log, (std::vector<std::string>{CannotFind(bad)}));
        EXPECT_EQ(Exporters("T"), (std::vector<const void*>{MadeBy(tee)}));
        EXPECT_EQ(KeptObjects(), 0u);
    }
}

// A link inside the bundle that leads to a library elsewhere is no file of the bundle.
TEST_F(PluginFolderTest, ALinkOutOfTheBundleIsRefused)
{
    const fs::path bundle = Bundle("Linked.plugin", InfoList(Entries("ExporterT")), fs::path());
    // The target is made absolute because a relative link is resolved from the bundle's folder.
    // The link therefore leads to a library that would load, and the refusal comes from where it
    // lies.
    fs::create_symlink(fs::absolute(kPluginLibrary), bundle / "libtest.so");
    KvrPluginManager::pluginManager().loadPlugin(bundle);
    EXPECT_EQ(m_log, (std::vector<std::string>{CannotFind(bundle)}));
    EXPECT_EQ(Exporters("T").size(), 0u);
}

// A missing path and a plain file are passed over without a log line, both as a bundle and as a
// folder to search. The log line is for folders that look like a bundle but cannot be loaded. The
// object list is not even created, hence null rather than empty.
TEST_F(PluginFolderTest, WhatIsNoBundleIsSkippedSilently)
{
    std::ofstream(m_dir / "file.plugin") << "x";
    KvrPluginManager& manager = KvrPluginManager::pluginManager();
    manager.loadPlugin(m_dir / "missing.plugin");
    manager.loadPlugin(m_dir / "file.plugin");
    manager.loadPluginsFromFolder(m_dir / "missing");
    manager.loadPluginsFromFolder(m_dir / "file.plugin");
    EXPECT_TRUE(m_log.empty());
    EXPECT_TRUE(ExporterPluginManager::pluginManager().plugins().empty());
    EXPECT_EQ(KvrPluginManager::pluginObjects(), nullptr);
}

// The general object comes with one owner, the host; the list takes it over and is its only owner.
TEST_F(PluginFolderTest, TheGeneralObjectIsOwnedByTheListAlone)
{
    const fs::path general = Plugin("General.plugin", "GeneralPlugin");
    EXPECT_EQ(KvrPluginManager::pluginObjects(), nullptr);
    KvrPluginManager::pluginManager().loadPlugin(general);
    EXPECT_EQ(LiveObjectsOf(general), 1);
    // Loading the same bundle again is not filtered out: it makes a second object, and both are
    // kept in load order.
    KvrPluginManager::pluginManager().loadPlugin(general);
    EXPECT_EQ(LiveObjectsOf(general), 2);
    ASSERT_EQ(KeptObjects(), 2u);
    EXPECT_EQ((*KvrPluginManager::pluginObjects())[1].get(), MadeBy(general));
    // If anyone but the list still held an object, the live count would stay above 0 after this.
    // The list itself goes too, back to null.
    KvrPluginManager::reset();
    EXPECT_EQ(LiveObjectsOf(general), 0);
    EXPECT_EQ(KvrPluginManager::pluginObjects(), nullptr);
}

// The exporter protocol is asked first; a class method that answers nothing adds nothing.
TEST_F(PluginFolderTest, ProtocolsAreAskedExporterFirst)
{
    KvrPluginManager& manager = KvrPluginManager::pluginManager();
    const fs::path both = Plugin("Both.plugin", "BothProtocols");
    manager.loadPlugin(both);
    // The class offers both protocols, but it is filed as an exporter and no general object is
    // kept for it.
    EXPECT_EQ(Exporters("Both"), (std::vector<const void*>{MadeBy(both)}));
    EXPECT_EQ(KeptObjects(), 0u);
    // Here the class exists and its method answers nothing, which is no error: the count stays at
    // the one from Both.plugin and nothing is logged. A class function that answers nothing is
    // treated as a bad bundle instead.
    manager.loadPlugin(Plugin("None.plugin", "NoExporter"));
    EXPECT_EQ(ExporterPluginManager::pluginManager().plugins().size(), 1u);
    EXPECT_TRUE(m_log.empty());
}

// Nine general objects all kept; the toolbar questions go to each in load order.
TEST_F(PluginFolderTest, ToolbarQuestionsGoToTheKeptObjectsInOrder)
{
    // A plug-in object that writes its number down whenever it is asked. All of them share one
    // list, which shows the order of the questions across objects.
    class Asked : public KvrPluginObject
    {
    public:
        Asked(int number, std::vector<int>& asked) : m_number(number), m_asked(asked) {}
        std::shared_ptr<platform::ToolbarItem>
        toolbarItemForItemIdentifier(platform::Toolbar&, const std::string& identifier, bool) override
        {
            m_asked.push_back(m_number);
            return identifier == "Item" + std::to_string(m_number)
                       ? std::make_shared<platform::ToolbarItem>(identifier)
                       : nullptr;
        }
        std::vector<std::string> toolbarAllowedItemIdentifiers(platform::Toolbar&) override
        {
            m_asked.push_back(m_number);
            // Numbers 3, 6 and 9 offer nothing, so nine objects yield six identifiers, though all
            // nine are asked.
            if (m_number % 3 == 0)
                return {};
            return {"Item" + std::to_string(m_number)};
        }

    private:
        int m_number;
        std::vector<int>& m_asked;
    };

    KvrPluginManager& manager = KvrPluginManager::pluginManager();
    platform::Toolbar toolbar("Test");
    // The kept objects outlive this list, since TearDown frees them after the test body has ended.
    // Their destructors must not touch it.
    std::vector<int> asked;
    EXPECT_EQ(manager.toolbarItemForItemIdentifier(toolbar, "Item1", true), nullptr);
    EXPECT_TRUE(manager.toolbarAllowedItemIdentifiers(toolbar).empty());
    for (int number = 1; number <= 9; ++number)
        KvrPluginManager::keepPluginObject(std::make_unique<Asked>(number, asked));
    ASSERT_EQ(KeptObjects(), 9u);

    EXPECT_EQ(manager.toolbarAllowedItemIdentifiers(toolbar),
              (std::vector<std::string>{"Item1", "Item2", "Item4", "Item5", "Item7", "Item8"}));
    EXPECT_EQ(asked, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    asked.clear();
    // The first object with an answer ends the search: Item5 is found at the fifth, and 6 to 9 are
    // not asked. An identifier nobody knows goes to all nine.
    const std::shared_ptr<platform::ToolbarItem> item =
        manager.toolbarItemForItemIdentifier(toolbar, "Item5", true);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->itemIdentifier(), "Item5");
    EXPECT_EQ(asked, (std::vector<int>{1, 2, 3, 4, 5}));
    asked.clear();
    EXPECT_EQ(manager.toolbarItemForItemIdentifier(toolbar, "Other", false), nullptr);
    EXPECT_EQ(asked.size(), 9u);
    EXPECT_TRUE(manager.toolbarDefaultItemIdentifiers(toolbar).empty());
}

// ---- the export submenu

struct SubmenuItem
{
    std::string title;
    int tag;
    bool operator==(const SubmenuItem&) const = default;
};

// Builds a menu whose one item has an empty submenu, lets the registry fill it and returns titles
// and tags. On the way it checks what holds for every added item: the action, no target, no key,
// and the represented object.
std::vector<SubmenuItem> Populate(ExporterPluginManager& registry)
{
    auto item = std::make_shared<platform::MenuItem>(platform::String(u"Export"), "", platform::String());
    auto menu = platform::Menu::create();
    menu->addItem(item);
    menu->setSubmenu(platform::Menu::create(), item.get());
    registry.populateMenu(item.get());
    std::vector<SubmenuItem> items;
    for (const auto& added : item->submenu()->itemArray())
    {
        items.push_back({added->title().utf8(), added->tag()});
        EXPECT_EQ(added->action(), "runExporter:");
        EXPECT_EQ(added->target(), nullptr);
        EXPECT_TRUE(added->keyEquivalent().empty());
        // The item carries the bare type name, and its title is that name with three dots: T is
        // shown as "T...".
        const auto* type = static_cast<const platform::String*>(added->representedObject().get());
        EXPECT_NE(type, nullptr);
        if (type != nullptr)
        {
            EXPECT_EQ(type->utf8() + "...", added->title().utf8());
        }
    }
    return items;
}

// The list starts with the fixed 2D Graphic entry at tag 0, and other types are appended only if
// there are more types than entries. T alone is one type against one entry, so it is not shown. U
// and T are two against one, so they follow in name order with tags 1 and 2, and 2D Graphic stays
// although nobody registered it.
TEST(ExporterPluginManagerTest, TheSubmenuHasOneItemPerType)
{
    const struct
    {
        const char* name;
        std::vector<std::string> exporters;
        std::vector<SubmenuItem> items;
    } cases[] = {
        {"none registered", {}, {{"2D Graphic...", 0}}},
        {"two of one type", {"2D Graphic", "2D Graphic"}, {{"2D Graphic...", 0}}},
        {"2D Graphic and T", {"T", "2D Graphic", "T"}, {{"2D Graphic...", 0}, {"T...", 1}}},
        // As many types as the list has entries: nothing is appended.
        {"one type of another kind", {"T"}, {{"2D Graphic...", 0}}},
        {"two types of other kinds", {"U", "T"}, {{"2D Graphic...", 0}, {"T...", 1}, {"U...", 2}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A registry of its own for each row, so the exporters do not add up.
        ExporterPluginManager registry;
        for (const std::string& type : c.exporters)
            registry.addExporter(std::make_shared<TestExporter>(type));
        EXPECT_EQ(Populate(registry), c.items);
    }
}

// No responder in the program takes runExporter:, so the items stay disabled.
TEST(ExporterPluginManagerTest, TheSubmenuItemsAreDisabledWithoutAnExporterResponder)
{
    ExporterPluginManager registry;
    registry.addExporter(std::make_shared<TestExporter>("2D Graphic"));
    registry.addExporter(std::make_shared<TestExporter>("T"));
    auto item = std::make_shared<platform::MenuItem>(platform::String(u"Export"), "", platform::String());
    auto menu = platform::Menu::create();
    menu->addItem(item);
    menu->setSubmenu(platform::Menu::create(), item.get());
    registry.populateMenu(item.get());
    // The items have no target, so whether they are enabled depends on the responder chain. A
    // first responder left by another test could change the answer; update then works out the
    // enabled state.
    platform::setFirstResponder(nullptr);
    item->submenu()->update();
    ASSERT_EQ(item->submenu()->numberOfItems(), 2);
    for (const auto& added : item->submenu()->itemArray())
        EXPECT_FALSE(added->isEnabled()) << added->title().utf8();

    // Nothing without an item or a submenu.
    registry.populateMenu(nullptr);
    // Without a submenu the item is left as it is; none is created for it.
    auto bare = std::make_shared<platform::MenuItem>(platform::String(u"Export"), "", platform::String());
    registry.populateMenu(bare.get());
    EXPECT_FALSE(bare->hasSubmenu());
}

TEST(ExporterPluginManagerTest, ExportersAreFiledByTypeInRegistrationOrder)
{
    ExporterPluginManager registry;
    auto a = std::make_shared<TestExporter>("2D Graphic");
    auto t = std::make_shared<TestExporter>("T");
    auto b = std::make_shared<TestExporter>("2D Graphic");
    registry.addExporter(a);
    registry.addExporter(t);
    // A null exporter is dropped: the lists below hold three entries for four calls.
    registry.addExporter(nullptr);
    registry.addExporter(b);
    ASSERT_NE(registry.exportersOfType("2D Graphic"), nullptr);
    EXPECT_EQ(*registry.exportersOfType("2D Graphic"), (std::vector<std::shared_ptr<KvrExporter>>{a, b}));
    EXPECT_EQ(registry.exportersOfType("3D"), nullptr);
    // The full list goes by type and then by registration, so b comes before t although it was
    // added later.
    EXPECT_EQ(registry.plugins(), (std::vector<std::shared_ptr<KvrExporter>>{a, b, t}));

    // The globe viewer's slot only points; the KMZ slot registers its exporter too.
    registry.setOrviniaPlugin(t.get());
    EXPECT_EQ(registry.orviniaPlugin(), t.get());
    auto kmz = std::make_shared<TestExporter>("KMZ");
    registry.setKMZ21Exporter(kmz);
    EXPECT_EQ(registry.kmz21ExporterPlugin(), kmz.get());
    EXPECT_EQ(*registry.exportersOfType("KMZ"), (std::vector<std::shared_ptr<KvrExporter>>{kmz}));
    // One owner is the local variable, the other the list of its type. The KMZ slot itself holds
    // no share, so the exporter lives as long as the list keeps it.
    EXPECT_EQ(kmz.use_count(), 2);
}

// ---- import

TEST(KvrPluginManagerImportTest, CleanPanelFilename)
{
    // The name is cut at the last separator after the extension's full stop: "a.b c d" loses " d"
    // and keeps " c". Without an extension nothing is cut, so "my model" keeps its space. U+E0080
    // takes two UTF-16 units, and both have to go, so the search must work on whole code points.
    // An accented letter is no separator.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"model.3ds copy", u"model.3ds"},
        {u"a.b-c", u"a.b"},
        {u"model.3ds", u"model.3ds"},
        {u"my model", u"my model"},
        {u"model", u"model"},
        {u"", u""},
        {u"a.b c d", u"a.b c"},
        // The separator sets reach beyond ASCII: a symbol, an unassigned code point, a no-break space.
        {u"plan.dwg\u00A9", u"plan.dwg"},
        {u"plan.dwg\U000E0080x", u"plan.dwg"},
        {u"plan.dwg\u00A0x", u"plan.dwg"},
        {u"plan.dwgé", u"plan.dwgé"},
        // The extension belongs to the last path component; a leading full stop starts none.
        {u"dir.x/.profile-1", u"dir.x/.profile-1"},
        {u"/a.b-c/", u"/a.b-c"},
    };
    for (const auto& [input, expected] : cases)
    {
        const platform::String cleaned = KvrPluginManager::cleanPanelFilename(platform::String(input));
        EXPECT_EQ(cleaned.units(), expected) << platform::String(input).utf8();
    }
}

TEST(KvrPluginManagerImportTest, EveryImporterLookUpFails)
{
    KvrPluginManager manager;
    EXPECT_TRUE(manager.importerIDs().empty());
    EXPECT_TRUE(manager.importerDescriptions().empty());
    EXPECT_TRUE(manager.importerAboutDescription(nullptr).empty());
    // A marker that is not null and is not to be dereferenced. It shows that a failed look-up
    // leaves the caller's pointer as it was instead of clearing it.
    KvrImporter* importer = reinterpret_cast<KvrImporter*>(&manager);
    EXPECT_FALSE(manager.setImporterPointer(&importer, "com.example.importer"));
    EXPECT_EQ(importer, reinterpret_cast<KvrImporter*>(&manager));
    // These calls return nothing to compare. The check is that each comes back with no importer to
    // be found and, where it takes a pointer, with null.
    manager.runImporterForWindow(nullptr);
    manager.doImport("/nowhere/model.kmz");
    manager.showAbout(nullptr);
    manager.runImporterOptionsDialog(nullptr);
    manager.onFormatChanged(nullptr);
}

TEST(KvrPluginManagerImportTest, TheDefaultImporterIsAUserDefault)
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    // The standard defaults are shared by the process, so the key is removed before the first
    // check and again at the end.
    defaults.removeKey(kDefaultImporterKey);
    KvrPluginManager manager;
    EXPECT_EQ(manager.defaultImporterID(), std::nullopt);
    manager.saveDefaultImporter(std::string("com.example.kmz"));
    // Reads the key by its literal name: another name would lose the choices users have already
    // saved.
    EXPECT_EQ(defaults.stringForKey("DefaultImporter"), "com.example.kmz");
    EXPECT_EQ(manager.defaultImporterID(), "com.example.kmz");
    // Saving no importer does not erase the earlier choice. An empty string in the defaults,
    // however, reads as no choice.
    manager.saveDefaultImporter(std::nullopt);
    EXPECT_EQ(manager.defaultImporterID(), "com.example.kmz");
    defaults.setString(kDefaultImporterKey, "");
    EXPECT_EQ(manager.defaultImporterID(), std::nullopt);
    defaults.removeKey(kDefaultImporterKey);
}

TEST(KvrPluginManagerImportTest, TheAccessoryViewComesFromItsNib)
{
    KvrPluginManager manager;
    ASSERT_NE(manager.accessoryView(), nullptr);
    ASSERT_NE(manager.formatPopup(), nullptr);
    ASSERT_NE(manager.imagePopUpButton(), nullptr);
    ASSERT_NE(manager.optionsButton(), nullptr);
    // The three controls have different types, so they are cast to their common base to share one
    // loop.
    for (const platform::View* control : {static_cast<const platform::View*>(manager.formatPopup()),
                                          static_cast<const platform::View*>(manager.imagePopUpButton()),
                                          static_cast<const platform::View*>(manager.optionsButton())})
        EXPECT_EQ(control->superview(), manager.accessoryView());
    EXPECT_EQ(manager.formatPopup()->action(), "onFormatChanged:");
    EXPECT_EQ(manager.formatPopup()->target(), &manager);
    EXPECT_EQ(manager.optionsButton()->action(), "runImporterOptionsDialog:");
    EXPECT_TRUE(static_cast<platform::Responder&>(manager).respondsToSelector("showAbout:"));
    // The pop-up sends itself; the manager reads its chosen item, which finds no importer.
    manager.formatPopup()->addItemWithTitle(platform::String(u"KMZ"));
    // The identifier travels in the represented object, not in the title. The true results below
    // say that the manager took the actions, not that an importer was found.
    manager.formatPopup()->itemAtIndex(0)->setRepresentedObject(
        std::make_shared<platform::String>(u"com.example.kmz"));
    EXPECT_TRUE(platform::sendAction("onFormatChanged:", &manager, manager.formatPopup()));
    EXPECT_TRUE(platform::sendAction("runImporterOptionsDialog:", &manager, manager.optionsButton()));
}

TEST(KvrPluginManagerImportTest, ThePanelShowsFoldersAndNoFile)
{
    const fs::path dir = fs::temp_directory_path() / ("kv_import_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "model.kmz") << "x";
    KvrPluginManager manager;
    platform::OpenPanel panel;
    // Folders have to stay visible so that the user can move through them. A file is shown only if
    // an importer claims it, and choosing a format changes nothing here, as its identifier leads
    // to no importer.
    EXPECT_TRUE(manager.panelShouldShowFilename(&panel, dir.string()));
    EXPECT_FALSE(manager.panelShouldShowFilename(&panel, (dir / "model.kmz").string()));
    manager.formatPopup()->addItemWithTitle(platform::String(u"KMZ"));
    manager.formatPopup()->itemAtIndex(0)->setRepresentedObject(
        std::make_shared<platform::String>(u"com.example.kmz"));
    EXPECT_FALSE(manager.panelShouldShowFilename(&panel, (dir / "model.kmz").string()));
    fs::remove_all(dir);
}

// The import scheduled by the panel's end runs on the next turn of the run loop, unless its manager goes
// first.
TEST(KvrPluginManagerImportTest, AnImportScheduledByThePanelIsCancelledWithItsManager)
{
    platform::RunLoop& loop = platform::RunLoop::main();
    loop.reset();
    // Only the loop's own work counts as having run, not window-system input.
    platform::RunLoopWaiter* pWaiter = loop.waiter();
    // The waiter is kept aside and put back at the end, because the main loop is shared with other
    // tests.
    loop.setWaiter(nullptr);
    // One pass without waiting. It answers whether anything ran, which tells a scheduled import
    // from none.
    const auto turn = [&loop] { return loop.runOnce(platform::kDefaultRunLoopMode, 0.0); };
    platform::OpenPanel panel;
    auto manager = std::make_unique<KvrPluginManager>();
    loop.runUntilIdle();
    // The second argument is the panel's result: 0 for Cancel, 1 for OK.
    manager->openPanelDidEnd(panel, 0, nullptr);
    EXPECT_FALSE(turn()) << "a cancelled panel schedules nothing";
    manager->openPanelDidEnd(panel, 1, nullptr);
    EXPECT_TRUE(turn()) << "OK schedules the import";
    EXPECT_FALSE(turn()) << "once";
    // Two imports are pending when the manager goes, and both have to be withdrawn; one left
    // behind would call into a destroyed object on the next turn.
    manager->openPanelDidEnd(panel, 1, nullptr);
    manager->openPanelDidEnd(panel, 1, nullptr);
    manager.reset();
    EXPECT_FALSE(turn()) << "the manager's imports went with it";
    loop.setWaiter(pWaiter);
    loop.reset();
}

TEST(AboutPanelBackingViewTest, FillsItsBoundsWithWhite)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 6);
    cairo_t* cr = cairo_create(surface);
    // Opaque black first, so that pixels the view leaves alone have a known value. The view is 4
    // wide on a surface of 8: columns 0 to 3 must turn white, and column 4 must stay black.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    AboutPanelBackingView view(platform::Rect{0, 0, 4, 6});
    view.drawHierarchy(cr, view.bounds());
    // Cairo may hold back drawing, so the surface is flushed before its memory is read directly.
    cairo_surface_flush(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // The stride counts bytes and may include padding, so a row begins at y * stride; an ARGB32
    // pixel takes 4 bytes. It is read as one native 32-bit number with alpha on top, hence
    // 0xFF000000 for opaque black.
    auto pixel = [&](int x, int y)
    { return *reinterpret_cast<const uint32_t*>(pixels + y * stride + x * 4); };
    for (int y = 0; y < 6; ++y)
    {
        EXPECT_EQ(pixel(0, y), 0xFFFFFFFFu) << y;
        EXPECT_EQ(pixel(3, y), 0xFFFFFFFFu) << y;
        EXPECT_EQ(pixel(4, y), 0xFF000000u) << y;
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace
