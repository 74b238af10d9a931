// Panels with every field on an X server, each opened from the menus as a user opens it: the Screen
// Image wizard (Window > Screen Images, then Add and a picture), Model Info's General, Text and
// Dimensions pages (Window > Model Info, then the page's row) and the print panel (File > Print...).
// Each panel is read as a user reads it: every control has its label beside it (or its own title) and
// shows the value the model or the settings give, enabled as the panel means it; no text drawn while
// the window shows is wider than its place. The print panel offers the copies, and its raster quality
// is greyed while "Print as a hidden-line drawing" is ticked and offered again once it is unticked.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/documents/korvantadocument.h"
#include "app/inspectors/screenimagewizard.h"
#include "app/inspectors/textstylecontroller.h"
#include "app/inspectors/watermarkscontroller.h"
#include "app/modelinfo/modelgeneralcontroller.h"
#include "app/modelinfo/modelpropertiescontroller.h"
#include "app/modelwindow/korvantacontroller.h"
#include "appkit/inspectormanager.h"
#include "platform/application/filepanel.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/colors/colorwell.h"
#include "platform/menus/menu.h"
#include "platform/printing/printing.h"
#include "platform/qt/qtpeers.h"
#include "platform/text/fonts.h"
#include "platform/views/browser.h"
#include "platform/views/button.h"
#include "platform/views/matrix.h"
#include "platform/views/modalsession.h"
#include "platform/views/popupbutton.h"
#include "platform/views/segmentedcontrol.h"
#include "platform/views/slider.h"
#include "platform/views/textfield.h"
#include "platform/views/window.h"
#include "tests/app/window/frontwindow_helpers.h"
#include "tests/app/window/redbox_helpers.h"
#include "tests/app/window/window_helpers.h"

namespace fs = std::filesystem;

