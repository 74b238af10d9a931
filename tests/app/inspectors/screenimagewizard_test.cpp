/*
 * Drives the screen image wizard and the screen image editor through real modal runs and checks
 * what they write to a watermark in the active model. Each test puts pictures into a fresh model,
 * queues a lambda with InModalRun, then calls the blocking run, so the lambda acts as the user
 * while the panel is up. Results are read from the watermark, the controls, the count of posted
 * notifications and the return value of the run. Answers for file panels and alerts are queued
 * before the step that opens them. The last test checks the TIFF export on disk, including a write
 * that fails.
 */
#include "app/inspectors/screenimagewizard.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/inspectors/watermarkeditops.h"
#include "app/inspectors/watermarkscontroller.h"
#include "foundation/notificationcenter.h"
#include "model/materials/dib.h"
#include "model/root/korvantamodel.h"
#include "model/styles/watermark.h"
#include "model/styles/watermarkmanager.h"
#include "model/undo/undomanager.h"
#include "platform/application/alert.h"
#include "platform/application/filepanel.h"
#include "platform/base/atomicfile.h"
#include "platform/base/bundle.h"
#include "platform/base/clock.h"
#include "platform/base/runloop.h"
#include "platform/views/popupbutton.h"
#include "platform/views/textfield.h"
#include "platform/views/window.h"
#include "tests/support/notificationlog_helpers.h"

namespace
{

const CString kGreyPng(KV_TEST_DATA "/image/grey.png");
const CString kGreyJpg(KV_TEST_DATA "/image/grey.jpg");

// Counts "Watermark Notification" posts.
struct WatermarkPosts : kvtest::NotificationLog
{
    WatermarkPosts() : NotificationLog("Watermark Notification") {}
};

// An active model of the test's own with the program's string tables and nibs.
class ScreenImageWindowsTest : public ::testing::Test
{
protected:
    // The resource path must be set before a wizard or editor is made, because their nibs and
    // texts are looked up there. The old path and the undo flag are program-wide, so they are
    // saved here for TearDown.
    void SetUp() override
    {
        m_savedResources = platform::Bundle::main().resourcePath();
        platform::Bundle::main().setResourcePath(KV_TEST_DATA "/../../Resources");
        m_bSavedRecording = g_bUndoRecording;
        // The tests change watermarks directly, without opening an undo operation, so recording
        // stays off for their length.
        g_bUndoRecording = false;
        platform::RunLoop::main().reset();
        // File panel and alert answers wait in program-wide queues; one left by an earlier test
        // would be handed to the first panel of this one.
        platform::clearFilePanelAnswers();
        platform::clearAlertAnswers();
        RegisterScreenImagePanels();
        m_pModel = new CKorvantaModel();
        CKorvantaModel::SetActiveModel(m_pModel);
    }
    void TearDown() override
    {
        // The undo steps go first, while the model they belong to is still alive. The active model
        // is then cleared before Release, so that the global never names a released model.
        m_pModel->GetUndoManager()->Reset();
        CKorvantaModel::SetActiveModel(nullptr);
        m_pModel->Release();
        platform::RunLoop::main().reset();
        platform::clearFilePanelAnswers();
        platform::clearAlertAnswers();
        g_bUndoRecording = m_bSavedRecording;
        platform::Bundle::main().setResourcePath(m_savedResources);
    }
    CWatermark* Add(const char16_t* name)
    {
        CWatermark* pWatermark = CreateWatermarkFromFile(kGreyPng, name);
        EXPECT_NE(pWatermark, nullptr);
        // The name is given before the watermark joins the model, so the model receives it already
        // named.
        pWatermark->SetName(name);
        AddWatermarkToActiveModel(pWatermark);
        return pWatermark;
    }
    // Queues work for the modal panel mode, so it waits for a modal run instead of firing in the
    // default mode. Call it before the blocking run, and let the work end that run, or the run has
    // nothing to bring it back.
    static void InModalRun(std::function<void()> work)
    {
        platform::RunLoop::main().performAfterDelay(0.1, std::move(work), platform::kModalPanelRunLoopMode);
    }

