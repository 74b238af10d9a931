#include "app/colors/korvantacolorlist.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/common/korvantacolor.h"
#include "foundation/CString.h"
#include "image/fileimage.h"
#include "model/entity/attributecontainer.h"
#include "model/entity/attributenamed.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialpersister.h"
#include "model/materials/texture.h"
#include "model/undo/undomanager.h"
#include "platform/application/alert.h"
#include "platform/base/log.h"
#include "platform/base/notifications.h"
#include "platform/base/platformnotifications.h"
#include "platform/colors/colorpanel.h"
#include "tests/support/modeheld.h"
#include "tests/support/modelhost_helpers.h"
#include "tests/support/supportfolders_helpers.h"

namespace fs = std::filesystem;

namespace
{

// Material files need a thumbnail; a small swatch of the material's colour does.
CDib* SwatchOf(CMaterial* pMaterial)
{
    const tavrel::utils::CColor color = pMaterial->GetColor();
    std::vector<unsigned char> pixels(8 * 8 * 3);
    for (size_t i = 0; i < pixels.size(); i += 3)
    {
        pixels[i] = color.GetRed();
        pixels[i + 1] = color.GetGreen();
        pixels[i + 2] = color.GetBlue();
    }
    auto* pDib = new CDib;
    pDib->Create(8, 8, 24, pixels.data(), 1.0);
    return pDib;
}

CString Text(const fs::path& path)
{
    return kvtest::PathText(path);
}

// A texture of 16 x 8 pixels: red on the left half, blue on the right.
CTexture* MakeTexture(const char16_t* fileName, double xScale, double yScale)
{
    std::vector<unsigned char> pixels(16 * 8 * 3, 0);
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 16; ++x)
        {
            unsigned char* p = &pixels[static_cast<size_t>((y * 16 + x) * 3)];
            p[x < 8 ? 0 : 2] = 255;
        }
    }
    auto* pDib = new CDib;
    pDib->Create(16, 8, 24, pixels.data(), 1.0);
    return new CTexture(fileName, pDib, xScale, yScale);
}

struct MaterialSpec
{
    const char16_t* name;
    tavrel::utils::CColor color;
    double transparency = 0.0;
    bool useTransparency = false;
    int type = kMaterialColor;
    int colorizeType = 0;
    // A dictionary "Supplier" with the name "Acme".
    bool withSupplier = false;
};

// Writes the material file of the spec; textured kinds get the red and blue texture.
void WriteMaterial(const fs::path& path, const MaterialSpec& spec)
{
    CUndoSuspend suspend;
    auto* pMaterial = new CMaterial;
    pMaterial->SetName(spec.name);
    pMaterial->SetColor(spec.color);
    pMaterial->SetTransparency(spec.transparency);
    pMaterial->SetUseTransparency(spec.useTransparency);
    if (spec.type != kMaterialColor)
        pMaterial->SetTexture(MakeTexture(u"stripes.png", 24.0, 12.0));
    pMaterial->SetType(spec.type);
    pMaterial->SetColorizeType(spec.colorizeType);
    if (spec.withSupplier)
    {
        auto* pSupplier = new CAttributeNamed(u"Supplier");
        pSupplier->SetValue(CString(u"Name"), tavrel::utils::CTypedValue(CString(u"Acme")));
        pMaterial->AddAttribute(pSupplier);
    }
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(SaveMaterialFile(pMaterial, Text(path))) << path;
    pMaterial->DiscardOwnedObjects(true);
    pMaterial->Erase();
}

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> FileNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Counts the list-change notifications of one list while it lives.
class ChangeCounter
{
public:
    explicit ChangeCounter(const platform::ColorList* pList)
    {
        platform::NotificationCenter::defaultCenter().addObserver(
            this, [this](const platform::Notification&) { ++count; },
            platform::notification::kColorListDidChange, pList);
    }
    ~ChangeCounter() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
    int count = 0;
};

class KorvantaColorListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_scope = std::make_unique<kvtest::SupportFoldersScope>(
            fs::temp_directory_path() / ("kv_clists_" + std::to_string(::getpid()) + "_" + info->name()));
        m_scope->SetEnvironment("HOME", m_scope->Folder().string());
        m_pHost = std::make_unique<kvtest::FunctionModelHost>(&SwatchOf);
        m_user = m_scope->UserFolder() / "Materials";
        m_machine = m_scope->Folder() / "machine" / "Qelmar Korvanta 7" / "Korvanta" / "Materials";
        fs::create_directories(m_user);
        platform::clearAlertAnswers();
    }
    void TearDown() override
    {
        platform::ColorPanel::reset();
        m_pHost.reset();
        // Folders made read-only by a test must not stop the clean-up.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_scope->Folder()))
        {
            if (entry.is_directory())
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        }
        m_scope.reset();
    }

    std::unique_ptr<kvtest::SupportFoldersScope> m_scope;
    std::unique_ptr<kvtest::FunctionModelHost> m_pHost;
    fs::path m_user;
    fs::path m_machine;
};

} // namespace

// Only visible material files directly inside a library folder are its colours; only visible folders
// directly inside "Materials" are libraries.
TEST_F(KorvantaColorListTest, LibraryFolderListsItsMaterialFilesOnly)
{
    const fs::path bricks = m_user / "Bricks";
    WriteMaterial(bricks / "Red.kvm", {u"Red", tavrel::utils::CColor(200, 30, 20, 255)});
    WriteMaterial(bricks / ".hidden.kvm", {u"Hidden", tavrel::utils::CColor(1, 2, 3, 255)});
    // A later file of the same material name: a key stands for one colour, the first file's.
    WriteMaterial(bricks / "Scarlet.KVM", {u"Red", tavrel::utils::CColor(0, 0, 0, 255)});
    kvtest::WriteTextFile(bricks / "notes.txt", "not a material");
    WriteMaterial(bricks / "Old" / "Brown.kvm", {u"Brown", tavrel::utils::CColor(90, 60, 30, 255)});
    WriteMaterial(m_user / ".Trash" / "Gone.kvm", {u"Gone", tavrel::utils::CColor(9, 9, 9, 255)});

    EXPECT_EQ(KorvantaColorList::allMaterialLibraries(), std::vector<std::string>{bricks.string()});

    std::shared_ptr<KorvantaColorList> list = KorvantaColorList::listForKvmDir(bricks.string());
    EXPECT_EQ(list->name(), "Bricks");
    EXPECT_FALSE(list->kvmDirLoaded());
    ChangeCounter changes(list.get());
    EXPECT_EQ(list->allKeys(), std::vector<std::string>{"Red"});
    EXPECT_TRUE(list->kvmDirLoaded());
    EXPECT_EQ(changes.count, 0);

    std::shared_ptr<KorvantaColor> red = AsKorvantaColor(list->colorWithKey("Red"));
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->materialType(), kMaterialColor);
    EXPECT_NEAR(red->redComponent(), 200 / 255.0, 1e-6);
    EXPECT_NEAR(red->greenComponent(), 30 / 255.0, 1e-6);
    EXPECT_NEAR(red->blueComponent(), 20 / 255.0, 1e-6);
    EXPECT_EQ(red->alphaComponent(), 1.0);
    EXPECT_EQ(red->material(), nullptr);
}

// The user's libraries come before the machine's; each "Materials" folder in name order.
TEST_F(KorvantaColorListTest, LibrariesOfTheUserComeFirst)
{
    WriteMaterial(m_machine / "Stones" / "Slate.kvm", {u"Slate", tavrel::utils::CColor(60, 60, 70, 255)});
    WriteMaterial(m_user / "Woods" / "Oak.kvm", {u"Oak", tavrel::utils::CColor(150, 110, 60, 255)});
    WriteMaterial(m_user / "Glass" / "Clear.kvm", {u"Clear", tavrel::utils::CColor(200, 220, 250, 255)});
    EXPECT_EQ(KorvantaColorList::allMaterialLibraries(),
              (std::vector<std::string>{(m_user / "Glass").string(), (m_user / "Woods").string(),
                                        (m_machine / "Stones").string()}));
}

