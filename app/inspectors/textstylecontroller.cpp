/*
 * Builds and runs two settings pages, one for the text style and one for the dimension style of
 * the active model. Two builder functions create the views in code, store raw pointers to them in
 * the page's outlets and hand the finished view tree to the page. Activating a page registers
 * window observers and copies the style into the controls; deactivating it removes the observers
 * again. Control actions arrive through a table of selectors, where many entries do nothing. On
 * the text page, font changes and the update of selected texts go through the undo system. The
 * style is looked up anew from the active model at each use, so no style pointer is kept between
 * calls.
 */
#include "app/inspectors/textstylecontroller.h"

#include <cairo.h>

#include <cstdio>
#include <utility>

#include "app/actions/applicationnotifications.h"
#include "app/actions/applicationselectors.h"
#include "app/documents/fontpanelchanges.h"
#include "appkit/nib.h"
#include "foundation/color.h"
#include "model/root/activeview.h"
#include "model/root/korvantamodel.h"
#include "model/text/dimensionstyle.h"
#include "model/text/text.h"
#include "model/text/textstyle.h"
#include "model/undo/undomanager.h"
#include "platform/base/notifications.h"
#include "platform/colors/colorwell.h"
#include "platform/menus/menu.h"
#include "platform/text/fontpanel.h"
#include "platform/text/fonts.h"
#include "platform/views/button.h"
#include "platform/views/drawer.h"
#include "platform/views/matrix.h"
#include "platform/views/platformselectors.h"
#include "platform/views/popupbutton.h"
#include "platform/views/slider.h"
#include "platform/views/textfield.h"
#include "platform/views/window.h"
#include "view/document/undocombiner.h"
#include "viewapi/isketchview.h"

