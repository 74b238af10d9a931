#include "platform/views/popupbutton.h"

#include <cairo.h>

#include "platform/colors/colors.h"
#include "platform/menus/menu.h"
#include "platform/text/fonts.h"
#include "platform/views/event.h"
#include "platform/views/responder.h"

namespace platform
{

PopUpButton::PopUpButton(Rect frame) : View(frame), m_menu(Menu::create()) {}

PopUpButton::~PopUpButton() = default;

int PopUpButton::numberOfItems() const
{
    return m_menu->numberOfItems();
}

MenuItem* PopUpButton::itemAtIndex(int index) const
{
    return m_menu->itemAtIndex(index);
}

void PopUpButton::addItemWithTitle(const String& title)
{
    insertItemWithTitle(title, numberOfItems());
}

void PopUpButton::addItemsWithTitles(const std::vector<String>& titles)
{
    for (const String& title : titles)
        addItemWithTitle(title);
}

void PopUpButton::insertItemWithTitle(const String& title, int index)
{
    const int existing = indexOfItemWithTitle(title);
    if (existing >= 0)
    {
        m_menu->removeItemAtIndex(existing);
        if (existing < index)
            --index;
    }
    if (index < 0 || index > numberOfItems())
        index = numberOfItems();
    const bool wasEmpty = numberOfItems() == 0;
    m_menu->insertItemWithTitle(title, std::string(), String(), index);
    if (wasEmpty)
        selectItemAtIndex(0);
    setNeedsDisplay(true);
}

void PopUpButton::removeItemAtIndex(int index)
{
    m_menu->removeItemAtIndex(index);
    setNeedsDisplay(true);
}

void PopUpButton::removeAllItems()
{
    m_menu->removeAllItems();
    m_selected.reset();
    setNeedsDisplay(true);
}

int PopUpButton::indexOfItemWithTag(int tag) const
{
    return m_menu->indexOfItemWithTag(tag);
}

int PopUpButton::indexOfItemWithTitle(const String& title) const
{
    return m_menu->indexOfItemWithTitle(title);
}

int PopUpButton::indexOfItem(const MenuItem* item) const
{
    return item != nullptr ? m_menu->indexOfItem(item) : -1;
}

MenuItem* PopUpButton::selectedItem() const
{
    const std::shared_ptr<MenuItem> item = m_selected.lock();
    return item && m_menu->indexOfItem(item.get()) >= 0 ? item.get() : nullptr;
}

int PopUpButton::indexOfSelectedItem() const
{
    return indexOfItem(selectedItem());
}

String PopUpButton::titleOfSelectedItem() const
{
    const MenuItem* item = selectedItem();
    return item != nullptr ? item->title() : String();
}

void PopUpButton::selectItemAtIndex(int index)
{
    if (index < 0 || index >= numberOfItems())
        m_selected.reset();
    else
        m_selected = m_menu->itemArray()[static_cast<size_t>(index)];
    setNeedsDisplay(true);
}

void PopUpButton::selectItem(const MenuItem* item)
{
    selectItemAtIndex(indexOfItem(item));
}

void PopUpButton::selectItemWithTitle(const String& title)
{
    selectItemAtIndex(indexOfItemWithTitle(title));
}

int PopUpButton::tagOfSelectedItem() const
{
    const MenuItem* item = selectedItem();
    return item != nullptr ? item->tag() : 0;
}

bool PopUpButton::selectItemWithTag(int tag)
{
    const int index = indexOfItemWithTag(tag);
    if (index < 0)
        return false;
    selectItemAtIndex(index);
    return true;
}

bool PopUpButton::performClickOnItem(int index)
{
    const MenuItem* item = itemAtIndex(index);
    if (!m_bEnabled || item == nullptr || item->isSeparatorItem() || !item->isEnabled())
        return false;
    selectItemAtIndex(index);
    return !m_action.empty() && sendAction(m_action, m_pTarget, this);
}

void PopUpButton::choose(int index)
{
    const int count = numberOfItems();
    const int step = index < indexOfSelectedItem() ? -1 : 1;
    // Separators and disabled items are passed over; none choosable: nothing happens.
    for (int tried = 0; tried < count; ++tried)
    {
        const int wrapped = ((index % count) + count) % count;
        const MenuItem* item = itemAtIndex(wrapped);
        if (item != nullptr && !item->isSeparatorItem() && item->isEnabled())
        {
            performClickOnItem(wrapped);
            return;
        }
        index += step;
    }
}

void PopUpButton::mouseDown(const Event&)
{
    m_bTracking = m_bEnabled;
}

void PopUpButton::mouseUp(const Event& event)
{
    if (!m_bTracking)
        return;
    m_bTracking = false;
    const Point point = convertPointFromView(event.locationInWindow(), nullptr);
    if (bounds().contains(point) && numberOfItems() > 0)
        choose(indexOfSelectedItem() + 1);
}

void PopUpButton::keyDown(const Event& event)
{
    const std::u16string& units = event.characters().units();
    if (m_bEnabled && numberOfItems() > 0 && units.size() == 1)
    {
        if (units[0] == kUpArrowFunctionKey)
        {
            // Up from no selection starts at the last item.
            const int selected = indexOfSelectedItem();
            choose(selected < 0 ? numberOfItems() - 1 : selected - 1);
            return;
        }
        if (units[0] == kDownArrowFunctionKey)
        {
            choose(indexOfSelectedItem() + 1);
            return;
        }
    }
    View::keyDown(event);
}

void PopUpButton::drawRect(Rect)
{
    cairo_t* cairo = drawingContext();
    if (cairo == nullptr)
        return;
    const Rect area = bounds();
    cairo_save(cairo);
    cairo_rectangle(cairo, area.x + 0.5, area.y + 0.5, area.width - 1.0, area.height - 1.0);
    cairo_set_source_rgb(cairo, 0.97, 0.97, 0.97);
    cairo_fill_preserve(cairo);
    cairo_set_source_rgb(cairo, 0.55, 0.55, 0.55);
    cairo_set_line_width(cairo, 1.0);
    cairo_stroke(cairo);
    // The arrows at the right end say a menu is behind the button (the view is y-up).
    const double cx = area.maxX() - 9.0;
    const double cy = area.y + area.height / 2.0;
    cairo_move_to(cairo, cx - 3.0, cy + 1.5);
    cairo_line_to(cairo, cx, cy + 4.5);
    cairo_line_to(cairo, cx + 3.0, cy + 1.5);
    cairo_move_to(cairo, cx - 3.0, cy - 1.5);
    cairo_line_to(cairo, cx, cy - 4.5);
    cairo_line_to(cairo, cx + 3.0, cy - 1.5);
    const double grey = m_bEnabled ? 0.1 : 0.6;
    cairo_set_source_rgb(cairo, grey, grey, grey);
    cairo_stroke(cairo);
    const std::shared_ptr<const Font> font = systemFont(13.0);
    const String title = titleOfSelectedItem();
    if (font && !title.empty())
        drawStringInBox(cairo, title.utf8(), *font, area.x + 6.0, area.y, area.width - 24.0, area.height,
                        false);
    cairo_restore(cairo);
}

} // namespace platform
