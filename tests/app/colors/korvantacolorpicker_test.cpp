/*
 * Drives the colour picker inside the shared colour panel by calling its commands and by sending
 * mouse and wheel events, then checks the panel's colour, the swatch grid, the pop-up, the sheets,
 * the stored defaults and the library folders. The usual path is: attach a TestList to the panel,
 * store its name under DefaultColorListName, then call Picker(), which loads the page and so has
 * to come after both. Commands that need an answer put a sheet on the panel; Answer() ends it, and
 * the effect is read back from the list. The panel, the defaults, the log sink and the
 * notification center are shared by the whole process, so the fixture resets or redirects what it
 * touches around a test. The last part runs the same picker with Qt's off-screen platform beneath
 * it.
 */
#include "app/colors/korvantacolorpicker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/colors/colorbrowsermatrix.h"
#include "app/colors/colorsinmodellist.h"
#include "app/colors/korvantacolorlist.h"
#include "app/common/korvantacolor.h"
#include "app/common/materialutils.h"
#include "app/documents/documentcontroller.h"
#include "app/shell/appdelegate.h"
#include "appkit/nib.h"
#include "platform/application/application.h"
#include "platform/application/backend.h"
#include "platform/application/filepanel.h"
#include "platform/application/sound.h"
#include "platform/base/defaults.h"
#include "platform/base/log.h"
#include "platform/base/notifications.h"
#include "platform/base/platformnotifications.h"
#include "platform/base/runloop.h"
#include "platform/colors/colorpanel.h"
#include "platform/menus/menu.h"
#include "platform/qt/qtbackend.h"
#include "platform/views/button.h"
#include "platform/views/event.h"
#include "platform/views/matrix.h"
#include "platform/views/popupbutton.h"
#include "platform/views/screen.h"
#include "platform/views/scrollview.h"
#include "platform/views/textfield.h"
#include "platform/views/window.h"
#include "tests/support/offscreenqt_helpers.h"
#include "tests/support/supportfolders_helpers.h"

namespace fs = std::filesystem;

namespace
{

// The tests count on this picture being twice as wide as high: they expect an aspect ratio of 2.0,
// and its base name "brick-200x100" as the proposed texture name.
const fs::path kWideImage = fs::path(KV_TEST_DATA) / "app/colorpicker/brick-200x100.png";

platform::ColorRef Red()
{
    return KorvantaColor::colorWithName("Red", 1.0, 0.0, 0.0, 1.0);
}

// A list that answers the questions of the picker's commands as a test sets them.
class TestList : public platform::ColorList
{
public:
    explicit TestList(std::string name) : platform::ColorList(std::move(name)) {}
    // Ignores which colour is asked about: the flag answers for the whole list. It decides whether
    // deleteSelectedColor() removes at once or asks first.
    bool isColorUsed(const platform::ColorRef&) override { return bUsed; }
    // A null colour is refused even while bCanEdit is true, so with nothing selected this list
    // does not claim that there is something to edit.
    bool canEditColor(const platform::ColorRef& color) override { return bCanEdit && color != nullptr; }
    bool canRemoveList() override { return bCanRemoveList; }
    bool canPurgeUnused() override { return bCanPurge; }
    // Counts the call without looking at bCanPurge, so a test can tell that the command reached
    // the list even when the list would not offer it in the menu.
    void purgeUnused() override { ++purges; }
    // Touches no disk: the path is ignored and the write is counted. Answering true makes the
    // picker take the list as saved.
    bool writeToFile(const std::string&) override
    {
        ++writes;
        return true;
    }
    // The defaults describe a list whose colours may be edited and go without a question, but
    // which cannot itself be removed or purged. The list is asked at the moment of the command, so
    // a test may flip a flag after the picker is up.
    bool bUsed = false;
    bool bCanEdit = true;
    bool bCanRemoveList = false;
    bool bCanPurge = false;
    int purges = 0;
    int writes = 0;
};

// Builds a list that is not attached to the panel yet; the caller does that. The colours share the
// same components, so tests must tell them apart by key or by object, not by red, green and blue.
std::shared_ptr<TestList> ListOf(const std::string& name, const std::vector<std::string>& keys)
{
    auto list = std::make_shared<TestList>(name);
    // The running index keeps the colours in the order of the keys: {"Iron", "Gold"} puts Iron at
    // 0 and Gold at 1, which is what makes swatch numbers in Click() predictable.
    size_t index = 0;
    for (const std::string& key : keys)
        list->insertColor(KorvantaColor::colorWithName(key, 0.5, 0.25, 0.125, 1.0), key, index++);
    return list;
}

// Gives a test its own support folders, defaults file and log, and a panel made afresh. The
// members are destroyed in reverse order, so the folders outlive the delegate, but the log sink
// holds a pointer to the fixture and has to be taken out in TearDown() before m_log goes.
class ColorPickerTest : public testing::Test
{
protected:
    // The process id in the folder name keeps test processes that run side by side out of each
    // other's files.
    ColorPickerTest()
        : m_folders(fs::temp_directory_path() / ("kv_colorpicker_" + std::to_string(::getpid())))
    {
    }

    void SetUp() override
    {
        // Both variables point below the temporary folder, so settings and libraries looked up
        // through them come from there and not from the home of whoever runs the tests.
        m_folders.SetEnvironment("HOME", (m_folders.Folder() / "home").string());
        m_folders.SetEnvironment("XDG_CONFIG_HOME", (m_folders.Folder() / "config").string());
        // Has to be read before setFile() replaces it, or TearDown() would have nothing to go back
        // to.
        m_savedDefaults = platform::UserDefaults::standard().file();
        platform::UserDefaults::standard().setFile(m_folders.Folder() / "defaults.conf");
        platform::setLogSink([this](const std::string& line) { m_log.push_back(line); });
        // The old panel goes before the picker is registered, and the tests ask for the shared
        // panel after SetUp(), so the panel they get is made with the picker already known.
        platform::ColorPanel::reset();
        platform::clearFilePanelAnswers();
        RegisterColorPicker();
        SetColorStartupHooks(m_delegate);
    }
    void TearDown() override
    {
        // The panel goes first and the run loop is drained after it, while the log sink, the
        // test's defaults file and the folders are still in place for whatever the queued work
        // reads or writes. Changing the order would let such late work reach the restored defaults
        // file.
        platform::ColorPanel::reset();
        platform::RunLoop::main().runUntilIdle();
        platform::clearFilePanelAnswers();
        platform::setLogSink(nullptr);
        platform::UserDefaults::standard().setFile(m_savedDefaults);
    }

    // Tests put library folders here before Picker() to have them offered, and look here for the
    // folders of lists the picker makes.
    fs::path Materials() const { return m_folders.UserFolder() / "Materials"; }