namespace
{

// The two undo operation ids: the first is given to the combiner that folds font changes together,
// the second to the single step that applies the style to selected texts.
constexpr UINT kTextStyleOperation = 20648;
constexpr UINT kApplyTextStyleOperation = 20095;
// String table ids of the two page titles, read by the label methods.
constexpr int kTextPageLabel = 21430;
constexpr int kDimensionPageLabel = 20108;
// Arrow types 0 to 4 and leader types 1 and 2 as their menu items' tags.
constexpr int kFirstArrowTag = 21421;
// The leader ids run against the type numbers, type 1 having the higher id, so a leader tag cannot
// be computed as a first tag plus the type, as is done for arrows.
constexpr int kLeaderType1Tag = 21427;
constexpr int kLeaderType2Tag = 21426;
// onTextOrientationChanged takes this value from the radio matrix to mean that no cell is
// selected, and then leaves the page as it is.
constexpr int kTextPageNoCell = 2147483647;

// Both names lead to the same handler, so the text page is redrawn when key status is gained and
// also when it is lost.
const char* const kTextPageKeyNotifications[] = {notification::kWindowDidBecomeKey,
                                                 notification::kWindowDidResignKey};

// Asks the active view to redraw; without an active view there is nothing to do. Both pages use it
// for refreshView.
void TextPageInvalidateView()
{
    if (ISketchView* pView = GetActiveView())
        pView->Invalidate(false);
}

// A null well is skipped, so callers can pass an outlet without checking it first.
void TextPageShowColor(platform::ColorWell* well, const tavrel::utils::CColor& color)
{
    if (well != nullptr)
        well->setColor(MakeNSColor(color));
}

// Items of the text page's menus, their titles from the string table, their tags the ids.
void TextPageTaggedItems(platform::PopUpButton& popup, std::initializer_list<int> tags)
{
    // The tag serves as both the string id of the title and the item's tag. updateControls later
    // selects by tag, so the order of the list affects only what the user sees.
    for (int tag : tags)
    {
        popup.addItemWithTitle(PropertiesResourceString(tag));
        // The item just added is the last one, hence the index of the count less one.
        if (platform::MenuItem* item = popup.itemAtIndex(popup.numberOfItems() - 1))
            item->setTag(tag);
    }
}

// Ownership passes to the parent, and the raw pointer returned is valid only as long as the parent
// keeps the view. The cast relies on addSubview returning the very view it was given, so that an
// outlet can be stored with its real type.
template <class Control> Control* TextPageAdd(platform::View& parent, std::unique_ptr<Control> control)
{
    return static_cast<Control*>(parent.addSubview(std::move(control)));
}

// Target and action are set before the control joins its parent. The target is the page itself,
// whose action table maps the selector to a method.
platform::PopUpButton* TextPagePopup(platform::View& parent, platform::Rect frame,
                                     platform::Responder* target, const char* action)
{
    auto popup = std::make_unique<platform::PopUpButton>(frame);
    popup->setTarget(target);
    popup->setAction(action);
    return TextPageAdd(parent, std::move(popup));
}

platform::Button* TextPageButton(platform::View& parent, platform::Rect frame, const char* title,
                                 platform::Responder* target, const char* action)
{
    auto button = std::make_unique<platform::Button>(frame);
    button->setTitle(title);
    button->setTarget(target);
    button->setAction(action);
    return TextPageAdd(parent, std::move(button));
}

platform::ColorWell* TextPageWell(platform::View& parent, platform::Rect frame, platform::Responder* target,
                                  const char* action)
{
    auto well = platform::makeColorWell(frame);
    well->setTarget(target);
    well->setAction(action);
    return TextPageAdd(parent, std::move(well));
}

platform::TextField* TextPageLabel(platform::View& parent, platform::Rect frame)
{
    return TextPageAdd(parent, std::make_unique<platform::TextField>(frame));
}

// A fixed text naming the control beside it or the group below it.
void TextPageCaption(platform::View& parent, platform::Rect frame, const char16_t* text)
{
    TextPageLabel(parent, frame)->setStringValue(platform::String(text));
}

// A button whose action changes nothing in this program: shown, but not offered.
void TextPageInertButton(platform::View& parent, platform::Rect frame, const char* title,
                         platform::Responder* target, const char* action)
{
    // The button still gets its target and action, so offering it later means enabling it here and
    // binding a real method in the page's action table.
    TextPageButton(parent, frame, title, target, action)->setEnabled(false);
}

// How a text's size is given: in points on the screen, or as a height in the model.
void TextPageSizeItems(platform::PopUpButton& popup)
{
    popup.addItemWithTitle(platform::String(u"Points"));
    popup.addItemWithTitle(platform::String(u"Height"));
}

// Both pages use this frame. The y values in the builders are the bottoms of the views and grow
// upwards, so the first group of a page has the highest numbers.
constexpr platform::Rect kTextPageFrame{0, 0, 410, 356};

// One text box of the text page: its colour, font and size kind; y is the box's bottom.
struct TextPageBox
{
    FocusView* focus = nullptr;
    platform::ColorWell* well = nullptr;
    platform::TextField* fontName = nullptr;
    platform::Button* fontButton = nullptr;
    platform::PopUpButton* sizeKind = nullptr;
};

// Lays out one box relative to its bottom edge y. With y at 236 the focus view spans 236 to 330
// and the heading 334 to 352, just inside the page height of 356; with y at 114 the heading ends
// at 230, clear of the box above. Changing a height here therefore means checking both calls.
TextPageBox TextPageTextBox(platform::View& v, TextStyleController* pPage, double y, const char16_t* heading,
                            const char* sizeAction, const char* selectAllTitle, const char* selectAllAction)
{
    TextPageBox box;
    TextPageCaption(v, {10, y + 98, 390, 18}, heading);
    // The focus view covers the whole box and is added before the controls that lie on it. It is
    // their sibling and not their parent, so their coordinates are those of the page.
    box.focus = TextPageAdd(v, std::make_unique<FocusView>(platform::Rect{10, y, 390, 94}, pPage));
    box.well = TextPageWell(v, {20, y + 54, 40, 24}, pPage, selector::kOnColorChanged);
    box.fontName = TextPageLabel(v, {68, y + 56, 212, 20});
    box.fontButton = TextPageButton(v, {288, y + 54, 100, 24}, "Font...", pPage, selector::kShowFontPanel);
    TextPageCaption(v, {20, y + 16, 44, 20}, u"Size:");
    box.sizeKind = TextPagePopup(v, {68, y + 14, 110, 24}, pPage, sizeAction);
    TextPageSizeItems(*box.sizeKind);
    TextPageInertButton(v, {188, y + 14, 200, 24}, selectAllTitle, pPage, selectAllAction);
    return box;
}

// Fills the outlets of a TextStyleController. An owner of another class gives false before
// anything is built, so it is left untouched.
bool BuildModelTextInfoNib(platform::Object& owner)
{
    auto* pPage = dynamic_cast<TextStyleController*>(&owner);
    if (pPage == nullptr)
        return false;
    auto content = std::make_unique<platform::View>(kTextPageFrame);
    platform::View& v = *content;
    TextStyleController& p = *pPage;
    // The screen-text box above, the leader-text box below; the leader lines' menus at the bottom.
    const TextPageBox screen = TextPageTextBox(v, pPage, 236, u"Screen Text", selector::kOnSetFontTypeScreen,
                                               "Select All Screen Text", selector::kOnSelectAllScreenText);
    p.screenFocusView = screen.focus;
    p.screenTextColorWell = screen.well;
    p.screenFontNameField = screen.fontName;
    p.screenFontPanelButton = screen.fontButton;
    p.screenTextTypePopUpButton = screen.sizeKind;
    const TextPageBox leader = TextPageTextBox(v, pPage, 114, u"Leader Text", selector::kOnSetFontTypeLeader,
                                               "Select All Leader Text", selector::kOnSelectAllLeaderText);
    p.leaderFocusView = leader.focus;
    p.leaderTextColorWell = leader.well;
    p.leaderFontNameField = leader.fontName;
    p.leaderFontPanelButton = leader.fontButton;
    p.leaderTextTypePopUpButton = leader.sizeKind;
    TextPageCaption(v, {10, 88, 390, 18}, u"Leader Lines");
    TextPageCaption(v, {20, 60, 80, 20}, u"End point:");
    p.arrowTypePopup = TextPagePopup(v, {104, 58, 140, 24}, pPage, selector::kOnArrowTypeChanged);
    // These must stay consecutive from kFirstArrowTag, in the order of the arrow types:
    // updateControls adds the type to the first tag, so type 3 selects 21424.
    TextPageTaggedItems(*p.arrowTypePopup, {21421, 21422, 21423, 21424, 21425});
    TextPageCaption(v, {20, 30, 80, 20}, u"Leader:");
    p.leaderTypePopup = TextPagePopup(v, {104, 28, 140, 24}, pPage, selector::kOnLeaderTypeChanged);
    // Type 2 is listed first. Selection goes by tag, so the position in the menu does not matter
    // to updateControls.
    TextPageTaggedItems(*p.leaderTypePopup, {kLeaderType2Tag, kLeaderType1Tag});
    TextPageButton(v, {252, 28, 148, 24}, "Update Selected Text", pPage, selector::kOnUpdateSelectedText);
    // The page takes the view tree last. Moving the unique pointer does not move the view itself,
    // so the reference v and the outlets set above still point at live objects.
    p.setView(std::move(content));
    return true;
}

// Fills the outlets of a DimStyleController and gives it two view trees: the page itself, and the
// expert settings, which go to a drawer. As with the text page, an owner of another class gives
// false and stays unchanged.
bool BuildModelDimensionInfoNib(platform::Object& owner)
{
    auto* pPage = dynamic_cast<DimStyleController*>(&owner);
    if (pPage == nullptr)
        return false;
    auto content = std::make_unique<platform::View>(kTextPageFrame);
    platform::View& v = *content;
    DimStyleController& p = *pPage;
    TextPageCaption(v, {10, 334, 390, 18}, u"Text");
    TextPageCaption(v, {20, 306, 50, 20}, u"Font:");
    p.fontNameField = TextPageLabel(v, {74, 306, 206, 20});
    TextPageInertButton(v, {288, 302, 100, 24}, "Font...", pPage, selector::kShowFontPanel);
    TextPageCaption(v, {20, 274, 50, 20}, u"Size:");
    p.fontTypePopup = TextPagePopup(v, {74, 272, 110, 24}, pPage, selector::kOnTextTypeChanged);
    TextPageSizeItems(*p.fontTypePopup);
    TextPageCaption(v, {200, 274, 50, 20}, u"Color:");
    p.dimensionColorWell = TextPageWell(v, {254, 272, 40, 24}, pPage, selector::kOnDimensionColorChanged);

    TextPageCaption(v, {10, 240, 390, 18}, u"Leader Lines");
    TextPageCaption(v, {20, 212, 80, 20}, u"End point:");
    p.arrowTypePopup = TextPagePopup(v, {104, 210, 140, 24}, pPage, selector::kOnArrowTypeChanged);
    TextPageTaggedItems(*p.arrowTypePopup, {21421, 21422, 21423, 21424, 21425});

    TextPageCaption(v, {10, 178, 390, 18}, u"Dimension");
    TextPageCaption(v, {20, 134, 80, 20}, u"Text:");
    // One of two: the text faces the screen, or lies along the dimension line.
    auto cell = std::make_unique<platform::ButtonCell>();
    cell->setButtonType(platform::kRadioButton);
    // Two rows in one column, made from the given cell. The cell size of 90 by 22 set below fills
    // the frame of 90 by 44 exactly, so the two sizes must change together.
    auto radio = std::make_unique<platform::Matrix>(platform::Rect{104, 110, 90, 44}, std::move(cell), 2, 1);
    radio->setMode(platform::Matrix::Mode::Radio);
    radio->setCellSize({90, 22});
    radio->setTarget(pPage);
    radio->setAction(selector::kOnTextOrientationChanged);
    for (int row = 0; row < 2; ++row)
    {
        if (platform::ButtonCell* radioCell = radio->cellAtRow(row, 0))
        {
            // Row 0, Screen, gets tag 0 and row 1, Aligned, gets tag 1. updateControls and
            // onTextOrientationChanged both depend on this: 1 means aligned text.
            radioCell->setTag(row);
            radioCell->setTitle(platform::String(row == 0 ? u"Screen" : u"Aligned"));
        }
    }
    p.textOrientationRadio = TextPageAdd(v, std::move(radio));
    TextPageCaption(v, {198, 112, 60, 20}, u"Position:");
    p.textPositionPopup = TextPagePopup(v, {262, 110, 138, 24}, pPage, selector::kOnTextPositionChanged);
    for (int tag = 0; tag < 3; ++tag)
    {
        static const char16_t* const kPositions[] = {u"Above", u"Centered", u"Outside"};
        p.textPositionPopup->addItemWithTitle(platform::String(kPositions[tag]));
        // The menu is new and its three titles differ, so the index of the item just added equals
        // the tag: 0 Above, 1 Centered, 2 Outside. updateControls passes the style's text position
        // as this tag.
        p.textPositionPopup->itemAtIndex(tag)->setTag(tag);
    }
    p.showPrefixCheck =
        TextPageButton(v, {104, 78, 296, 20}, "Show prefix", pPage, selector::kOnShowPrefixChanged);
    p.showPrefixCheck->setButtonType(platform::kSwitchButton);
    TextPageInertButton(v, {10, 40, 176, 24}, "Select All Dimensions", pPage,
                        selector::kOnSelectAllDimensions);
    TextPageInertButton(v, {192, 40, 208, 24}, "Update Selected Dimensions", pPage,
                        selector::kOnUpdateSelectedDimensions);
    TextPageButton(v, {10, 8, 176, 24}, "Expert Settings...", pPage, selector::kOnShowExpertDimensions);

    // The expert settings show in the drawer below the page's window.
    auto expert = std::make_unique<platform::View>(platform::Rect{0, 0, 320, 120});
    platform::View& e = *expert;
    p.hideOutOfPlaneCheck =
        TextPageButton(e, {10, 90, 200, 20}, "Hide out of plane", pPage, selector::kOnHideOutOfPlaneChanged);
    p.hideOutOfPlaneCheck->setButtonType(platform::kSwitchButton);
    auto slider = std::make_unique<platform::Slider>(platform::Rect{210, 90, 100, 20});
    slider->setTarget(pPage);
    slider->setAction(selector::kOnHideOutOfPlaneValueChanged);
    p.hideOutOfPlaneSlider = TextPageAdd(e, std::move(slider));
    p.hideSmallCheck =
        TextPageButton(e, {10, 60, 200, 20}, "Hide small", pPage, selector::kOnHideSmallChanged);
    p.hideSmallCheck->setButtonType(platform::kSwitchButton);
    // The variable was emptied by the move into the view above and is used again here for the
    // second slider.
    slider = std::make_unique<platform::Slider>(platform::Rect{210, 60, 100, 20});
    slider->setTarget(pPage);
    slider->setAction(selector::kOnHideSmallValueChanged);
    p.hideSmallSlider = TextPageAdd(e, std::move(slider));
    p.showNonAssociativeCheck = TextPageButton(e, {10, 30, 200, 20}, "Show non-associative", pPage,
                                               selector::kOnShowNonAssociativeChanged);
    p.showNonAssociativeCheck->setButtonType(platform::kSwitchButton);
    p.overrideColorWell = TextPageWell(e, {220, 28, 40, 24}, pPage, selector::kOnOverrideColorChanged);
    // The outlet must be taken before the pointer is moved into the drawer below; after that move
    // expert is null.
    p.expertDimensionsView = expert.get();
    p.expertDimensionsDrawer =
        std::make_unique<platform::Drawer>(platform::Size{320, 120}, platform::kMinYEdge);
    // The height limit equals the height of the expert view. onShowExpertDimensions reads it back
    // as the drawer's height, so a taller expert view needs a new value here as well.
    p.expertDimensionsDrawer->setMaxContentSize(platform::Size{1000, 120});
    p.expertDimensionsDrawer->setLeadingOffset(10);
    p.expertDimensionsDrawer->setTrailingOffset(10);
    p.expertDimensionsDrawer->setContentView(std::move(expert));
    p.setView(std::move(content));
    return true;
}

// Gives a handler that does nothing. The selector still has an entry in the page's table, but
// sending it has no effect.
platform::ActionHandler TextPageIgnore()
{
    return [](platform::Responder&, void*) {};
}

} // namespace

