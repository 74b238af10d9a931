/*
 * Tests the model info window: the list of pages in its browser, the page shown in its box, and
 * the general page with the model's file data and behaviour. Pages come from a registry of class
 * names that is read when the shared window is made, so tests register their pages first and
 * release the window to act out a new start. A choice made in the browser is stored in the user
 * defaults, whereas a page opened by class name is not. The fixture pins the time zone, locale,
 * backend and screen and puts them back, and one test runs the same window under Qt.
 */
#include "app/modelinfo/modelpropertiescontroller.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/inspectors/textstylecontroller.h"
#include "app/modelinfo/modelcreditscontroller.h"
#include "app/modelinfo/modelgeneralcontroller.h"
#include "app/modelinfo/modelinforegistration.h"
#include "appkit/nib.h"
#include "foundation/notificationcenter.h"
#include "model/components/componentbehavior.h"
#include "model/root/korvantamodel.h"
#include "model/topology/constructionpoint.h"
#include "model/undo/undomanager.h"
#include "platform/application/backend.h"
#include "platform/application/sound.h"
#include "platform/base/bundle.h"
#include "platform/base/defaults.h"
#include "platform/base/log.h"
#include "platform/base/notifications.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtbackend.h"
#include "platform/views/event.h"
#include "platform/views/popupbutton.h"
#include "platform/views/screen.h"
#include "platform/views/textfield.h"
#include "tests/support/document_helpers.h"
#include "tests/support/offscreenqt_helpers.h"

namespace
{

// A page that counts what the window tells it; it takes "onEndTransaction" as pages may.
class RecordingPage : public PropertiesController
{
public:
    // Label and nib name are kept as bare pointers, so they have to outlive the page; the tests
    // pass string literals. A null nib name makes a page that cannot load a view.
    explicit RecordingPage(std::string name, const char16_t* label, const char* nib = "RecordingPageNib")
        : m_name(std::move(name)), m_label(label), m_nib(nib)
    {
    }
    // The name comes from the constructor, so this one type can stand in for differently named
    // page classes.
    std::string className() const override { return m_name; }
    // Claims a base class that exists only as a name, which lets a test look the page up by its
    // base.
    bool isKindOfClass(const std::string& name) const override
    {
        return name == "RecordingBase" || PropertiesController::isKindOfClass(name);
    }
    const char* nibFilename() const override { return m_nib; }
    platform::String label() const override { return platform::String(m_label); }
    void updateControls() override { ++updates; }
    void activate() override
    {
        ++activations;
        PropertiesController::activate();
    }
    // Only counts and does not go on to the base class, unlike activate and onModelChanged.
    void deactivate() override { ++deactivations; }
    void onModelChanged() override
    {
        ++modelChanges;
        PropertiesController::onModelChanged();
    }
    // The table is built once and shared by the pages of this type. Its function gets the
    // responder it was sent to, and the cast is valid because only this class hands the table out.
    const platform::ActionTable* actionTable() const override
    {
        static const platform::ActionTable table = {
            {"onEndTransaction",
             [](platform::Responder& self, void*) { ++static_cast<RecordingPage&>(self).ends; }},
        };
        return &table;
    }