namespace
{

// A left click at the point of the view, to its window's content widget as the window system gives it.
void Click(const platform::View& view, platform::Point point)
{
    // The event goes to the widget holding the window's content, not to the view itself, so the
    // toolkit's own hit testing decides which view receives it. A failed assertion here leaves
    // only this function; the caller carries on.
    QWidget* pContent = platform::qt::widgetOfWindowPeer(view.window()->peer());
    ASSERT_NE(pContent, nullptr);
    const platform::Point base = view.convertPointToView(point, nullptr);
    // Views count y upward from the bottom and Qt counts it downward from the top, so y is flipped
    // by the content's height: in a content 200 high, a base y of 150 becomes 50.
    const QPointF at(base.x, view.window()->contentView()->bounds().height - base.y);
    // Both halves of the click are needed, in this order, since a control may act only on the
    // release.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    {
        // The button that caused the event is the left one both times, but the buttons still held
        // differ: left during the press, none once it is released.
        QMouseEvent event(type, at, pContent->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers at once and returns only when the handlers are done. A click that
        // opens a modal panel may therefore hold the caller here until the panel ends, so anything
        // meant to work on that panel has to be scheduled beforehand.
        QCoreApplication::sendEvent(pContent, &event);
    }
    // Lets the work that the click set off finish, so that callers can read the new state straight
    // away.
    Settle();
}

void ClickMiddle(const platform::View& view)
{
    const platform::Rect b = view.bounds();
    Click(view, {b.x + b.width / 2, b.y + b.height / 2});
}

// One field of a panel as a user reads it: the label beside the control (a check box's own title;
// nth counts labels of the same text from the top), what the control shows, and whether it is offered.
struct Field
{
    std::string label;
    std::string value;
    bool bEnabled = true;
    // Counts from zero, while Lines prints it from one: nth 1 appears as "#2".
    int nth = 0;
};

// Texts drawn wider than their place while a window paints.
struct CutTexts
{
    CutTexts()
    {
        // The observer is one setting for the whole process and its lambda holds this object's
        // address. The object must stay where it was built while it listens, and two of them at
        // once would replace each other's observer.
        platform::setTextBoxObserver(
            [this](const std::string& text, double textWidth, double boxWidth)
            {
                // Half a unit of slack absorbs rounding in text measurement: a text 100.4 wide in
                // a box of 100 passes, one of 100.6 is recorded.
                if (textWidth > boxWidth + 0.5)
                    cut.push_back(text);
            });
    }
    // An empty observer takes the place of the lambda before the list it writes to is destroyed.
    ~CutTexts() { platform::setTextBoxObserver({}); }
    std::vector<std::string> cut;
};

// The window painted as the screen shows it; the texts cut off meanwhile.
std::vector<std::string> PaintedCutTexts(const platform::Window& window)
{
    QWidget* pContent = platform::qt::widgetOfWindowPeer(window.peer());
    // A missing window yields a text rather than an empty list, because the tests take an empty
    // list to mean that nothing was cut off.
    if (pContent == nullptr)
        return {"<no window>"};
    // The observer has to be in place before grab, which paints the widget and its children at
    // once into a pixmap. The pixmap is dropped; only the texts measured on the way matter.
    CutTexts texts;
    (void)pContent->grab();
    return texts.cut;
}

void Descendants(platform::View& view, std::vector<platform::View*>& out)
{
    for (platform::View* pChild : view.subviews())
    {
        // A hidden view is skipped together with all it contains, so a page that is hidden, or
        // lies in a hidden parent, adds no labels or controls.
        if (pChild->isHidden())
            continue;
        // A parent comes before its children in the list, and the root the walk began with is not
        // in it.
        out.push_back(pChild);
        Descendants(*pChild, out);
    }
}

bool IsControl(const platform::View* view)
{
    // Text fields count whether or not they can be edited, so plain text standing beside a label,
    // such as a file's location, is found as that label's control.
    return dynamic_cast<const platform::TextField*>(view) || dynamic_cast<const platform::Button*>(view) ||
           dynamic_cast<const platform::PopUpButton*>(view) || dynamic_cast<const platform::Matrix*>(view) ||
           dynamic_cast<const platform::ColorWell*>(view) || dynamic_cast<const platform::Slider*>(view) ||
           dynamic_cast<const ScreenImageWell*>(view);
}

std::string ValueOf(const platform::View& control)
{
    if (const auto* field = dynamic_cast<const platform::TextField*>(&control))
        return field->stringValue().utf8();
    // A check box gives its state, where any state other than zero reads as "on"; other buttons
    // give their title, so their rows in the tables repeat the label as the value.
    if (const auto* button = dynamic_cast<const platform::Button*>(&control))
        return button->buttonType() == platform::kSwitchButton ? (button->state() != 0 ? "on" : "off")
                                                               : button->title();
    if (const auto* popUp = dynamic_cast<const platform::PopUpButton*>(&control))
        return popUp->titleOfSelectedItem().utf8();
    if (const auto* matrix = dynamic_cast<const platform::Matrix*>(&control))
        return matrix->selectedCell() != nullptr ? matrix->selectedCell()->title().utf8() : "";
    // Controls without text give a marker in angle brackets. Expected relies on the leading "<" to
    // tell markers from real text.
    if (dynamic_cast<const platform::ColorWell*>(&control))
        return "<colour>";
    if (dynamic_cast<const platform::Slider*>(&control))
        return "<slider>";
    if (const auto* well = dynamic_cast<const ScreenImageWell*>(&control))
        return well->hasImage() ? "<picture>" : "<empty>";
    return "<?>";
}

bool EnabledOf(const platform::View& control)
{
    // A field that can be selected but not edited counts as not offered, which is why read-only
    // texts are marked disabled in the tables.
    if (const auto* field = dynamic_cast<const platform::TextField*>(&control))
        return field->isEnabled() && field->isEditable();
    if (const auto* button = dynamic_cast<const platform::Button*>(&control))
        return button->isEnabled();
    if (const auto* popUp = dynamic_cast<const platform::PopUpButton*>(&control))
        return popUp->isEnabled();
    if (const auto* well = dynamic_cast<const platform::ColorWell*>(&control))
        return well->isEnabled();
    if (const auto* slider = dynamic_cast<const platform::Slider*>(&control))
        return slider->isEnabled();
    // A matrix or a picture well ends up here and reads as enabled, whatever its own state.
    return true;
}

// The control a label names: a check box or button with that title, else the nearest control to the
// right of the label's text on its line. Null when the label is not shown.
platform::View* ControlOf(platform::View& root, const std::string& label, int nth)
{
    std::vector<platform::View*> views;
    Descendants(root, views);
    // Label and control may lie in different parents, so their frames are compared only after
    // conversion to the root's coordinates.
    const auto frameOf = [&root](const platform::View* view)
    { return view->convertRectToView(view->bounds(), &root); };
    std::vector<platform::View*> labels;
    for (platform::View* view : views)
    {
        const auto* button = dynamic_cast<const platform::Button*>(view);
        const auto* field = dynamic_cast<const platform::TextField*>(view);
        // An editable field is left out here, so a value typed by the user that happens to equal a
        // label's text is not mistaken for the label.
        if ((button != nullptr && button->title() == label) ||
            (field != nullptr && !field->isEditable() && field->stringValue().utf8() == label))
            labels.push_back(view);
    }
    // Top first: views have y up.
    std::stable_sort(labels.begin(), labels.end(),
                     [&](const platform::View* a, const platform::View* b)
                     { return frameOf(a).maxY() > frameOf(b).maxY(); });
    // With the labels sorted from the top, nth 0 is the uppermost. The Text page shows "Size:"
    // twice, and nth 1 picks the lower one; an nth beyond the last label gives null.
    if (nth >= static_cast<int>(labels.size()))
        return nullptr;
    platform::View* pLabel = labels[static_cast<size_t>(nth)];
    if (dynamic_cast<platform::Button*>(pLabel) != nullptr)
        return pLabel;
    const platform::Rect at = frameOf(pLabel);
    platform::View* pBest = nullptr;
    for (platform::View* view : views)
    {
        if (view == pLabel || !IsControl(view))
            continue;
        const platform::Rect frame = frameOf(view);
        // On the label's line: the control spans the middle of the label's text.
        const double middle = at.y + at.height / 2;
        // A control may begin up to 2 units before the label's right edge, since frames can
        // overlap slightly. For a label at x 10, y 100, 80 wide and 16 high, the middle is 108 and
        // the right edge 90: a field at x 88 spanning y 104 to 126 qualifies, one at x 87 does
        // not.
        if (middle < frame.y || middle > frame.maxY() || frame.x < at.maxX() - 2)
            continue;
        // The leftmost candidate wins, so in a row of several controls the label names the first.
        // On equal x the one found earlier stays.
        if (pBest == nullptr || frame.x < frameOf(pBest).x)
            pBest = view;
    }
    // Also null when the label is shown but no control stands on its line.
    return pBest;
}

// Each field of the table as the panel shows it, in the table's form: what differs is seen at once.
std::vector<Field> Read(platform::View& root, const std::vector<Field>& table)
{
    // The result has one entry per row of the table, in the same order, so both can be compared
    // index by index.
    std::vector<Field> shown;
    for (const Field& row : table)
    {
        platform::View* pControl = ControlOf(root, row.label, row.nth);
        if (pControl == nullptr)
        {
            // The row is kept, with a marker for its value, so that the failure names the missing
            // control instead of shifting the rows after it.
            shown.push_back({row.label, "<no control>", false, row.nth});
            continue;
        }
        // A control reaching out of its window is cut off.
        const platform::Rect frame = pControl->convertRectToView(pControl->bounds(), nullptr);
        const platform::Rect content = pControl->window()->contentView()->bounds();
        // The control's frame, in window coordinates, must lie within the content's bounds on all
        // four sides, give or take half a unit.
        const bool inside = frame.x >= content.x - 0.5 && frame.y >= content.y - 0.5 &&
                            frame.maxX() <= content.maxX() + 0.5 && frame.maxY() <= content.maxY() + 0.5;
        shown.push_back(
            {row.label, inside ? ValueOf(*pControl) : "<outside the window>", EnabledOf(*pControl), row.nth});
    }
    return shown;
}

// A field as one line, so that a table compares as a whole and a difference reads at once.
std::vector<std::string> Lines(const std::vector<Field>& fields)
{
    std::vector<std::string> lines;
    // For example, {"Size:", "Points", true, 1} becomes "Size: #2 = Points", and a disabled "Cuts
    // opening" that is off becomes "Cuts opening = off (disabled)".
    for (const Field& field : fields)
        lines.push_back(field.label + (field.nth > 0 ? " #" + std::to_string(field.nth + 1) : "") + " = " +
                        field.value + (field.bEnabled ? "" : " (disabled)"));
    return lines;
}

std::vector<std::string> ItemsOf(platform::View& root, const std::string& label, int nth = 0)
{
    std::vector<std::string> items;
    // The cast gives null both for a missing label and for a control of another kind, so either
    // case returns an empty list, which fails the comparison with the expected items.
    if (auto* popUp = dynamic_cast<platform::PopUpButton*>(ControlOf(root, label, nth)))
    {
        for (int i = 0; i < popUp->numberOfItems(); ++i)
            items.push_back(popUp->itemAtIndex(i)->title().utf8());
    }
    return items;
}

// ---------------------------------------------------------------------------- the wizard

// The open panel answers with the picture, as the user chooses it.
class PictureChooser : public platform::FilePanelPresenter
{
public:
    // The request is ignored and the answer returned at once, so no dialog opens and nobody has to
    // close one.
    platform::FilePanelAnswer run(const platform::FilePanelRequest&) override
    {
        platform::FilePanelAnswer answer;
        answer.code = platform::kOKButton;
        answer.paths = {KV_TEST_DATA "/image/grey.png"};
        return answer;
    }
};

// What the wizard showed, collected while it runs and checked by the test after the program has
// ended. The pages stand in the order visited, so the name page appears twice; the cut texts of
// all visits share one list.
struct WizardSeen
{
    std::vector<std::vector<Field>> pages;
    std::vector<std::string> placements;
    std::vector<std::string> positions;
    std::vector<std::string> cut;
    bool bShown = false;
};

// The page shown now, read by the table of its fields.
void ReadWizardPage(ScreenImageWizard& wizard, const std::vector<Field>& table, WizardSeen& seen)
{
    platform::View* pBacking = wizard.backingView();
    ASSERT_NE(pBacking, nullptr);
    // If the assertion above fails, no page is added, and the test notices the short list by its
    // size.
    seen.pages.push_back(Read(*pBacking, table));
    // The whole wizard window is painted, not just the page, so the texts of its own buttons are
    // checked as well.
    for (const std::string& text : PaintedCutTexts(*wizard.wizardWindow()))
        seen.cut.push_back(text);
}

platform::Button* ButtonTitled(platform::View& root, const std::string& title)
{
    return dynamic_cast<platform::Button*>(ControlOf(root, title, 0));
}

// The index is the page's place in the wizard: each Next moves one entry on. A page added here
// must stand at its place in that order, and the visiting order listed in the test must follow.
const std::vector<std::vector<Field>> kWizardPages = {
    {{"Choose Picture...", "Choose Picture..."}, {"Save Picture...", "Save Picture..."}},
    {{"Name:", "Screen Image1"}},
    {{"Use as background image", "off"},
     {"Use color intensity for transparency", "off"},
     {"Opacity (0 to 1):", "0.5"}},
    {{"Placement:", "Stretched"}, {"Position:", "Center"}, {"Scale (%):", "50"}, {"Lock aspect ratio", "on"}},
};

// Window > Screen Images, Add with a picture; the wizard starts on its name page. Previous goes to the
// picture page, Next through the others; Cancel ends it.
void LookAtTheWizard(KorvantaController& controller, WizardSeen& seen)
{
    // Set before anything is clicked, so that the request for a picture already meets this answer.
    platform::setFilePanelPresenter(std::make_unique<PictureChooser>());
    ASSERT_TRUE(platform::qt::triggerShownMenuItem(*controller.window(), {"Window"}, "Screen Images"));
    Settle();
    auto* pPanel = dynamic_cast<WatermarksController*>(
        appkit::RKInspectorManager::inspectorForClass(WatermarksController::kClassName, false));
    ASSERT_NE(pPanel, nullptr);
    ASSERT_NE(pPanel->activeTableView(), nullptr);
    platform::Window* pPanelWindow = pPanel->activeTableView()->window();
    ASSERT_NE(pPanelWindow, nullptr);
    std::vector<platform::View*> views;
    Descendants(*pPanelWindow->contentView(), views);
    platform::SegmentedControl* pSegments = nullptr;
    for (platform::View* view : views)
        if (auto* segments = dynamic_cast<platform::SegmentedControl*>(view))
            pSegments = segments;
    ASSERT_NE(pSegments, nullptr);

    // Declared before it is assigned, because the lambda names itself in order to be scheduled
    // again.
    std::function<void()> look;
    look = [&]
    {
        Settle();
        ScreenImageWizard* pWizard = pPanel->runningWizard();
        // The wizard may not exist or show yet when the delay ends. The look then asks for another
        // turn 0.1 seconds later and touches nothing.
        if (pWizard == nullptr || !pWizard->wizardWindow()->isVisible())
        {
            platform::RunLoop::main().performAfterDelay(0.1, look, platform::kModalPanelRunLoopMode);
            return;
        }
        seen.bShown = pWizard->wizardWindow()->isVisible();
        platform::View& content = *pWizard->wizardWindow()->contentView();
        // The wizard opens on its name page, entry 1, so that is read before going back to entry
        // 0.
        ReadWizardPage(*pWizard, kWizardPages[1], seen);
        ClickMiddle(*ButtonTitled(content, "Previous"));
        ReadWizardPage(*pWizard, kWizardPages[0], seen);
        // Starts from the picture page, entry 0, so the three clicks on Next reach entries 1, 2
        // and 3.
        for (size_t page = 1; page < kWizardPages.size(); ++page)
        {
            ClickMiddle(*ButtonTitled(content, "Next"));
            ReadWizardPage(*pWizard, kWizardPages[page], seen);
        }
        // The pop-ups' items are read while the last page is still shown, since the search passes
        // over hidden views and the labels belong to that page.
        seen.placements = ItemsOf(*pWizard->backingView(), "Placement:");
        seen.positions = ItemsOf(*pWizard->backingView(), "Position:");
        // Cancel comes last because it ends the wizard, and with it the modal session that the
        // click on Add began.
        ClickMiddle(*ButtonTitled(content, "Cancel"));
    };
    // Scheduled before the click on Add, which may not return while the wizard is open. The mode
    // is the one for modal panels, so that the look gets its turn during the modal session.
    platform::RunLoop::main().performAfterDelay(0.1, look, platform::kModalPanelRunLoopMode);
    // The first segment adds.
    Click(*pSegments, {pSegments->widthForSegment(0) / 2, pSegments->bounds().height / 2});
    Settle();
}

// ---------------------------------------------------------------------------- Model Info

struct InfoSeen
{
    std::vector<std::vector<Field>> pages;
    // One list for all pages, in the order of the pages and of their menus: one from General, then
    // three from Text and three from Dimensions.
    std::vector<std::vector<std::string>> menus;
    std::vector<std::string> cut;
};

// The page's row in the window's list, clicked.
void ChoosePage(ModelPropertiesController& info, const std::string& label)
{
    platform::Browser* pBrowser = info.tabBrowser();
    ASSERT_NE(pBrowser, nullptr);
    for (int row = 0; row < pBrowser->numberOfRowsInColumn(0); ++row)
    {
        // The cell may be null for a row, so it is checked before its text is read.
        const platform::BrowserCell* pCell = pBrowser->loadedCellAtRow(row, 0);
        if (pCell != nullptr && pCell->stringValue().utf8() == label)
        {
            // Half a row is added to hit the row's middle: row 2 is clicked at 2.5 row heights.
            Click(*pBrowser, {20, (row + 0.5) * platform::Browser::kRowHeight});
            return;
        }
    }
    // Records a failure without stopping, so the caller goes on to compare the page's label, which
    // reports the page that stayed open.
    ADD_FAILURE() << "no row " << label;
}

struct InfoPage
{
    // Serves both as the text of the row to click and as the label the page's controller must then
    // report.
    std::string row;
    std::vector<Field> fields;
    // Pop-ups whose items are read: label, nth.
    std::vector<std::pair<std::string, int>> menus;
};

// Built for each run rather than held as a constant, because the location is the path of a model
// in a temporary folder. "Location:" has to stay the first field of General: the check for cut
// texts excuses the value of a page's first field, and it is the long path that needs excusing.
std::vector<InfoPage> InfoPages(const std::string& location)
{
    const std::vector<std::string> noMenus;
    return {
        {"General",
         {{"Location:", location, false},
          {"Version:", "<any>", false},
          {"Description:", "", true},
          {"Align to:", "None", false},
          {"Cuts opening", "off", false},
          {"Always face camera", "off", false},
          {"Shadows face sun", "off", false}},
         {{"Align to:", 0}}},
        {"Text",
         {{"Size:", "Points", true, 0},
          {"Select All Screen Text", "Select All Screen Text", false},
          {"Size:", "Points", true, 1},
          {"Select All Leader Text", "Select All Leader Text", false},
          {"End point:", "Closed Arrow"},
          {"Leader:", "Pushpin"},
          {"Update Selected Text", "Update Selected Text"}},
         {{"Size:", 0}, {"End point:", 0}, {"Leader:", 0}}},
        {"Dimensions",
         {{"Font:", "<any>", false},
          {"Size:", "Points"},
          {"Color:", "<colour>"},
          {"End point:", "<any>"},
          {"Text:", "Screen"},
          {"Position:", "<any>", false},
          {"Show prefix", "<any>"},
          {"Select All Dimensions", "Select All Dimensions", false},
          {"Update Selected Dimensions", "Update Selected Dimensions", false},
          {"Expert Settings...", "Expert Settings..."}},
         {{"Size:", 0}, {"End point:", 0}, {"Position:", 0}}},
    };
}

void LookAtModelInfo(KorvantaController& controller, const std::vector<InfoPage>& pages, InfoSeen& seen)
{
    ASSERT_TRUE(platform::qt::triggerShownMenuItem(*controller.window(), {"Window"}, "Model Info"));
    Settle();
    ModelPropertiesController* pInfo = ModelPropertiesController::controller(false);
    ASSERT_NE(pInfo, nullptr);
    ASSERT_NE(pInfo->window(), nullptr);
    for (const InfoPage& page : pages)
    {
        ChoosePage(*pInfo, page.row);
        // The page is fetched only after the click has been worked off, so that the view read
        // below belongs to the row just chosen.
        Settle();
        platform::View* pBox = pInfo->infoView();
        ASSERT_NE(pBox, nullptr);
        ASSERT_NE(pInfo->activeController(), nullptr);
        // Confirms that the click really changed the page; without it a wrong page would show only
        // as a list of missing controls.
        EXPECT_EQ(pInfo->activeController()->label().utf8(), page.row);
        seen.pages.push_back(Read(*pBox, page.fields));
        for (const auto& [label, nth] : page.menus)
            seen.menus.push_back(ItemsOf(*pBox, label, nth));
        // A long folder's path may not fit its line, as in any window.
        for (const std::string& text : PaintedCutTexts(*pInfo->window()))
            if (page.fields.empty() || text != page.fields.front().value)
                seen.cut.push_back(page.row + ": " + text);
    }
}

// A value of "<any>" takes whatever non-empty text the control shows.
std::vector<Field> Expected(const std::vector<Field>& table, const std::vector<Field>& shown)
{
    // Only values are filled in; label, number and enabled state stay those of the table and are
    // still compared.
    std::vector<Field> expected = table;
    for (size_t i = 0; i < expected.size() && i < shown.size(); ++i)
    {
        // If the control shows "12 pt", "<any>" becomes "12 pt" and the row matches. If it shows
        // nothing, or a marker such as "<no control>", "<any>" stays and the comparison fails.
        if (expected[i].value == "<any>" && !shown[i].value.empty() && shown[i].value[0] != '<')
            expected[i].value = shown[i].value;
    }
    return expected;
}

// A folder of the test's own, with the program's settings kept inside it for as long as the object
// lives. It must be built before the program runs, so that the run neither reads nor changes the
// user's settings.
struct ProgramDir
{
    // The process number in the name keeps test processes running at the same time out of each
    // other's folders.
    explicit ProgramDir(const std::string& name)
        : path(fs::temp_directory_path() / (name + std::to_string(::getpid())))
    {
        fs::create_directories(path);
        // The present settings file is noted before it is replaced, as it could not be found again
        // afterwards.
        saved = platform::UserDefaults::standard().file();
        platform::UserDefaults::standard().setFile(path / "defaults.conf");
    }
    ~ProgramDir()
    {
        // The settings leave the folder before the folder is deleted.
        platform::UserDefaults::standard().setFile(saved);
        fs::remove_all(path);
    }
    fs::path path;
    fs::path saved;
};

} // namespace