// ---- the focus boxes

void FocusView::mouseDown(const platform::Event&)
{
    // The box passes itself, and the page works out which text it stands for by comparing pointers
    // with its outlets.
    if (m_pPage != nullptr)
        m_pPage->setFocusFromView(this);
}

void FocusView::drawRect(platform::Rect)
{
    // There is a context to draw into only while drawing is under way, and the page is needed to
    // know whether this box has the focus; without either, no frame is drawn.
    cairo_t* cr = drawingContext();
    if (cr == nullptr || m_pPage == nullptr)
        return;
    const platform::Rect b = bounds();
    const bool focus = m_pPage->isFocus(this);
    // Saving and restoring the state keeps the line width and colour set here from leaking into
    // what is drawn next in the same context.
    cairo_save(cr);
    cairo_set_line_width(cr, focus ? 2.0 : 1.0);
    if (focus)
        cairo_set_source_rgb(cr, 0.22, 0.46, 0.84);
    else
        cairo_set_source_rgb(cr, 0.7, 0.7, 0.7);
    // Cairo centres a stroke on its path. Inset by 1, the focused line of width 2 covers 0 to 2 at
    // the left edge and so ends exactly at the bounds; a smaller inset would cut it off.
    cairo_rectangle(cr, b.x + 1.0, b.y + 1.0, b.width - 2.0, b.height - 2.0);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// ---- the text page

TextStyleController::TextStyleController() = default;

// The registered callbacks capture this page by raw pointer, so they must be gone before the page
// is, even if it was never deactivated.
TextStyleController::~TextStyleController()
{
    removeNotifications();
}

// Answers for its own name and passes any other on to the base class, so the names of the base are
// recognised too.
bool TextStyleController::isKindOfClass(const std::string& name) const
{
    return name == "TextStyleController" || PropertiesController::isKindOfClass(name);
}

platform::String TextStyleController::label() const
{
    return PropertiesResourceString(kTextPageLabel);
}

// The table is built once and shared by the instances, which is why a pointer to it can be
// returned. Three selectors reach methods: showing the font panel, changing the font and updating
// the selected texts. The others are accepted without effect.
const platform::ActionTable* TextStyleController::actionTable() const
{
    static const platform::ActionTable table = {
        {selector::kShowFontPanel, platform::Action<&TextStyleController::showFontPanel>},
        {platform::selector::kChangeFont, platform::Action<&TextStyleController::changeFont>},
        {selector::kOnUpdateSelectedText, platform::Action<&TextStyleController::onUpdateSelectedText>},
        {selector::kUpdateFontNames, TextPageIgnore()},
        {selector::kOnSetFontTypeScreen, TextPageIgnore()},
        {selector::kOnSetFontTypeLeader, TextPageIgnore()},
        {selector::kOnArrowTypeChanged, TextPageIgnore()},
        {selector::kOnLeaderTypeChanged, TextPageIgnore()},
        {selector::kOnSelectAllScreenText, TextPageIgnore()},
        {selector::kOnSelectAllLeaderText, TextPageIgnore()},
        {selector::kOnColorChanged, TextPageIgnore()},
        {selector::kSetSelectedCKvFontIsMultiple, TextPageIgnore()},
        {selector::kDebugMenuToggled, TextPageIgnore()},
    };
    return &table;
}

// Made at first use and then kept by the page, so that successive font changes meet the same
// combiner. Call this rather than reading the member, which is null until then.
CUndoCombiner* TextStyleController::undoCombiner()
{
    if (!m_undoCombiner)
        m_undoCombiner = std::make_unique<CUndoCombiner>(kTextStyleOperation);
    return m_undoCombiner.get();
}

// Null when no model is active, so callers must check. Asking each time means that a switch to
// another model cannot leave the page working on the old model's style.
CTextStyle* TextStyleController::textStyle() const
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    return pModel != nullptr ? pModel->GetTextStyle() : nullptr;
}