    // The panel's picker, its page loaded and shown.
    KorvantaColorPicker& Picker()
    {
        // Tests may call this more than once: after a reset of the panel it finds the new panel's
        // picker, otherwise the one already there. The cast picks ours out among the panel's other
        // pickers.
        platform::ColorPanel& panel = platform::ColorPanel::shared();
        for (platform::ColorPicker* pPicker : panel.pickers())
            if (auto* pOurs = dynamic_cast<KorvantaColorPicker*>(pPicker))
            {
                panel.selectPicker(pOurs);
                pOurs->provideNewView(true);
                return *pOurs;
            }
        // The function returns a reference, so with no picker there is nothing valid to return.
        // The failure is recorded first to leave a reason in the output, then the process ends,
        // tests still to come included.
        ADD_FAILURE() << "the panel made no picker of ours";
        std::abort();
    }
    // Follows an outlet that is filled when the page loads, so the picker must come from Picker()
    // and not be a bare object whose page was not asked for.
    static ColorBrowserMatrix& Grid(KorvantaColorPicker& picker) { return *picker.outlets().colorCells; }
    static platform::PopUpButton& PopUp(KorvantaColorPicker& picker)
    {
        return *picker.outlets().colorListPopUp;
    }

    static std::vector<std::string> Titles(KorvantaColorPicker& picker)
    {
        // Keeps the order of the pop-up's items, on which the sorting test depends.
        std::vector<std::string> titles;
        for (int i = 0; i < PopUp(picker).numberOfItems(); ++i)
            titles.push_back(PopUp(picker).itemAtIndex(i)->title().utf8());
        return titles;
    }
    // Chooses the list in the pop-up, as the user does.
    static void Choose(KorvantaColorPicker& picker, const std::string& title)
    {
        // A missing title gives a negative index. The assertion then leaves this helper but not
        // the test that called it, so the test goes on with the old list and later checks may fail
        // too; the title in the message points to the first cause.
        const int index = PopUp(picker).indexOfItemWithTitle(platform::String::fromUTF8(title));
        ASSERT_GE(index, 0) << title;
        // Runs the item's action as a click would. Merely selecting the item would change the
        // pop-up without telling the picker.
        PopUp(picker).performClickOnItem(index);
    }
    // A press and release on the swatch of that index (row by row), in the panel's window.
    static void Click(KorvantaColorPicker& picker, int index, int clickCount = 1)
    {
        // The column count is read from the grid at the time of the click, since it depends on the
        // width of the page. With 4 columns, index 5 is row 1, column 1.
        ColorBrowserMatrix& grid = Grid(picker);
        const int columns = grid.numberOfColumns();
        ASSERT_GT(columns, 0);
        const platform::Rect cell = grid.cellFrameAtRow(index / columns, index % columns);
        // Events carry window coordinates, so the middle of the cell is converted with a null
        // view, which stands for the window. The window finds the view by position, so the swatch
        // must be in the visible part of a scrolled grid.
        const platform::Point point =
            grid.convertPointToView({cell.x + cell.width / 2, cell.y + cell.height / 2}, nullptr);
        platform::Window* pWindow = grid.window();
        ASSERT_NE(pWindow, nullptr);
        // Press and release go as a pair, as one click does. A clickCount of 2 sends just the
        // second click of a double click; a test that wants the first one sends it before.
        for (auto type : {platform::Event::Type::LeftMouseDown, platform::Event::Type::LeftMouseUp})
            pWindow->sendEvent(platform::Event::mouseEvent(type, point, 0, 0.0, pWindow, clickCount, 0));
    }
    // The button of the sheet that ends it with the tag.
    static void Answer(KorvantaColorPicker& picker, platform::Window* sheet, int tag)
    {
        // These two checks separate a command that opened nothing from a sheet that exists but is
        // not attached to the panel.
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->isSheet()) << "the sheet is not shown";
        // Looks at the direct subviews of the content view. Matching on action and tag rather than
        // on the title lets one helper serve the naming, texture and confirmation sheets.
        for (platform::View* pView : sheet->contentView()->subviews())
            if (auto* pButton = dynamic_cast<platform::Button*>(pView);
                pButton != nullptr && pButton->action() == "onOKOrCancel:" && pButton->tag() == tag)
            {
                // The button is passed as the sender because its tag carries the answer: the tests
                // use 1 to accept and 0 to cancel. The first match ends the search.
                picker.onOKOrCancel(pButton);
                return;
            }
        ADD_FAILURE() << "no button of tag " << tag;
    }
    static std::vector<std::string> Keys(const platform::ColorListRef& list) { return list->allKeys(); }
    // Null when no sheet is attached, which tests use to show that a command went through, or was
    // refused, without asking.
    static platform::Window* ShownSheet() { return platform::ColorPanel::shared().attachedSheet(); }

    kvtest::SupportFoldersScope m_folders;
    fs::path m_savedDefaults;
    // Lines arrive with their closing newline, so a comparison with a logged line has to include
    // it.
    std::vector<std::string> m_log;
    KorvantaAppDelegate m_delegate;
};

// ---- start-up

TEST_F(ColorPickerTest, TheFinishingStepSetsUpThePanelAndTheModelListAndThePanelMakesThePicker)
{
    // Run before the first Picker(), as at a real start: the panel's settings and the model's list
    // are in place by the time the page fills its pop-up.
    m_delegate.finalizeApplicationLaunching();
    EXPECT_EQ(platform::ColorPanel::pickerMask(), 0xffdfu);
    EXPECT_TRUE(platform::ColorPanel::shared().showsAlpha());
    ASSERT_NE(ColorListManager::sharedColorsInModel(), nullptr);

    KorvantaColorPicker& picker = Picker();
    EXPECT_TRUE(KorvantaColorPicker::isLoaded());
    EXPECT_TRUE(picker.supportsMode(100));
    EXPECT_FALSE(picker.supportsMode(5));
    EXPECT_EQ(picker.currentMode(), 100);
    platform::View* pPage = picker.provideNewView(true);
    ASSERT_NE(pPage, nullptr);
    // Asking again without the first-time flag must hand back the same page. A second page would
    // leave the outlets pointing at views that are not shown.
    EXPECT_EQ(picker.provideNewView(false), pPage);
    // The model's list is attached and offered.
    const std::vector<std::string> titles = Titles(picker);
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Colors In Model"), titles.end());
}