    // Running totals that are never set back. A test reads them before and after a step and
    // compares the difference.
    int updates = 0, activations = 0, deactivations = 0, modelChanges = 0, ends = 0;

private:
    std::string m_name;
    const char16_t* m_label;
    const char* m_nib;
};

// The window's pages besides general and credits.
const char* const kOtherPages[] = {
    "ModelStatisticsController",   "UnitsPropertiesController",   "LocationPropertiesController",
    "TourguideSettingsController", "ComponentSettingsController", "ModelBehaviorController",
    "ModelColorsController",       "TextStyleController",         "DimStyleController"};

platform::String Resource(int id)
{
    return PropertiesResourceString(id);
}

class ModelInfoTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        // Under the Qt fixture a backend is already in place and must stay, so the headless
        // backend and the made-up screen are put in only when there is none of Qt's.
        if (!platform::isQtBackendInstalled())
        {
            m_previousBackend = platform::installBackend(platform::makeHeadlessBackend());
            // The second rectangle is 22 shorter than the first, so the usable area differs from
            // the full screen.
            platform::Screen::setScreens({platform::Screen({0, 0, 1280, 800}, {0, 0, 1280, 778})});
        }
        m_savedResources = platform::Bundle::main().resourcePath();
        platform::Bundle::main().setResourcePath(KV_TEST_DATA "/../../Resources");
        platform::RunLoop::main().reset();
        for (const char* name : {"TZ", "LANG", "LC_ALL", "LC_NUMERIC"})
        {
            const char* value = std::getenv(name);
            // An unset variable is kept as nullopt and not as an empty text, so that TearDown can
            // unset it again instead of leaving it defined but empty.
            m_savedEnvironment.emplace_back(name, value != nullptr ? std::optional<std::string>(value)
                                                                   : std::nullopt);
        }
        // The expected texts hold a clock time, English day and month names and grouped digits,
        // which would otherwise change with the machine.
        setenv("TZ", "UTC", 1);
        setenv("LANG", "en_US.UTF-8", 1);
        // LC_ALL outranks LANG and LC_NUMERIC outranks it for numbers, so either one, if set,
        // would undo the line above.
        unsetenv("LC_ALL");
        unsetenv("LC_NUMERIC");
        // Makes the C library take up the new TZ value for the conversions to local time that
        // follow.
        tzset();
        // Comes before the loop, which empties the entries of the other pages; in the opposite
        // order this call could fill them again. Credits and general are the two pages that
        // remain.
        RegisterModelInfoPanels();
        // The pages besides general and credits are a test's own where a test wants them.
        for (const char* page : kOtherPages)
            RegisterPropertiesClass(page, nullptr);
        // Gives any properties page a plain square view under this nib name. An owner of another
        // type is refused with false.
        appkit::registerNib(
            "RecordingPageNib",
            [](platform::Object& owner)
            {
                auto* page = dynamic_cast<PropertiesController*>(&owner);
                if (page == nullptr)
                    return false;
                page->setView(std::make_unique<platform::View>(platform::Rect{0, 0, 100, 100}));
                return true;
            });
        m_pModel = new CKorvantaModel();
        CKorvantaModel::SetActiveModel(m_pModel);
    }
    void TearDown() override
    {
        // The window is shared by the whole process and would carry its pages and this model's
        // state into the next test. It goes first, while the model, the run loop and the backend
        // are still in place.
        ModelPropertiesController::releaseSharedInstance();
        // One test registers a statistics page of its own under this name, and the entry would
        // outlast that test.
        RegisterPropertiesClass("ModelStatisticsController", nullptr);
        appkit::unregisterNib("RecordingPageNib");
        CKorvantaModel::SetActiveModel(nullptr);
        m_pModel->GetUndoManager()->Reset();
        m_pModel->Release();
        for (const auto& [name, value] : m_savedEnvironment)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        // The zone has to be read again after TZ is restored, or later tests would go on in UTC.
        tzset();
        platform::RunLoop::main().reset();
        platform::Bundle::main().setResourcePath(m_savedResources);
        // Screens and backend are put back only where SetUp kept a previous backend.
        if (m_previousBackend != nullptr)
        {
            platform::Screen::setScreens({});
            platform::installBackend(std::move(m_previousBackend));
        }
        kvtest::DocumentTest::TearDown();
    }

    // Opens the window and returns the shared controller. The reference is good only until
    // releaseSharedInstance; after that a test has to call this again.
    static ModelPropertiesController& Shown()
    {
        ModelPropertiesController::showPanel(nullptr);
        ModelPropertiesController* controller = ModelPropertiesController::controller(false);
        EXPECT_NE(controller, nullptr);
        return *controller;
    }
    // Gives null when another page, or none, is shown, so callers first open the general page.
    static ModelGeneralController* General(ModelPropertiesController& controller)
    {
        return dynamic_cast<ModelGeneralController*>(controller.activeController());
    }
    // Picks a row as the user does: a click on the browser.
    static void ClickRow(ModelPropertiesController& controller, int row)
    {
        // Goes through mouseDown so that the browser's own selection and action run, which is the
        // way that stores the choice. The point is the middle of the row: for row 1 it lies 1.5
        // row heights down. Mouse events carry window coordinates, hence the conversion.
        platform::Browser* browser = controller.tabBrowser();
        const platform::Point inBrowser{10.0, (row + 0.5) * platform::Browser::kRowHeight};
        const platform::Point inWindow = browser->convertPointToView(inBrowser, nullptr);
        browser->mouseDown(platform::Event::mouseEvent(platform::Event::Type::LeftMouseDown, inWindow, 0, 0.0,
                                                       controller.window(), 1, 0));
    }
    std::filesystem::path WriteFile(const std::string& name, size_t bytes)
    {
        const std::filesystem::path path = m_dir / name;
        // The stream is a temporary and closes at the end of the statement, so the size is final
        // on disk before the caller changes the file's time or shows it.
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
        return path;
    }

    CKorvantaModel* m_pModel = nullptr;
    std::unique_ptr<platform::Backend> m_previousBackend;
    std::filesystem::path m_savedResources;
    // Name and former value of each variable changed in SetUp; an empty optional means it was not
    // set.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_savedEnvironment;
};

} // namespace