// What a library material becomes: its transparency as alpha when in use, textures as type 1 keeping
// the colorize type, the texture's file name, bytes and repetition size.
TEST_F(KorvantaColorListTest, LibraryColoursCarryTransparencyAndTextures)
{
    const fs::path folder = m_user / "Mixed";
    MaterialSpec glass{u"Glass", tavrel::utils::CColor(10, 20, 30, 255), 0.25, true};
    glass.withSupplier = true;
    WriteMaterial(folder / "A.kvm", glass);
    WriteMaterial(folder / "B.kvm", {u"Frosted", tavrel::utils::CColor(10, 20, 30, 255), 0.25, false});
    WriteMaterial(folder / "C.kvm", {u"Stripes", tavrel::utils::CColor(0, 200, 0, 255), 0.0, false,
                                     kMaterialColorizedTexture, 0});
    WriteMaterial(folder / "D.kvm",
                  {u"Plain stripes", tavrel::utils::CColor(0, 0, 0, 255), 0.0, false, kMaterialTexture, 1});
    std::shared_ptr<KorvantaColorList> list = KorvantaColorList::listForKvmDir(folder.string());
    EXPECT_EQ(list->allKeys(), (std::vector<std::string>{"Glass", "Frosted", "Stripes", "Plain stripes"}));

    EXPECT_NEAR(list->colorWithKey("Glass")->alphaComponent(), 0.75, 1e-6);
    EXPECT_EQ(list->colorWithKey("Frosted")->alphaComponent(), 1.0);

    // The material's dictionaries stay with its colour once the material is gone, and go into the
    // material files the colour is written to.
    auto supplierOf = [](const platform::ColorRef& color) -> std::string
    {
        std::shared_ptr<KorvantaColor> material = AsKorvantaColor(color);
        if (material == nullptr || material->attributes() == nullptr ||
            material->attributes()->GetCount() != 1)
            return "none";
        auto* pNamed = dynamic_cast<CAttributeNamed*>(material->attributes()->GetAt(0));
        if (pNamed == nullptr || pNamed->GetName() != CString(u"Supplier"))
            return "other";
        return pNamed->GetValue(CString(u"Name")).AsString().ToUTF8();
    };
    EXPECT_EQ(supplierOf(list->colorWithKey("Glass")), "Acme");
    EXPECT_EQ(supplierOf(list->colorWithKey("Frosted")), "none");
    ASSERT_TRUE(list->writeToFile((m_user / "Copy").string()));
    EXPECT_EQ(supplierOf(KorvantaColorList::listForKvmDir((m_user / "Copy").string())->colorWithKey("Glass")),
              "Acme");

    struct Case
    {
        const char* key;
        int colorizeType;
    };
    for (const Case& c : {Case{"Stripes", 0}, Case{"Plain stripes", 1}})
    {
        SCOPED_TRACE(c.key);
        std::shared_ptr<KorvantaColor> texture = AsKorvantaColor(list->colorWithKey(c.key));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->materialType(), kMaterialTexture);
        EXPECT_EQ(texture->colorizeType(), c.colorizeType);
        EXPECT_NE(texture->imageData(), nullptr);
        ASSERT_NE(texture->imageFileRep(), nullptr);
        EXPECT_TRUE(texture->imageFileRep()->IsValid());
        EXPECT_EQ(texture->imageFileRep()->width_, 16u);
        EXPECT_EQ(fs::path(texture->imageFilename()).filename().string(), "stripes.png");
        EXPECT_DOUBLE_EQ(texture->xScale(), 24.0);
        EXPECT_DOUBLE_EQ(texture->yScale(), 12.0);
    }
}