TEST_F(ColorPickerTest, APageWhoseNibDoesNotLoadIsNoneAndSaysSo)
{
    // The nib is withdrawn before a picker built directly, not by the panel, asks for its page, so
    // no page loaded earlier can be returned instead. Failure shows as a null view and a line on
    // standard output.
    appkit::unregisterNib(KorvantaColorPicker::kNibName);
    KorvantaColorPicker picker;
    testing::internal::CaptureStdout();
    EXPECT_EQ(picker.provideNewView(true), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cannot load KorvantaColorPickerPanel.nib\n");
}

TEST_F(ColorPickerTest, TheButtonOfAMatrixGetsTheToolTip)
{
    KorvantaColorPicker picker;
    // One row of two cells, so that the untouched neighbour at column 0 can show that the tip
    // belongs to the cell and not to the whole matrix.
    platform::Matrix matrix({0, 0, 64, 32}, nullptr, 1, 2);
    picker.insertNewButtonImage(nullptr, *matrix.cellAtRow(0, 1), &matrix);
    ASSERT_NE(matrix.toolTipForCell(matrix.cellAtRow(0, 1)), nullptr);
    EXPECT_EQ(matrix.toolTipForCell(matrix.cellAtRow(0, 1))->utf8(), "Texture Palettes");
    EXPECT_EQ(matrix.toolTipForCell(matrix.cellAtRow(0, 0)), nullptr);
}

// ---- the pop-up of lists

TEST_F(ColorPickerTest, ThePopUpOffersTheAttachedListsAndThePlatformsButSystemInNameOrder)
{
    // A library in the user's folder is attached while the libraries load; the pop-up lists it at the end.
    fs::create_directories(Materials() / "bricks");
    platform::ColorPanel::shared().attachColorList(ListOf("Metals", {}));
    KorvantaColorPicker& picker = Picker();
    const std::vector<std::string> titles = Titles(picker);
    EXPECT_EQ(std::find(titles.begin(), titles.end(), "System"), titles.end());
    for (const char* name : {"Basic", "bricks", "Metals", "Colors In Model"})
        EXPECT_NE(std::find(titles.begin(), titles.end(), name), titles.end()) << name;
    // The order ignores case: "bricks" stands between "Basic" and "Colors In Model". Comparing
    // bytes would put it after "Metals", as small letters follow capitals.
    EXPECT_TRUE(std::is_sorted(titles.begin(), titles.end(),
                               [](const std::string& a, const std::string& b)
                               { return strcasecmp(a.c_str(), b.c_str()) < 0; }));
    // A list attached later shows at once.
    platform::ColorPanel::shared().attachColorList(ListOf("Woods", {}));
    // Read again without a call to the picker in between: attaching alone has to update the
    // pop-up. "Woods" is last by name, not because it was added last.
    EXPECT_EQ(Titles(picker).back(), "Woods");
}

TEST_F(ColorPickerTest, TheListChosenLastIsChosenAgainAndADeletedOrMissingOneGivesTheFirst)
{
    // Three different ways of having no usable name: no key, a name that no attached list has, and
    // an empty string. They end at "Basic", the first list in name order.
    struct Case
    {
        const char* stored; // null: unset
        const char* shown;
    } cases[] = {{"Metals", "Metals"}, {nullptr, "Basic"}, {"Gone", "Basic"}, {"", "Basic"}};
    for (const Case& c : cases)
    {
        // A new panel for each case makes a new picker, which reads the key as its page comes up.
        // With the panel of the previous case, the list already shown would decide the result.
        platform::ColorPanel::reset();
        if (c.stored != nullptr)
            platform::UserDefaults::standard().setString("DefaultColorListName", c.stored);
        else
            platform::UserDefaults::standard().removeKey("DefaultColorListName");
        platform::ColorPanel::shared().attachColorList(ListOf("Metals", {"Iron"}));
        KorvantaColorPicker& picker = Picker();
        // An unset key is a null pointer, which must not be streamed as text, hence the substitute
        // in the message.
        EXPECT_EQ(picker.currentListName(), c.shown) << (c.stored ? c.stored : "(unset)");
    }
    // Choosing keeps the name; the key stays when the choice comes back.
    KorvantaColorPicker& picker = Picker();
    // The last case left "Basic" shown, so this is a real change of list. Choosing the list
    // already shown does nothing and would not prove that the name is stored.
    Choose(picker, "Metals");
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("DefaultColorListName"), "Metals");
}

TEST_F(ColorPickerTest, TheHistoryStepsBackAndForward)
{
    platform::ColorPanel& panel = platform::ColorPanel::shared();
    for (const char* name : {"A-list", "B-list", "C-list"})
        panel.attachColorList(ListOf(name, {"x"}));
    // Makes A-list the starting list, so it enters the history when B-list is chosen, not when it
    // is first shown.
    platform::UserDefaults::standard().setString("DefaultColorListName", "A-list");
    KorvantaColorPicker& picker = Picker();
    ASSERT_EQ(picker.currentListName(), "A-list");
    const int beeps = platform::beepCount();
    picker.onPreviousPalette(nullptr);
    EXPECT_EQ(platform::beepCount(), beeps + 1) << "an empty history beeps";

    Choose(picker, "B-list");
    Choose(picker, "C-list");
    // The back history holds the lists that were left, oldest first; the list shown, C-list, is
    // not in it.
    EXPECT_EQ(picker.previousLists(), (std::vector<std::string>{"A-list", "B-list"}));
    // Choosing the list shown changes nothing, not even the history.
    Choose(picker, "C-list");
    EXPECT_EQ(picker.previousLists().size(), 2u);

    // Going back takes the last entry of the back history and puts the list being left on the
    // forward one: from [A-list, B-list] with C-list shown to [A-list] with B-list shown and
    // [C-list] ahead.
    picker.onPreviousPalette(nullptr);
    EXPECT_EQ(picker.currentListName(), "B-list");
    EXPECT_EQ(picker.nextLists(), std::vector<std::string>{"C-list"});
    EXPECT_TRUE(picker.outlets().forwardButton->isEnabled());
    EXPECT_TRUE(picker.outlets().backButton->isEnabled());
    picker.onPreviousPalette(nullptr);
    EXPECT_EQ(picker.currentListName(), "A-list");
    EXPECT_FALSE(picker.outlets().backButton->isEnabled());
    // After the second step back, C-list and B-list are both ahead. Going forward takes the one
    // put there last, B-list, and leaves C-list, so the steps are undone in reverse order.
    picker.onNextPalette(nullptr);
    EXPECT_EQ(picker.currentListName(), "B-list");
    EXPECT_EQ(picker.previousLists(), std::vector<std::string>{"A-list"});
    EXPECT_EQ(picker.nextLists(), std::vector<std::string>{"C-list"});

    // A new choice after going back empties the forward history.
    Choose(picker, "Basic");
    EXPECT_TRUE(picker.nextLists().empty());
    EXPECT_FALSE(picker.outlets().forwardButton->isEnabled());
    // B-list was shown when "Basic" was chosen, so it joins A-list in the back history just as
    // with an ordinary choice.
    EXPECT_EQ(picker.previousLists(), (std::vector<std::string>{"A-list", "B-list"}));
}

TEST_F(ColorPickerTest, AHistoryEntryWhoseListWentBeepsAndStays)
{
    platform::ColorPanel& panel = platform::ColorPanel::shared();
    auto gone = ListOf("Gone", {"x"});
    panel.attachColorList(gone);
    platform::UserDefaults::standard().setString("DefaultColorListName", "Gone");
    KorvantaColorPicker& picker = Picker();
    Choose(picker, "Basic");
    // Detached after another list was chosen: its name is then in the history while no attached
    // list answers to it.
    panel.detachColorList(gone);
    const int beeps = platform::beepCount();
    // Lines logged during set-up are dropped, so that the count below concerns the step back
    // alone.
    m_log.clear();
    picker.onPreviousPalette(nullptr);
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "color list named Gone was not found\n"), 1);
    // The failed step leaves both histories and the list shown as they were; the entry is not used
    // up by the attempt.
    EXPECT_EQ(picker.previousLists(), std::vector<std::string>{"Gone"});
    EXPECT_TRUE(picker.nextLists().empty());
    EXPECT_EQ(picker.currentListName(), "Basic");
}