TEST_F(ModelInfoTest, PagesAreListedByTheirSortedLabels)
{
    // A statistics page of its own labelled as the window's statistics page.
    RegisterPropertiesClass(
        "ModelStatisticsController",
        [] { return std::make_unique<RecordingPage>("ModelStatisticsController", u"Statistics"); });
    // The window collects its pages when it is made, so the statistics page has to be registered
    // before this call.
    ModelPropertiesController& controller = Shown();
    const std::vector<platform::String> expected = {Resource(59398), Resource(21602), Resource(21610)};
    EXPECT_EQ(Resource(59398), platform::String(u"Credits"));
    EXPECT_EQ(controller.propertiesControllersLabels(), expected);
    // The browser shows the same rows, leaves all.
    platform::Browser* browser = controller.tabBrowser();
    ASSERT_EQ(browser->numberOfRowsInColumn(0), 3);
    for (int row = 0; row < 3; ++row)
    {
        EXPECT_EQ(browser->loadedCellAtRow(row, 0)->stringValue(), expected[static_cast<size_t>(row)]);
        EXPECT_TRUE(browser->loadedCellAtRow(row, 0)->isLeaf());
    }
    // A page added later goes at the end, unsorted, and its row appears.
    controller.addPropertiesController(std::make_unique<RecordingPage>("Added", u"Aardvark"));
    // By its label it would sort first, so its place at the end shows that later additions are not
    // sorted in.
    EXPECT_EQ(controller.propertiesControllersLabels().back(), platform::String(u"Aardvark"));
    EXPECT_EQ(browser->numberOfRowsInColumn(0), 4);
    // With nothing stored, the first page shows.
    EXPECT_EQ(controller.activeController(), controller.propertiesControllerAtIndex(0));
    EXPECT_EQ(browser->selectedRowInColumn(0), 0);
}

TEST_F(ModelInfoTest, OnlyABrowserChoiceIsRememberedForTheNextStart)
{
    ModelPropertiesController& controller = Shown();
    ASSERT_EQ(controller.propertiesControllerCount(), 2); // credits, general
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    EXPECT_FALSE(defaults.hasKey("DefaultModelInfoInspector"));

    // Opening a page by its class moves the browser's selection to row 1 but must leave the
    // defaults without an entry.
    ModelPropertiesController::showPanelForClass("ModelGeneralController");
    EXPECT_EQ(controller.activeController()->className(), "ModelGeneralController");
    EXPECT_EQ(controller.tabBrowser()->selectedRowInColumn(0), 1);
    EXPECT_FALSE(defaults.hasKey("DefaultModelInfoInspector"));

    ClickRow(controller, 0);
    EXPECT_EQ(controller.activeController()->className(), "ModelCreditsController");
    EXPECT_EQ(defaults.stringForKey("DefaultModelInfoInspector"), "ModelCreditsController");
    ModelPropertiesController::showPanelForClass("ModelGeneralController");
    // The window now shows the general page while the defaults still name credits, the last page
    // clicked.
    EXPECT_EQ(defaults.stringForKey("DefaultModelInfoInspector"), "ModelCreditsController");

    // A class with no page keeps the page shown.
    ModelPropertiesController::showPanelForClass("LocationPropertiesController");
    EXPECT_EQ(controller.activeController()->className(), "ModelGeneralController");

    // The next start opens on the page last chosen in the browser.
    ModelPropertiesController::releaseSharedInstance();
    ModelPropertiesController& again = Shown();
    EXPECT_EQ(again.activeController()->className(), "ModelCreditsController");
    EXPECT_EQ(again.tabBrowser()->selectedRowInColumn(0), 0);
}