    // As a member it is built before SetUp and lives until after TearDown, so the run loop is
    // reset on both occasions under this clock.
    platform::VirtualClockScope m_clock;
    CKorvantaModel* m_pModel = nullptr;
    std::filesystem::path m_savedResources;
    bool m_bSavedRecording = true;
};

TEST_F(ScreenImageWindowsTest, WizardButtonsFollowThePage)
{
    CWatermark* pLogo = Add(u"Logo");
    ScreenImageWizard wizard;
    ASSERT_NE(wizard.wizardWindow(), nullptr);
    ASSERT_EQ(wizard.viewCount(), 4);
    wizard.setWatermarkReference(pLogo);
    // The wizard speaks in percent and the model in factors: a model scale of 0.25 is 25 here.
    EXPECT_EQ(wizard.scale(), pLogo->GetScale() * 100.0);
    // Shows that the queued lambda really ran; without it, a run that ended early would skip the
    // checks inside and still look good.
    bool bSeen = false;
    InModalRun(
        [&]
        {
            bSeen = true;
            // Started at page 1: Previous is on.
            EXPECT_EQ(wizard.viewIndex(), 1);
            EXPECT_TRUE(wizard.allowPrevious());
            EXPECT_EQ(wizard.nextTitle(), CString(u"Next"));
            EXPECT_EQ(wizard.wizardWindow()->title(), platform::String(u"New Screen Image"));
            wizard.previous(nullptr);
            EXPECT_EQ(wizard.viewIndex(), 0);
            EXPECT_FALSE(wizard.allowPrevious());
            // Previous at page 0 goes nowhere.
            wizard.previous(nullptr);
            EXPECT_EQ(wizard.viewIndex(), 0);
            // Starting from page 0, three steps reach pages 1, 2 and 3. Page 3 is the last of
            // four, so the title turns to Finish there.
            for (int page = 1; page <= 3; ++page)
            {
                wizard.next(nullptr);
                EXPECT_EQ(wizard.viewIndex(), page);
                EXPECT_EQ(wizard.nextTitle(), CString(page == 3 ? u"Finish" : u"Next")) << page;
            }
            // Next on the last page ends the modal run with success, which is the true returned
            // below.
            wizard.next(nullptr);
        });
    // The starting point is an index counted from 0, so 1 opens the second page.
    EXPECT_TRUE(wizard.runModalAtStartingPoint(1));
    EXPECT_TRUE(bSeen);
    EXPECT_FALSE(wizard.wizardWindow()->isVisible());

    // Closing the window or Cancel ends without success.
    InModalRun([&] { wizard.wizardWindow()->close(); });
    // The same wizard object is run a second time, so an earlier success must not leak into this
    // result.
    EXPECT_FALSE(wizard.runModalAtStartingPoint(1));
}

TEST_F(ScreenImageWindowsTest, WizardTitleChecksKeepThePage)
{
    // Takes the name that the later checks collide with.
    Add(u"Other");
    CWatermark* pLogo = Add(u"Logo");
    ScreenImageWizard wizard;
    wizard.setWatermarkReference(pLogo);
    ASSERT_NE(wizard.titleField(), nullptr);
    EXPECT_EQ(wizard.titleField()->stringValue(), platform::String(u"Logo"));
    CString error;
    // The name in the model is "Other" and the text is "other": the comparison ignores case.
    EXPECT_EQ(wizard.validateImageTitle(u"other", &error), static_cast<unsigned>(kWatermarkNameUsed));
    EXPECT_EQ(error, CString(u"Another screen image already has this name."));
    EXPECT_EQ(wizard.validateImageTitle(u"", &error), static_cast<unsigned>(kWatermarkNameEmpty));
    // The watermark's own current name does not count as used, and the error pointer may be null
    // when the caller wants just the code.
    EXPECT_EQ(wizard.validateImageTitle(u"Logo", nullptr), 0u);
    InModalRun(
        [&]
        {
            wizard.titleField()->setStringValue(u"OTHER");
            // The title "OTHER" is refused, so the page index stays at 1 and the model still says
            // "Logo".
            wizard.next(nullptr);
            EXPECT_EQ(wizard.viewIndex(), 1);
            EXPECT_FALSE(wizard.validate());
            EXPECT_EQ(pLogo->GetName(), CString(u"Logo"));
            wizard.titleField()->setStringValue(u"Brand");
            wizard.next(nullptr);
            EXPECT_EQ(wizard.viewIndex(), 2);
            // An accepted title is written to the model as the page is left, not when the wizard
            // finishes.
            EXPECT_EQ(pLogo->GetName(), CString(u"Brand"));
            // Cancel checks nothing.
            wizard.titleField()->setStringValue(u"");
            wizard.cancel(nullptr);
        });
    EXPECT_FALSE(wizard.runModalAtStartingPoint(1));
    // Cancel neither writes the empty title nor takes back "Brand", which Next had already
    // written.
    EXPECT_EQ(pLogo->GetName(), CString(u"Brand"));
}

TEST_F(ScreenImageWindowsTest, WizardSettersWriteTheScreenImage)
{
    CWatermark* pLogo = Add(u"Logo");
    ScreenImageWizard wizard;
    wizard.setWatermarkReference(pLogo);
    std::vector<std::string> keys;
    // Attached after setWatermarkReference, so the first key recorded comes from the first setter
    // called below.
    wizard.setKeyObserver([&](const std::string& key) { keys.push_back(key); });
    WatermarkPosts posts;
    // The placement choices map to two flags: 0 is stretched, 1 is tiled and 2 is neither.
    // Choosing one must clear the flag of the other.
    wizard.setPositionSelection(1);
    EXPECT_TRUE(pLogo->IsTiled());
    EXPECT_FALSE(pLogo->IsStretched());
    wizard.setPositionSelection(2);
    EXPECT_FALSE(pLogo->IsTiled());
    EXPECT_FALSE(pLogo->IsStretched());
    wizard.setScale(25);
    EXPECT_DOUBLE_EQ(pLogo->GetScale(), 0.25);
    wizard.setPositionLocation(8);
    EXPECT_EQ(pLogo->GetPosition(), 8);
    // Taken after four setter calls, each of which changed something; hence the lower bound of 4
    // further down.
    const int before = posts.count();
    // The same intensity flag writes and posts nothing.
    wizard.setUseColorIntensityForTransparency(pLogo->GetIntensityForAlpha());
    EXPECT_EQ(posts.count(), before);
    EXPECT_GE(before, 4);
    EXPECT_EQ(keys.front(), "positionSelection");

    // The pages' controls show the screen image and hand their values in.
    ScreenImageWizard other;
    // Written straight to the model before the second wizard is bound, so the popup can show 6
    // only by reading the watermark.
    pLogo->SetPosition(6);
    other.setWatermarkReference(pLogo);
    const ScreenImageWizard::Controls& controls = other.controls();
    ASSERT_NE(controls.location, nullptr);
    EXPECT_EQ(controls.location->indexOfSelectedItem(), 6);
    EXPECT_EQ(controls.scale->floatValue(), 25.0);
    EXPECT_EQ(controls.placement->indexOfSelectedItem(), 2);
    controls.placement->selectItemAtIndex(0);
    // Selecting an item in code is followed by sending the control's action by hand, which is what
    // hands the new value to the wizard.
    controls.placement->target()->performSelector(controls.placement->action(), controls.placement);
    EXPECT_TRUE(pLogo->IsStretched());
    controls.background->setState(1);
    controls.background->target()->performSelector(controls.background->action(), controls.background);
    EXPECT_TRUE(pLogo->IsBackground());
    EXPECT_EQ(controls.intensity->floatValue(), 1.0);
}

// A wizard of two test pages; the second is 40 taller than the backing view.
class TwoPageWizard : public KvrWizard
{
public:
    TwoPageWizard()
    {
        // The nib must be loaded first, because the page sizes are taken from the backing view it
        // brings.
        loadWizardNib();
        const platform::Rect backing = backingView()->bounds();
        m_first = std::make_unique<platform::View>(backing);
        m_second = std::make_unique<platform::View>(platform::Rect{0, 0, backing.width, backing.height + 40});
    }
    // The pages are members of this class and die before the base class does, so they are taken
    // out of the backing view while both sides still exist.
    ~TwoPageWizard() override
    {
        m_first->removeFromSuperview();
        m_second->removeFromSuperview();
    }
    // The position in this list is the page index. The pointers are borrowed; the wizard keeps
    // ownership.
    std::vector<platform::View*> views() override { return {m_first.get(), m_second.get()}; }