// ---- picking and following the panel

TEST_F(ColorPickerTest, APickedSwatchBecomesThePanelsColourAndThePanelsColourSelectsItsSwatch)
{
    platform::ColorPanel& panel = platform::ColorPanel::shared();
    auto list = ListOf("Metals", {"Iron", "Gold", "Tin"});
    panel.attachColorList(list);
    platform::UserDefaults::standard().setString("DefaultColorListName", "Metals");
    KorvantaColorPicker& picker = Picker();
    // Click() works out positions from the laid-out cells, so the grid has to hold the list's
    // colours before a swatch can be hit.
    Grid(picker).setCellsFromColorList();
    Click(picker, 1);
    ASSERT_NE(panel.color(), nullptr);
    // Compares colour objects, not components: the three colours look the same, so a wrong swatch
    // would go unnoticed if the values were compared.
    EXPECT_EQ(panel.color(), list->colorWithKey("Gold"));
    ASSERT_NE(Grid(picker).selectedColor(), nullptr);
    EXPECT_EQ(Grid(picker).selectedColor(), list->colorWithKey("Gold"));

    // The other direction: a colour set on the panel from elsewhere moves the grid's selection
    // without a click.
    panel.setColor(list->colorWithKey("Tin"));
    EXPECT_EQ(Grid(picker).selectedColor(), list->colorWithKey("Tin"));
    // A colour no swatch holds clears the selection.
    panel.setColor(platform::Color::colorWithCalibratedRed(0.1, 0.9, 0.1, 1.0));
    EXPECT_EQ(Grid(picker).selectedColor(), nullptr);
}

// A list longer than the page shows scrolls: the wheel over the swatches brings the last ones into
// view, and a click there picks the swatch under the pointer.
TEST_F(ColorPickerTest, ALongListScrollsAndTheSwatchUnderThePointerIsPicked)
{
    platform::ColorPanel& panel = platform::ColorPanel::shared();
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i)
        names.push_back("Paint" + std::to_string(i));
    auto list = ListOf("Paints", names);
    panel.attachColorList(list);
    platform::UserDefaults::standard().setString("DefaultColorListName", "Paints");
    KorvantaColorPicker& picker = Picker();
    ColorBrowserMatrix& grid = Grid(picker);
    grid.setCellsFromColorList();
    auto* pClip = dynamic_cast<platform::ClipView*>(grid.superview());
    ASSERT_NE(pClip, nullptr);
    auto* pScroll = dynamic_cast<platform::ScrollView*>(pClip->superview());
    ASSERT_NE(pScroll, nullptr);
    const int columns = grid.numberOfColumns();
    ASSERT_EQ(columns, grid.bestNumberOfColumns());
    // A swatch is 32 wide, and a part of a swatch at the right edge is not counted, hence the
    // truncation.
    EXPECT_EQ(columns, static_cast<int>(pClip->frame().width / 32));
    // Rounds up so that a partly filled last row counts. With 7 columns, (60 + 6) / 7 gives 9
    // rows, the last holding 4 swatches.
    const int rows = (60 + columns - 1) / columns;
    EXPECT_EQ(grid.frame().height, rows * 32.0);
    // The rest of the test needs something to scroll, so it stops here if the list fits into the
    // clip.
    ASSERT_GT(grid.frame().height, pClip->frame().height);
    EXPECT_EQ(pScroll->documentVisibleRect().y, 0);

    // Wheeled to the end, the clip's bottom row is the grid's last.
    platform::Window* pWindow = grid.window();
    ASSERT_NE(pWindow, nullptr);
    const platform::Rect clip = pClip->convertRectToView(pClip->bounds(), nullptr);
    const platform::Point middle{clip.x + clip.width / 2, clip.y + clip.height / 2};
    // The step is chosen large to run past the end. The visible part ending exactly at the grid's
    // height shows that scrolling stops there and leaves no blank space below.
    pWindow->sendEvent(platform::Event::scrollEvent(middle, 0, 0.0, pWindow, 0.0, -1000.0, false));
    EXPECT_EQ(pScroll->documentVisibleRect().maxY(), grid.frame().height);
    // A click just above the clip's bottom edge, at the first column: the last row's first swatch.
    const platform::Point bottom{clip.x + 16, clip.y + 16};
    for (auto type : {platform::Event::Type::LeftMouseDown, platform::Event::Type::LeftMouseUp})
        pWindow->sendEvent(platform::Event::mouseEvent(type, bottom, 0, 0.0, pWindow, 1, 0));
    // The first swatch of the last row. With 7 columns and 9 rows that is 8 * 7, so "Paint56". A
    // click that ignored the scrolling would give a colour from a row further up.
    EXPECT_EQ(panel.color(), list->colorWithKey("Paint" + std::to_string((rows - 1) * columns)));

    // A short list fills the clip at least, back at the top.
    auto shortList = ListOf("Few", {"One", "Two"});
    panel.attachColorList(shortList);
    Choose(picker, "Few");
    grid.setCellsFromColorList();
    // Two swatches need less room than the clip has, yet the grid takes the clip's full size. The
    // scroll position left by the long list must not carry over either.
    EXPECT_EQ(grid.frame().size(), pClip->frame().size());
    EXPECT_EQ(pScroll->documentVisibleRect().y, 0);
}

TEST_F(ColorPickerTest, BulkUpdatesNestAndTwoEndsAfterOneBeginLeaveNothing)
{
    KorvantaColorPicker& picker = Picker();
    auto& center = platform::NotificationCenter::defaultCenter();
    // Two kinds of begin and end notifications feed one counter, so a model loaded within a bulk
    // update does not end that update early. The count goes 1, 2, 1, 0 and stays at 0 on the
    // surplus end; at -1, the next begin would come to 0 and not count as an update.
    center.postNotificationName("beginBulkMaterialUpdate");
    center.postNotificationName("willLoadModel");
    EXPECT_EQ(picker.inBulkUpdate(), 2);
    center.postNotificationName("didLoadModel");
    EXPECT_EQ(picker.inBulkUpdate(), 1);
    center.postNotificationName("endBulkMaterialUpdate");
    center.postNotificationName("endBulkMaterialUpdate");
    EXPECT_EQ(picker.inBulkUpdate(), 0);
}

TEST_F(ColorPickerTest, ListChangesRebuildTheSwatchesOnlyOutsideBulkUpdates)
{
    auto list = ListOf("Metals", {"Iron"});
    platform::ColorPanel::shared().attachColorList(list);
    platform::UserDefaults::standard().setString("DefaultColorListName", "Metals");
    KorvantaColorPicker& picker = Picker();
    Grid(picker).setCellsFromColorList();
    ASSERT_EQ(Grid(picker).numberOfCells(), 1);
    // While the update lasts, the list grows to two colours and the grid keeps its one cell.
    picker.beginBulkMaterialUpdate();
    list->insertColor(Red(), "Red", 1);
    EXPECT_EQ(Grid(picker).numberOfCells(), 1);
    picker.endBulkMaterialUpdate();
    // The change after the update rebuilds the grid from the whole list, so the count goes from 1
    // to 3: Red, put in unseen during the update, appears together with Blue.
    list->insertColor(KorvantaColor::colorWithName("Blue", 0, 0, 1, 1), "Blue", 2);
    EXPECT_EQ(Grid(picker).numberOfCells(), 3);
}