// A colour-list file beside the libraries becomes a library folder of the same name once; bracketed
// built-in names and textures that cannot be found come out as the materials' forms.
TEST_F(KorvantaColorListTest, ColourListFileBecomesALibraryOnce)
{
    // Version 3: name, type, colour (red in the low byte), texture flag, colorize type, transparency,
    // transparency in use; a texture line and a count line follow a textured record.
    kvtest::WriteTextFile(m_user / "Metals.kvm", "3\n"
                                                 "3\n"
                                                 "Steel,0,8421504,0,0,0.5,0\n"
                                                 "<Wood>,0,3368601,0,0,0.5,0\n"
                                                 "Oak,1,255,1,0,0.5,0\n"
                                                 "36,36,nowhere/oak-missing.jpg\n"
                                                 "0,\n");
    const fs::path metals = m_user / "Metals";
    EXPECT_EQ(KorvantaColorList::allMaterialLibraries(), std::vector<std::string>{metals.string()});
    ASSERT_TRUE(fs::is_directory(metals));
    EXPECT_TRUE(fs::exists(m_user / "Metals.kvm"));

    std::shared_ptr<KorvantaColorList> list = KorvantaColorList::listForKvmDir(metals.string());
    std::vector<std::string> keys = list->allKeys();
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"Oak", "Steel", "[Wood]"}));
    std::shared_ptr<KorvantaColor> oak = AsKorvantaColor(list->colorWithKey("Oak"));
    ASSERT_NE(oak, nullptr);
    EXPECT_EQ(oak->materialType(), kMaterialColor);
    EXPECT_EQ(oak->imageData(), nullptr);
    EXPECT_NEAR(oak->redComponent(), 1.0, 1e-6);

    // Converted once: what the user took out of the folder stays out.
    const size_t files = FileNames(metals).size();
    ASSERT_EQ(files, 3u);
    for (const std::string& name : FileNames(metals))
        fs::remove(metals / name);
    KorvantaColorList::allMaterialLibraries();
    EXPECT_TRUE(FileNames(metals).empty());
}

// Writing makes the folder of a new list in the user's "Materials", skips the default colour and reads
// back as it was written; a renamed colour's old file stays.
TEST_F(KorvantaColorListTest, WrittenListReadsBackWithoutTheDefaultColour)
{
    auto list = std::make_shared<KorvantaColorList>("Paints");
    EXPECT_TRUE(list->isEditable());
    EXPECT_FALSE(list->canRemoveList());
    list->setColor(KorvantaColor::colorWithName("Red", 1.0, 0.0, 0.0, 1.0), "Red");
    list->setColor(defaultColor(), "Default");
    list->setColor(KorvantaColor::colorWithName("Tint", 0.2, 0.4, 0.6, 0.5), "Tint");
    ASSERT_TRUE(list->writeToFile(""));

    const fs::path folder = m_user / "Paints";
    EXPECT_EQ(list->kvmDirname(), folder.string());
    EXPECT_TRUE(list->canRemoveList());
    EXPECT_EQ(FileNames(folder), (std::vector<std::string>{"Red.kvm", "Tint.kvm"}));

    std::shared_ptr<KorvantaColorList> again = KorvantaColorList::listForKvmDir(folder.string());
    EXPECT_EQ(again->allKeys(), (std::vector<std::string>{"Red", "Tint"}));
    for (const std::string key : {"Red", "Tint"})
    {
        SCOPED_TRACE(key);
        std::shared_ptr<KorvantaColor> read = AsKorvantaColor(again->colorWithKey(key));
        std::shared_ptr<KorvantaColor> written = AsKorvantaColor(list->colorWithKey(key));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->materialName(), key);
        // Colours travel as bytes: one step of 255 at most.
        EXPECT_NEAR(read->redComponent(), written->redComponent(), 0.5 / 255);
        EXPECT_NEAR(read->greenComponent(), written->greenComponent(), 0.5 / 255);
        EXPECT_NEAR(read->blueComponent(), written->blueComponent(), 0.5 / 255);
        EXPECT_NEAR(read->alphaComponent(), written->alphaComponent(), 1e-6);
    }

    ASSERT_TRUE(again->renameColorFrom("Red", "Scarlet"));
    EXPECT_EQ(again->allKeys(), (std::vector<std::string>{"Scarlet", "Tint"}));
    ASSERT_TRUE(again->writeToFile(""));
    EXPECT_EQ(FileNames(folder), (std::vector<std::string>{"Red.kvm", "Scarlet.kvm", "Tint.kvm"}));
}