    std::unique_ptr<platform::View> m_first;
    std::unique_ptr<platform::View> m_second;
};

TEST_F(ScreenImageWindowsTest, ATallerPageKeepsTheWindowsTopEdge)
{
    TwoPageWizard wizard;
    ASSERT_NE(wizard.wizardWindow(), nullptr);
    wizard.setViewIndex(0);
    // setViewIndex picks the page and updateUIStatus puts it in place, so the starting frame is
    // read after both.
    wizard.updateUIStatus();
    const platform::Rect before = wizard.wizardWindow()->frame();
    EXPECT_EQ(wizard.m_first->superview(), wizard.backingView());
    wizard.setViewIndex(1);
    wizard.updateUIStatus();
    const platform::Rect after = wizard.wizardWindow()->frame();
    EXPECT_EQ(wizard.m_second->superview(), wizard.backingView());
    EXPECT_EQ(wizard.m_first->superview(), nullptr);
    EXPECT_DOUBLE_EQ(after.height, before.height + 40);
    // With y running upwards, maxY is the top edge. A frame at y 100 with height 300 has to become
    // y 60 with height 340, so both end at 400.
    EXPECT_DOUBLE_EQ(after.maxY(), before.maxY());
    EXPECT_DOUBLE_EQ(after.x, before.x);
    EXPECT_DOUBLE_EQ(after.width, before.width);
    // The same page again changes nothing.
    wizard.updateUIStatus();
    EXPECT_EQ(wizard.wizardWindow()->frame(), after);
}

TEST_F(ScreenImageWindowsTest, EditorCancelRestoresWhatChanged)
{
    CWatermark* pLogo = Add(u"Logo");
    CDib* pPicture = pLogo->GetDib();
    // A copy of the bytes, so it stays valid when the picture is exchanged and can be compared
    // after Cancel.
    const std::vector<unsigned char> picture = screenimage::ImageData(*pLogo);
    const double scale = pLogo->GetScale();
    const int position = pLogo->GetPosition();
    // One row serves three editors in turn, so what one editor leaves behind is what the next one
    // starts from.
    auto row = std::make_shared<MacWatermark>(pLogo, m_pModel->GetWatermarkManager());

    // Cancel without any change writes nothing.
    {
        ScreenImageEditor editor(row);
        ASSERT_NE(editor.editWindow(), nullptr);
        EXPECT_EQ(editor.nameEdit()->stringValue(), platform::String(u"Logo"));
        WatermarkPosts posts;
        InModalRun([&] { editor.dismissPanel(editor.cancelButton()); });
        EXPECT_FALSE(editor.runModal());
        // Not even writing the same values back is allowed here, since that could post a
        // notification.
        EXPECT_EQ(posts.count(), 0);
        editor.cleanup();
    }
    // Scale, position, picture and name come back.
    {
        ScreenImageEditor editor(row);
        InModalRun(
            [&]
            {
                editor.setScale(200);
                // Two changes in a row: Cancel has to return to the scale at opening, not to the
                // 200 set just before.
                editor.setScale(300);
                editor.setPositionLocation(0);
                // The answer is queued first because the file panel opens and finishes inside
                // selectNewWatermark.
                platform::pushFilePanelAnswer(
                    {platform::kOKButton, {std::filesystem::path(kGreyJpg.ToUTF8())}});
                editor.selectNewWatermark(nullptr);
                EXPECT_NE(pLogo->GetDib(), pPicture);
                editor.nameEdit()->setStringValue(u"Renamed");
                editor.nameChanged(editor.nameEdit());
                EXPECT_EQ(pLogo->GetName(), CString(u"Renamed"));
                EXPECT_DOUBLE_EQ(pLogo->GetScale(), 3.0);
                editor.dismissPanel(editor.cancelButton());
            });
        EXPECT_FALSE(editor.runModal());
        editor.cleanup();
    }
    EXPECT_DOUBLE_EQ(pLogo->GetScale(), scale);
    EXPECT_EQ(pLogo->GetPosition(), position);
    EXPECT_EQ(pLogo->GetFileName(), kGreyPng);
    // The bytes are compared rather than the CDib pointer, so the restored picture may be a
    // different object with the same content.
    EXPECT_EQ(screenimage::ImageData(*pLogo), picture);
    EXPECT_EQ(pLogo->GetName(), CString(u"Logo"));

    // OK keeps the changes; a refused name keeps the panel open first.
    Add(u"Taken");
    {
        ScreenImageEditor editor(row);
        InModalRun(
            [&]
            {
                editor.setScale(80);
                editor.nameEdit()->setStringValue(u"taken");
                platform::pushAlertAnswer(platform::AlertDefault);
                // "taken" collides with "Taken" whatever the case, so this OK uses up the queued
                // alert answer, puts "Logo" back in the field and leaves the panel modal. The
                // second OK then passes.
                editor.dismissPanel(editor.okButton());
                EXPECT_EQ(platform::modalWindow(), editor.editWindow());
                EXPECT_EQ(editor.nameEdit()->stringValue(), platform::String(u"Logo"));
                editor.dismissPanel(editor.okButton());
            });
        EXPECT_TRUE(editor.runModal());
        editor.cleanup();
    }
    // The refused first OK did not lose the scale: 80 percent is kept as 0.8.
    EXPECT_DOUBLE_EQ(pLogo->GetScale(), 0.8);
    EXPECT_EQ(pLogo->GetName(), CString(u"Logo"));
}

} // namespace

