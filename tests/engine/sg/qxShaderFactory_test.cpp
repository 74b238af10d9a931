/*
 * Tests shader description files from the text on disk to the drawn pixel. The first fixture
 * points the engine at a scratch shader folder and checks how factories are found, named, cached,
 * refused and stored. The second puts an interpreted shader over such a factory and dispatches it
 * without a visual context, to see which passes and attributes come out or whether it falls back
 * to one empty pass. The last draws with a real context. In each case the folder must be resolved
 * and the classes registered before a description is interpreted.
 */
#include "engine/sg/qxShaderFactory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include "engine/attrs/qxBlendAttr.h"
#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxDisplayListAttr.h"
#include "engine/attrs/qxShaderConstantAttr.h"
#include "engine/core/qxDataList.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxDirectory.h"
#include "engine/core/qxFile.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxObjectStringMap.h"
#include "engine/core/qxRegistry.h"
#include "engine/core/qxReportHandler.h"
#include "engine/core/qxStringObj.h"
#include "engine/core/qxStringRefList.h"
#include "engine/sg/qxCamera.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxInterpretedShader.h"
#include "engine/sg/qxSgLibrary.h"
#include "engine/utils/qxDataPump.h"
#include "engine/utils/qxUtilsFields.h"
#include "engine/utils/qxValueObject.h"
#include "tests/engine/sg/qxRenderTest_helpers.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

namespace Qon::Sg
{
namespace
{

namespace fs = std::filesystem;
using Core::DazCore;

// Filled by recordReport while it is installed as the report handler; the test clears it before
// each case so that the count belongs to that case.
std::vector<std::string> warnings;
// A null text is kept as an empty string, so the report still counts.
int recordReport(Core::qxReportHandler::ReportType, const char* text)
{
    warnings.push_back(text ? text : "");
    return Core::qxReportHandler::kContinue;
}

class qxShaderFactoryTest : public qxSgEngineTest
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the buffer must be a writable array
        // and not a pointer to a literal.
        char scratch[] = "/tmp/kv_shaders_XXXXXX";
        ASSERT_NE(mkdtemp(scratch), nullptr);
        root = scratch;
        qxSgEngineTest::SetUp();
        // Comes after the base SetUp, because the folder is set through the registry of the
        // running core.
        useFolder(root);
    }
    void TearDown() override
    {
        qxSgEngineTest::TearDown();
        fs::remove_all(root);
    }
    // The key must be in the registry before resolveShaderFolder runs, since that call is what
    // turns the setting into the current shader folder.
    void useFolder(const std::string& path)
    {
        Core::qxRegistry* r = DazCore->_registry;
        r->setValue(r->findSection("Shaders", true), "shaderFilePath", path.c_str());
        qxIniShaderManager::resolveShaderFolder();
    }
    // Makes missing parent folders, so a name such as "sub/Notes.TXT" works, and truncates, so a
    // test can replace a file's text halfway through.
    void write(const std::string& name, const std::string& text)
    {
        fs::create_directories(fs::path(root + "/" + name).parent_path());
        std::ofstream(root + "/" + name, std::ios::binary | std::ios::trunc) << text;
    }
    // Builds a description that the factory accepts: [Interface] names a section, and that section
    // lists one typed attribute. The extra text goes at the end, so its keys belong to the named
    // section unless it opens a section of its own.
    static std::string glow(const char* sectionName, const std::string& more = "")
    {
        return std::string("[Interface]\nsection = ") + sectionName + "\n[" + sectionName +
               "]\nattrs = tint\ntint.type = qxColorAttr\nstrength = 3\n" + more;
    }
    // The factory is returned even when its description is refused. The verdict is in ok, which
    // the next call overwrites, so it has to be checked first.
    qxSmartPointer<qxIniShaderFactory> factory(const char* file)
    {
        auto f = qxMake<qxIniShaderFactory>();
        ok = f->setImplementationName(file);
        return f;
    }
    std::string root;
    bool ok = false;
};

TEST_F(qxShaderFactoryTest, FetchFactoryComparesNamesExactlyAndKeepsWhatItMade)
{
    qxShaderInfo* info = qxShaderInfo::getShaderInfo();
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->findFactory("empty"), nullptr);
    int listed = info->_factoryList->getCount();
    write("glow.qsd", glow("Glow"));
    // The file name matches but the section inside is "Glow" with a capital, so the lookup gives
    // null and the list keeps its length.
    EXPECT_EQ(info->fetchFactory("glow"), nullptr);
    EXPECT_EQ(info->_factoryList->getCount(), listed);

    write("glow.qsd", glow("glow"));
    qxShaderFactory* f = info->fetchFactory("glow");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getAttrCount(), 1);
    EXPECT_STREQ(f->getAttrType(0), "qxColorAttr");
    fs::remove(root + "/glow.qsd");
    EXPECT_EQ(info->fetchFactory("glow"), f); // no file read the second time
    EXPECT_EQ(info->resolve("glow"), f);
    // Unlike fetchFactory, resolve does not end in null for an unknown name: it hands back the
    // factory called "empty".
    EXPECT_EQ(info->resolve("nothing"), info->findFactory("empty"));
}