TEST_F(ModelInfoTest, StoredChoicesThatNameNoPageFallBackOrShowNothing)
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    // A class that does not exist: the first page.
    defaults.setString("DefaultModelInfoInspector", "NoSuchController");
    // Both calls return the same controller, as the second one finds the window already made.
    EXPECT_EQ(Shown().activeController(), Shown().propertiesControllerAtIndex(0));
    ModelPropertiesController::releaseSharedInstance();
    // A class that exists but has no page in the window: no selection, no page.
    RegisterPropertiesClass("LocationPropertiesController");
    defaults.setString("DefaultModelInfoInspector", "LocationPropertiesController");
    ModelPropertiesController& controller = Shown();
    EXPECT_EQ(controller.activeController(), nullptr);
    // No selected row is reported as -1.
    EXPECT_EQ(controller.tabBrowser()->selectedRowInColumn(0), -1);
    EXPECT_TRUE(controller.infoView()->subviews().empty());
    // A subclass's page is found by its base's name.
    auto page = std::make_unique<RecordingPage>("Derived", u"Zebra");
    // The plain pointer is taken before the move gives the page to the window, and serves to
    // recognise it later.
    RecordingPage* pPage = page.get();
    controller.addPropertiesController(std::move(page));
    // No page has this as its class name; the search succeeds through isKindOfClass.
    controller.selectInspectorForClass("RecordingBase");
    EXPECT_EQ(controller.activeController(), pPage);
    EXPECT_EQ(controller.infoView()->subviews().size(), 1u);
}

TEST_F(ModelInfoTest, UntitledModelShowsTheUntitledTitleAndPathWithoutSizeOrDate)
{
    ModelPropertiesController& controller = Shown();
    ModelPropertiesController::showPanelForClass("ModelGeneralController");
    ModelGeneralController* general = General(controller);
    ASSERT_NE(general, nullptr);
    const ModelGeneralController::Outlets& o = general->outlets();
    // Left-over texts are planted first, so that empty fields afterwards prove that the update
    // clears them and not only that they were never filled.
    o.fileSize->setStringValue(platform::String(u"stale"));
    o.fileModDate->setStringValue(platform::String(u"stale"));
    controller.updateControls();
    EXPECT_EQ(controller.window()->title(), Resource(21600));
    EXPECT_FALSE(Resource(21600).empty());
    // Where there is no file, the path field holds a resource text and is not left blank.
    EXPECT_EQ(o.filePath->stringValue(), Resource(20195));
    EXPECT_TRUE(o.fileSize->stringValue().empty());
    EXPECT_TRUE(o.fileModDate->stringValue().empty());
    // The page is in the box, its controls read-only but for the description.
    EXPECT_EQ(general->loadedView()->superview(), controller.infoView());
    EXPECT_TRUE(o.fileDescription->isEditable());
    EXPECT_FALSE(o.filePath->isEditable());
}

