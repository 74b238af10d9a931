#include "app/inspectors/watermarkeditops.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "foundation/ustring.h"
#include "model/materials/dib.h"
#include "model/root/korvantamodel.h"
#include "model/styles/watermark.h"
#include "model/styles/watermarkmanager.h"
#include "model/undo/undomanager.h"
#include "platform/application/alert.h"
#include "platform/application/sound.h"
#include "platform/base/bundle.h"
#include "platform/base/clock.h"
#include "platform/base/runloop.h"
#include "tests/support/document_helpers.h"
#include "view/commands/command.h"

namespace
{

// An active model of the test's own, with the program's string tables; undo recording off unless a
// test turns it on.
class WatermarkEditOpsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedResources = platform::Bundle::main().resourcePath();
        platform::Bundle::main().setResourcePath(KV_TEST_DATA "/../../Resources");
        m_bSavedRecording = g_bUndoRecording;
        g_bUndoRecording = false;
        m_pModel = new CKorvantaModel();
        CKorvantaModel::SetActiveModel(m_pModel);
        platform::clearAlertAnswers();
    }
    void TearDown() override
    {
        g_bUndoRecording = false;
        m_pModel->GetUndoManager()->Reset();
        CKorvantaModel::SetActiveModel(nullptr);
        m_pModel->Release();
        g_bUndoRecording = m_bSavedRecording;
        platform::Bundle::main().setResourcePath(m_savedResources);
    }
    CWatermarkManager* Manager() { return m_pModel->GetWatermarkManager(); }
    // A screen image in the model under that name.
    CWatermark* Add(const char16_t* name)
    {
        CWatermark* pWatermark = CreateWatermarkFromFile(kPicture, name);
        EXPECT_NE(pWatermark, nullptr);
        AddWatermarkToActiveModel(pWatermark);
        RenameWatermark(pWatermark, name, false);
        return pWatermark;
    }

    static inline const CString kPicture{KV_TEST_DATA "/image/grey.png"};
    CKorvantaModel* m_pModel = nullptr;
    std::filesystem::path m_savedResources;
    bool m_bSavedRecording = true;
};

CString ResourceText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

} // namespace

TEST_F(WatermarkEditOpsTest, ImageFilesMakeUniquelyNamedScreenImages)
{
    CWatermark* pLogo = CreateWatermarkFromFile(kPicture, u"Logo7");
    ASSERT_NE(pLogo, nullptr);
    // Trailing digits go and the first free number comes.
    EXPECT_EQ(pLogo->GetName(), CString(u"Logo1"));
    EXPECT_EQ(pLogo->GetFileName(), kPicture);
    EXPECT_FALSE(IsWatermarkInActiveModel(pLogo));
    AddWatermarkToActiveModel(pLogo);
    EXPECT_TRUE(IsWatermarkInActiveModel(pLogo));
    // Held by the model's screen images and by the active style, which follows them.
    EXPECT_EQ(pLogo->GetRefCount(), 2u);
    // Adding twice changes nothing.
    AddWatermarkToActiveModel(pLogo);
    EXPECT_EQ(pLogo->GetRefCount(), 2u);

    // The next one takes the next free number.
    CWatermark* pSecond = CreateWatermarkFromFile(kPicture, u"Logo");
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(pSecond->GetName(), CString(u"Logo2"));
    pSecond->AddRef();
    pSecond->Release();

    // A missing file or one that is no image makes nothing.
    const std::filesystem::path text = std::filesystem::temp_directory_path() / "kv_not_an_image.png";
    std::ofstream(text) << "not an image";
    EXPECT_EQ(CreateWatermarkFromFile(CString(text.c_str()), u"Logo"), nullptr);
    EXPECT_EQ(CreateWatermarkFromFile(u"/no/such/picture.png", u"Logo"), nullptr);
    EXPECT_EQ(CreateWatermarkFromFile(u"", u"Logo"), nullptr);

    // A new picture replaces file and picture; a file that is no image changes nothing.
    CDib* pBefore = pLogo->GetDib();
    EXPECT_FALSE(SetWatermarkImageFile(pLogo, CString(text.c_str())));
    EXPECT_EQ(pLogo->GetDib(), pBefore);
    EXPECT_EQ(pLogo->GetFileName(), kPicture);
    EXPECT_EQ(pLogo->GetName(), CString(u"Logo1"));
    const CString other(KV_TEST_DATA "/image/grey.jpg");
    EXPECT_TRUE(SetWatermarkImageFile(pLogo, other));
    EXPECT_EQ(pLogo->GetFileName(), other);
    EXPECT_NE(pLogo->GetDib(), pBefore);
    EXPECT_EQ(pLogo->GetName(), CString(u"Logo1"));
    std::filesystem::remove(text);

    // Without an active model nothing is made.
    CKorvantaModel::SetActiveModel(nullptr);
    EXPECT_EQ(CreateWatermarkFromFile(kPicture, u"Logo"), nullptr);
    EXPECT_FALSE(IsWatermarkInActiveModel(pLogo));
    CKorvantaModel::SetActiveModel(m_pModel);
}