TEST_F(ColorPickerTest, MenuItemsFollowWhatTheListAllows)
{
    auto list = ListOf("Metals", {"Iron"});
    platform::ColorPanel::shared().attachColorList(list);
    platform::UserDefaults::standard().setString("DefaultColorListName", "Metals");
    KorvantaColorPicker& picker = Picker();
    Grid(picker).setCellsFromColorList();
    platform::MenuItem item(platform::String(u"item"), "x:", platform::String());
    // One item is reused with different tags, because validateMenuItem() is expected to go by the
    // tag and not by title or action.
    auto enabled = [&](int tag)
    {
        item.setTag(tag);
        return picker.validateMenuItem(item);
    };
    // No colour selected.
    EXPECT_FALSE(enabled(11));
    EXPECT_FALSE(enabled(12));
    EXPECT_TRUE(enabled(13));
    EXPECT_FALSE(enabled(14));
    EXPECT_FALSE(enabled(23));
    EXPECT_FALSE(enabled(24));
    EXPECT_TRUE(enabled(99));
    // The selection and the two list flags change together before the second round. The round
    // shows that the commands become available, not which of the three conditions a given tag
    // follows.
    Click(picker, 0);
    list->bCanRemoveList = true;
    list->bCanPurge = true;
    EXPECT_TRUE(enabled(11));
    EXPECT_TRUE(enabled(12));
    EXPECT_TRUE(enabled(14));
    EXPECT_TRUE(enabled(23));
    EXPECT_TRUE(enabled(24));
}

TEST_F(ColorPickerTest, AnEditorViewThatWouldNotFitMovesThePanelToTheTopOfTheScreen)
{
    platform::ColorPanel& panel = platform::ColorPanel::shared();
    KorvantaColorPicker& picker = Picker();
    const platform::Screen* pScreen = panel.screen();
    ASSERT_NE(pScreen, nullptr);
    const platform::Rect visible = pScreen->visibleFrame();
    // Measured after Picker(), when the page is already in the panel, so that the later
    // differences come from the accessory view alone.
    const platform::Rect before = panel.frame();
    // Room enough: the panel grows below its top edge, which stays.
    platform::View small({0, 0, 200, 40});
    picker.addViewToColorPanel(&small);
    EXPECT_EQ(panel.accessoryView(), &small);
    // The origin is the bottom left corner, so y + height is the top edge. With the height up by
    // 40 and the top unchanged, y has gone down by 40.
    EXPECT_DOUBLE_EQ(panel.frame().y + panel.frame().height, before.y + before.height);
    EXPECT_DOUBLE_EQ(panel.frame().height, before.height + 40);
    // The view lives on the stack, so the panel has to let go of it before the test ends. It also
    // takes the view out before the second measurement.
    panel.setAccessoryView(nullptr);

    // Taller than the screen leaves: the panel's top goes to the top of the visible frame, so that
    // panel and view take as much of it as they can.
    platform::View tall({0, 0, 200, visible.height - before.height + 20});
    picker.addViewToColorPanel(&tall);
    EXPECT_EQ(panel.accessoryView(), &tall);
    EXPECT_DOUBLE_EQ(panel.frame().y + panel.frame().height, visible.y + visible.height);
    panel.setAccessoryView(nullptr);
}

// ---- names of new lists and duplicated colours

TEST_F(ColorPickerTest, DuplicateBaseNames)
{
    // An ending " copy", alone or with one digit, is cut back to " copy", so copies of copies do
    // not pile up words. Two digits, or text after the word, count as part of the name, and "
    // copy" is added to the whole. An empty name gives just the suffix.
    const std::pair<const char*, const char*> cases[] = {
        {"Red", "Red copy"},
        {"Red copy", "Red copy"},
        {"Red copy3", "Red copy"},
        {"Red copy12", "Red copy12 copy"},
        {"Red copy x", "Red copy x copy"},
        {"", " copy"},
    };
    for (const auto& [name, base] : cases)
        EXPECT_EQ(KorvantaColorPicker::duplicateBaseName(name), base) << name;
}

TEST_F(ColorPickerTest, ADuplicatedColourIsProposedTheFirstNameNotInTheList)
{
    auto list = ListOf("Paints", {"Red"});
    platform::ColorPanel::shared().attachColorList(list);
    platform::UserDefaults::standard().setString("DefaultColorListName", "Paints");
    KorvantaColorPicker& picker = Picker();
    Grid(picker).setCellsFromColorList();
    // The source is Red each time, as copies are appended and swatch 0 stays the same. The names
    // taken grow by one per round, so the proposal moves from no number to 1 and then to 2.
    for (const char* expected : {"Red copy", "Red copy1", "Red copy2"})
    {
        Click(picker, 0);
        picker.onDuplicateColor(nullptr);
        EXPECT_EQ(picker.outlets().nameField->stringValue().utf8(), expected);
        EXPECT_EQ(picker.outlets().nameLabel->stringValue().utf8(), "Color Name");
        Answer(picker, ShownSheet(), 1);
        // Lays out the cells again with the new colour in the list before the next round clicks by
        // position.
        Grid(picker).setCellsFromColorList();
        EXPECT_EQ(Keys(list).back(), expected);
    }
    // The copy is a colour of its own under the new name, appended.
    const auto copy = AsKorvantaColor(list->colorWithKey("Red copy"));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, list->colorWithKey("Red"));
    EXPECT_EQ(copy->materialName(), "Red copy");
    EXPECT_EQ(Keys(list).size(), 4u);
    // A copy whose number stands alone counts from its word (the next free number is 3); a longer number
    // is part of the name.
    EXPECT_EQ(picker.nameForDuplicateColor("Red copy3"), "Red copy3");
    EXPECT_EQ(picker.nameForDuplicateColor("Red copy12"), "Red copy12 copy");
}

TEST_F(ColorPickerTest, ANewListIsProposedAFreeLibraryNameAndWrittenAtOnce)
{
    KorvantaColorPicker& picker = Picker();
    picker.onNewList(nullptr);
    EXPECT_EQ(picker.outlets().nameField->stringValue().utf8(), "My Textures");
    EXPECT_EQ(picker.outlets().nameLabel->stringValue().utf8(), "List Name");
    // Cancelled, so no list takes the name "My Textures" and what follows depends just on the
    // files put there by hand.
    Answer(picker, ShownSheet(), 0);

    // A library file of that name takes the name; so does a library folder of the next.
    kvtest::WriteTextFile(Materials() / "My Textures.kvm", "");
    fs::create_directories(Materials() / "My Textures2");
    // Numbers for lists start at 2, unlike those for copied colours, which start at 1. Here the
    // plain name and 2 are taken, so 3 is the answer.
    EXPECT_EQ(KorvantaColorPicker::availableListName("My Textures"), "My Textures3");
    fs::remove_all(Materials() / "My Textures2");
    picker.onNewList(nullptr);
    EXPECT_EQ(picker.outlets().nameField->stringValue().utf8(), "My Textures2");
    Answer(picker, ShownSheet(), 1);
    EXPECT_EQ(picker.currentListName(), "My Textures2");
    // The folder exists although the list holds no colour yet: creating the list writes it,
    // without waiting for a first change.
    EXPECT_TRUE(fs::is_directory(Materials() / "My Textures2"));
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("DefaultColorListName"), "My Textures2");
    const std::vector<std::string> titles = Titles(picker);
    EXPECT_NE(std::find(titles.begin(), titles.end(), "My Textures2"), titles.end());
}