TEST_F(ModelInfoTest, AFileShowsItsNameSizeAndDate)
{
    const std::filesystem::path path = WriteFile("house.kvr", 2048);
    // Tuesday 15 December 2026, 17:05 UTC.
    const std::time_t when = 1797354300;
    // The array holds access time and modification time. Both are set, so the date shown does not
    // depend on when the test runs.
    const struct timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
    // The path is written straight into the model, so no file is really opened; the page needs
    // only the path and what the file system says about it.
    m_pModel->m_loadedPathname = CString(platform::String::fromUTF8(path.string()));
    m_pModel->GetVersion(); // the version of a new model's record
    m_pModel->SetDescription(CString(u"A small house"));

    ModelPropertiesController& controller = Shown();
    ModelPropertiesController::showPanelForClass("ModelGeneralController");
    const ModelGeneralController::Outlets& o = General(controller)->outlets();
    EXPECT_EQ(controller.window()->title(), platform::String(u"house.kvr Info"));
    EXPECT_EQ(o.filePath->stringValue(), platform::String::fromUTF8(path.string()));
    // A kilobyte is 1024 bytes, so 2048 bytes show as 2.00KB, with the exact count grouped in
    // thousands after it.
    EXPECT_EQ(o.fileSize->stringValue(), platform::String(u"2.00KB (2,048 bytes)"));
    EXPECT_EQ(o.fileModDate->stringValue(), platform::String(u"Tue, Dec 15, 2026, 05:05PM"));
    const CVersionInfo& version = m_pModel->GetVersion();
    EXPECT_EQ(o.fileVersion->stringValue(),
              platform::String::fromUTF8(std::to_string(version.m_major) + "." +
                                         std::to_string(version.m_minor) + "." +
                                         std::to_string(version.m_buildNumber)));
    EXPECT_EQ(o.fileDescription->stringValue(), platform::String(u"A small house"));

    // Sizes grouped in thousands, and a file that vanished: no size, no date.
    EXPECT_EQ(ModelGeneralController::sizeText(1234567), platform::String(u"1205.63KB (1,234,567 bytes)"));
    EXPECT_EQ(ModelGeneralController::sizeText(0), platform::String(u"0.00KB (0 bytes)"));
    std::filesystem::remove(path);
    controller.updateControls();
    // The path comes from the model and stays, although the file it names is gone.
    EXPECT_EQ(o.filePath->stringValue(), platform::String::fromUTF8(path.string()));
    EXPECT_TRUE(o.fileSize->stringValue().empty());
    EXPECT_TRUE(o.fileModDate->stringValue().empty());

    // The description field's action writes the model's description.
    o.fileDescription->setStringValue(platform::String(u"A bigger house"));
    EXPECT_TRUE(o.fileDescription->sendAction());
    // Setting the field's text alone does not reach the model; sending its action does, as the
    // user's finished edit would.
    EXPECT_EQ(m_pModel->GetDescription(), CString(u"A bigger house"));

    // Without an active model everything keeps its contents.
    CKorvantaModel::SetActiveModel(nullptr);
    // Without a model the update returns the old title and path untouched, unlike an untitled
    // model, for which the fields are cleared.
    controller.updateControls();
    EXPECT_EQ(controller.window()->title(), platform::String(u"house.kvr Info"));
    EXPECT_EQ(o.filePath->stringValue(), platform::String::fromUTF8(path.string()));
    CKorvantaModel::SetActiveModel(m_pModel);
}

