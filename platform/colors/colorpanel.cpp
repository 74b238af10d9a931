/*
 * Runs the one shared colour panel: a row of picker buttons on top, the current picker's page
 * below it and an optional accessory view at the bottom. Pickers come from the built-in class and
 * from registered factories, and are held in parallel vectors whose index is also the button's
 * tag. A click or a mode change leads through selectPicker to showCurrentPage and layOut, which
 * swap the page and resize the window. A new colour goes to the current picker, the peer and the
 * active well before observers are notified. The mask, the factories and the panel pointer sit in
 * a registry outside the panel, so they can be set before it is made.
 */
#include "platform/colors/colorpanel.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <cairo.h>

#include "platform/base/notifications.h"
#include "platform/base/platformnotifications.h"
#include "platform/colors/colorwell.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/images/image.h"
#include "platform/views/matrix.h"
#include "platform/views/platformselectors.h"
#include "platform/views/view.h"

namespace platform
{

namespace
{

constexpr double kButtonSide = 32.0;
constexpr double kButtonMargin = 4.0;
constexpr double kButtonRowHeight = kButtonSide + 2.0 * kButtonMargin;
constexpr double kMinimumWidth = 240.0;
constexpr Size kBuiltinPageSize{520.0, 400.0};

// Settings that outlive a panel: after reset, the next panel is built again with the same mask,
// picker kinds and peer factory.
struct Registry
{
    unsigned mask = kColorPanelAllModesMask;
    std::vector<std::pair<std::string, ColorPickerFactory>> kinds;
    ColorPanelPeerFactory peerFactory;
    ColorPanel* panel = nullptr;
};

Registry& registry()
{
    static Registry s_registry;
    return s_registry;
}

// A picker's button: its image over a square bezel, the bezel darker while its page is shown.
class PickerButtonCell : public ButtonCell
{
public:
    // Copying as the derived type keeps this drawing in cells duplicated through a ButtonCell
    // pointer.
    std::unique_ptr<ButtonCell> copy() const override { return std::make_unique<PickerButtonCell>(*this); }
    void drawInteriorWithFrame(Rect frame, View&) override
    {
        cairo_t* cr = View::drawingContext();
        if (cr == nullptr)
            return;
        cairo_save(cr);
        const double grey = state() == 1 ? 0.70 : (isHighlighted() ? 0.80 : 0.93);
        cairo_set_source_rgb(cr, grey, grey, grey);
        // The half-unit inset puts the one-unit outline on whole units: a 32 wide frame at 0 gives
        // edges at 0.5 and 31.5, so the strokes cover 0 to 1 and 31 to 32. The path is kept after
        // the fill for that stroke.
        cairo_rectangle(cr, frame.x + 0.5, frame.y + 0.5, frame.width - 1.0, frame.height - 1.0);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
        cairo_restore(cr);
        if (image() != nullptr)
            image()->drawInRect(cr, {frame.x + kImageInset, frame.y + kImageInset,
                                     frame.width - 2.0 * kImageInset, frame.height - 2.0 * kImageInset});
    }

private:
    static constexpr double kImageInset = 4.0;
};

// The built-in page's button image: a colour wheel, hue around the centre and saturation outwards.
std::shared_ptr<Image> ColorWheelImage()
{
    constexpr int kSide = 32;
    std::shared_ptr<BitmapImageRep> bitmap =
        BitmapImageRep::create(kSide, kSide, 8, 4, true, false, BitmapImageRep::ColorSpace::CalibratedRGB,
                               BitmapImageRep::kAlphaNonpremultiplied, 0, 0);
    if (bitmap == nullptr)
        return nullptr;
    const double radius = kSide / 2.0;
    for (int y = 0; y < kSide; ++y)
    {
        for (int x = 0; x < kSide; ++x)
        {
            // Offsets are measured from the pixel's centre, and dy is positive in the upper rows,
            // so hue runs counterclockwise from red at the right.
            const double dx = x + 0.5 - radius;
            const double dy = radius - (y + 0.5);
            const double distance = std::hypot(dx, dy);
            // The rim is smoothed over one pixel.
            const double coverage = std::clamp(radius - distance, 0.0, 1.0);
            // atan2 divided by a full turn lies between -0.5 and 0.5; adding 1 and taking the
            // remainder brings it into 0 to 1. Straight down, -0.25 becomes 0.75, and straight up,
            // 0.25 stays 0.25.
            const double hue = std::fmod(std::atan2(dy, dx) / (2.0 * M_PI) + 1.0, 1.0);
            const double saturation = std::min(distance / radius, 1.0);
            unsigned char* pixel = bitmap->bitmapData() + y * bitmap->bytesPerRow() + x * 4;
            // Full brightness: each channel is 1 less the saturation's share of its distance from the hue.
            for (int channel = 0; channel < 3; ++channel)
            {
                // For hue 0, k is 5, 3 and 1 for red, green and blue, which gives amounts of 0, 1
                // and 1. At full saturation the pixel is therefore 255, 0, 0, and at saturation 0
                // it is white.
                const double k = std::fmod(hue * 6.0 + 5.0 - 2.0 * channel, 6.0);
                const double amount = std::clamp(std::min(k, 4.0 - k), 0.0, 1.0);
                pixel[channel] = static_cast<unsigned char>(std::lround((1.0 - saturation * amount) * 255.0));
            }
            pixel[3] = static_cast<unsigned char>(std::lround(coverage * 255.0));
        }
    }
    std::shared_ptr<Image> image = Image::withSize({kSide, kSide});
    image->addRepresentation(std::move(bitmap));
    return image;
}

bool IsBuiltinMode(int mode)
{
    // The test treats the modes as a numeric range with the list mode cut out of it, so it depends
    // on the order of the constants.
    return mode >= kGrayModeColorPanel && mode <= kCrayonModeColorPanel && mode != kColorListModeColorPanel;
}

// Headless the built-in page shows the panel's colour; with a display the platform's chooser takes its
// place and the page draws nothing under it.
class BuiltinPage : public View
{
public:
    explicit BuiltinPage(ColorPanel& panel)
        : View({0, 0, kBuiltinPageSize.width, kBuiltinPageSize.height}), m_panel(panel)
    {
    }
    void drawRect(Rect) override
    {
        cairo_t* cr = drawingContext();
        if (cr == nullptr || m_panel.panelPeer() != nullptr)
            return;
        // With no colour chosen the swatch is drawn white.
        const ColorRef color = m_panel.color() ? m_panel.color() : Color::whiteColor();
        const Rect b = bounds();
        color->drawSwatchInRect(cr, {b.x + 20.0, b.y + 20.0, b.width - 40.0, b.height - 40.0}, isFlipped());
    }

private:
    ColorPanel& m_panel;
};

class BuiltinColorPicker : public ColorPicker
{
public:
    View* provideNewView(bool) override
    {
        // The page is made on the first request and owned by the picker; later requests return the
        // same view.
        if (m_page == nullptr && colorPanel() != nullptr)
            m_page = std::make_unique<BuiltinPage>(*colorPanel());
        return m_page.get();
    }
    bool supportsMode(int mode) override
    {
        // The range test comes first, so the shift is made only for built-in modes. The mask is
        // read at each call, so a later setPickerMask changes the answer.
        return IsBuiltinMode(mode) && (ColorPanel::pickerMask() & (1u << mode)) != 0;
    }
    int currentMode() override { return m_mode; }
    void setMode(int mode) override { m_mode = mode; }
    std::shared_ptr<Image> provideNewButtonImage() override { return ColorWheelImage(); }
    // The page reads the colour from the panel when it draws, so a redraw is enough; this relies
    // on the panel storing its colour before it calls the picker.
    void setColor(const ColorRef&) override
    {
        if (m_page != nullptr)
            m_page->setNeedsDisplay(true);
    }
    // The first built-in mode the mask allows; none: the picker does not join.
    bool initWithPickerMask(unsigned mask, ColorPanel* panel) override
    {
        // The order of this array is the order of preference, not that of the mode numbers: with
        // both gray and RGB allowed, RGB becomes the starting mode.
        for (int mode : {kWheelModeColorPanel, kRGBModeColorPanel, kHSBModeColorPanel, kGrayModeColorPanel,
                         kCMYKModeColorPanel, kCustomPaletteModeColorPanel, kCrayonModeColorPanel})
        {
            if ((mask & (1u << mode)) != 0)
            {
                m_mode = mode;
                return ColorPicker::initWithPickerMask(mask, panel);
            }
        }
        return false;
    }

private:
    std::unique_ptr<View> m_page;
    int m_mode = kWheelModeColorPanel;
};

} // namespace

// The picker buttons' target.
class ColorPanel::ButtonTarget : public Responder
{
public:
    explicit ButtonTarget(ColorPanel& panel) : m_panel(panel) {}
    const ActionTable* actionTable() const override
    {
        static const ActionTable table = {
            {selector::kSelectPicker, Action<&ButtonTarget::selectPicker>},
        };
        return &table;
    }

private:
    // The picker of the chosen cell's tag.
    void selectPicker(const ButtonCell* cell)
    {
        // The tag is checked against the pickers before it is used as an index; a cell without a
        // matching picker does nothing.
        if (cell != nullptr && cell->tag() >= 0 && cell->tag() < static_cast<int>(m_panel.m_pickers.size()))
            m_panel.selectPicker(m_panel.m_pickers[static_cast<size_t>(cell->tag())]);
    }