TEST(PanelFieldsWindowTest, EveryPageOfTheScreenImageWizardShowsItsLabelledFields)
{
    // Without a display the test fails rather than being skipped.
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    ProgramDir dir("kv_wizardfields_");
    ASSERT_TRUE(WriteRedBox(dir.path / "box.kvr"));
    WizardSeen seen;
    const ProgramRun run =
        RunUntilModelWindowShows(dir.path / "box.kvr",
                                 [&](KorvantaController& controller)
                                 {
                                     LookAtTheWizard(controller, seen);
                                     // Marks the document as unchanged, since the visit to the
                                     // wizard should leave nothing to be saved when the program
                                     // ends.
                                     if (KorvantaDocument* pDocument = controller.korvantaDocument())
                                         pDocument->updateChangeCount(platform::kChangeCleared);
                                 });
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.bActed);
    EXPECT_TRUE(seen.bShown);
    // The name page first, back to the picture page, then forward through every page.
    const std::vector<std::vector<Field>> order = {kWizardPages[1], kWizardPages[0], kWizardPages[1],
                                                   kWizardPages[2], kWizardPages[3]};
    // Stops the test on a difference in size, because the loop below indexes both lists with the
    // same number.
    ASSERT_EQ(seen.pages.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(Lines(seen.pages[i]), Lines(order[i])) << "page " << i;
    EXPECT_EQ(seen.placements, (std::vector<std::string>{"Stretched", "Tiled", "Positioned"}));
    EXPECT_EQ(seen.positions, (std::vector<std::string>{"Top Left", "Top", "Top Right", "Left", "Center",
                                                        "Right", "Bottom Left", "Bottom", "Bottom Right"}));
    // Compared with an empty list rather than tested for emptiness, so that a failure prints the
    // texts that were cut off.
    EXPECT_EQ(seen.cut, std::vector<std::string>{});
}