// A model with screen images, which the active style holds as well, is read back after a save: every
// holder is counted when the file's screen images are checked, not the model's list alone, whose
// check failing made the file read as damaged.
TEST_F(WatermarkEditOpsTest, AModelWithScreenImagesIsReadBackAfterASave)
{
    Add(u"Logo");
    Add(u"Mark");
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kv_screenimages_" + std::to_string(::getpid()) + ".kvr");
    ASSERT_TRUE(m_pModel->SaveFile(ustring(file.string()).c_str()));
    auto* pRead = new CKorvantaModel();
    EXPECT_TRUE(pRead->LoadFile(ustring(file.string()).c_str()));
    std::vector<std::string> names;
    CWatermarkManager* pManager = pRead->GetWatermarkManager();
    for (int i = 0; pManager != nullptr && i < pManager->GetCount(); ++i)
        if (CWatermark* pWatermark = pManager->GetAt(i))
            names.push_back(pWatermark->GetName().ToUTF8());
    EXPECT_EQ(names, (std::vector<std::string>{"Logo", "Mark"}));
    CKorvantaModel::SetActiveModel(m_pModel);
    pRead->Release();
    std::filesystem::remove(file);
}

TEST_F(WatermarkEditOpsTest, NamesAreCheckedAgainstEveryScreenImage)
{
    CWatermark* pLogo = Add(u"Logo");
    CWatermark* pMark = Add(u"Mark");
    struct Case
    {
        CWatermark* pWatermark;
        const char16_t* name;
        UINT result;
    };
    const Case cases[] = {
        {pLogo, u"", kWatermarkNameEmpty},    {pLogo, u"Logo", 0},  {pLogo, u"LOGO", kWatermarkNameUsed},
        {pLogo, u"mark", kWatermarkNameUsed}, {pLogo, u"Badge", 0}, {nullptr, u"Logo", kWatermarkNameUsed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValidateWatermarkName(c.pWatermark, c.name), c.result) << CString(c.name).ToUTF8();

    // A refused name is shown with OK only and changes nothing.
    const int shown = platform::alertCount();
    EXPECT_FALSE(CheckWatermarkName(pMark, u"LOGO"));
    EXPECT_EQ(platform::alertCount(), shown + 1);
    EXPECT_EQ(platform::lastAlert().message.utf8(), ResourceText(kWatermarkNameUsed).ToUTF8());
    EXPECT_FALSE(RenameWatermark(pMark, u"", false));
    EXPECT_EQ(platform::lastAlert().message.utf8(), ResourceText(kWatermarkNameEmpty).ToUTF8());
    EXPECT_EQ(pMark->GetName(), CString(u"Mark"));
    EXPECT_TRUE(RenameWatermark(pMark, u"Mark", false));
    EXPECT_FALSE(RenameWatermark(nullptr, u"Other", false));
}

TEST_F(WatermarkEditOpsTest, UndoableRenameAndToggleUndo)
{
    CWatermark* pLogo = Add(u"Logo");
    g_bUndoRecording = true;
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    EXPECT_TRUE(RenameWatermark(pLogo, u"Badge", true));
    EXPECT_EQ(pLogo->GetName(), CString(u"Badge"));
    ToggleWatermarkBackground(pLogo, true);
    EXPECT_TRUE(pLogo->IsBackground());
    pUndo->Undo();
    EXPECT_FALSE(pLogo->IsBackground());
    pUndo->Undo();
    EXPECT_EQ(pLogo->GetName(), CString(u"Logo"));
    // Without an undo manager the undoable forms refuse.
    g_bUndoRecording = false;
    CKorvantaModel::SetActiveModel(nullptr);
    EXPECT_FALSE(RenameWatermark(pLogo, u"Other", true));
    ToggleWatermarkBackground(pLogo, true);
    EXPECT_FALSE(pLogo->IsBackground());
    ToggleWatermarkBackground(pLogo, false);
    EXPECT_TRUE(pLogo->IsBackground());
    CKorvantaModel::SetActiveModel(m_pModel);
}

TEST_F(WatermarkEditOpsTest, ContextMenuSavesOnlyTheRememberedScreenImage)
{
    CWatermark* pLogo = Add(u"Logo");
    const int beeps = platform::beepCount();
    OnSaveWatermarkImageCommand();
    EXPECT_EQ(platform::beepCount(), beeps);
    EXPECT_EQ(CreateWatermarkContextMenu(nullptr), nullptr);
    std::unique_ptr<CKorvantaMenu> menu(CreateWatermarkContextMenu(pLogo));
    ASSERT_NE(menu, nullptr);
    // Saving is not offered: it beeps once, and the command then forgets the screen image.
    OnSaveWatermarkImageCommand();
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    OnSaveWatermarkImageCommand();
    EXPECT_EQ(platform::beepCount(), beeps + 1);
}

// Adding a screen image marks the active model's document changed, even when the model held it.
TEST(WatermarkDocumentTest, AddingAScreenImageMarksTheDocumentEdited)
{
    platform::VirtualClockScope clock;
    platform::RunLoop::main().reset();
    const CString picture(KV_TEST_DATA "/image/grey.png");
    {
        KorvantaDocument document;
        document.GetDoc()->Activate();
        // Made and added as the panel's "+" makes them: with undo recording off.
        CUndoSuspend suspend(true);
        CWatermark* pLogo = CreateWatermarkFromFile(picture, u"Logo");
        ASSERT_NE(pLogo, nullptr);
        EXPECT_FALSE(document.isDocumentEdited());
        AddWatermarkToActiveModel(pLogo);
        EXPECT_TRUE(document.isDocumentEdited());
        document.updateChangeCount(platform::kChangeCleared);
        AddWatermarkToActiveModel(pLogo);
        EXPECT_TRUE(document.isDocumentEdited());
        EXPECT_EQ(kvtest::DocumentTest::WindowlessCloses([&] { document.close(); }), 1);
    }
    CKorvantaModel::SetActiveModel(nullptr);
    platform::RunLoop::main().reset();
}