TEST_F(ColorPickerTest, AListNameThatIsNoFolderNameMakesNoList)
{
    KorvantaColorPicker& picker = Picker();
    const size_t lists = picker.attachedLists().size();
    // The name becomes a folder name inside "Materials", so it must not be empty, hold a path
    // separator or start with a dot; hidden folders are not listed as libraries.
    for (const char* name : {"", "../Elsewhere", "a/b", ".hidden"})
    {
        const int beeps = platform::beepCount();
        picker.onNewList(nullptr);
        picker.outlets().nameField->setStringValue(platform::String::fromUTF8(name));
        Answer(picker, ShownSheet(), 1);
        EXPECT_EQ(platform::beepCount(), beeps + 1) << name;
        EXPECT_EQ(picker.attachedLists().size(), lists) << name;
    }
    // Where "../Elsewhere" would have ended up had the name been joined to the "Materials" path;
    // "a/b" would have left a folder "a" there.
    EXPECT_FALSE(fs::exists(m_folders.UserFolder() / "Elsewhere"));
    EXPECT_FALSE(fs::exists(Materials() / "a"));
}

TEST_F(ColorPickerTest, ADuplicatedListHoldsTheSameColoursInOrder)
{
    auto list = ListOf("Paints", {"Red", "Green", "Blue"});
    platform::ColorPanel::shared().attachColorList(list);
    platform::UserDefaults::standard().setString("DefaultColorListName", "Paints");
    KorvantaColorPicker& picker = Picker();
    picker.onDuplicateList(nullptr);
    EXPECT_EQ(picker.outlets().nameField->stringValue().utf8(), "Paints copy");
    Answer(picker, ShownSheet(), 1);
    const platform::ColorListRef copy = picker.currentList();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Paints copy");
    EXPECT_EQ(Keys(copy), Keys(list));
    // The new list shares the colour objects with the old one, whereas duplicating a single colour
    // makes a new object under a new name.
    EXPECT_EQ(copy->colorWithKey("Green"), list->colorWithKey("Green"));
    EXPECT_TRUE(fs::is_directory(Materials() / "Paints copy"));
}

// ---- textures

TEST_F(ColorPickerTest, TheTextureSheetProposesTheDefaultWidthAndKeepsTheImagesAspect)
{
    KorvantaColorPicker& picker = Picker();
    const KorvantaColorPicker::Outlets& o = picker.outlets();
    // The default is read from the settings rather than written here as a number, so the test
    // holds whatever that default is.
    const double size = GetDefaultTextureSize();
    picker.createTextureFromFile(kWideImage.string(), false);
    ASSERT_EQ(ShownSheet(), o.texturePropertiesSheet.get());
    EXPECT_EQ(o.textureNameField->stringValue().utf8(), "brick-200x100");
    EXPECT_DOUBLE_EQ(picker.newTextureAspectRatio(), 2.0);
    EXPECT_NEAR(o.textureWidthField->floatValue(), size, 1e-6);
    EXPECT_NEAR(o.textureHeightField->floatValue(), size / 2, 1e-6);

    ASSERT_TRUE(picker.aspectRatioLocked());
    // Setting the text from code does not call the handler, so the test calls it as the field
    // would after typing. At a ratio of 2, width 10 gives height 5, and height 10 then gives width
    // 20.
    o.textureWidthField->setStringValue(platform::String(u"10"));
    picker.onWidthChanged(o.textureWidthField);
    EXPECT_NEAR(o.textureHeightField->floatValue(), 5.0, 1e-6);
    o.textureHeightField->setStringValue(platform::String(u"10"));
    picker.onHeightChanged(o.textureHeightField);
    EXPECT_NEAR(o.textureWidthField->floatValue(), 20.0, 1e-6);
    // Unlocked, the other field stays.
    o.textureAspectRatioLockedButton->setState(platform::kOffState);
    o.textureWidthField->setStringValue(platform::String(u"4"));
    picker.onWidthChanged(o.textureWidthField);
    // With the lock on, width 4 would have set the height to 2; the 10 typed before shows that
    // nothing was computed.
    EXPECT_NEAR(o.textureHeightField->floatValue(), 10.0, 1e-6);
    Answer(picker, ShownSheet(), 0);
}