TEST_F(ModelInfoTest, TheGeneralPageShowsTheModelsBehaviourReadOnly)
{
    ModelPropertiesController& controller = Shown();
    ModelPropertiesController::showPanelForClass("ModelGeneralController");
    ModelGeneralController* general = General(controller);
    const ModelGeneralController::Outlets& o = general->outlets();
    CComponentBehavior* behavior = m_pModel->GetBehavior();
    ASSERT_NE(behavior, nullptr);
    struct Case
    {
        bool align;
        int type;
        bool cut, faceCamera, shadowsFaceSun;
        // The popup item expected: 0 when alignment is off, otherwise the alignment type plus one.
        // Type 2 gives item 3, type 0 gives item 1, and type 2 with alignment off gives item 0.
        // The separate behaviour page differs, as it shows type 2 as item 2.
        int item;
    };
    for (const Case& c : {Case{true, 2, true, false, true, 3}, Case{false, 2, false, true, false, 0},
                          Case{true, 0, false, true, true, 1}})
    {
        // Lives for one round of the loop, so it covers the setters below and is renewed for the
        // next case.
        CUndoSuspend suspend(true);
        behavior->SetAlign(c.align);
        behavior->SetAlignmentType(c.type);
        behavior->SetCutOpening(c.cut);
        behavior->SetAlwaysFaceCamera(c.faceCamera);
        behavior->SetShadowsFaceSun(c.shadowsFaceSun);
        general->updateControls();
        EXPECT_EQ(o.alignmentType->indexOfSelectedItem(), c.item);
        EXPECT_EQ(o.cutCheck->state(), c.cut ? 1 : 0);
        EXPECT_EQ(o.alwaysFaceCameraCheck->state(), c.faceCamera ? 1 : 0);
        EXPECT_EQ(o.shadowsFaceSunCheck->state(), c.shadowsFaceSun ? 1 : 0);
        // This box alone changes its enabled state: it follows the face-camera option. The other
        // controls stay disabled in all three cases.
        EXPECT_EQ(o.shadowsFaceSunCheck->isEnabled(), c.faceCamera);
        EXPECT_FALSE(o.cutCheck->isEnabled());
        EXPECT_FALSE(o.alwaysFaceCameraCheck->isEnabled());
        EXPECT_FALSE(o.alignmentType->isEnabled());
    }
    // The controls' actions only beep: the behaviour stays.
    const int beeps = platform::beepCount();
    for (const char* action :
         {"onAlignToChanged:", "onCutChanged:", "onAlwaysFaceCameraChanged:", "onShadowsFaceSunChanged:"})
        EXPECT_TRUE(general->performSelector(action, nullptr));
    // Each of the four actions beeps once. They are sent without a sender, so they must not depend
    // on one.
    EXPECT_EQ(platform::beepCount(), beeps + 4);
    EXPECT_TRUE(behavior->GetAlign());
    // Alignment on with type 0 is what the last case of the loop left behind, and so is item 1 in
    // the popup below.
    EXPECT_EQ(behavior->GetAlignmentType(), 0);
    // A null behaviour changes nothing.
    general->updateBehaviorControls(nullptr);
    EXPECT_EQ(o.alignmentType->indexOfSelectedItem(), 1);
}

TEST_F(ModelInfoTest, ReopeningDeliversEachNotificationOnce)
{
    ModelPropertiesController& controller = Shown();
    auto page = std::make_unique<RecordingPage>("Recording", u"Zebra");
    RecordingPage* recorder = page.get();
    controller.addPropertiesController(std::move(page));
    // Credits and general hold indices 0 and 1, and the added page follows them at index 2.
    controller.selectControllerAtIndex(2, false);
    ASSERT_EQ(controller.activeController(), recorder);
    EXPECT_EQ(recorder->activations, 1);

    // Runs one complete undo operation with a real change in it, which should reach the page as a
    // single "onEndTransaction".
    auto Commit = [this]
    {
        m_pModel->GetUndoManager()->StartOperation(20001);
        m_pModel->GetRootComponent()->AddEntity(new CConstructionPoint(tavrel::geometry::CPoint3d(0, 0, 0)));
        m_pModel->GetUndoManager()->CommitOperation(3);
    };
    // Posts three notifications, two on the platform's centre and one on the model's own, then
    // commits once. It returns how far the page's two counters moved, so it can be called again
    // and again. A window that is listening properly gives (3, 1).
    auto Deliveries = [&]
    {
        const int changes = recorder->modelChanges, ends = recorder->ends;
        platform::NotificationCenter::defaultCenter().postNotificationName("ModelChangedNotification");
        platform::NotificationCenter::defaultCenter().postNotificationName("ModelDidRevert");
        CNotificationCenter::GetInstance()->PostNotification("Model Name Changed", nullptr);
        Commit();
        return std::make_pair(recorder->modelChanges - changes, recorder->ends - ends);
    };
    EXPECT_EQ(Deliveries(), std::make_pair(3, 1));
    // Closed: the window hears nothing and the page is put away.
    controller.window()->performClose(nullptr);
    EXPECT_FALSE(controller.isActive());
    EXPECT_FALSE(ModelPropertiesController::isPanelShown());
    // The observer is gone as well, so commits no longer reach the closed window through it.
    EXPECT_EQ(controller.dbObserver(), nullptr);
    EXPECT_EQ(recorder->deactivations, 1);
    EXPECT_EQ(Deliveries(), std::make_pair(0, 0));
    // Shown again, twice: each notification arrives once, as before.
    ModelPropertiesController::showPanel(nullptr);
    // A second set of observers would double the counts to (6, 2).
    ModelPropertiesController::showPanel(nullptr);
    EXPECT_TRUE(ModelPropertiesController::isPanelShown());
    EXPECT_TRUE(controller.isActive());
    // Closing put the page away but did not forget it: the same page is active again when the
    // window returns.
    EXPECT_EQ(controller.activeController(), recorder);
    EXPECT_EQ(Deliveries(), std::make_pair(3, 1));
    // Activating a window that is already active must not add observers either.
    controller.activate();
    EXPECT_EQ(Deliveries(), std::make_pair(3, 1));
}