TEST_F(qxShaderFactoryTest, ShaderFolderIsFoundBelowTheWorkingFolderInAnyCase)
{
    fs::create_directories(root + "/work/ShAdErS");
    std::ofstream(root + "/work/ShAdErS/x.qsd") << "";
    qxSmartPointer<Core::qxStringObj> found = qxIniShaderManager::findShaderPath((root + "/work").c_str());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(fs::path(found->c_str()).filename(), "ShAdErS");
    // From root the shader folder is two levels down, inside work, and the search does not go that
    // deep.
    EXPECT_EQ(qxIniShaderManager::findShaderPath(root.c_str()), nullptr);
    EXPECT_EQ(qxIniShaderManager::findShaderPath(""), nullptr);

    char cwd[4096];
    // The working folder belongs to the whole process, so it is saved here and restored right
    // after the folder is resolved, ahead of the checks on the result.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir((root + "/work").c_str()), 0);
    // Without the key the working folder is searched.
    DazCore->_registry->reset();
    qxIniShaderManager::resolveShaderFolder();
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_NE(qxIniShaderManager::getShaderFolder(), nullptr);
    EXPECT_EQ(fs::path(qxIniShaderManager::getShaderFolder()->getFolderName()).filename(), "ShAdErS");
}

TEST_F(qxShaderFactoryTest, FolderPopulatesFromDescriptionFilesOnly)
{
    write("a.QSD", glow("alpha"));
    write("b.qsd", glow("beta"));
    write("c.txt", glow("gamma"));
    // Its [Interface] names a section that the file lacks, so it adds nothing to the list.
    write("d.qsd", "[Interface]\nsection = missing\n"); // refused, dropped
    qxShaderInfo* info = qxShaderInfo::getShaderInfo();
    int listed = info->_factoryList->getCount();
    qxIniShaderManager::fullyPopulateFactoryList();
    // Two of the four files count: a.QSD, whose extension is in capitals, and b.qsd. They are
    // listed under their section names, alpha and beta, not under their file names.
    EXPECT_EQ(info->_factoryList->getCount(), listed + 2);
    EXPECT_NE(info->findFactory("alpha"), nullptr);
    EXPECT_NE(info->findFactory("beta"), nullptr);
    EXPECT_EQ(info->findFactory("gamma"), nullptr);
    // Registering the same shader name again replaces the listed factory.
    qxShaderFactory* before = info->findFactory("beta");
    qxIniShaderManager::fullyPopulateFactoryList();
    EXPECT_EQ(info->_factoryList->getCount(), listed + 2);
    // The length stays the same while the entry changes. The old pointer serves only as an address
    // to compare with and is not followed.
    EXPECT_NE(info->findFactory("beta"), before);
}

TEST_F(qxShaderFactoryTest, CacheReadsAFileOnceUntilCachingStops)
{
    write("glow.qsd", glow("glow"));
    write("text.txt", "first");
    auto f = factory("glow.qsd");
    ASSERT_TRUE(ok);
    f->setFileCachingMode(qxShaderFactory::NON_PERSISTENT_CACHE);
    EXPECT_STREQ(f->loadTextFile("text.txt")->c_str(), "first");
    write("text.txt", "second");
    // The file on disk already says "second", so "first" can only have come from the cache.
    EXPECT_STREQ(f->loadTextFile("text.txt")->c_str(), "first");
    auto r1 = f->loadRegistryFile("glow.qsd");
    auto r2 = f->loadRegistryFile("glow.qsd");
    ASSERT_TRUE(r1 && r2);
    // Two loads give two registry objects, so a caller can change its own without touching
    // another's; the next check shows that the second one has its contents too.
    EXPECT_NE(r1.get(), r2.get());
    EXPECT_NE(r2->findSection("glow", false), -1);
    f->setFileCachingMode(qxShaderFactory::NO_CACHING);
    // Turning caching off also empties the cache, which is why the next load sees the new text.
    EXPECT_EQ(f->_fileCache->getCount(), 0);
    EXPECT_STREQ(f->loadTextFile("text.txt")->c_str(), "second");
}