TEST_F(ColorPickerTest, AnImageWithoutSizeKeepsTheRatioOneAndAFileThatIsNoImageOpensNoSheet)
{
    KorvantaColorPicker& picker = Picker();
    // A GIF header that says 0 x 0 and nothing to decode after it.
    const fs::path empty = m_folders.Folder() / "empty.gif";
    // The length is given because the text contains zero bytes; without it the string would end
    // after "GIF89a" and the size fields would be missing.
    kvtest::WriteTextFile(empty, std::string("GIF89a\0\0\0\0", 10));
    picker.createTextureFromFile(empty.string(), false);
    // A size of 0 x 0 has no ratio to compute, so 1 is kept and the height proposed equals the
    // width. The sheet still opens, unlike for the file below.
    EXPECT_DOUBLE_EQ(picker.newTextureAspectRatio(), 1.0);
    EXPECT_NEAR(picker.outlets().textureHeightField->floatValue(),
                picker.outlets().textureWidthField->floatValue(), 1e-6);
    Answer(picker, ShownSheet(), 0);

    const fs::path text = m_folders.Folder() / "notes.png";
    // The name ends in .png but the content is plain text: the content decides whether there is an
    // image.
    kvtest::WriteTextFile(text, "no picture here");
    const int beeps = platform::beepCount();
    testing::internal::CaptureStderr();
    picker.createTextureFromFile(text.string(), false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot create image from " + text.string() + "\n");
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    EXPECT_EQ(ShownSheet(), nullptr);
}

TEST_F(ColorPickerTest, ADroppedTextureGoesWhereItWasDroppedAndAChosenOneAtTheEnd)
{
    auto list = ListOf("Paints", {"Red", "Green", "Blue", "White"});
    platform::ColorPanel::shared().attachColorList(list);
    platform::UserDefaults::standard().setString("DefaultColorListName", "Paints");
    KorvantaColorPicker& picker = Picker();
    ColorBrowserMatrix& grid = Grid(picker);
    grid.setCellsFromColorList();
    // The third swatch must be in the first row for the position below to be the gap meant; with
    // fewer columns it would wrap.
    ASSERT_GE(grid.numberOfColumns(), 3);
    // The gap between the second and the third swatch.
    const platform::Rect third = grid.cellFrameAtRow(0, 2);
    // One unit inside the left edge of the third swatch, so the nearest gap is the one before it,
    // which is index 2.
    grid.updateInsertionPoint(grid.convertPointToView({third.x + 1, third.y + third.height / 2}, nullptr));
    ASSERT_EQ(grid.insertionIndex(), 2);
    picker.browserReceivedFilename(&grid, kWideImage.string());
    picker.outlets().textureNameField->setStringValue(platform::String(u"Brick"));
    Answer(picker, ShownSheet(), 1);
    // Brick takes index 2 and moves Blue and White on by one. The place must outlast the sheet, as
    // the texture is inserted after the sheet is accepted.
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"Red", "Green", "Brick", "Blue", "White"}));
    const auto brick = AsKorvantaColor(list->colorWithKey("Brick"));
    ASSERT_NE(brick, nullptr);
    EXPECT_NE(brick->imageFileRep(), nullptr);
    EXPECT_NEAR(brick->xScale(), GetDefaultTextureSize(), 1e-6);
    EXPECT_NEAR(brick->yScale(), GetDefaultTextureSize() / 2, 1e-6);

    // From the open panel: the folder is remembered and the sheet comes on the next turn.
    platform::pushFilePanelAnswer({platform::kOKButton, {kWideImage}});
    picker.onNewTexture(nullptr);
    // The sheet is put off until the file panel is done. Draining the loop runs what is already
    // due; moving its clock on a little then lets the delayed step run.
    platform::RunLoop::main().runUntilIdle();
    platform::RunLoop::main().advance(0.01);
    // Both paths are normalised, because the same folder may be spelled differently, for instance
    // through a link.
    EXPECT_EQ(fs::weakly_canonical(GetTextureFolder()), fs::weakly_canonical(kWideImage.parent_path()));
    ASSERT_EQ(ShownSheet(), picker.outlets().texturePropertiesSheet.get());
    Answer(picker, ShownSheet(), 1);
    // Appended this time: the gap remembered from the earlier drop must not be used for a texture
    // chosen from the file panel. The total is four colours and two textures.
    EXPECT_EQ(Keys(list).back(), "brick-200x100");
    EXPECT_EQ(Keys(list).size(), 6u);
}

TEST_F(ColorPickerTest, ATextureOfNoSizeIsRefused)
{
    auto list = ListOf("Paints", {"Red"});
    platform::ColorPanel::shared().attachColorList(list);
    platform::UserDefaults::standard().setString("DefaultColorListName", "Paints");
    KorvantaColorPicker& picker = Picker();
    const double size = GetDefaultTextureSize();
    // Zero and a negative number both parse as numbers, so this concerns the range check and not
    // the reading of the text.
    for (const char16_t* width : {u"0", u"-3"})
    {
        picker.createTextureFromFile(kWideImage.string(), false);
        picker.outlets().textureWidthField->setStringValue(platform::String(width));
        const int beeps = platform::beepCount();
        Answer(picker, ShownSheet(), 1);
        EXPECT_EQ(platform::beepCount(), beeps + 1);
        EXPECT_EQ(Keys(list), std::vector<std::string>{"Red"});
        // An accepted width may become the next default; a refused one must leave it alone, or
        // later sheets would propose a size that is refused again.
        EXPECT_DOUBLE_EQ(GetDefaultTextureSize(), size);
    }
}

TEST_F(ColorPickerTest, TextureContextsThatAreNoPairAreRefused)
{
    KorvantaColorPicker& picker = Picker();
    // In turn: nothing at all, a list with one element, a bare string instead of a list, and a
    // list of the right length whose first element is a number. The type and the length are both
    // checked before a value is taken out.
    for (const std::any& context : {std::any(), std::any(std::vector<std::any>{std::string("a.png")}),
                                    std::any(std::string("a.png")), std::any(std::vector<std::any>{1, true})})
    {
        const int beeps = platform::beepCount();
        testing::internal::CaptureStderr();
        // Called directly as if the sheet had been accepted, as the sheet itself would not pass
        // such contexts.
        picker.textureInfoEntered(1, context);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Bad data for material creation\n");
        EXPECT_EQ(platform::beepCount(), beeps + 1);
    }
}

// ---- deleting, renaming and cancelling

TEST_F(ColorPickerTest, AColourTheModelDoesNotUseGoesWithoutAskingAUsedOneAfterConfirming)
{
    auto list = ListOf("Paints", {"Red", "Green", "Blue"});
    platform::ColorPanel::shared().attachColorList(list);
    platform::UserDefaults::standard().setString("DefaultColorListName", "Paints");
    KorvantaColorPicker& picker = Picker();
    Grid(picker).setCellsFromColorList();
    Click(picker, 0);
    picker.deleteSelectedColor(nullptr);
    EXPECT_EQ(ShownSheet(), nullptr);
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"Green", "Blue"}));

    // Flipped between the two deletions, so the same command on the same list takes both ways. The
    // grid is laid out again, as Red is gone and index 1 now means Blue.
    list->bUsed = true;
    Grid(picker).setCellsFromColorList();
    Click(picker, 1);
    picker.deleteSelectedColor(nullptr);
    ASSERT_EQ(ShownSheet(), picker.outlets().removeColorConfirmationSheet.get());
    Answer(picker, ShownSheet(), 1);
    EXPECT_EQ(Keys(list), std::vector<std::string>{"Green"});
}

TEST_F(ColorPickerTest, CancellingAnySheetChangesNothing)
{
    auto list = ListOf("Paints", {"Red", "Green"});
    // Without this flag deleteSelectedColor() would remove the colour at once, and there would be
    // no sheet to cancel.
    list->bUsed = true;
    list->bCanRemoveList = true;
    platform::ColorPanel::shared().attachColorList(list);
    platform::UserDefaults::standard().setString("DefaultColorListName", "Paints");
    KorvantaColorPicker& picker = Picker();
    Grid(picker).setCellsFromColorList();
    // One click serves the whole loop: the commands on a colour find it still selected after the
    // sheets before them were cancelled.
    Click(picker, 0);
    const std::vector<platform::ColorListRef> attached = picker.attachedLists();
    using Command = void (KorvantaColorPicker::*)(void*);
    for (Command command :
         {&KorvantaColorPicker::onNewList, &KorvantaColorPicker::onDuplicateList,
          &KorvantaColorPicker::onDeleteList, &KorvantaColorPicker::onDuplicateColor,
          &KorvantaColorPicker::renameSelectedColor, &KorvantaColorPicker::deleteSelectedColor})
    {
        (picker.*command)(nullptr);
        ASSERT_NE(ShownSheet(), nullptr);
        // A name is typed before cancelling to show that it is dropped. The confirmation sheets do
        // not use the field; setting it there keeps the loop uniform.
        picker.outlets().nameField->setStringValue(platform::String(u"Other"));
        Answer(picker, ShownSheet(), 0);
    }
    picker.createTextureFromFile(kWideImage.string(), true);
    Answer(picker, ShownSheet(), 0);
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"Red", "Green"}));
    EXPECT_EQ(picker.currentList(), list);
    EXPECT_EQ(picker.attachedLists(), attached);
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("DefaultColorListName"), "Paints");
    EXPECT_FALSE(fs::exists(Materials() / "Other"));
    EXPECT_EQ(AsKorvantaColor(list->colorWithKey("Red"))->materialName(), "Red");
}