    ColorPanel& m_panel;
};

// ---- the shared panel

ColorPanel& ColorPanel::shared()
{
    Registry& r = registry();
    // Made once and kept until the end: wells and windows may ask for it while the program ends.
    if (r.panel == nullptr)
        r.panel = new ColorPanel;
    return *r.panel;
}

bool ColorPanel::sharedColorPanelExists()
{
    return registry().panel != nullptr;
}

void ColorPanel::reset()
{
    Registry& r = registry();
    // The pointer is cleared only after the destructor has run, so a well that asks for the shared
    // panel while being deactivated finds this one and no second panel is made.
    delete r.panel;
    r.panel = nullptr;
}

unsigned ColorPanel::pickerMask()
{
    return registry().mask;
}

void ColorPanel::setPickerMask(unsigned mask)
{
    // Pickers already in the panel stay there; those added later are initialised with the new
    // mask.
    registry().mask = mask;
}

void ColorPanel::registerPickerClass(const std::string& name, ColorPickerFactory factory)
{
    Registry& r = registry();
    // The first factory registered under a name stays, and an empty one is ignored.
    if (!factory ||
        std::any_of(r.kinds.begin(), r.kinds.end(), [&](const auto& kind) { return kind.first == name; }))
        return;
    r.kinds.emplace_back(name, factory);
    // A panel that exists gets its picker at once; otherwise the constructor makes it from the
    // stored kinds.
    if (r.panel != nullptr)
        r.panel->addPicker(factory());
}

void ColorPanel::setPeerFactory(ColorPanelPeerFactory factory)
{
    Registry& r = registry();
    r.peerFactory = std::move(factory);
    // An existing panel changes its peer immediately; an empty factory leaves it without one.
    if (r.panel != nullptr)
        r.panel->makePeer();
}

ColorPanel::ColorPanel()
    : Panel({0, 0, kMinimumWidth, kButtonRowHeight},
            kTitledWindowMask | kClosableWindowMask | kUtilityWindowMask),
      m_buttonTarget(std::make_unique<ButtonTarget>(*this))
{
    setTitle(String(u"Colors"));
    setFloatingPanel(true);
    setBecomesKeyOnlyIfNeeded(true);
    setWorksWhenModal(true);
    auto buttons = std::make_unique<Matrix>(Rect{kButtonMargin, 0, 0, kButtonSide},
                                            std::make_unique<PickerButtonCell>());
    buttons->setCellSize({kButtonSide, kButtonSide});
    buttons->setIntercellSpacing({kButtonMargin, 0});
    buttons->setTarget(m_buttonTarget.get());
    buttons->setAction(selector::kSelectPicker);
    // The content view takes ownership of the matrix, and the panel keeps a plain pointer for
    // later layout and button changes.
    m_pButtons = static_cast<Matrix*>(contentView()->addSubview(std::move(buttons)));
    m_pPageBox = contentView()->addSubview(std::make_unique<View>());
    // The peer is made before the first picker, so that selecting the built-in page can already be
    // reported to it.
    makePeer();
    // The built-in picker is tried first because addPicker recognises its button and page at index
    // 0. If the mask rules it out, the first registered picker that joins takes that index.
    addPicker(std::make_unique<BuiltinColorPicker>());
    for (const auto& kind : registry().kinds)
        addPicker(kind.second());
    center();
}

ColorPanel::~ColorPanel()
{
    // The well is deactivated while the panel is still whole, since it may call back into it.
    if (m_pWell != nullptr)
        m_pWell->deactivate();
    m_pWell = nullptr;
    // The pages leave the panel before their pickers free them; a peer showing the built-in page
    // lets go of it first.
    if (m_peer != nullptr && m_pCurrentPage == m_pBuiltinPage && m_pBuiltinPage != nullptr)
        m_peer->showBuiltinPage(m_pBuiltinPage, false);
    m_peer.reset();
    // Removing the accessory runs layOut, which can call the current picker, so it must happen
    // before the pickers are freed.
    setAccessoryView(nullptr);
    for (View* page : m_pages)
        if (page != nullptr && page->superview() == m_pPageBox)
            page->removeFromSuperview();
    m_ownedPickers.clear();
}

void ColorPanel::makePeer()
{
    const ColorPanelPeerFactory& factory = registry().peerFactory;
    m_peer = factory ? factory(*this) : nullptr;
    if (m_peer == nullptr)
        return;
    // A new peer may arrive long after the panel was set up, so it is given the current alpha
    // setting, colour and built-in page here.
    m_peer->setShowsAlpha(m_bShowsAlpha);
    m_peer->showColor(m_color);
    if (m_pCurrentPage != nullptr && m_pCurrentPage == m_pBuiltinPage)
        m_peer->showBuiltinPage(m_pBuiltinPage, true);
}

void ColorPanel::addPicker(std::unique_ptr<ColorPicker> picker)
{
    // A picker that refuses the mask is destroyed on return and leaves no button or entry behind.
    if (picker == nullptr || !picker->initWithPickerMask(pickerMask(), this))
        return;
    ColorPicker* added = picker.get();
    // Pickers, pages and request flags grow together; the index computed below is valid for each
    // of them and becomes the button's tag.
    m_ownedPickers.push_back(std::move(picker));
    m_pickers.push_back(added);
    m_pages.push_back(nullptr);
    m_pageRequested.push_back(false);

    const int index = static_cast<int>(m_pickers.size()) - 1;
    m_pButtons->renewRows(1, index + 1);
    ButtonCell* cell = m_pButtons->cellAtRow(0, index);
    cell->setTag(index);
    cell->setButtonType(kPushOnPushOffButton);
    cell->setImagePosition(kImageOnly);
    if (index == 0 && dynamic_cast<BuiltinColorPicker*>(added) != nullptr)
    {
        cell->setTitle(String(u"Colors"));
        m_pButtons->setToolTip(String(u"Colors"), cell);
        // The page is fetched before the picker is selected, because showCurrentPage compares
        // against this pointer to decide whether the peer must be told.
        m_pBuiltinPage = pageOf(added);
    }
    added->insertNewButtonImage(added->provideNewButtonImage(), *cell, m_pButtons);
    m_pButtons->sizeToCells();

    // A picker that joins late is told of the lists attached before it and of the alpha setting.
    for (const ColorListRef& list : m_lists)
        added->attachColorList(list);
    added->alphaControlAddedOrRemoved(m_bShowsAlpha);
    // The first picker to join becomes the current one. For later ones the layout is enough, as
    // the button row has grown.
    if (m_pCurrent == nullptr)
        selectPicker(added);
    else
        layOut();
}

View* ColorPanel::pageOf(ColorPicker* picker)
{
    const auto it = std::find(m_pickers.begin(), m_pickers.end(), picker);
    if (it == m_pickers.end())
        return nullptr;
    const size_t index = static_cast<size_t>(it - m_pickers.begin());
    // The flag, not the pointer, records the request, so a picker that answered with no view is
    // not asked again.
    if (!m_pageRequested[index])
    {
        m_pageRequested[index] = true;
        m_pages[index] = picker->provideNewView(true);
    }
    return m_pages[index];
}

void ColorPanel::selectPicker(ColorPicker* picker)
{
    const auto it = std::find(m_pickers.begin(), m_pickers.end(), picker);
    if (it == m_pickers.end())
        return;
    const bool changed = picker != m_pCurrent;
    m_pCurrent = picker;
    // All states are set even when the picker is already current: a click on its push-on push-off
    // button would otherwise leave it switched off.
    for (ButtonCell* cell : m_pButtons->cells())
        cell->setState(cell->tag() == static_cast<int>(it - m_pickers.begin()) ? 1 : 0);
    m_pButtons->setNeedsDisplay(true);
    showCurrentPage();
    // Only a newly selected picker needs the colour, since setColor passes changes to the current
    // one alone.
    if (changed)
        picker->setColor(m_color);
}

void ColorPanel::showCurrentPage()
{
    View* page = m_pCurrent != nullptr ? pageOf(m_pCurrent) : nullptr;
    if (page != m_pCurrentPage)
    {
        if (m_pCurrentPage != nullptr)
        {
            // The peer lets go of the built-in page while the page is still in the window; only
            // then is it taken out.
            if (m_peer != nullptr && m_pCurrentPage == m_pBuiltinPage)
                m_peer->showBuiltinPage(m_pCurrentPage, false);
            m_pCurrentPage->removeFromSuperview();
        }
        m_pCurrentPage = page;
        if (page != nullptr)
            m_pPageBox->addSubview(page);
    }
    layOut();
    // The peer is told after layOut, when the page has its final place, and again on each call
    // even if the page has not changed.
    if (m_peer != nullptr && page != nullptr && page == m_pBuiltinPage)
        m_peer->showBuiltinPage(page, true);
}

void ColorPanel::layOut()
{
    const Size pageSize = m_pCurrentPage != nullptr ? m_pCurrentPage->frame().size() : Size{0, 0};
    const double accessoryHeight = m_pAccessory != nullptr ? m_pAccessory->frame().height : 0.0;
    const double accessoryWidth = m_pAccessory != nullptr ? m_pAccessory->frame().width : 0.0;
    // The widest part decides. With the built-in page, one 32 wide button and no accessory, the
    // width is the largest of 240, 520, 0 and 40, so 520, and the height is 0 + 400 + 40 = 440.
    const double width = std::max(
        {kMinimumWidth, pageSize.width, accessoryWidth, m_pButtons->frame().width + 2.0 * kButtonMargin});
    const double height = accessoryHeight + pageSize.height + kButtonRowHeight;

    // In these coordinates y is the bottom edge. A panel at y 500 with height 40 that grows to 440
    // moves to y 100, and its top remains at 540.
    const Rect old = frame();
    // The old size is read before the box is resized, so that the picker hears only of a real
    // change.
    const Size oldPage = m_pPageBox->frame().size();
    // The top left stays where it is.
    setFrame({old.x, old.y + old.height - height, width, height}, false);
    if (m_pAccessory != nullptr)
        m_pAccessory->setFrameOrigin({0.0, 0.0});
    m_pPageBox->setFrame({0.0, accessoryHeight, width, pageSize.height});
    if (m_pCurrentPage != nullptr)
        m_pCurrentPage->setFrameOrigin({0.0, 0.0});
    // The buttons sit one margin above the page: for a 400 high page without accessory, at y 404.
    m_pButtons->setFrameOrigin({kButtonMargin, accessoryHeight + pageSize.height + kButtonMargin});
    contentView()->setNeedsDisplay(true);
    const Size newPage = m_pPageBox->frame().size();
    if (m_pCurrent != nullptr && (newPage.width != oldPage.width || newPage.height != oldPage.height))
        m_pCurrent->viewSizeChanged(m_pPageBox);
}

void ColorPanel::pageSizeChanged()
{
    layOut();
}

int ColorPanel::mode() const
{
    // Without any picker the wheel mode is the answer.
    return m_pCurrent != nullptr ? m_pCurrent->currentMode() : kWheelModeColorPanel;
}

void ColorPanel::setMode(int mode)
{
    // The first picker in button order that supports the mode wins, and it is selected before its
    // mode is set. If none supports it, nothing changes.
    for (ColorPicker* picker : m_pickers)
    {
        if (!picker->supportsMode(mode))
            continue;
        selectPicker(picker);
        picker->setMode(mode);
        return;
    }
}

// ---- the colour

void ColorPanel::setColor(const ColorRef& color)
{
    // The colour is stored first, because the picker's page and others called below may read it
    // back from the panel.
    m_color = color;
    if (m_pCurrent != nullptr)
        m_pCurrent->setColor(color);
    if (m_peer != nullptr)
        m_peer->showColor(color);
    // The well that put its colour into the panel holds it already and sends no action for it.
    if (m_pWell != nullptr && color != nullptr &&
        (m_pWell->color() == nullptr || !m_pWell->color()->isEqualTo(color)))
        m_pWell->takeColorFrom(color);
    // Observers are told last, when picker, peer and well have been served, and on every call,
    // even for an equal colour.
    NotificationCenter::defaultCenter().postNotificationName(notification::kColorPanelColorDidChange,
                                                             static_cast<const ColorPanel*>(this));
}

void ColorPanel::resetColor()
{
    // Unlike setColor, this leaves the active well alone and posts no notification.
    m_color = nullptr;
    if (m_pCurrent != nullptr)
        m_pCurrent->setColor(nullptr);
    if (m_peer != nullptr)
        m_peer->showColor(nullptr);
}

double ColorPanel::alpha() const
{
    // With no colour set the panel counts as opaque.
    return m_color != nullptr ? m_color->alphaComponent() : 1.0;
}

void ColorPanel::setShowsAlpha(bool shows)
{
    if (shows == m_bShowsAlpha)
        return;
    m_bShowsAlpha = shows;
    for (ColorPicker* picker : m_pickers)
        picker->alphaControlAddedOrRemoved(shows);
    if (m_peer != nullptr)
        m_peer->setShowsAlpha(shows);
}

// ---- accessory and lists

void ColorPanel::setAccessoryView(View* view)
{
    if (view == m_pAccessory)
        return;
    // The old view is removed only if it is still in this panel; its owner may have moved it
    // elsewhere meanwhile.
    if (m_pAccessory != nullptr && m_pAccessory->superview() == contentView())
        m_pAccessory->removeFromSuperview();
    m_pAccessory = view;
    if (view != nullptr)
        contentView()->addSubview(view);
    layOut();
}

void ColorPanel::attachColorList(const ColorListRef& list)
{
    if (list == nullptr || std::find(m_lists.begin(), m_lists.end(), list) != m_lists.end())
        return;
    // The list is stored before the pickers are called, so a picker added during those calls
    // receives it from addPicker. The loop runs over a copy because such an addition would
    // invalidate iterators into m_pickers.
    m_lists.push_back(list);
    for (ColorPicker* picker : std::vector<ColorPicker*>(m_pickers))
        picker->attachColorList(list);
}

void ColorPanel::detachColorList(const ColorListRef& list)
{
    const auto it = std::find(m_lists.begin(), m_lists.end(), list);
    if (it == m_lists.end())
        return;
    // The list lives until every picker has let go of it.
    const ColorListRef keep = list;
    // The argument may refer to the very element erased here, so only the kept copy is used from
    // this point.
    m_lists.erase(it);
    for (ColorPicker* picker : std::vector<ColorPicker*>(m_pickers))
        picker->detachColorList(keep);
}

// ---- wells and visibility

void ColorPanel::attachWell(ColorWell* well)
{
    if (well == m_pWell)
        return;
    ColorWell* previous = m_pWell;
    // The pointer changes before the old well is deactivated; when that well then calls
    // detachWell, it no longer matches and the new one stays.
    m_pWell = well;
    if (previous != nullptr)
        previous->deactivate();
}

void ColorPanel::detachWell(ColorWell* well)
{
    if (well == m_pWell)
        m_pWell = nullptr;
}

void ColorPanel::orderFront(void* sender)
{
    Panel::orderFront(sender);
    // The page is shown again once the window is in front, which also tells the peer to bring up
    // its built-in chooser.
    showCurrentPage();
}

void ColorPanel::close()
{
    // Closing only hides the panel, so the shared instance and its pickers stay ready for the next
    // use.
    orderOut(nullptr);
}

} // namespace platform