TEST_F(qxShaderFactoryTest, InterfaceComesFromTheFileItNames)
{
    write("impl.qsd", "[Interface]\nfileName = iface.qsd\nsection = outer\n");
    write("iface.qsd", glow("outer"));
    auto f = factory("impl.qsd");
    ASSERT_TRUE(ok);
    // The name comes from the section in iface.qsd. The implementation file gives only the file
    // and section to look for.
    EXPECT_STREQ(f->getName(), "outer");
    EXPECT_NE(f->_interface, f->_implementation);
    EXPECT_STREQ(f->getInterfaceParameterString("strength")->c_str(), "3");
    EXPECT_EQ(f->getInterfaceParameterString("absent"), nullptr);

    // Naming the implementation file itself uses the same registry.
    write("self.qsd", glow("self", "[Interface]\nfileName = self.qsd\n"));
    auto g = factory("self.qsd");
    ASSERT_TRUE(ok);
    EXPECT_EQ(g->_interface, g->_implementation);
}

TEST_F(qxShaderFactoryTest, DescriptionsAreRefusedOrTrimmedWithReasons)
{
    struct Case
    {
        const char* what;
        const char* text;
        bool accepted;
    };
    // The first four cases each lack one thing the factory insists on, and all are refused. The
    // last is only trimmed: "a" has no type and is dropped with a single warning, while "b" stays,
    // so one attribute is left.
    const Case cases[] = {
        {"no Interface section", "[glow]\nattrs = a\n", false},
        {"no section key", "[Interface]\n[glow]\nattrs = a\n", false},
        {"interface section missing", "[Interface]\nsection = other\n", false},
        {"no attrs key", "[Interface]\nsection = glow\n[glow]\nx = 1\n", false},
        {"typeless attribute", "[Interface]\nsection = glow\n[glow]\nattrs = a, b\nb.type = qxColorAttr\n",
         true},
    };
    // The handler is a single global pointer, so the old one is kept and put back after the loop.
    Core::qxReportHandler::HandlerFunction saved = Core::qxReportHandler::_Handler;
    Core::qxReportHandler::_Handler = &recordReport;
    for (const Case& c : cases)
    {
        warnings.clear();
        write("glow.qsd", c.text);
        auto f = factory("glow.qsd");
        EXPECT_EQ(ok, c.accepted) << c.what;
        if (ok)
        {
            EXPECT_EQ(f->getAttrCount(), 1);
            EXPECT_STREQ(f->getAttrName(0), "b");
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find("attr \"a\" has no type.  Ignoring."), std::string::npos);
        }
    }
    Core::qxReportHandler::_Handler = saved;
}

TEST_F(qxShaderFactoryTest, NamesStayInsideTheShaderFolder)
{
    write("glow.qsd", glow("glow"));
    write("sub/Notes.TXT", "inside");
    write("twice/a.txt", "1");
    write("twice/A.txt", "2");
    fs::create_directories(root + "/dir.txt");
    // This file really exists, so a null result for it means that the name was refused and not
    // that the file was missing.
    std::ofstream(root + "/../kv_outside.txt") << "outside";
    auto f = factory("glow.qsd");
    ASSERT_TRUE(ok);
    struct Case
    {
        const char* name;
        const char* text; // null: refused
    };
    // An exact match wins over one that ignores case. So "SUB/notes.txt" finds sub/Notes.TXT, and
    // "twice/a.txt" gives "1" although A.txt lies beside it. "twice/A.TXT" equals neither of the
    // two exactly and both of them loosely, so it is refused. A path with ".." is refused even
    // when it would end inside the folder, as are absolute paths, folders and the empty name.
    const Case cases[] = {
        {"sub/Notes.TXT", "inside"},  {"SUB/notes.txt", "inside"},    {"twice/a.txt", "1"},
        {"twice/A.TXT", nullptr},     {"../kv_outside.txt", nullptr}, {"/etc/hostname", nullptr},
        {"sub/../glow.qsd", nullptr}, {"dir.txt", nullptr},           {"", nullptr},
    };
    for (const Case& c : cases)
    {
        qxSmartPointer<Core::qxStringObj> s = f->loadTextFile(c.name);
        if (c.text)
        {
            ASSERT_NE(s, nullptr) << c.name;
            EXPECT_STREQ(s->c_str(), c.text) << c.name;
        }
        else
            EXPECT_EQ(s, nullptr) << c.name;
    }
    fs::remove(root + "/../kv_outside.txt");
    // Too large a file is not read.
    write("big.txt", std::string((size_t)kMaxShaderFileSize + 1, 'x'));
    // The file is one byte over kMaxShaderFileSize, which is enough for it to be turned down.
    EXPECT_EQ(f->loadTextFile("big.txt"), nullptr);
}