TEST(PanelFieldsWindowTest, ModelInfoGeneralTextAndDimensionsShowTheirLabelledFields)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    ProgramDir dir("kv_infofields_");
    ASSERT_TRUE(WriteRedBox(dir.path / "box.kvr"));
    // Made from the same path the program opens, so the location shown can be compared exactly.
    const std::vector<InfoPage> pages = InfoPages((dir.path / "box.kvr").string());
    InfoSeen seen;
    const ProgramRun run = RunUntilModelWindowShows(dir.path / "box.kvr", [&](KorvantaController& controller)
                                                    { LookAtModelInfo(controller, pages, seen); });
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.bActed);
    ASSERT_EQ(seen.pages.size(), pages.size());
    for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(Lines(seen.pages[i]), Lines(Expected(pages[i].fields, seen.pages[i]))) << pages[i].row;
    const std::vector<std::string> arrows = {"None", "Slash", "Dot", "Closed Arrow", "Open Arrow"};
    const std::vector<std::string> sizes = {"Points", "Height"};
    // The order follows the menus listed in InfoPages, page by page; a menu added there needs its
    // items at the same place here.
    EXPECT_EQ(seen.menus, (std::vector<std::vector<std::string>>{
                              {"None", "Any", "Horizontal", "Vertical", "Sloped"},
                              sizes,
                              arrows,
                              {"Pushpin", "View Based"},
                              sizes,
                              arrows,
                              {"Above", "Centered", "Outside"},
                          }));
    EXPECT_EQ(seen.cut, std::vector<std::string>{});
}