void TextStyleController::refreshView()
{
    TextPageInvalidateView();
}

// Can be called repeatedly, and showFontPanel does so: installing the observers drops the earlier
// ones first, and the controls are simply read from the style again.
void TextStyleController::activate()
{
    installNotifications();
    updateControls();
}

void TextStyleController::deactivate()
{
    removeNotifications();
    // The next font change opens an undo step of its own.
    undoCombiner()->Reset();
    if (screenTextColorWell != nullptr)
        screenTextColorWell->deactivate();
}

void TextStyleController::installNotifications()
{
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // Once only, however often the page is shown.
    center.removeObserver(this);
    // The callback is registered without naming a window, while the dimension page names its own.
    // It captures this page, and removeNotifications is what ends that.
    for (const char* name : kTextPageKeyNotifications)
        center.addObserver(
            this, [this](const platform::Notification&) { windowDidChangeKey(); }, name);
}

void TextStyleController::removeNotifications()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void TextStyleController::windowDidBecomeKey(platform::Window*)
{
    windowDidChangeKey();
}

void TextStyleController::windowDidResignKey(platform::Window*)
{
    windowDidChangeKey();
}

// The common end of the two key window methods and the observers. It redraws the loaded view, if
// there is one, and reads nothing from the style.
void TextStyleController::windowDidChangeKey()
{
    if (platform::View* pView = loadedView())
        pView->setNeedsDisplay(true);
}