TEST_F(qxShaderFactoryTest, OnlyFactoriesThatNeedTheirFilesAreStoredByName)
{
    write("glow.qsd", glow("glow"));
    qxShaderInfo* info = qxShaderInfo::getShaderInfo();
    qxShaderFactory* f = info->fetchFactory("glow");
    ASSERT_NE(f, nullptr);
    auto directory = qxMake<Core::qxDirectory>();
    auto stranger = qxMake<qxIniShaderFactory>();
    // This factory was made directly and given no description, so there is no file to find it by
    // again.
    EXPECT_FALSE(info->attemptResolve(directory, stranger.get()));
    f->setFileCachingMode(qxShaderFactory::PERSISTENT_CACHE);
    // The same factory is refused in one caching mode and accepted in the other. With a persistent
    // cache it carries its files along; without one it has to be found again by name.
    EXPECT_FALSE(info->attemptResolve(directory, f));
    f->setFileCachingMode(qxShaderFactory::NON_PERSISTENT_CACHE);
    EXPECT_TRUE(info->attemptResolve(directory, f));
}

// ---- the interpreter

class qxInterpretedShaderTest : public qxShaderFactoryTest
{
protected:
    void SetUp() override
    {
        qxShaderFactoryTest::SetUp();
        if (IsSkipped())
            return;
        // Descriptions make objects only of registered classes: the attributes and value objects too.
        qxDazRegisterForQXBFiles();
        traversal = qxMake<qxCommonTraversal>();
        // No drawing happens in these tests: they look at the passes that were built, so the
        // traversal runs without a visual context.
        traversal->setVisualContext(nullptr);
    }
    void TearDown() override
    {
        // Let go before the base class shuts down the core it was made in.
        traversal = nullptr;
        qxShaderFactoryTest::TearDown();
    }
    // An interpreted shader with one child over a description of one section list.
    qxSmartPointer<qxInterpretedShader> shaderFor(const std::string& sections,
                                                  qxSmartPointer<qxIniShaderFactory>* keep = nullptr)
    {
        // The caller's text supplies [configuration] and the sections it leads to. The attribute
        // "a" has no type, which does not get the description refused.
        write("fx.qsd", "[Interface]\nsection = fx\n[fx]\nattrs = a\n" + sections);
        auto f = factory("fx.qsd");
        EXPECT_TRUE(ok);
        auto shader = qxMake<qxInterpretedShader>();
        auto data = qxMake<qxInterpretedShaderData>();
        data->setFactory(f);
        shader->setShaderData(data);
        // Called once the data and its factory are in place, so that the next dispatch configures
        // the shader from them.
        shader->reset();
        shader->appendChild(qxMake<qxCamera>());
        if (keep)
            *keep = f;
        return shader;
    }
    qxSmartPointer<qxCommonTraversal> traversal;
};

// Ends inside the [tint] section, so keys added after it belong to tint. The sharing test uses
// this to append "const = false".
const char* const kTint = "[tint]\ntype = qxColorAttr\nfields = _color\n_color.value = 0.5 0.25 1 1\n";

TEST_F(qxInterpretedShaderTest, DescriptionsConfigureOrFallBack)
{
    // The pass count holds for failed cases as well: the fallback has one pass, however many the
    // description listed.
    struct Case
    {
        const char* what;
        std::string sections;
        bool configured;
        int passes;
    };
    const std::string config = "[configuration]\nimplementation = i\n";
    // A single bad part drops the whole configuration. With "passes = p, q" and no [q], the good
    // pass p is not kept either. A plain pushAttrs list needs a matching popAttrs, but a key
    // ending in ".file" does not count as such a list, so attrs alone fills that pass. In the
    // cycle, a asks for b and b asks for a again; this must end in the fallback and not in endless
    // recursion.
    const Case cases[] = {
        {"one pass through attrs", config + "[i]\npasses = p\n[p]\nattrs = tint\n" + kTint, true, 1},
        {"push and pop", config + "[i]\npasses = p, p\n[p]\npushAttrs = tint\npopAttrs = tint\n" + kTint,
         true, 2},
        {"push without pop", config + "[i]\npasses = p\n[p]\npushAttrs = tint\n" + kTint, false, 1},
        {"only a .file push list",
         config + "[i]\npasses = p\n[p]\npushAttrs.file = x.txt\nattrs = tint\n" + kTint, true, 1},
        {"value and user value",
         config + "[i]\npasses = p\n[p]\nattrs = t\n[t]\ntype = qxColorAttr\nfields = _color\n_color.value = "
                  "1 1 1 1\n_color.userValue = u\n",
         false, 1},
        {"listed field without value",
         config + "[i]\npasses = p\n[p]\nattrs = t\n[t]\ntype = qxColorAttr\nfields = _color\n", false, 1},
        {"unknown field",
         config + "[i]\npasses = p\n[p]\nattrs = t\n[t]\ntype = qxColorAttr\nfields = "
                  "_nothing\n_nothing.value = 1\n",
         false, 1},
        {"unregistered class", config + "[i]\npasses = p\n[p]\nattrs = t\n[t]\ntype = qxNoSuchAttr\n", false,
         1},
        {"machinery class", config + "[i]\npasses = p\n[p]\nattrs = t\n[t]\ntype = qxMallocMemoryPool\n",
         false, 1},
        {"missing implementation", config, false, 1},
        {"missing pass section", config + "[i]\npasses = p, q\n[p]\nattrs = tint\n" + kTint, false, 1},
        {"self-naming section",
         config + "[i]\npasses = p\n[p]\nattrs = t\n[t]\ntype = qxAttrList\nfields = x\nx.value = t\n", false,
         1},
        {"cycle of two",
         config + "[i]\npasses = p\n[p]\nattrs = a\n[a]\ntype = qxLightStateAttr\nfields = "
                  "_light\n_light.value = b\n[b]\ntype = qxLightAttr\nfields = _x\n_x.value = a\n",
         false, 1},
    };
    for (const Case& c : cases)
    {
        auto shader = shaderFor(c.sections);
        traversal->dispatch(shader);
        EXPECT_EQ(shader->_configured, c.configured) << c.what;
        ASSERT_EQ(shader->_shaderData->getPassCount(), c.passes) << c.what;
        if (!c.configured)
        {
            // The fallback: one empty pass, the interpreted processor again, tried on the next frame.
            EXPECT_EQ(shader->_shaderData->getPushList(0)->getCount(), 0) << c.what;
            EXPECT_TRUE(shader->configureRequired()) << c.what;
        }
        else
        {
            // Each case that configures puts tint first in its first pass, so entry 0 is the
            // colour from kTint.
            auto* tint = Attrs::qxColorAttr::dynamicCast(shader->_shaderData->getPushList(0)->get(0));
            ASSERT_NE(tint, nullptr) << c.what;
            EXPECT_EQ(tint->_color, Math::qxVec4f(0.5f, 0.25f, 1, 1)) << c.what;
        }
    }
}