// Without a thumbnail maker no material file can be written: the write says so.
TEST_F(KorvantaColorListTest, WriteThatSavesNothingReportsFailure)
{
    auto list = std::make_shared<KorvantaColorList>("Unsaved");
    list->setColor(KorvantaColor::colorWithName("Red", 1.0, 0.0, 0.0, 1.0), "Red");
    m_pHost->m_maker = nullptr;
    EXPECT_FALSE(list->writeToFile(""));
    EXPECT_TRUE(FileNames(m_user / "Unsaved").empty());
}

// A material file of the list that may not be read (mode 000, for a process file modes hold for) is
// never written over: a colour of its name stays unsaved, the write says it did not save everything,
// the cause is said once however often the list is written, and the other colours are written.
TEST_F(KorvantaColorListTest, AFileThatMayNotBeReadIsNeverWrittenOver)
{
    const fs::path folder = m_user / "Paints";
    WriteMaterial(folder / "Red.kvm", {u"Red", tavrel::utils::CColor(200, 30, 20, 255)});
    const std::string stored = FileBytes(folder / "Red.kvm");
    ASSERT_FALSE(stored.empty());
    fs::permissions(folder / "Red.kvm", fs::perms::none);
    const std::optional<std::string> found = testsupport::runHeldToFileModes(
        [&]() -> std::string
        {
            std::string wrong;
            std::vector<std::string> lines;
            platform::setLogSink([&lines](const std::string& line) { lines.push_back(line); });
            std::shared_ptr<KorvantaColorList> list = KorvantaColorList::listForKvmDir(folder.string());
            if (!list->allKeys().empty())
                wrong += "a colour was read from the file\n";
            list->setColor(KorvantaColor::colorWithName("Red", 0.0, 1.0, 0.0, 1.0), "Red");
            list->setColor(KorvantaColor::colorWithName("Tint", 0.2, 0.4, 0.6, 0.5), "Tint");
            if (list->writeToFile("") || list->writeToFile(""))
                wrong += "a write answered that it saved everything\n";
            platform::setLogSink(nullptr);
            if (lines.size() != 1)
                wrong += std::to_string(lines.size()) + " lines said, not 1\n";
            else if (lines[0].find((folder / "Red.kvm").string() + " cannot be read") == std::string::npos)
                wrong += "the line does not name the file and the cause: " + lines[0] + "\n";
            return wrong;
        });
    if (!found)
        GTEST_SKIP() << "no process that file modes hold for can be had here";
    EXPECT_EQ(*found, "");
    EXPECT_EQ(fs::status(folder / "Red.kvm").permissions() & fs::perms::all, fs::perms::none);
    fs::permissions(folder / "Red.kvm", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(FileBytes(folder / "Red.kvm") == stored) << "the file was written over";
    EXPECT_EQ(FileNames(folder), (std::vector<std::string>{"Red.kvm", "Tint.kvm"}));
}

// Editable follows the folder's write bits (root may write anywhere, so access() cannot tell).
TEST_F(KorvantaColorListTest, FolderWithoutWriteBitsIsNotEditable)
{
    const fs::path folder = m_user / "Locked";
    WriteMaterial(folder / "Red.kvm", {u"Red", tavrel::utils::CColor(200, 30, 20, 255)});
    std::shared_ptr<KorvantaColorList> list = KorvantaColorList::listForKvmDir(folder.string());
    EXPECT_TRUE(list->isEditable());
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    EXPECT_FALSE(list->isEditable());
    EXPECT_FALSE(list->canAddColor());
    EXPECT_FALSE(list->canEditColor(list->colorWithKey("Red")));
    EXPECT_FALSE(list->renameColorFrom("Red", "Scarlet"));
    // A folder not made yet is as writable as the folder it will be made in.
    EXPECT_TRUE(KorvantaColorList::listForKvmDir((m_user / "Later").string())->isEditable());
}

// Removing a list takes its colour-list file, its material files and its folder once empty, and the
// list leaves the colour panel; files of the user's own stay. Nothing to remove: the alert says so.
TEST_F(KorvantaColorListTest, RemovingAListRemovesItsStoredLibrary)
{
    kvtest::WriteTextFile(m_user / "Metals.kvm", "1\nSteel,0,8421504,0\n");
    WriteMaterial(m_user / "Woods" / "Oak.kvm", {u"Oak", tavrel::utils::CColor(150, 110, 60, 255)});
    kvtest::WriteTextFile(m_user / "Woods" / "notes.txt", "mine");
    platform::ColorPanel& panel = platform::ColorPanel::shared();
    KorvantaColorList::loadMaterialLibraries();
    EXPECT_TRUE(KorvantaColorList::materialLibrariesLoaded());
    ASSERT_EQ(panel.attachedColorLists().size(), 2u);
    const platform::ColorListRef metals = panel.attachedColorLists()[0];
    const platform::ColorListRef woods = panel.attachedColorLists()[1];
    ASSERT_EQ(metals->name(), "Metals");
    ASSERT_EQ(woods->name(), "Woods");
    // Attaching reads nothing.
    EXPECT_FALSE(std::static_pointer_cast<KorvantaColorList>(metals)->kvmDirLoaded());

    const int alerts = platform::alertCount();
    std::static_pointer_cast<KorvantaColorList>(metals)->removeFile();
    EXPECT_FALSE(fs::exists(m_user / "Metals.kvm"));
    EXPECT_FALSE(fs::exists(m_user / "Metals"));
    std::static_pointer_cast<KorvantaColorList>(woods)->removeFile();
    EXPECT_EQ(FileNames(m_user / "Woods"), std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(platform::alertCount(), alerts);
    EXPECT_TRUE(panel.attachedColorLists().empty());
    // At the next start Metals is gone; the user's file keeps the folder of Woods, empty.
    EXPECT_EQ(KorvantaColorList::allMaterialLibraries(),
              std::vector<std::string>{(m_user / "Woods").string()});

    auto never = std::make_shared<KorvantaColorList>("Never Saved");
    panel.attachColorList(never);
    never->removeFile();
    EXPECT_EQ(platform::alertCount(), alerts + 1);
    EXPECT_EQ(platform::lastAlert().title.utf8(), "Korvanta");
    EXPECT_EQ(platform::lastAlert().message.utf8(), "Cannot remove Never Saved");
    EXPECT_TRUE(panel.attachedColorLists().empty());
}

// A new list's name is taken when a colour-list file or a library folder of that name exists.
TEST_F(KorvantaColorListTest, ExistingLibrariesTakeTheirNames)
{
    kvtest::WriteTextFile(m_user / "Metals.kvm", "1\nSteel,0,8421504,0\n");
    fs::create_directories(m_machine / "Bricks");
    EXPECT_EQ(KorvantaColorList::pathForMaterialLibrary("Metals"), (m_user / "Metals.kvm").string());
    EXPECT_EQ(KorvantaColorList::pathForMaterialLibrary("Bricks"), "");
    struct Case
    {
        const char* name;
        bool taken;
    };
    for (const Case& c : {Case{"Metals", true}, Case{"metals", true}, Case{"Bricks", true},
                          Case{"BRICKS", true}, Case{"Woods", false}, Case{"", false}})
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KorvantaColorList::materialLibraryExists(c.name), c.taken);
    }
}

TEST_F(KorvantaColorListTest, ListsSortByNameIgnoringCase)
{
    KorvantaColorList bricks("bricks");
    KorvantaColorList metals("Metals");
    EXPECT_LT(bricks.compare(metals), 0);
    EXPECT_GT(metals.compare(bricks), 0);
}