// Copies the style into the controls and writes nothing back. Without a style the controls keep
// what they last showed.
void TextStyleController::updateControls()
{
    CTextStyle* pStyle = textStyle();
    if (pStyle == nullptr)
        return;
    // Arrow type 2 selects tag 21423. A type outside 0 to 4 has no menu item, so the menu keeps
    // its selection.
    const int arrow = pStyle->GetArrowType();
    if (arrowTypePopup != nullptr && arrow >= 0 && arrow <= 4)
        arrowTypePopup->selectItemWithTag(kFirstArrowTag + arrow);
    if (leaderTypePopup != nullptr)
    {
        // Only types 1 and 2 have an item; another value leaves the menu as it was.
        const int leader = pStyle->GetLeaderType();
        if (leader == 1)
            leaderTypePopup->selectItemWithTag(kLeaderType1Tag);
        else if (leader == 2)
            leaderTypePopup->selectItemWithTag(kLeaderType2Tag);
    }
    TextPageShowColor(screenTextColorWell, pStyle->GetScreenTextColor());
    TextPageShowColor(leaderTextColorWell, pStyle->GetLeaderTextColor());
    updateFontNames();
}

// Writes the names of the two fonts into their fields. It is called with each refresh of the
// controls and again after a font change, which does not refresh the rest of the page.
void TextStyleController::updateFontNames()
{
    CTextStyle* pStyle = textStyle();
    // Asking a style without fonts would give it the default ones: showing must not change the model.
    if (pStyle == nullptr || !pStyle->HasLeaderFont())
        return;
    // The shared pointer returned by the conversion is a temporary that lives to the end of the
    // statement, long enough for the name to be built from the raw pointer.
    if (screenFontNameField != nullptr)
        screenFontNameField->setStringValue(fontDisplayName(NSFontFromKvFont(pStyle->GetScreenFont()).get()));
    if (leaderFontNameField != nullptr)
        leaderFontNameField->setStringValue(fontDisplayName(NSFontFromKvFont(pStyle->GetLeaderFont()).get()));
}

// Builds family, style and size: family Arial in bold at 12.7 gives "Arial Bold 12". A null font
// gives an empty string. The method is static in use: the dimension page calls it too, for its own
// font field.
platform::String TextStyleController::fontDisplayName(const platform::Font* font)
{
    if (font == nullptr)
        return platform::String();
    std::string name = font->family;
    if (font->bold && font->italic)
        name += " Bold Italic";
    else if (font->bold)
        name += " Bold";
    else if (font->italic)
        name += " Italic";
    // The size truncated, kept within an int.
    const double size = font->size > -2.0e9 && font->size < 2.0e9 ? font->size : 0.0;
    // Converting a double beyond the range of int is undefined in C++, so such a size was replaced
    // by 0 above. A size that is not a number fails both comparisons and becomes 0 as well.
    return platform::String::fromUTF8(name + " " + std::to_string(static_cast<int>(size)));
}