TEST_F(qxInterpretedShaderTest, ConstantSectionsAreSharedByName)
{
    // Both passes name the same section. By default they get the same object, so a change made
    // through one pass shows in the other; "const = false" gives each pass its own.
    for (bool shared : {true, false})
    {
        std::string sections = std::string("[configuration]\nimplementation = i\n[i]\npasses = p, "
                                           "q\n[p]\nattrs = tint\n[q]\nattrs = tint\n") +
                               kTint + (shared ? "" : "const = false\n");
        auto shader = shaderFor(sections);
        traversal->dispatch(shader);
        ASSERT_TRUE(shader->_configured);
        qxShaderData* D = shader->_shaderData;
        EXPECT_EQ(D->getPushList(0)->get(0) == D->getPushList(1)->get(0), shared);
    }
}

TEST_F(qxInterpretedShaderTest, UserValuesChildListsEnumsAndProcessorFields)
{
    qxSmartPointer<qxIniShaderFactory> f;
    // Values arrive here in four ways: a mapped user object for the colour, an enumerator's name,
    // a plain number, and the built-in name shader_childList, which stands for the shader's own
    // children.
    auto shader = shaderFor(
        "[configuration]\nimplementation = i\n[i]\npasses = p\nprocessor = proc\nuseRenderPackage = true\n"
        "[proc]\ntype = qxCartoonProbeProcessor\n"
        "[p]\nattrs = tint, blend\nchildNodes.userValue = shader_childList\n"
        "[blend]\ntype = qxBlendFunctionAttr\nfields = _src, _dst\n_src.value = "
        "QX_GFX_BLENDING_FUNCTION_DST_COLOR\n_dst.value = 1\n"
        "[tint]\ntype = qxColorAttr\nfields = _color\n_color.userValue = mine\n",
        &f);
    auto mine = qxMake<Utils::qxVec4fObject>();
    mine->_value = Math::qxVec4f(0, 1, 0, 1);
    // Mapped before the dispatch, since the names are looked up while the shader is being
    // configured.
    shader->getInterpretedData()->mapObject("mine", mine);
    traversal->dispatch(shader);
    ASSERT_TRUE(shader->_configured);
    qxShaderData* D = shader->_shaderData;
    EXPECT_EQ(D->getChildList(0), shader->_childList);
    auto* tint = Attrs::qxColorAttr::dynamicCast(D->getPushList(0)->get(0));
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->_color, Math::qxVec4f(0, 1, 0, 1));
    auto* blend = Attrs::qxBlendFunctionAttr::dynamicCast(D->getPushList(0)->get(1));
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(blend->_src, 8); // by its name
    EXPECT_EQ(blend->_dst, 1);
    // An unregistered processor class gives the plain processor; the passes are still read.
    EXPECT_TRUE(shader->_processor->isOfExactType(qxShaderProcessor::_Meta));
    EXPECT_TRUE(shader->getRenderPackageState());
}

} // namespace