// The screen image's TIFF export writes through the platform's atomic road: a new file or one it
// replaces holds the picture's bytes and nothing hidden is left; a full disk leaves the old file and
// says which file and why.
TEST_F(ScreenImageWindowsTest, TheTiffExportReplacesWholeOrSaysWhy)
{
    namespace fs = std::filesystem;
    CWatermark* pLogo = Add(u"Logo");
    const std::vector<unsigned char> picture = screenimage::ImageData(*pLogo);
    const std::string bytes(picture.begin(), picture.end());
    auto row = std::make_shared<MacWatermark>(pLogo, m_pModel->GetWatermarkManager());
    // The process id keeps test runs at the same time apart, and remove_all clears what an earlier
    // run with the same id may have left.
    const fs::path folder = fs::temp_directory_path() / ("kv_tiff_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "logo.tif";
    const struct
    {
        const char* what;
        const char* before; // null: no file there
        int fault;          // at the writer's write; 0: none
        const char* said;   // null: written, nothing said
    } cases[] = {
        {"a new file", nullptr, 0, nullptr},
        {"over an old file", "old picture", 0, nullptr},
        {"a full disk", "old picture", ENOSPC, "No space left on device"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Removing the file first gives each case its own starting state, whatever the case before
        // it wrote.
        fs::remove(file);
        if (c.before != nullptr)
            std::ofstream(file, std::ios::binary) << c.before;
        // The alert count is a running total, so the check below compares against this value
        // instead of zero.
        const int alerts = platform::alertCount();
        // The hook is program-wide and returns an errno value, with 0 letting the step go on. It
        // refers to the current case, so it is removed before the loop moves on.
        platform::AtomicFileWriter::setFaultHook(
            [&c](platform::AtomicFileStep step)
            { return step == platform::AtomicFileStep::Write ? c.fault : 0; });
        ScreenImageEditor editor(row);
        platform::pushFilePanelAnswer({platform::kOKButton, {file}});
        editor.exportScreenImage(nullptr);
        editor.cleanup();
        platform::AtomicFileWriter::setFaultHook(nullptr);
        std::ifstream in(file, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // With no error expected, the file must hold the picture's bytes; in the full disk case it
        // must still read "old picture".
        EXPECT_EQ(written, c.said == nullptr ? bytes : std::string(c.before));
        EXPECT_EQ(platform::alertCount(), alerts + (c.said == nullptr ? 0 : 1));
        if (c.said != nullptr)
        {
            // The message is the path, a colon and the system's reason, ending in "logo.tif: No
            // space left on device".
            EXPECT_EQ(platform::lastAlert().message.utf8(), file.string() + ": " + c.said);
        }
        // Lists the whole folder, because a temporary file left beside the target would show up as
        // a second name.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"logo.tif"});
    }
    fs::remove_all(folder);
}