// Focus 0 stands for the screen text and 1 for the leader text. The null check matters because an
// unset outlet is null too and would otherwise match a null view.
bool TextStyleController::isFocus(const platform::View* view) const
{
    const platform::View* focused = m_textFocus == 0 ? static_cast<const platform::View*>(screenFocusView)
                                                     : static_cast<const platform::View*>(leaderFocusView);
    return view != nullptr && view == focused;
}

// Only the leader box gives 1. Any other view, null included, falls back to the screen text.
void TextStyleController::setFocusFromView(const platform::View* view)
{
    setFocus(view != nullptr && view == leaderFocusView ? 1 : 0);
}

// Chooses which text the next font change applies to. Without a style, or with a number other than
// 0 or 1, the former focus stays.
void TextStyleController::setFocus(int focus)
{
    CTextStyle* pStyle = textStyle();
    if (pStyle == nullptr || (focus != 0 && focus != 1))
        return;
    m_textFocus = focus;
    // Asking gives the style its default font when it has none.
    if (focus == 0)
        pStyle->GetScreenFont();
    else
        pStyle->GetLeaderFont();
    // The whole page is redrawn, because one box loses its thick frame as the other gains it.
    if (platform::View* pView = loadedView())
        pView->setNeedsDisplay(true);
}

// The two font buttons share this action and are told apart by the sender's address; another
// sender keeps the current focus. The focus is set before activate because setting it can give the
// style a default font, which the refresh can then show.
void TextStyleController::showFontPanel(void* sender)
{
    if (sender != nullptr && sender == static_cast<void*>(screenFontPanelButton))
        setFocus(0);
    else if (sender != nullptr && sender == static_cast<void*>(leaderFontPanelButton))
        setFocus(1);
    activate();
}

// A sender that is not null must be a FontManager, as it is cast without a check; null means the
// shared manager.
void TextStyleController::changeFont(void* sender)
{
    const platform::FontManager& manager =
        sender != nullptr ? *static_cast<platform::FontManager*>(sender) : platform::FontManager::shared();
    // Begin and End enclose the change so that it belongs to the combiner's undo step. The
    // combiner is reset in deactivate, so folding does not reach past the time the page is shown.
    CUndoCombiner* pCombiner = undoCombiner();
    pCombiner->Begin();
    // The last argument numbers the texts the other way round from the focus: screen text has
    // focus 0 and passes 1, leader text has focus 1 and passes 0.
    ApplyFontToTextStyle(CKorvantaModel::GetActiveModel(), manager, m_textFocus == 0 ? 1 : 0);
    pCombiner->End();
    // The fields are read back from the style, so they show what it now holds and not what the
    // font manager offered.
    updateFontNames();
}

// Applies the model's text style to the texts in the selection as one undo step. Other selected
// entities are passed over: two texts and an edge give two updates.
void TextStyleController::onUpdateSelectedText(void*)
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    CTextStyle* pStyle = textStyle();
    if (pModel == nullptr || pStyle == nullptr)
        return;
    // The texts are gathered before the operation starts, so a selection without any text returns
    // early and leaves no empty step on the undo stack.
    std::vector<CText*> texts;
    for (CEntity* pEntity : pModel->GetSelectionSet())
        if (auto* pText = dynamic_cast<CText*>(pEntity))
            texts.push_back(pText);
    if (texts.empty())
        return;
    // A model without an undo manager still gets the change, only without a step to undo. Both the
    // start and the commit must keep this check, so that they stay paired.
    CUndoManager* pUndo = pModel->GetUndoManager();
    if (pUndo != nullptr)
        pUndo->StartOperation(kApplyTextStyleOperation, false, false);
    for (CText* pText : texts)
        pText->ApplyStyle(pStyle);
    if (pUndo != nullptr)
        pUndo->CommitOperation(3);
}

// ---- the dimension page

DimStyleController::DimStyleController() = default;

// As on the text page, the observer captures this page by raw pointer and must not outlive it.
DimStyleController::~DimStyleController()
{
    unregisterForNotifications();
}

bool DimStyleController::isKindOfClass(const std::string& name) const
{
    return name == "DimStyleController" || PropertiesController::isKindOfClass(name);
}

platform::String DimStyleController::label() const
{
    return PropertiesResourceString(kDimensionPageLabel);
}