// A holder of value lists no registered class offers together: compound values with and without
// raw pointers, and strings.
class qxListHolderProbe : public Core::qxObject
{
    QX_DECLARE_CLASS(qxListHolderProbe)
public:
    qxListHolderProbe() {}
    static void dazRegisterInitialize();
    static Core::qxMetaField* k_descriptors;
    static Core::qxMetaField* k_dependencies;
    static Core::qxMetaField* k_names;
    Core::qxMemoryDescriptorList* _descriptors;
    Core::qxDependencyList* _dependencies;
    Core::qxStringRefList* _names;
};

Core::qxMetaField* qxListHolderProbe::k_descriptors = nullptr;
Core::qxMetaField* qxListHolderProbe::k_dependencies = nullptr;
Core::qxMetaField* qxListHolderProbe::k_names = nullptr;
QX_IMPLEMENT_CLASS(qxListHolderProbe, Core::qxObject, &qxListHolderProbe::dazRegisterInitialize, nullptr,
                   nullptr)

void qxListHolderProbe::dazRegisterInitialize()
{
    static const Core::qxFieldDeclaration fields[] = {
        QX_FIELD(qxListHolderProbe, _descriptors, Core::qxObjectRefMetaField),
        QX_FIELD(qxListHolderProbe, _dependencies, Core::qxObjectRefMetaField),
        QX_FIELD(qxListHolderProbe, _names, Core::qxObjectRefMetaField),
    };
    // The numbers passed to field follow the order of the table above, so moving or inserting an
    // entry means changing them too. Each reference is tied to its list class before complete is
    // called.
    Core::qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), Core::qxMemoryDescriptorList::getClassTypeSafe(), false);
    Utils::qxRestrictReference(declared.field(1), Core::qxDependencyList::getClassTypeSafe(), false);
    Utils::qxRestrictReference(declared.field(2), Core::qxStringRefList::getClassTypeSafe(), false);
    declared.complete();
}