TEST_F(ModelInfoTest, PagesAndTheBrowserFailSoftly)
{
    ModelPropertiesController& controller = Shown();
    std::vector<std::string> lines;
    platform::setLogSink([&](const std::string& line) { lines.push_back(line); });
    // A page without a nib name: no view, a line logged, an empty box.
    auto page = std::make_unique<RecordingPage>("Nibless", u"Zebra", nullptr);
    RecordingPage* nibless = page.get();
    controller.addPropertiesController(std::move(page));
    // Selecting the page is what makes it load its view, and this writes the first log line. The
    // page still counts as the active one, though the box stays empty.
    controller.selectControllerAtIndex(2, false);
    EXPECT_EQ(controller.activeController(), nibless);
    EXPECT_TRUE(controller.infoView()->subviews().empty());
    // Not from a browser: logged, nothing shown.
    controller.onTabSelected(&controller);
    controller.onTabSelected(nullptr);
    // The sink refers to the local vector, so it is removed before an ASSERT can leave the test
    // and end the vector's life.
    platform::setLogSink(nullptr);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Nibless failed to provide nibFilename\n");
    EXPECT_EQ(lines[1].rfind("onTabSelected called from ", 0), 0u);
    EXPECT_EQ(controller.activeController(), nibless);
    EXPECT_FALSE(platform::UserDefaults::standard().hasKey("DefaultModelInfoInspector"));
    // Indices out of range select nothing; a row beyond the pages is left blank.
    controller.selectControllerAtIndex(-1, true);
    controller.selectControllerAtIndex(7, true);
    controller.selectControllerAtIndex(-1);
    EXPECT_EQ(controller.activeController(), nibless);
    platform::BrowserCell cell;
    // This message goes to standard output and not to the log sink, so it has to be captured
    // there. Row 3 is the first one past three pages, hence the 3 on both sides of the text.
    testing::internal::CaptureStdout();
    controller.browserWillDisplayCell(*controller.tabBrowser(), cell, 3, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "row 3 is out of range 3\n");
    EXPECT_TRUE(cell.stringValue().empty());
    // Sent to the page shown only when it takes the selector.
    EXPECT_FALSE(controller.performActionOnSelectedController("noSuchAction:", nullptr));
    EXPECT_TRUE(controller.performActionOnSelectedController("onEndTransaction", nullptr));
    // The refused selector must not have counted, so only the accepted one shows.
    EXPECT_EQ(nibless->ends, 1);
}

TEST_F(ModelInfoTest, ShownOnThePageOfAClass)
{
    // Holds at the start because every TearDown releases the shared window.
    EXPECT_FALSE(ModelPropertiesController::isPanelShown());
    ModelPropertiesController::showPanelForClass(ModelCreditsController::kClassName);
    EXPECT_TRUE(ModelPropertiesController::isPanelShown());
    // Fetched once and used for the later calls too, as opening another page keeps the same window
    // and only changes its active page.
    ModelPropertiesController* controller = ModelPropertiesController::controller(false);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->activeController()->className(), "ModelCreditsController");
    auto* panel = dynamic_cast<platform::Panel*>(controller->window());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isFloatingPanel());
    ModelPropertiesController::showPanelForClass("ModelGeneralController");
    EXPECT_EQ(controller->activeController()->className(), "ModelGeneralController");
    ModelPropertiesController::showPanelForClass(ModelCreditsController::kClassName);
    EXPECT_EQ(controller->activeController()->className(), "ModelCreditsController");
}