// The four selectors bound to methods work on the page's own controls and its drawer. The table is
// static, so the pointer returned stays good after the call.
const platform::ActionTable* DimStyleController::actionTable() const
{
    static const platform::ActionTable table = {
        {selector::kOnTextOrientationChanged,
         platform::Action<&DimStyleController::onTextOrientationChanged>},
        {selector::kOnHideOutOfPlaneChanged, platform::Action<&DimStyleController::onHideOutOfPlaneChanged>},
        {selector::kOnHideSmallChanged, platform::Action<&DimStyleController::onHideSmallChanged>},
        {selector::kOnShowExpertDimensions, platform::Action<&DimStyleController::onShowExpertDimensions>},
        // These read their sender's value and change nothing.
        {selector::kOnArrowTypeChanged, TextPageIgnore()},
        {selector::kOnTextPositionChanged, TextPageIgnore()},
        {selector::kOnHideOutOfPlaneValueChanged, TextPageIgnore()},
        {selector::kOnHideSmallValueChanged, TextPageIgnore()},
        {selector::kShowFontPanel, TextPageIgnore()},
        {selector::kOnDimensionColorChanged, TextPageIgnore()},
        {selector::kOnOverrideColorChanged, TextPageIgnore()},
        {selector::kOnShowNonAssociativeChanged, TextPageIgnore()},
        {selector::kOnShowPrefixChanged, TextPageIgnore()},
        {selector::kOnTextTypeChanged, TextPageIgnore()},
        {selector::kOnSelectAllDimensions, TextPageIgnore()},
        {selector::kOnUpdateSelectedDimensions, TextPageIgnore()},
        {platform::selector::kChangeFont, TextPageIgnore()},
        {selector::kDebugMenuToggled, TextPageIgnore()},
    };
    return &table;
}

// Null when no model is active; looked up at each call for the same reason as the text style.
CDimensionStyle* DimStyleController::dimensionStyle() const
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    return pModel != nullptr ? pModel->GetDimensionStyle() : nullptr;
}

void DimStyleController::refreshView()
{
    TextPageInvalidateView();
}

// Sets the slider's limits from static values of the style class, so no active model is needed.
// The limits should be in place before updateControls gives the slider its value.
void DimStyleController::awakeFromNib()
{
    if (hideOutOfPlaneSlider != nullptr)
    {
        hideOutOfPlaneSlider->setMinValue(CDimensionStyle::GetMinOutOfPlaneTolerance());
        hideOutOfPlaneSlider->setMaxValue(CDimensionStyle::GetMaxOutOfPlaneTolerance());
    }
}

// Reads the style into the page only when it already has a font. In the early returns no observer
// is registered and the controls keep their former state.
void DimStyleController::activate()
{
    CDimensionStyle* pStyle = dimensionStyle();
    // Asking for the font would make one: a style without a font leaves the page as it is.
    if (pStyle == nullptr || !pStyle->HasFont())
        return;
    // The page holds a share of the converted font, and a failed conversion ends the activation
    // here.
    m_font = NSFontFromKvFont(pStyle->GetFont());
    if (!m_font)
        return;
    registerForNotifications();
    updateControls();
}

// Closes what could otherwise stay open after the page is left, the drawer and the colour wells,
// and then stops observing the window.
void DimStyleController::deactivate()
{
    if (expertDimensionsDrawer)
        expertDimensionsDrawer->close();
    if (dimensionColorWell != nullptr)
        dimensionColorWell->deactivate();
    if (overrideColorWell != nullptr)
        overrideColorWell->deactivate();
    unregisterForNotifications();
}

// Observes the window that holds the page at this moment, so the view should already be in its
// window. Removing the observer first keeps repeated activation from adding a second callback.
void DimStyleController::registerForNotifications()
{
    platform::View* pView = loadedView();
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(this);
    center.addObserver(
        this,
        [this](const platform::Notification&)
        {
            // The window is asked for again at delivery, as the view may have been unloaded or
            // moved since the registration; null is passed on when there is none.
            platform::View* pShown = loadedView();
            windowDidBecomeKey(pShown != nullptr ? pShown->window() : nullptr);
        },
        notification::kWindowDidBecomeKey, pView != nullptr ? pView->window() : nullptr);
}

void DimStyleController::unregisterForNotifications()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// The window passed in is not used. The page is redrawn only if the style has a font, the same
// condition under which activate fills it.
void DimStyleController::windowDidBecomeKey(platform::Window*)
{
    CDimensionStyle* pStyle = dimensionStyle();
    if (pStyle == nullptr || !pStyle->HasFont())
        return;
    if (platform::View* pView = loadedView())
        pView->setNeedsDisplay(true);
}