namespace
{

TEST_F(qxInterpretedShaderTest, ListValuesOfPlainAndCompoundElements)
{
    qxListHolderProbe::dazRegister();
    struct Case
    {
        const char* what;
        std::string sections;
        // Where this is false no object may come out, and check is null because it is not called.
        bool made;
        std::function<void(Core::qxObject*)> check;
    };
    // Commas part the elements of a list and spaces do not: "1 2 3, 4 5 6" gives two vectors, and
    // "alpha, beta gamma" gives two strings. A compound element is the name of a section, which
    // may be used more than once, so "d1, d2, d1" gives three elements. The value 4000000000 is
    // above the largest signed 32-bit number, 2147483647, and must come through as unsigned.
    const Case cases[] = {
        {"floats and longs",
         "[o]\ntype = qxDataPumpFloatSource\nfields = _floatList, _timeList\n_floatList.value = 0.5, -2, "
         "3.25\n_timeList.value = 0, 10, 20\n",
         true,
         [](Core::qxObject* o)
         {
             auto* s = Utils::qxDataPumpFloatSource::dynamicCast(o);
             ASSERT_EQ(s->_floatList->getCount(), 3);
             EXPECT_EQ(s->_floatList->get(0), 0.5f);
             EXPECT_EQ(s->_floatList->get(1), -2.0f);
             EXPECT_EQ(s->_floatList->get(2), 3.25f);
             ASSERT_EQ(s->_timeList->getCount(), 3);
             EXPECT_EQ(s->_timeList->get(2), 20LL);
         }},
        {"vectors", "[o]\ntype = qxDataPumpVec3fSource\nfields = _v3fList\n_v3fList.value = 1 2 3, 4 5 6\n",
         true,
         [](Core::qxObject* o)
         {
             auto* list = Utils::qxDataPumpVec3fSource::dynamicCast(o)->getValueList();
             ASSERT_EQ(list->getCount(), 2);
             EXPECT_EQ(list->get(0), Math::qxVec3f(1, 2, 3));
             EXPECT_EQ(list->get(1), Math::qxVec3f(4, 5, 6));
         }},
        {"compound elements from their sections",
         "[o]\ntype = qxListHolderProbe\nfields = _descriptors\n_descriptors.value = d1, d2, d1\n"
         "[d1]\n_sizeAndStatus = 7\n[d2]\n_sizeAndStatus = 4000000000\n",
         true,
         [](Core::qxObject* o)
         {
             auto* list = static_cast<qxListHolderProbe*>(o)->_descriptors;
             ASSERT_EQ(list->getCount(), 3);
             EXPECT_EQ(list->get(0)._sizeAndStatus, 7u);
             EXPECT_EQ(list->get(1)._sizeAndStatus, 4000000000u);
             EXPECT_EQ(list->get(2)._sizeAndStatus, 7u);
         }},
        {"compound element without its section",
         "[o]\ntype = qxListHolderProbe\nfields = _descriptors\n_descriptors.value = d1, none\n"
         "[d1]\n_sizeAndStatus = 7\n",
         false, nullptr},
        {"compound element holding raw pointers",
         "[o]\ntype = qxListHolderProbe\nfields = _dependencies\n_dependencies.value = d\n[d]\n_before = "
         "1234\n",
         false, nullptr},
        {"strings", "[o]\ntype = qxListHolderProbe\nfields = _names\n_names.value = alpha, beta gamma\n",
         true,
         [](Core::qxObject* o)
         {
             auto* list = static_cast<qxListHolderProbe*>(o)->_names;
             ASSERT_EQ(list->getCount(), 2);
             EXPECT_STREQ(list->get(1).c_str(), "beta gamma");
         }},
    };
    for (const Case& c : cases)
    {
        write("lists.qsd", "[Interface]\nsection = fx\n[fx]\nattrs = a\n" + c.sections);
        auto f = factory("lists.qsd");
        // generateObject looks up the section "o" in the implementation file, so that file has to
        // be loaded first.
        ASSERT_TRUE(ok && f->loadImplementationFile(true)) << c.what;
        // The test calls generateObject on its own, so it supplies the pool through _mp and clears
        // it again straight after.
        f->_mp = f->getMemoryPool();
        qxSmartPointer<Core::qxObject> o = f->generateObject("o", true);
        f->_mp = nullptr;
        ASSERT_EQ(o != nullptr, c.made) << c.what;
        if (o)
        {
            // The checks run inside a lambda, so the trace is what puts the case's name on their
            // failures.
            SCOPED_TRACE(c.what);
            c.check(o.get());
        }
    }
}

TEST_F(qxInterpretedShaderTest, UserParametersReachTheDriverRules)
{
    // The rule overrides the implementation named in the description. With level at 2 the choice
    // moves from "one" to "two", whose list "p, p" gives two passes.
    write("rules.txt", "USER_INT(level) = 2 { SETTINGS { implementation = two } }\n");
    auto shader = shaderFor("[configuration]\nfileName = rules.txt\nimplementation = one\n"
                            "[one]\npasses = p\n[two]\npasses = p, p\n[p]\nattrs = tint\n" +
                            std::string(kTint));
    auto level = qxMake<Utils::qxIntObject>();
    level->_value = 2;
    shader->getInterpretedData()->mapObject("level", level);
    traversal->dispatch(shader);
    ASSERT_TRUE(shader->_configured);
    EXPECT_EQ(shader->_shaderData->getPassCount(), 2);

    // The shader holds the mapped object itself, so a new value needs no second mapping. The reset
    // makes the next dispatch configure again; with level at 1 the rule no longer applies and
    // "one" gives a single pass.
    level->_value = 1;
    shader->reset();
    traversal->dispatch(shader);
    EXPECT_EQ(shader->_shaderData->getPassCount(), 1);
}

TEST_F(qxInterpretedShaderTest, DataPumpsAnimateFieldsOnTheTraversalClock)
{
    // The field takes its value from the user name "height". A pump is tied to the same field by
    // the name with "_dataPump" added, so both names must change together.
    const std::string sections =
        "[configuration]\nimplementation = i\n[i]\npasses = p\n[p]\nattrs = level\n"
        "[level]\ntype = qxFloatConstantAttr\nfields = _value\n_value.userValue = height\n";
    auto source = qxMake<Utils::qxDataPumpFloatSource>();
    auto times = qxMake<Core::qxLongList>();
    // Times and values pair up by index: 0 at time 0 and 4 at time 10. Halfway, at time 5, the
    // linear pump gives 0 + 4 * 5 / 10 = 2.
    times->append(0LL);
    times->append(10LL);
    source->setTimeList(times);
    auto values = qxMake<Core::qxFloatList>();
    values->append(0.0f);
    values->append(4.0f);
    source->setFloatList(values);
    for (bool rightKind : {true, false})
    {
        auto shader = shaderFor(sections);
        auto height = qxMake<Utils::qxFloatObject>();
        height->_value = 1.5f;
        shader->getInterpretedData()->mapObject("height", height);
        qxSmartPointer<Utils::qxDataPumpInterface> pump;
        if (rightKind)
        {
            auto linear = qxMake<Utils::qxDataPumpFloatLinearInterface>();
            linear->setDataPumpSource(source);
            pump = linear.get();
        }
        else
            pump = qxMake<Utils::qxDataPumpVec3fLinearInterface>().get();
        // On the second round the pump produces three-component vectors for a single float field,
        // and the shader must then fall back.
        shader->getInterpretedData()->mapObject("height_dataPump", pump);
        traversal->pushTime(5);
        traversal->dispatch(shader);
        traversal->popTime();
        EXPECT_EQ(shader->_configured, rightKind);
        if (!rightKind)
            continue;
        auto* level = Attrs::qxFloatConstantAttr::dynamicCast(shader->_shaderData->getPushList(0)->get(0));
        ASSERT_NE(level, nullptr);
        ASSERT_NE(shader->_dataPumpManager, nullptr);
        EXPECT_FLOAT_EQ(level->_value, 2.0f); // set to 1.5 at once, pumped to 2 at time 5
        traversal->pushTime(10);
        traversal->dispatch(shader);
        traversal->popTime();
        // The same attribute object is read again without a reset: the pump writes the value at
        // time 10 into the attribute that is already in the pass.
        EXPECT_FLOAT_EQ(level->_value, 4.0f);
    }
}

// ---- drawing

class qxInterpretedShaderGLTest : public qxRenderGLTest
{
protected:
    void SetUp() override
    {
        qxRenderGLTest::SetUp();
        // A skip in the base SetUp does not end this function, so it must return by itself. The
        // root then stays empty, which TearDown checks before it removes anything.
        if (IsSkipped())
            return;
        char scratch[] = "/tmp/kv_shaders_XXXXXX";
        ASSERT_NE(mkdtemp(scratch), nullptr);
        root = scratch;
        qxDazRegisterForQXBFiles();
        Core::qxRegistry* r = DazCore->_registry;
        r->setValue(r->findSection("Shaders", true), "shaderFilePath", root.c_str());
        qxIniShaderManager::resolveShaderFolder();
    }
    void TearDown() override
    {
        if (!root.empty())
            fs::remove_all(root);
        // The constant classes keep one class-wide table in the context that drew last: it goes
        // before the context does.
        if (context)
        {
            // A temporary instance is enough to reach the table, as it belongs to the class and
            // not to the object.
            qxMake<Attrs::qxFloatConstantAttr>()->reset();
            qxMake<Attrs::qxVectorConstantAttr>()->reset();
            qxMake<Attrs::qxMatrixConstantAttr>()->reset();
        }
        qxRenderGLTest::TearDown();
    }
    std::string root;
};

TEST_F(qxInterpretedShaderGLTest, TwoAdditivePassesDoubleAPixel)
{
    // Pass p is listed twice, so the quad is drawn twice. Blending with ONE and ONE adds source to
    // destination: 0.25 on black, then 0.25 more, makes 0.5. The depth test is off because the
    // second quad lies at exactly the depth of the first and could otherwise be rejected.
    std::ofstream(root + "/add.qsd")
        << "[Interface]\nsection = add\n[add]\nattrs = a\n[configuration]\nimplementation = i\n"
           "[i]\npasses = p, p\n[p]\nattrs = grey, on, sum, flat\n"
           "[flat]\ntype = qxDepthStateAttr\nfields = _enabled\n_enabled.value = false\n"
           "[grey]\ntype = qxColorAttr\nfields = _color\n_color.value = 0.25 0.25 0.25 1\n"
           "[on]\ntype = qxBlendStateAttr\nfields = _enabled\n_enabled.value = true\n"
           "[sum]\ntype = qxBlendFunctionAttr\nfields = _src, _dst\n"
           "_src.value = QX_GFX_BLENDING_FUNCTION_ONE\n_dst.value = QX_GFX_BLENDING_FUNCTION_ONE\n";
    auto factory = qxMake<qxIniShaderFactory>();
    ASSERT_TRUE(factory->setImplementationName("add.qsd"));
    auto shader = qxMake<qxInterpretedShader>();
    auto data = qxMake<qxInterpretedShaderData>();
    data->setFactory(factory);
    shader->setShaderData(data);
    shader->reset();
    shader->appendChild(qxMakeQuad(0.5f));
    auto traversal = qxMake<qxCommonTraversal>();
    ASSERT_NE(traversal->setVisualContext(context), 0);
    clear();
    traversal->reset();
    // The traversal only collects the draws into its output; they reach the context when that
    // output is applied on the next line.
    traversal->apply(shader);
    traversal->getOutput()->apply(context.get());
    ASSERT_TRUE(shader->_configured);
    auto image = readPixels();
    Math::qxVec4f p = pixel(image, kSize / 2, kSize / 2);
    // The tolerance is two steps of an 8-bit channel, far less than the gap to 0.25 that a single
    // pass would leave.
    EXPECT_NEAR(p.x, 0.5f, 2.0f / 255);
    EXPECT_NEAR(p.z, 0.5f, 2.0f / 255);
    // A pixel near the corner lies outside the quad and keeps the cleared value, so the sum at the
    // centre does come from the quad.
    EXPECT_EQ(pixel(image, 2, 2).x, 0.0f);
}

} // namespace
} // namespace Qon::Sg