// The window with its peers under the Qt backend on Qt's off-screen platform.
class ModelInfoQtTest : public UnderOffscreenQt<ModelInfoTest>
{
};

TEST_F(ModelInfoQtTest, TheWindowWorksThroughItsPeers)
{
    ASSERT_TRUE(platform::isQtBackendInstalled());
    const std::filesystem::path path = WriteFile("shed.kvr", 2048);
    m_pModel->m_loadedPathname = CString(platform::String::fromUTF8(path.string()));
    ModelPropertiesController& controller = Shown();
    ASSERT_NE(controller.window(), nullptr);
    // A peer is the backend's counterpart of a window or view. Each having one shows that the
    // window was really built in Qt and not only in the platform layer.
    EXPECT_NE(controller.window()->peer(), nullptr);
    EXPECT_NE(controller.tabBrowser()->peer(), nullptr);
    EXPECT_EQ(controller.window()->title(), platform::String(u"shed.kvr Info"));
    // Row 1 is the general page, after credits. The click takes the same path as in the headless
    // test and therefore also stores the class name checked below.
    ClickRow(controller, 1);
    ModelGeneralController* general = General(controller);
    ASSERT_NE(general, nullptr);
    EXPECT_NE(general->loadedView()->peer(), nullptr);
    EXPECT_EQ(general->outlets().fileSize->stringValue(), platform::String(u"2.00KB (2,048 bytes)"));
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("DefaultModelInfoInspector"),
              "ModelGeneralController");
    controller.window()->display();
    controller.window()->performClose(nullptr);
    EXPECT_FALSE(controller.isActive());
}

// Every page of the model is in the window, sorted by label, and the pages the menu commands open
// by class (location, scene transitions, credits) show.
TEST_F(ModelInfoTest, EveryPageOfTheModelIsListedAndTheCommandsPagesShow)
{
    // Fills the registry entries that SetUp emptied. Both calls have to come before the window is
    // made, since it reads the registry only then.
    RegisterModelInfo();
    RegisterTextPages();
    const char* const pageClasses[] = {"ModelGeneralController",
                                       "ModelStatisticsController",
                                       "ModelCreditsController",
                                       "UnitsPropertiesController",
                                       "LocationPropertiesController",
                                       "TourguideSettingsController",
                                       "ComponentSettingsController",
                                       "ModelBehaviorController",
                                       "ModelColorsController",
                                       "TextStyleController",
                                       "DimStyleController"};
    // The next tests of this process find only the pages they register themselves.
    struct Forget
    {
        // A destructor runs even when an ASSERT ends the test early, so the nine entries are
        // emptied on every way out.
        ~Forget()
        {
            for (const char* page : kOtherPages)
                RegisterPropertiesClass(page, nullptr);
        }
    } forget;

    ModelPropertiesController& controller = Shown();
    std::vector<std::string> labels;
    for (const platform::String& label : controller.propertiesControllersLabels())
        labels.push_back(label.utf8());
    // The order is that of the labels and not of the class list above: general comes first there
    // and seventh here. "Component Behavior" stands before "Components" because a space sorts
    // before a letter.
    const std::vector<std::string> expected = {
        "Animation", "Colors",   "Component Behavior", "Components", "Credits", "Dimensions",
        "General",   "Location", "Statistics",         "Text",       "Units"};
    EXPECT_EQ(labels, expected);
    // Nine other pages plus general and credits.
    EXPECT_EQ(controller.tabBrowser()->numberOfRowsInColumn(0), 11);
    for (const char* name : pageClasses)
    {
        // Adds the class name to a failure message, as the checks below read alike for every page.
        SCOPED_TRACE(name);
        ModelPropertiesController::showPanelForClass(name);
        ASSERT_NE(controller.activeController(), nullptr);
        EXPECT_EQ(controller.activeController()->className(), name);
        // Exactly one view in the box means that the page shown before was taken out when this one
        // went in.
        ASSERT_EQ(controller.infoView()->subviews().size(), 1u);
        EXPECT_EQ(controller.infoView()->subviews()[0], controller.activeController()->view());
    }
}