TEST_F(ColorPickerTest, RenamingAColourRenamesItsKeyAndItsMaterialName)
{
    auto list = ListOf("Paints", {"Red", "Green"});
    platform::ColorPanel::shared().attachColorList(list);
    platform::UserDefaults::standard().setString("DefaultColorListName", "Paints");
    KorvantaColorPicker& picker = Picker();
    Grid(picker).setCellsFromColorList();
    // Kept from before the renaming, to show below that the same object sits under the new key and
    // in the same place, and was not replaced by a copy.
    const platform::ColorRef green = list->colorWithKey("Green");
    Click(picker, 1);
    picker.renameSelectedColor(nullptr);
    EXPECT_EQ(picker.outlets().nameField->stringValue().utf8(), "Green");
    picker.outlets().nameField->setStringValue(platform::String(u"Moss"));
    Answer(picker, ShownSheet(), 1);
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"Red", "Moss"}));
    EXPECT_EQ(list->colorWithKey("Moss"), green);
    EXPECT_EQ(AsKorvantaColor(green)->materialName(), "Moss");
}

TEST_F(ColorPickerTest, ADoubleClickOnAColourTheListKeepsBeeps)
{
    auto list = ListOf("Paints", {"Red"});
    list->bCanEdit = false;
    platform::ColorPanel::shared().attachColorList(list);
    platform::UserDefaults::standard().setString("DefaultColorListName", "Paints");
    KorvantaColorPicker& picker = Picker();
    Grid(picker).setCellsFromColorList();
    Click(picker, 0);
    // Counted after the first, single click, so that a beep from selecting would not be taken for
    // that of the double click.
    const int beeps = platform::beepCount();
    Click(picker, 0, 2);
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    EXPECT_EQ(ShownSheet(), nullptr);
}

TEST_F(ColorPickerTest, DeletingAListForgetsItAsTheListChosenLast)
{
    auto list = ListOf("Paints", {"Red"});
    list->bCanRemoveList = true;
    platform::ColorPanel::shared().attachColorList(list);
    platform::UserDefaults::standard().setString("DefaultColorListName", "Paints");
    KorvantaColorPicker& picker = Picker();
    picker.onDeleteList(nullptr);
    ASSERT_EQ(ShownSheet(), picker.outlets().removeConfirmationSheet.get());
    Answer(picker, ShownSheet(), 1);
    // With the name cleared, the next start falls back to the first list instead of looking for
    // one that is gone.
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("DefaultColorListName"), "");
}

TEST_F(ColorPickerTest, AModifiedListIsWrittenWhenAnotherIsChosenOrTheApplicationEnds)
{
    auto list = ListOf("Paints", {"Red"});
    platform::ColorPanel::shared().attachColorList(list);
    platform::UserDefaults::standard().setString("DefaultColorListName", "Paints");
    KorvantaColorPicker& picker = Picker();
    EXPECT_FALSE(picker.saveModifiedColorList());
    // The mark is kept by the grid and read by the picker; with no mark set,
    // saveModifiedColorList() has just answered false.
    Grid(picker).setIsModified(true);
    platform::NotificationCenter::defaultCenter().postNotificationName(
        platform::notification::kApplicationWillTerminate);
    EXPECT_EQ(list->writes, 1);
    Choose(picker, "Basic");
    // No new mark was set in between: it is still there after the write at termination, so
    // choosing another list writes a second time.
    EXPECT_EQ(list->writes, 2);
}

TEST_F(ColorPickerTest, PurgeAndRenameListDoWhatTheListSays)
{
    auto list = ListOf("Paints", {"Red"});
    platform::ColorPanel::shared().attachColorList(list);
    platform::UserDefaults::standard().setString("DefaultColorListName", "Paints");
    KorvantaColorPicker& picker = Picker();
    picker.onPurgeUnused(nullptr);
    // The list's bCanPurge is false here, yet the purge reaches it: the command does not ask
    // again, and the permission matters for offering the menu item.
    EXPECT_EQ(list->purges, 1);
    testing::internal::CaptureStdout();
    picker.onRenameList(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "rename list\n");
}

// ---- on Qt's off-screen platform: the page and its sheets show through their peers

class ColorPickerOnQtTest : public UnderOffscreenQt<ColorPickerTest>
{
protected:
    // Hides the function of the base class, so it has to call it itself. The panel is reset first,
    // because its views may hold Qt peers, which have to go while the Qt platform is still up.
    static void TearDownTestSuite()
    {
        platform::ColorPanel::reset();
        UnderOffscreenQt::TearDownTestSuite();
    }
};

TEST_F(ColorPickerOnQtTest, ThePickerShowsInThePanelAndItsSwatchesAndSheetsWork)
{
    auto list = ListOf("Paints", {"Red", "Green", "Blue"});
    platform::ColorPanel& panel = platform::ColorPanel::shared();
    panel.attachColorList(list);
    platform::UserDefaults::standard().setString("DefaultColorListName", "Paints");
    // The panel is brought up before the page is loaded, and the loop is drained afterwards, so
    // that the peers checked below have had their chance to be made.
    panel.orderFront(nullptr);
    KorvantaColorPicker& picker = Picker();
    platform::RunLoop::main().runUntilIdle();
    ASSERT_NE(panel.peer(), nullptr);
    ASSERT_NE(picker.outlets().customView->window(), nullptr) << "the page is not in the panel";
    // The page must sit in the panel's own window: clicks are sent to that window and would miss a
    // page that was merely loaded.
    EXPECT_EQ(picker.outlets().customView->window(), &panel);
    EXPECT_NE(picker.outlets().customView->peer(), nullptr);
    EXPECT_NE(Grid(picker).peer(), nullptr);
    EXPECT_NE(PopUp(picker).peer(), nullptr);

    Grid(picker).setCellsFromColorList();
    Click(picker, 2);
    EXPECT_EQ(panel.color(), list->colorWithKey("Blue"));

    picker.onDuplicateColor(nullptr);
    platform::Window* pSheet = ShownSheet();
    ASSERT_EQ(pSheet, picker.outlets().nameSheet.get());
    EXPECT_NE(pSheet->peer(), nullptr);
    EXPECT_TRUE(pSheet->isVisible());
    EXPECT_EQ(picker.outlets().nameField->stringValue().utf8(), "Blue copy");
    Answer(picker, pSheet, 1);
    // Hiding the sheet may take a turn of the loop, so its visibility is checked after the loop
    // has run.
    platform::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(pSheet->isVisible());
    EXPECT_EQ(Keys(list).back(), "Blue copy");
    panel.orderOut(nullptr);
}

} // namespace
