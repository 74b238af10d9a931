// The style manager's thumbnails: the thumbnail model's path from the localised data file, the
// support folders and the preferences, the model loaded from it, and the pictures stored in styles.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/profile.h"
#include "model/materials/dib.h"
#include "model/root/activeview.h"
#include "model/root/korvantamodel.h"
#include "model/styles/kvrstyle.h"
#include "model/styles/kvrstylemanager.h"
#include "model/styles/style.h"
#include "model/undo/undomanager.h"
#include "platform/base/defaults.h"
#include "tests/support/boxscene.h"
#include "tests/support/renderengine_helpers.h"
#include "tests/support/supportfolders_helpers.h"
#include "view/document/datfile.h"
#include "xml/Variant.h"

namespace fs = std::filesystem;
using kvtest::PathText;
using kvtest::WriteTextFile;

namespace
{

// Support folders, a preferences store and data files of the test's own; the built-in picture is
// among the test's resources. No thumbnail model is left behind.
class StyleThumbnailsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const fs::path resources = platform::Bundle::main().resourcePath();
        m_folders = std::make_unique<kvtest::SupportFoldersScope>(
            fs::temp_directory_path() / ("kv_stylethumbs_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        m_folders->SetEnvironment("LANGUAGE", "");
        m_folders->SetEnvironment("LC_ALL", "en_US.UTF-8");
        std::error_code error;
        fs::copy_file(resources / "NoStyleTemplate.png", Resources() / "NoStyleTemplate.png", error);
        m_savedStore = platform::UserDefaults::standard().file();
        platform::UserDefaults::standard().setFile(m_folders->Folder() / "defaults.conf");
        ResetData();
    }
    void TearDown() override
    {
        CKvrStyleManager::ReleaseStyleThumbModel();
        ResetData();
        platform::UserDefaults::standard().setFile(m_savedStore);
        m_folders.reset();
    }
    static void ResetData()
    {
        DestroyLanguageInfo();
        DestroyI18nDatFile();
        ResetAppDataFile();
    }
    // The localised data file naming the thumbnail model.
    void NameStyleModel(const std::string& value)
    {
        ResetData();
        WriteTextFile(m_folders->UserFolder() / "Resources" / "en-US" / "i18n.dat",
                      "DEFAULT_STYLE_MODEL=" + value + "\n");
    }
    fs::path Resources() const { return m_folders->Folder() / "resources"; }
    fs::path UserStyles() const { return m_folders->UserFolder() / "Styles"; }
    static bool ThumbFileRead()
    {
        return GetProfileBool(u"Preferences", u"StyleThumbFileRead", TRUE) != FALSE;
    }
    static void SetThumbFileRead(bool bRead)
    {
        WriteProfileBool(u"Preferences", u"StyleThumbFileRead", bRead);
    }

    std::unique_ptr<kvtest::SupportFoldersScope> m_folders;
    fs::path m_savedStore;
};

TEST_F(StyleThumbnailsTest, TheLocalisedNameIsLookedUpOnceWithItsExtension)
{
    WriteTextFile(Resources() / "Styles" / "Thumb.kvr", "x");
    WriteTextFile(Resources() / "Styles" / "Upper.KVR", "x");
    WriteTextFile(Resources() / "Styles" / "Twice.kvr.kvr", "x");
    const fs::path absolute = m_folders->Folder() / "elsewhere" / "Mine.kvr";
    WriteTextFile(absolute, "x");
    struct Case
    {
        std::string value;
        fs::path expected; // empty: not found
    };
    const Case cases[] = {
        {"Thumb", Resources() / "Styles" / "Thumb.kvr"},
        {"Thumb.kvr", Resources() / "Styles" / "Thumb.kvr"},
        // The extension in any letter case is not added again.
        {"Upper.KVR", Resources() / "Styles" / "Upper.KVR"},
        {"Upper.kVr", Resources() / "Styles" / "Upper.KVR"}, // support names compare ignoring case
        {"Twice.kvr", {}},
        {absolute.string(), absolute},
        {"Missing", {}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        SetThumbFileRead(true);
        CKvrStyleManager::WriteStyleThumbFile(u"");
        NameStyleModel(c.value);
        const CString path = CKvrStyleManager::GetDefaultStyleModelPath();
        EXPECT_EQ(path, c.expected.empty() ? CString() : PathText(c.expected));
        // A path found is remembered and the lookup not made again.
        EXPECT_EQ(ThumbFileRead(), c.expected.empty());
        EXPECT_EQ(CKvrStyleManager::ReadStyleThumbFile(), path);
        if (!c.expected.empty())
        {
            EXPECT_TRUE(CKvrStyleManager::GetDefaultStyleModelPath().IsEmpty());
        }
    }

    // The user's copy comes first.
    WriteTextFile(UserStyles() / "Thumb.kvr", "x");
    SetThumbFileRead(true);
    NameStyleModel("Thumb");
    EXPECT_EQ(CKvrStyleManager::GetDefaultStyleModelPath(), PathText(UserStyles() / "Thumb.kvr"));
}

TEST_F(StyleThumbnailsTest, AVanishedFileIsLookedUpAgain)
{
    NameStyleModel("Thumb");
    WriteTextFile(UserStyles() / "Thumb.kvr", "x");
    const CString found = PathText(UserStyles() / "Thumb.kvr");
    EXPECT_EQ(CKvrStyleManager::GetStyleThumbModelPath(), found);
    // Remembered from now on.
    EXPECT_EQ(CKvrStyleManager::GetStyleThumbModelPath(), found);
    EXPECT_FALSE(ThumbFileRead());

    // Gone from the user's folder: the localised name is searched again and finds the program's copy.
    fs::remove(UserStyles() / "Thumb.kvr");
    WriteTextFile(Resources() / "Styles" / "Thumb.kvr", "x");
    EXPECT_EQ(CKvrStyleManager::GetStyleThumbModelPath(), PathText(Resources() / "Styles" / "Thumb.kvr"));

    // Gone everywhere: nothing, and the next call searches again.
    fs::remove(Resources() / "Styles" / "Thumb.kvr");
    EXPECT_TRUE(CKvrStyleManager::GetStyleThumbModelPath().IsEmpty());
    EXPECT_TRUE(ThumbFileRead());
    EXPECT_EQ(CKvrStyleManager::GetStyleThumbModel(), nullptr);
}

TEST_F(StyleThumbnailsTest, AModelFileThatDoesNotLoadGivesTheBuiltInPicture)
{
    NameStyleModel("Broken");
    WriteTextFile(UserStyles() / "Broken.kvr", "not a model");
    EXPECT_EQ(CKvrStyleManager::GetStyleThumbModel(), nullptr);
    tavrel::Style style;
    CKvrStyleManager::RenderStyleThumbnail(&style);
    ASSERT_NE(style.GetThumbnail(), nullptr);
    std::unique_ptr<CDib> builtIn(CKvrStyleManager::LoadNoStyleThumbnail());
    ASSERT_NE(builtIn, nullptr);
    EXPECT_EQ(style.GetThumbnail()->GetWidth(), builtIn->GetWidth());
    EXPECT_EQ(style.GetThumbnail()->GetHeight(), builtIn->GetHeight());
}

TEST_F(StyleThumbnailsTest, RenderingShowsTheStyleAndPutsTheSelectedOneBack)
{
    kvtest::BoxScene scene;
    KV_REQUIRE_BOX_SCENE(scene);
    kvtest::EnsureRenderEngine();
    // The thumbnail model is the box scene's model, saved where the localised name leads.
    fs::create_directories(UserStyles());
    ASSERT_TRUE(scene.m_pModel->SaveFile(PathText(UserStyles() / "Thumb.kvr")));
    NameStyleModel("Thumb");
    CKorvantaModel* pModel = CKvrStyleManager::GetStyleThumbModel();
    ASSERT_NE(pModel, nullptr);
    EXPECT_EQ(CKvrStyleManager::GetStyleThumbModel(), pModel);
    CKvrStyleManager* pManager = pModel->GetStyleManager();
    ASSERT_NE(pManager, nullptr);
    CKvrStyle* pSelected = pManager->GetSelectedStyle();
    const size_t styles = pManager->GetStyles().size();

    // Without a current view nothing is rendered.
    SetActiveView(nullptr);
    tavrel::Style style;
    CKvrStyleManager::RenderStyleThumbnail(&style);
    EXPECT_EQ(style.GetThumbnail(), nullptr);

    SetActiveView(&scene.view);
    CKvrStyleManager::RenderStyleThumbnail(&style);
    SetActiveView(nullptr);
    ASSERT_NE(style.GetThumbnail(), nullptr);
    EXPECT_EQ(style.GetThumbnail()->GetWidth(), 64);
    EXPECT_EQ(style.GetThumbnail()->GetHeight(), 64);
    EXPECT_EQ(pManager->GetSelectedStyle(), pSelected);
    EXPECT_EQ(pManager->GetStyles().size(), styles);
    // The view the user looks at still draws.
    scene.view.Refresh(0, true);
    EXPECT_EQ(scene.view.ReadPixel(kvtest::BoxScene::EmptyCorner().x, kvtest::BoxScene::EmptyCorner().y),
              kvtest::BoxScene::kBackground);
}

// The model the program ships for thumbnails (written by the build into the resources' "Styles"
// folder, named by the localised data file) shows each style's background in the thumbnail's corners
// and the box in its middle.
TEST_F(StyleThumbnailsTest, AThumbnailFromTheShippedModelHasTheStylesBackgroundInItsCorner)
{
    kvtest::BoxScene scene;
    KV_REQUIRE_BOX_SCENE(scene);
    kvtest::EnsureRenderEngine();
    const fs::path shipped = fs::absolute("bin/Resources");
    ASSERT_TRUE(fs::exists(shipped / "Styles" / "StyleThumbnail.kvr"));
    platform::Bundle::main().setResourcePath(shipped);
    ResetData();
    EXPECT_EQ(CKvrStyleManager::GetStyleThumbModelPath(),
              PathText(shipped / "Styles" / "StyleThumbnail.kvr"));
    ASSERT_NE(CKvrStyleManager::GetStyleThumbModel(), nullptr);

    // Background colours whose red and blue agree, so the picture's channel order does not matter.
    for (const tavrel::utils::CColor background :
         {tavrel::utils::CColor(40, 200, 40, 255), tavrel::utils::CColor(200, 60, 200, 255)})
    {
        tavrel::Style style;
        style.SetItem(tavrel::kStyleBackgroundColor, tavrel::Variant(background));
        style.SetItem(tavrel::kStyleDrawHorizon, tavrel::Variant(false));
        style.SetItem(tavrel::kStyleDrawGround, tavrel::Variant(false));
        SetActiveView(&scene.view);
        CKvrStyleManager::RenderStyleThumbnail(&style);
        SetActiveView(nullptr);
        const CDib* pThumbnail = style.GetThumbnail();
        ASSERT_NE(pThumbnail, nullptr);
        ASSERT_EQ(pThumbnail->GetWidth(), 64);
        const int bytes = pThumbnail->GetBitsPerPixel() / 8;
        ASSERT_GE(bytes, 3);
        const unsigned char* pPixels = pThumbnail->GetPixelData();
        ASSERT_NE(pPixels, nullptr);
        const auto pixelAt = [&](int x, int y)
        {
            const unsigned char* p = pPixels + (static_cast<size_t>(y) * pThumbnail->GetWidth() + x) * bytes;
            return std::vector<int>{p[0], p[1], p[2]};
        };
        const std::vector<int> expected = {background.GetRed(), background.GetGreen(), background.GetBlue()};
        EXPECT_EQ(pixelAt(0, 0), expected);
        EXPECT_EQ(pixelAt(63, 63), expected);
        EXPECT_NE(pixelAt(32, 32), expected); // the box
    }
}

} // namespace