// Shows the style in the controls. Several settings come in pairs, a switch and the value it
// governs, and the value's control is enabled only while the switch is on in the style.
void DimStyleController::updateControls()
{
    CDimensionStyle* pStyle = dimensionStyle();
    if (pStyle == nullptr)
        return;
    const int arrow = pStyle->GetArrowType();
    if (arrowTypePopup != nullptr && arrow >= 0 && arrow <= 4)
        arrowTypePopup->selectItemWithTag(kFirstArrowTag + arrow);
    TextPageShowColor(dimensionColorWell, pStyle->GetColor());
    if (hideOutOfPlaneCheck != nullptr)
        hideOutOfPlaneCheck->setState(pStyle->GetHideOutOfPlane() ? platform::kOnState : platform::kOffState);
    if (hideOutOfPlaneSlider != nullptr)
    {
        // The value is set even while the slider is disabled, so the stored tolerance stays
        // visible when hiding is off.
        hideOutOfPlaneSlider->setDoubleValue(pStyle->GetOutOfPlaneTolerance());
        hideOutOfPlaneSlider->setEnabled(pStyle->GetHideOutOfPlane());
    }
    if (hideSmallCheck != nullptr)
        hideSmallCheck->setState(pStyle->GetHideSmall() ? platform::kOnState : platform::kOffState);
    if (hideSmallSlider != nullptr)
    {
        hideSmallSlider->setDoubleValue(pStyle->GetSmallSize());
        hideSmallSlider->setEnabled(pStyle->GetHideSmall());
    }
    if (overrideColorWell != nullptr)
    {
        overrideColorWell->setColor(MakeNSColor(pStyle->GetOverrideColor()));
        overrideColorWell->setEnabled(pStyle->GetShowNonAssociative());
    }
    if (textOrientationRadio != nullptr)
    {
        // Aligned text is tag 1 and text facing the screen is tag 0, as the builder set them on
        // the radio cells.
        const int tag = pStyle->GetTextAligned() ? 1 : 0;
        for (platform::ButtonCell* cell : textOrientationRadio->cells())
            if (cell->tag() == tag)
            {
                textOrientationRadio->selectCell(cell);
                break;
            }
    }
    if (textPositionPopup != nullptr)
    {
        textPositionPopup->selectItemWithTag(pStyle->GetTextPosition());
        // A position can be chosen only for aligned text. onTextOrientationChanged applies the
        // same rule when the radio buttons are used.
        textPositionPopup->setEnabled(pStyle->GetTextAligned());
    }
    if (showNonAssociativeCheck != nullptr)
        showNonAssociativeCheck->setState(pStyle->GetShowNonAssociative() ? platform::kOnState
                                                                          : platform::kOffState);
    if (showPrefixCheck != nullptr)
        showPrefixCheck->setState(pStyle->GetShowPrefix() ? platform::kOnState : platform::kOffState);
    // This asks the style for its font and so can create one. activate reaches it only with a
    // style that has a font; another caller should keep to that if showing must not change the
    // model.
    showFontName();
}

void DimStyleController::showFontName()
{
    CDimensionStyle* pStyle = dimensionStyle();
    if (pStyle == nullptr)
    {
        if (fontNameField != nullptr)
            fontNameField->setStringValue(platform::String());
        return;
    }
    // Asking makes the default font when the style has none.
    const std::shared_ptr<const platform::Font> font = NSFontFromKvFont(pStyle->GetFont());
    if (fontNameField != nullptr)
        fontNameField->setStringValue(TextStyleController::fontDisplayName(font.get()));
}

// Keeps the position menu in step with the chosen orientation. A sender that is neither the matrix
// nor one of its cells is ignored.
void DimStyleController::onTextOrientationChanged(void* sender)
{
    if (sender == nullptr)
        return;
    // The sender is the matrix or one of its cells: the matrix's selected tag either way.
    bool fromRadio = textOrientationRadio != nullptr && sender == static_cast<void*>(textOrientationRadio);
    if (!fromRadio && textOrientationRadio != nullptr)
        for (platform::ButtonCell* cell : textOrientationRadio->cells())
            fromRadio = fromRadio || static_cast<void*>(cell) == sender;
    if (!fromRadio)
        return;
    // The matrix cannot be null here: fromRadio becomes true only when the outlet is set.
    const int tag = textOrientationRadio->tagOfSelectedItem();
    if (tag == kTextPageNoCell)
        return;
    // Choosing Aligned, tag 1, enables the position menu; choosing Screen, tag 0, disables it.
    if (textPositionPopup != nullptr)
        textPositionPopup->setEnabled(tag == 1);
}

void DimStyleController::onHideOutOfPlaneChanged(void*)
{
    if (hideOutOfPlaneSlider != nullptr)
        hideOutOfPlaneSlider->setEnabled(false);
}

void DimStyleController::onHideSmallChanged(void*)
{
    if (hideSmallSlider != nullptr)
        hideSmallSlider->setEnabled(false);
}

// Opens or closes the expert drawer. The drawer is attached at the first use and not in the
// builder, because the page has no window while it is being built.
void DimStyleController::onShowExpertDimensions(void*)
{
    platform::Drawer* pDrawer = expertDimensionsDrawer.get();
    if (pDrawer == nullptr)
        return;
    if (pDrawer->parentWindow() == nullptr)
    {
        platform::View* pView = loadedView();
        platform::Window* pWindow = pView != nullptr ? pView->window() : nullptr;
        // Without a window nothing is attached, so a later click tries again.
        if (pWindow == nullptr)
            return;
        pDrawer->setParentWindow(pWindow);
        // The drawer takes the window's width less its two offsets: a window 410 wide with offsets
        // of 10 gives 390, at the height limit of 120. This happens only when the drawer is
        // attached; later clicks go straight to the toggle.
        pDrawer->setContentSize(
            {pWindow->frame().width - pDrawer->leadingOffset() - pDrawer->trailingOffset(),
             pDrawer->maxContentSize().height});
    }
    pDrawer->toggle(this);
}

// Makes the two views and the two page classes available by name. Each builder accepts only its
// own controller class, so a view name must stay paired with the page that loads it, and the
// registration must come before a page is created by name.
void RegisterTextPages()
{
    appkit::registerNib("ModelTextInfo", &BuildModelTextInfoNib);
    appkit::registerNib("ModelDimensionInfo", &BuildModelDimensionInfoNib);
    RegisterPropertiesClass<TextStyleController>("TextStyleController");
    RegisterPropertiesClass<DimStyleController>("DimStyleController");
}
