/*
 * Runs the export, watch and reload cycle of material textures against real files in a private
 * folder, with the program launcher replaced by a recorder. EditMaterialTexture writes the
 * picture, starts an editor and leaves a record in the monitor, and CheckForChanges later compares
 * file times and loads what changed as an undo step. The fixture shares one model, one monitor and
 * one settings file among the steps of a test, so the switches must be set before the export they
 * are to affect.
 */
#include "tools/document/edittexturehelper.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/profile.h"
#include "image/fileimage.h"
#include "model/components/component.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/texture.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "platform/application/alert.h"
#include "platform/application/workspace.h"
#include "platform/base/defaults.h"
#include "platform/base/files.h"
#include "platform/menus/menu.h"
#include "view/commands/command.h"

namespace fs = std::filesystem;

namespace
{

// Every pixel byte is 90; only the size and the depth tell two pictures apart. A 4 x 4 picture of
// 24 bits takes 4 * 4 * 24 / 8 = 48 bytes. The caller gets a bare pointer and must hand it to an
// owner or release it.
CDib* NewDib(int size, int bits)
{
    auto* pDib = new CDib;
    std::vector<unsigned char> pixels(static_cast<size_t>(size * size * bits / 8), 90);
    pDib->Create(size, size, bits, pixels.data(), 1.0);
    return pDib;
}

// Writes a size x size picture to the path as an outside editor would save it.
void SaveAsEditor(const fs::path& path, int size)
{
    CDib* pDib = NewDib(size, 24);
    ASSERT_TRUE(pDib->SaveToFile(CString(path.u16string().c_str())));
    // No texture takes this picture, so it is let go through its reference count instead of by
    // delete.
    pDib->AddReference();
    pDib->Release();
}

// Sets the file's modification time, in nanoseconds since 1970.
void SetModificationTime(const fs::path& path, int64_t nanoseconds)
{
    // The first entry is the access time, the second the modification time. The nanosecond part
    // must stay below one second, hence the split: 2300000000 becomes 2 s and 300000000 ns.
    const timespec times[2] = {{nanoseconds / 1000000000, nanoseconds % 1000000000},
                               {nanoseconds / 1000000000, nanoseconds % 1000000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// One recorded start of an outside program; nothing is really run.
struct Launch
{
    std::string program;
    std::vector<std::string> arguments;
};

class EditTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name keep tests that run side by side out of each other's
        // files.
        m_dir = fs::temp_directory_path() / ("kv_edittexture_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir / "models");
        m_savedPrefs = platform::UserDefaults::standard().file();
        // The switch to a private settings file comes before the first profile write, so no test
        // changes the settings of whoever runs it.
        platform::UserDefaults::standard().setFile(m_dir / "defaults.conf");
        WriteProfileBool(u"Undo", u"Logging", FALSE);
        // The recorder captures this fixture, so TearDown has to put the former launcher back
        // before the fixture goes. Its answer, m_bLaunchSucceeds, lets a test play an editor that
        // does not start.
        m_savedLauncher = platform::Workspace::setLauncher(
            [this](const std::string& program, const std::vector<std::string>& arguments)
            {
                m_launches.push_back({program, arguments});
                return m_bLaunchSucceeds;
            });
        g_bUndoRecording = true;
        m_pModel = new CKorvantaModel;
        CKorvantaModel::SetActiveModel(m_pModel);
        m_pModel->m_loadedPathname = CString((m_dir / "models" / "house.kvr").u16string().c_str());
        m_pMaterial = NewTexturedMaterial(u"Brick", u"/pictures/Brick.jpg", 24);
        m_pMonitor = std::make_unique<EditTextureFileMonitor>(m_pModel);
    }
    void TearDown() override
    {
        // The monitor was built on the model and goes first; the model then stops being the active
        // one before it is deleted.
        m_pMonitor.reset();
        CKorvantaModel::SetActiveModel(nullptr);
        delete m_pModel;
        platform::Workspace::setLauncher(m_savedLauncher);
        platform::UserDefaults::standard().setFile(m_savedPrefs);
        fs::remove_all(m_dir);
    }
    CMaterial* NewTexturedMaterial(const char16_t* name, const char16_t* fileName, int bits)
    {
        // Holds until the function returns, so building a material is kept out of undo recording
        // and does not blur the stack sizes the tests compare.
        CUndoSuspend suspend(true);
        auto* pMaterial = new CMaterial;
        pMaterial->SetName(name);
        pMaterial->SetTexture(new CTexture(fileName, NewDib(4, bits), 1, 1));
        m_pModel->GetRootComponent()->GetMaterialManager()->AddMaterial(pMaterial);
        return pMaterial;
    }
    // Exports next to the model file.
    void SetPreferences(bool bOverwrite, bool bWithModel)
    {
        // With the second switch off, exports go to the temporary folder instead, as they do for a
        // model that has no path yet.
        WriteProfileBool(u"Edit Texture", u"Overwrite Files", bOverwrite);
        WriteProfileBool(u"Edit Texture", u"Save With Kvr", bWithModel);
    }
    // The index follows the order in which files were recorded, and it shifts down when an earlier
    // record is dropped.
    std::string RecordedPath(int i) { return CString(m_pMonitor->GetFile(i).m_path).ToUTF8(); }
    std::string Models(const char* name) { return (m_dir / "models" / name).string(); }

    fs::path m_dir;
    fs::path m_savedPrefs;
    platform::Workspace::Launcher m_savedLauncher;
    std::vector<Launch> m_launches;
    bool m_bLaunchSucceeds = true;
    CKorvantaModel* m_pModel = nullptr;
    CMaterial* m_pMaterial = nullptr;
    std::unique_ptr<EditTextureFileMonitor> m_pMonitor;
};

} // namespace

TEST(EditTextureNames, SplitNumberedFileName)
{
    struct Case
    {
        const char16_t* path;
        const char* base;
        const char* extension;
    };
    // A number in parentheses at the end of the name is cut off, even an empty one, but letters
    // between them or a missing opening parenthesis leave the name whole. "(3).jpg" also stays, as
    // nothing would be left before the number. Only the last dot starts the extension.
    const Case cases[] = {
        {u"/t/Brick(2).jpg", "/t/Brick", ".jpg"},    {u"/t/Brick().jpg", "/t/Brick", ".jpg"},
        {u"/t/Brick(x).jpg", "/t/Brick(x)", ".jpg"}, {u"(3).jpg", "(3)", ".jpg"},
        {u"/t/Brick(12)", "/t/Brick", ""},           {u"/t/a.b.png", "/t/a.b", ".png"},
        {u"/t/Brick 2).jpg", "/t/Brick 2)", ".jpg"},
    };
    for (const Case& c : cases)
    {
        CString base;
        CString extension;
        SplitNumberedFileName(c.path, base, extension);
        EXPECT_EQ(base.ToUTF8(), c.base) << c.base;
        EXPECT_EQ(extension.ToUTF8(), c.extension) << c.base;
    }
    // The folder keeps its closing slash and backslashes turn into slashes. A bare file name gives
    // "/", not an empty text.
    EXPECT_EQ(GetFolderOfPath(u"/a/b/house.kvr").ToUTF8(), "/a/b/");
    EXPECT_EQ(GetFolderOfPath(u"C:\\models\\house.kvr").ToUTF8(), "C:/models/");
    EXPECT_EQ(GetFolderOfPath(u"house.kvr").ToUTF8(), "/");
}

TEST_F(EditTextureTest, UniqueNamesAreNumberedAndClaimed)
{
    const CString brick((m_dir / "Brick.jpg").u16string().c_str());
    EXPECT_EQ(MakeUniqueFilePath(brick), brick);
    // The chosen name is taken at once: asking again gives the next one.
    EXPECT_TRUE(fs::exists(m_dir / "Brick.jpg"));
    EXPECT_EQ(MakeUniqueFilePath(brick).ToUTF8(), (m_dir / "Brick(1).jpg").string());
    std::ofstream(m_dir / "Brick(2).jpg") << "x";
    // A name that already has a number is counted on from its base, not nested: Brick(1).jpg and
    // Brick(2).jpg are taken, so the answer is Brick(3).jpg and not Brick(1)(1).jpg.
    EXPECT_EQ(MakeUniqueFilePath(CString((m_dir / "Brick(1).jpg").u16string().c_str())).ToUTF8(),
              (m_dir / "Brick(3).jpg").string());
    // A link planted under the name is never written through.
    fs::create_symlink(m_dir / "elsewhere", m_dir / "Stone.png");
    EXPECT_EQ(MakeUniqueFilePath(CString((m_dir / "Stone.png").u16string().c_str())).ToUTF8(),
              (m_dir / "Stone(1).png").string());
    // The link's target does not exist, so a plain test for existence would call Stone.png free,
    // and creating it would make the file "elsewhere" through the link.
    EXPECT_FALSE(fs::exists(m_dir / "elsewhere"));
    EXPECT_EQ(GetFileModificationTime(u"/no/such/file"), 0);
}

TEST_F(EditTextureTest, ExportsOpensAndRecords)
{
    SetPreferences(false, true);
    // The blanks at both ends are trimmed, while those inside, the semicolon and the rest stay
    // part of one program path. No shell gets to split the text.
    WriteProfileString(u"Preferences", u"Image Editor", u"  /opt/my editor/paint; rm -rf ~  ");
    EditMaterialTexture(m_pMaterial, m_pMonitor.get());
    // With overwriting off, the second export of the same material takes a new name and a record
    // of its own.
    EditMaterialTexture(m_pMaterial, m_pMonitor.get());
    ASSERT_EQ(m_pMonitor->GetFileCount(), 2);
    EXPECT_EQ(RecordedPath(0), Models("Brick.jpg"));
    EXPECT_EQ(RecordedPath(1), Models("Brick(1).jpg"));
    EXPECT_TRUE(m_pMonitor->IsListening());
    // The editor is started directly with the file as its one argument.
    ASSERT_EQ(m_launches.size(), 2u);
    EXPECT_EQ(m_launches[0].program, "/opt/my editor/paint; rm -rf ~");
    EXPECT_EQ(m_launches[0].arguments, std::vector<std::string>{Models("Brick.jpg")});
    // The stored JPEG bytes, as the bitmap keeps them.
    const FileImage* pStored = m_pMaterial->GetTexture()->GetDib()->GetFileImage();
    // Only the lengths are compared: an export that encoded the picture anew would hardly come out
    // at the same size.
    EXPECT_EQ(fs::file_size(Models("Brick.jpg")), pStored->length_);

    // With "Overwrite Files" the material's file is used again.
    SetPreferences(true, true);
    EditMaterialTexture(m_pMaterial, m_pMonitor.get());
    EXPECT_EQ(m_launches.back().arguments, std::vector<std::string>{Models("Brick.jpg")});
    // Exporting to a path that is already recorded adds no second record.
    EXPECT_EQ(m_pMonitor->GetFileCount(), 2);

    // A PNG picture goes to ".png"; without an editor the desktop's opener is used.
    WriteProfileString(u"Preferences", u"Image Editor", u"   ");
    // This texture has no file name, so the export is named after the material; its 32 bits make
    // it a PNG, where the 24-bit brick is a JPEG.
    CMaterial* pGlass = NewTexturedMaterial(u"Glass", u"", 32);
    EditMaterialTexture(pGlass, m_pMonitor.get());
    EXPECT_EQ(RecordedPath(2), Models("Glass.png"));
    EXPECT_EQ(m_launches.back().program, "xdg-open");
}

TEST_F(EditTextureTest, UnsavedModelsAndTheTemporaryFolderAreThisUsersOnly)
{
    SetPreferences(false, true);
    // The switch asks for the model's folder, but a model without a path has none, so the
    // temporary folder is used.
    m_pModel->m_loadedPathname.Empty();
    EditMaterialTexture(m_pMaterial, m_pMonitor.get());
    SetPreferences(false, false);
    m_pModel->m_loadedPathname = CString(Models("house.kvr").c_str());
    EditMaterialTexture(m_pMaterial, m_pMonitor.get());
    const std::string temporary = GetTemporaryFolder().ToUTF8();
    ASSERT_FALSE(temporary.empty());
    // rfind with position 0 can match only at the start, so this checks that the path begins with
    // the folder.
    EXPECT_EQ(RecordedPath(0).rfind(temporary, 0), 0u);
    EXPECT_EQ(RecordedPath(1).rfind(temporary, 0), 0u);
    EXPECT_NE(RecordedPath(0), RecordedPath(1));
    struct stat status;
    ASSERT_EQ(stat(temporary.c_str(), &status), 0);
    // The mask drops the file type bits and leaves the permissions: full access for the owner,
    // none for group or others.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(status.st_uid, getuid());
    // These exports do not lie in the test's own folder, which is all that TearDown removes.
    m_pMonitor->ClearFiles(true);
}

TEST_F(EditTextureTest, FailuresAreToldAndNothingIsRecorded)
{
    SetPreferences(false, true);
    // The alert count runs on across tests, so only its growth from here means anything.
    const int alerts = platform::alertCount();
    m_bLaunchSucceeds = false;
    EditMaterialTexture(m_pMaterial, m_pMonitor.get());
    EXPECT_EQ(platform::alertCount(), alerts + 1);
    EXPECT_EQ(platform::lastAlert().message, platform::String(u"The image editor could not be opened."));
    EXPECT_EQ(m_pMonitor->GetFileCount(), 0);
    EXPECT_TRUE(fs::exists(Models("Brick.jpg"))); // written, but not recorded

    // A folder that cannot be written: the message, and no file left behind.
    m_bLaunchSucceeds = true;
    // The folder "missing" is never created, so the write itself fails although the launcher would
    // now succeed.
    m_pModel->m_loadedPathname = CString((m_dir / "missing" / "house.kvr").u16string().c_str());
    EditMaterialTexture(m_pMaterial, m_pMonitor.get());
    EXPECT_EQ(platform::alertCount(), alerts + 2);
    EXPECT_EQ(
        platform::lastAlert().message,
        platform::String(
            u"The file could not be written. Check that its folder exists and that you may write there."));
    EXPECT_FALSE(fs::exists(m_dir / "missing"));
    EXPECT_EQ(m_pMonitor->GetFileCount(), 0);
    // Listening begins with a recorded file, and neither attempt got that far.
    EXPECT_FALSE(m_pMonitor->IsListening());
}

TEST_F(EditTextureTest, ChangedFilesReloadAsOneUndoStepNewestFirst)
{
    SetPreferences(false, true);
    EditMaterialTexture(m_pMaterial, m_pMonitor.get());
    EditMaterialTexture(m_pMaterial, m_pMonitor.get());
    CMaterial* pStone = NewTexturedMaterial(u"Stone", u"Stone.jpg", 24);
    EditMaterialTexture(pStone, m_pMonitor.get());
    ASSERT_EQ(m_pMonitor->GetFileCount(), 3);
    // The times set below are counted from this one, so the files are surely newer without the
    // test having to wait.
    const int64_t written = m_pMonitor->GetFile(0).m_modTime;

    // Nothing changed: nothing happens.
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    const int depth = pUndo->GetUndoStackSize();
    m_pMonitor->CheckForChanges();
    EXPECT_EQ(pUndo->GetUndoStackSize(), depth);

    // Both Brick files changed, the second 300 ms later: only it loads. Less than a second apart.
    SaveAsEditor(Models("Brick.jpg"), 8);
    // The sizes 4, 8 and 16 tell by the width alone which picture the material carries.
    SaveAsEditor(Models("Brick(1).jpg"), 16);
    // Set after the saves, which stamp the files with the current time. The two times can fall
    // within the same whole second, so comparing seconds alone could not tell which file is newer.
    SetModificationTime(Models("Brick.jpg"), written + 2000000000);
    SetModificationTime(Models("Brick(1).jpg"), written + 2300000000);
    fs::remove(Models("Stone.jpg"));
    CTexture* pOld = m_pMaterial->GetTexture();
    m_pMonitor->CheckForChanges();
    EXPECT_EQ(m_pMaterial->GetTexture()->GetWidth(), 16);
    // Two changed files of one material still make a single step.
    EXPECT_EQ(pUndo->GetUndoStackSize(), depth + 1);
    EXPECT_EQ(pUndo->GetUndoNameId(), 24155u);
    // Its own reload does not drop the record; the deleted file's record went, its material untouched.
    ASSERT_EQ(m_pMonitor->GetFileCount(), 2);
    // The record takes over the file's new time; otherwise the next check would load the same
    // picture again.
    EXPECT_EQ(m_pMonitor->GetFile(1).m_modTime, written + 2300000000);
    EXPECT_EQ(pStone->GetTexture()->GetWidth(), 4);
    EXPECT_NE(m_pMaterial->GetTexture(), pOld);

    pUndo->Undo();
    EXPECT_EQ(m_pMaterial->GetTexture()->GetWidth(), 4);
}

TEST_F(EditTextureTest, RecordsLeaveWithTheirMaterialAndWithAReset)
{
    SetPreferences(false, true);
    EditMaterialTexture(m_pMaterial, m_pMonitor.get());
    CMaterial* pStone = NewTexturedMaterial(u"Stone", u"Stone.jpg", 24);
    EditMaterialTexture(pStone, m_pMonitor.get());
    // Paths compare exactly: a name differing in case is another file.
    EXPECT_EQ(m_pMonitor->FindFile(CString(Models("Brick.jpg").c_str())), 0);
    EXPECT_EQ(m_pMonitor->FindFile(CString(Models("brick.jpg").c_str())), -1);
    // A file that does not exist has no time to compare against, and it is refused.
    EXPECT_FALSE(m_pMonitor->AddFile(CString(Models("nothing.jpg").c_str()), pStone));

    // The stone's texture is replaced from elsewhere: its record goes.
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    pUndo->StartOperation(1);
    // The swap is a normal committed edit, unlike the monitor's own reload, which keeps its
    // record.
    pStone->SetTexture(new CTexture(u"Other.jpg", NewDib(4, 24), 1, 1));
    pUndo->CommitOperation(3, true);
    ASSERT_EQ(m_pMonitor->GetFileCount(), 1);
    EXPECT_EQ(m_pMonitor->GetFileForMaterial(pStone), CString());

    // A reset with "Erase Files" deletes the recorded files; the dropped record's file stays.
    EditMaterialTexture(pStone, m_pMonitor.get());
    // The export follows the name of the new texture, not that of the material or of the earlier
    // export.
    ASSERT_TRUE(fs::exists(Models("Other.jpg")));
    WriteProfileBool(u"Edit Texture", u"Erase Files", TRUE);
    m_pModel->Reset();
    EXPECT_EQ(m_pMonitor->GetFileCount(), 0);
    EXPECT_FALSE(fs::exists(Models("Brick.jpg")));
    EXPECT_FALSE(fs::exists(Models("Other.jpg")));
    EXPECT_TRUE(fs::exists(Models("Stone.jpg")));
    // An empty check stops listening.
    m_pMonitor->CheckForChanges();
    EXPECT_FALSE(m_pMonitor->IsListening());

    // Without "Erase Files" the files stay.
    ToggleEraseEditedFiles();
    // TRUE is passed as the default, so FALSE can only come from a value that the toggle really
    // wrote.
    EXPECT_FALSE(GetProfileBool(u"Edit Texture", u"Erase Files", TRUE));
    CMaterial* pWood = NewTexturedMaterial(u"Wood", u"Wood.jpg", 24);
    EditMaterialTexture(pWood, m_pMonitor.get());
    m_pModel->Reset();
    EXPECT_EQ(m_pMonitor->GetFileCount(), 0);
    EXPECT_TRUE(fs::exists(Models("Wood.jpg")));
}

// The options menu shows the three switches in a fixed order, checked as each stands now, and each
// item flips its own switch only.
TEST_F(EditTextureTest, TheOptionsMenuChecksAndFlipsEachSwitch)
{
    // These texts serve both as the profile keys and as the expected item titles.
    const char16_t* keys[] = {u"Erase Files", u"Save With Kvr", u"Overwrite Files"};
    // What each switch reads as while the fresh settings file has no entry for it.
    const bool defaults[] = {true, false, true};
    // The items' titles, checks and commands; the commands live while the menu does.
    struct Shown
    {
        std::unique_ptr<CKorvantaMenu> menu{CreateEditTextureOptionsMenu()};
        std::shared_ptr<platform::Menu> Items() const
        {
            return static_cast<CKorvantaMenuMac*>(menu.get())->GetMenu();
        }
        std::vector<bool> Checks() const
        {
            std::vector<bool> checked;
            for (int i = 0; i < Items()->numberOfItems(); ++i)
            {
                // The lookup hands out a counted reference, so every command found is released
                // again below. An unknown id counts as unchecked.
                CCommand* pCommand = AddRefCommandById(Items()->itemAtIndex(i)->tag());
                checked.push_back(pCommand != nullptr && (pCommand->GetMenuFlags() & kMenuItemChecked) != 0);
                if (pCommand != nullptr)
                    pCommand->Release();
            }
            return checked;
        }
    };

    {
        Shown shown;
        ASSERT_EQ(shown.Items()->numberOfItems(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(shown.Items()->itemAtIndex(i)->title().utf8(), CString(keys[i]).ToUTF8());
        EXPECT_EQ(shown.Checks(), std::vector<bool>(defaults, defaults + 3));
    }

    // Each item flips its own switch, and the next menu shows it.
    std::vector<bool> expected(defaults, defaults + 3);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(CString(keys[i]).ToUTF8());
        {
            Shown shown;
            // Invoked while the menu is alive, since its commands go with it.
            InvokeCommandById(shown.Items()->itemAtIndex(i)->tag());
        }
        // The flips add up: after the three rounds the checks stand at false, true, false, which
        // would show an item that touched a neighbour's switch.
        expected[static_cast<size_t>(i)] = !expected[static_cast<size_t>(i)];
        EXPECT_EQ(GetProfileBool(u"Edit Texture", keys[i], defaults[i]) != FALSE,
                  expected[static_cast<size_t>(i)]);
        EXPECT_EQ(Shown().Checks(), expected);
    }
}