// ---------------------------------------------------------------------------- the print panel

namespace
{

// The program's own print panel, with the accessory it was given noted.
class NotingPrintPanels : public platform::PrintPanelPresenter
{
public:
    NotingPrintPanels(std::unique_ptr<platform::PrintPanelPresenter> inner, platform::View*& accessory)
        : m_inner(std::move(inner)), m_accessory(accessory)
    {
    }
    int run(platform::PrintPanelRequest& request) override
    {
        // Noted before the inner panel runs, because that call may last until the panel is closed,
        // and the timer needs the view while the panel is open.
        m_accessory = request.accessoryView;
        // With no inner presenter the print is answered as cancelled, so nothing is printed.
        return m_inner ? m_inner->run(request) : platform::kCancelButton;
    }

private:
    std::unique_ptr<platform::PrintPanelPresenter> m_inner;
    platform::View*& m_accessory;
};

struct PrintSeen
{
    bool bPanel = false;
    std::string copiesLabel;
    bool bCopiesEnabled = false;
    std::vector<Field> options;
    // Holds three readings of whether the raster quality is offered: as opened, after ticking and
    // after unticking. It stays empty if either control is missing, which fails the comparison.
    std::vector<bool> qualityEnabled;
    std::vector<std::string> cut;
};

const std::vector<Field> kPrintOptions = {
    {"Print as a hidden-line drawing", "off"},
    {"Raster quality:", "150 pixels per inch"},
    {"Line weight (points):", "0.5"},
};

void LookAtThePrintPanel(KorvantaController& controller, PrintSeen& seen)
{
    platform::View* pAccessory = nullptr;
    // Setting null hands back the presenter in use, which can then be moved into the wrapper, so
    // the real print panel still opens.
    std::unique_ptr<platform::PrintPanelPresenter> own = platform::setPrintPanelPresenter(nullptr);
    platform::setPrintPanelPresenter(std::make_unique<NotingPrintPanels>(std::move(own), pAccessory));
    // A timer keeps firing in the nested event loop of a modal dialog, so the panel can be read
    // and closed while the menu action is still waiting for it.
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(
        &poll, &QTimer::timeout,
        [&]
        {
            // Returns until the accessory has been put in a window, and again once the panel has
            // been seen.
            if (seen.bPanel || pAccessory == nullptr || pAccessory->window() == nullptr)
                return;
            auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* pCopies = pDialog != nullptr ? pDialog->findChild<QSpinBox*>("copies") : nullptr;
            if (pCopies == nullptr || !pDialog->isVisible())
                return;
            // Set before Settle, which may let the timer fire again; the second call then returns
            // at once instead of reading and clicking a second time.
            seen.bPanel = true;
            Settle();
            // The label is taken from the form's row for the copies box. If there is none, the
            // text stays empty and the test fails on it.
            auto* pForm = pDialog->findChild<QFormLayout*>();
            if (auto* pLabel =
                    pForm != nullptr ? qobject_cast<QLabel*>(pForm->labelForField(pCopies)) : nullptr)
                seen.copiesLabel = pLabel->text().toStdString();
            seen.bCopiesEnabled = pCopies->isEnabled();
            // Read before the clicks below, so the values are those the panel opened with.
            seen.options = Read(*pAccessory, kPrintOptions);
            for (const std::string& text : PaintedCutTexts(*pAccessory->window()))
                seen.cut.push_back(text);
            auto* pQuality =
                dynamic_cast<platform::PopUpButton*>(ControlOf(*pAccessory, "Raster quality:", 0));
            platform::View* pVector = ControlOf(*pAccessory, "Print as a hidden-line drawing", 0);
            if (pQuality != nullptr && pVector != nullptr)
            {
                seen.qualityEnabled.push_back(pQuality->isEnabled());
                // The label of a check box is the control itself, so this click lands on the box
                // and ticks it. Click settles before returning, so the next reading sees the
                // change.
                ClickMiddle(*pVector);
                seen.qualityEnabled.push_back(pQuality->isEnabled());
                ClickMiddle(*pVector);
                seen.qualityEnabled.push_back(pQuality->isEnabled());
            }
            // Closes the dialog without printing, which lets the waiting print action return.
            pDialog->reject();
        });
    // Started before the menu item is triggered, as that call may not come back until the panel is
    // closed.
    poll.start();
    ASSERT_TRUE(platform::qt::triggerShownMenuItem(*controller.window(), {"File"}, "Print..."));
    // Covers a panel that opens only after the menu call has returned. The count ends the wait
    // when no panel appears, and the test then fails on bPanel.
    for (int i = 0; i < 200 && !seen.bPanel; ++i)
        Settle();
    Settle();
    poll.stop();
}

} // namespace

TEST(PrintFieldsWindowTest, ThePrintPanelOffersTheCopiesAndTheRasterQualityOnlyForARasterPrint)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    ProgramDir dir("kv_printfields_");
    ASSERT_TRUE(WriteRedBox(dir.path / "box.kvr"));
    PrintSeen seen;
    const ProgramRun run = RunUntilModelWindowShows(dir.path / "box.kvr", [&](KorvantaController& controller)
                                                    { LookAtThePrintPanel(controller, seen); });
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.bActed);
    // Stops here if the panel was not seen, since the remaining checks would then only compare
    // defaults.
    ASSERT_TRUE(seen.bPanel);
    EXPECT_EQ(seen.copiesLabel, "Copies:");
    EXPECT_TRUE(seen.bCopiesEnabled);
    EXPECT_EQ(Lines(seen.options), Lines(kPrintOptions));
    // Unticked, ticked, unticked again.
    EXPECT_EQ(seen.qualityEnabled, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(seen.cut, std::vector<std::string>{});
}
