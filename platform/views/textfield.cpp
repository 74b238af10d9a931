/*
 * Holds the text as UTF-16 units and edits it only at its end, or as a whole once it is selected.
 * Typing, Delete, cut and paste build the new text and hand it to userChangedText, which stores
 * it, marks an action as due and tells the delegate; setStringValue alone does neither of the last
 * two. sendAction clears the due mark, so leaving the field after Return sends nothing more unless
 * more was typed. The numeric methods read and write the same text, through the formatter when one
 * is set.
 */
#include "platform/views/textfield.h"

#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/menus/menu.h"
#include "platform/pasteboard/pasteboard.h"
#include "platform/text/fonts.h"
#include "platform/views/button.h"
#include "platform/views/platformselectors.h"
#include "platform/views/window.h"

namespace platform
{

namespace
{

// No colour paints black.
void SetSource(cairo_t* cairo, const ColorRef& color)
{
    if (color)
        color->set(cairo);
    else
        cairo_set_source_rgb(cairo, 0.0, 0.0, 0.0);
}

// A view shown with all its ancestors.
bool IsShown(const View* view)
{
    for (; view != nullptr; view = view->superview())
        if (view->isHidden())
            return false;
    return true;
}

// The window's views in order: each view before its subviews, subviews in their order.
void CollectFields(View* view, std::vector<TextField*>& fields)
{
    // Hidden and disabled fields are collected too: neighbourField needs the current field's place
    // in the full order and does its own filtering.
    if (auto* field = dynamic_cast<TextField*>(view))
        fields.push_back(field);
    for (View* subview : view->subviews())
        CollectFields(subview, fields);
}

// Nullopt stands for a pasteboard without string data. Data of no bytes gives an empty text
// instead, which paste still applies: over a selected text it clears the field.
std::optional<std::u16string> PasteboardText()
{
    const std::optional<std::vector<unsigned char>> bytes =
        Pasteboard::general().dataForType(Pasteboard::kTypeString);
    if (!bytes)
        return std::nullopt;
    return String::fromUTF8(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()))
        .units();
}

// The text broken at spaces into lines no wider than the width, its own line breaks kept.
std::string WrappedLines(const std::string& text, const Font& font, double width)
{
    // Each line is filled greedily. If the width holds seven characters of a fixed-width font,
    // "one two three" becomes "one two" and "three".
    std::string wrapped;
    size_t start = 0;
    // The bound is <= so that a text ending in a line feed keeps its last, empty line: for "a\n"
    // the second round starts at 2, the text's size.
    while (start <= text.size())
    {
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string line;
        size_t word = start;
        while (word < end)
        {
            size_t next = text.find(' ', word);
            if (next == std::string::npos || next > end)
                next = end;
            const std::string piece = text.substr(word, next - word);
            const std::string longer = line.empty() ? piece : line + ' ' + piece;
            // The first word of a line is taken whatever its width; without the test for an empty
            // line, a word wider than the field would put an empty line before itself.
            if (!line.empty() && measureText(longer, font).width > width)
            {
                wrapped += line + '\n';
                line = piece;
            }
            else
            {
                line = longer;
            }
            word = next + 1;
        }
        wrapped += line;
        if (end >= text.size())
            break;
        wrapped += '\n';
        start = end + 1;
    }
    return wrapped;
}

} // namespace

TextField::TextField(Rect frame) : View(frame) {}

void TextField::setStringValue(const String& value)
{
    if (value == m_value)
        return;
    m_value = value;
    setNeedsDisplay(true);
}

double TextField::floatValue() const
{
    if (m_formatter)
    {
        String error;
        const std::optional<double> read = m_formatter->getObjectValue(m_value, error);
        // A text the formatter cannot read and a value that is not finite both come out as 0; the
        // reason in error is dropped.
        return read && std::isfinite(*read) ? *read : 0.0;
    }
    // Cocoa reads numbers the same in every locale: only the C library's "C" reading will do.
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    // Text after the number does not matter: "12 pt" gives 12. strtod_l also accepts "inf" and
    // "nan", which the finite check turns into 0.
    const std::string text = m_value.utf8();
    const double value = strtod_l(text.c_str(), nullptr, c);
    return std::isfinite(value) ? value : 0.0;
}

int TextField::intValue() const
{
    // The final cast drops the fraction, so 3.9 gives 3 and -3.9 gives -3. floatValue never
    // returns NaN, which neither comparison would catch.
    const double value = floatValue();
    // Out of the int's range the nearest end, never undefined behaviour.
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

void TextField::setFloatValue(double value)
{
    if (m_formatter)
    {
        if (std::optional<String> text = m_formatter->stringForObjectValue(value))
        {
            setStringValue(*text);
            return;
        }
    }
    setStringValue(String::fromUTF8(formatNumber(value)));
}

std::string TextField::formatNumber(double value)
{
    if (!std::isfinite(value))
        return "0";
    // Numbers of everyday size read as plain decimals: 50, not 5e+01.
    const double size = std::fabs(value);
    // Negative zero ends here too and reads "0", without a sign.
    if (size == 0.0)
        return "0";
    if (size >= 1e-5 && size < 1e15)
    {
        char plain[64];
        // Without a precision to_chars gives the fewest digits that read back exactly, whatever
        // the locale: 0.1 gives "0.1". The range tested above keeps the text well within 64
        // characters.
        const auto end = std::to_chars(plain, plain + sizeof plain, value, std::chars_format::fixed).ptr;
        return std::string(plain, end);
    }
    // The shortest of %.1g .. %.17g that reads back as the value.
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    // uselocale affects only the calling thread. It makes snprintf and strtod agree on a decimal
    // point, and the previous locale must be put back before returning, or the thread's later
    // formatting would change.
    const locale_t previous = uselocale(c);
    char text[40];
    for (int digits = 1; digits <= 17; ++digits)
    {
        // 1.5e20 does not survive one digit and stops at two, "1.5e+20". Seventeen digits are
        // enough for any finite double, so the loop always leaves an exact text.
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value)
            break;
    }
    uselocale(previous);
    return text;
}

void TextField::setEditable(bool editable)
{
    m_bEditable = editable;
    // A field that stops taking typing gives the keyboard back.
    if (!editable && !m_bSelectable && window() != nullptr && window()->firstResponder() == this)
        window()->makeFirstResponder(nullptr);
}

void TextField::setEnabled(bool enabled)
{
    if (enabled == m_bEnabled)
        return;
    // The flag changes before the keyboard is given up, so an action sent on leaving already finds
    // the field disabled.
    m_bEnabled = enabled;
    if (!enabled && window() != nullptr && window()->firstResponder() == this)
        window()->makeFirstResponder(nullptr);
    setNeedsDisplay(true);
}

void TextField::setFontSize(double size)
{
    if (size <= 0.0 || size == m_fontSize)
        return;
    m_fontSize = size;
    setNeedsDisplay(true);
}

void TextField::setTextColor(const ColorRef& color)
{
    m_textColor = color;
    setNeedsDisplay(true);
}

void TextField::setBackgroundColor(const ColorRef& color)
{
    m_backgroundColor = color;
    setNeedsDisplay(true);
}

void TextField::setDrawsBackground(bool draws)
{
    m_bDrawsBackground = draws;
    setNeedsDisplay(true);
}

bool TextField::sendAction()
{
    // Cleared before sending: an action that moves the focus away leads to resignFirstResponder,
    // which would otherwise send again from inside this call.
    m_bTypedSinceAction = false;
    return !m_action.empty() && platform::sendAction(m_action, m_pTarget, this);
}

bool TextField::resignFirstResponder()
{
    m_bTextSelected = false;
    setNeedsDisplay(true);
    if (m_bTypedSinceAction)
        sendAction();
    return View::resignFirstResponder();
}

void TextField::userChangedText(String value)
{
    // The mark and the value are in place before the delegate hears, so it sees the finished edit.
    // It is told even when the new text equals the old, as when a selected "a" is typed over with
    // "a".
    m_bTextSelected = false;
    m_bTypedSinceAction = true;
    setStringValue(value);
    textDidChange();
}

TextField* TextField::neighbourField(bool bForward) const
{
    Window* pWindow = window();
    if (pWindow == nullptr || pWindow->contentView() == nullptr)
        return nullptr;
    std::vector<TextField*> fields;
    CollectFields(pWindow->contentView(), fields);
    const auto here = std::find(fields.begin(), fields.end(), this);
    if (here == fields.end())
        return nullptr;
    const size_t count = fields.size();
    size_t at = static_cast<size_t>(here - fields.begin());
    // Steps 1 to count - 1 reach every other field once and never this one, going round the ends
    // of the list.
    for (size_t step = 1; step < count; ++step)
    {
        // Adding count first keeps the unsigned index from wrapping below zero: with three fields,
        // back from 0 gives (0 + 3 - 1) % 3 = 2.
        at = bForward ? (at + 1) % count : (at + count - 1) % count;
        TextField* field = fields[at];
        // acceptsFirstResponder alone would also let in fields that are merely selectable.
        if (field->isEditable() && field->acceptsFirstResponder() && IsShown(field))
            return field;
    }
    return nullptr;
}

void TextField::selectText(void*)
{
    m_bTextSelected = isSelectable() && !m_value.empty();
    setNeedsDisplay(true);
}

void TextField::copy(void*)
{
    if (!m_bTextSelected)
        return;
    const std::string text = m_value.utf8();
    Pasteboard& pasteboard = Pasteboard::general();
    pasteboard.declareTypes({Pasteboard::kTypeString});
    pasteboard.setData(Pasteboard::kTypeString, std::vector<unsigned char>(text.begin(), text.end()));
}

void TextField::cut(void*)
{
    if (!m_bTextSelected || !m_bEditable || !m_bEnabled)
        return;
    // copy must come first: userChangedText clears both the selection mark it checks and the text
    // it reads.
    copy();
    userChangedText(String());
}

void TextField::paste(void*)
{
    if (!m_bEditable || !m_bEnabled)
        return;
    const std::optional<std::u16string> pasted = PasteboardText();
    if (!pasted)
        return;
    // One line: what follows a line break stays out, as typing Return would end the field.
    std::u16string line = pasted->substr(0, pasted->find_first_of(u"\r\n"));
    // "ab\ncd" arrives here as "ab"; without a line break find_first_of gives npos and the whole
    // text is kept.
    userChangedText(String(m_bTextSelected ? std::move(line) : m_value.units() + line));
}

bool TextField::validateMenuItem(MenuItem& item)
{
    // These tests mirror the early returns of selectText, copy, cut and paste; changed on one side
    // only, an enabled item could do nothing.
    const std::string& action = item.action();
    if (action == selector::kSelectAll)
        return isSelectable() && !m_value.empty();
    if (action == selector::kCopy)
        return m_bTextSelected;
    if (action == selector::kCut)
        return m_bTextSelected && m_bEditable && m_bEnabled;
    if (action == selector::kPaste)
        return m_bEditable && m_bEnabled && Pasteboard::general().hasType(Pasteboard::kTypeString);
    return true;
}

const ActionTable* TextField::actionTable() const
{
    // The editing commands are the field's only while it has the keyboard: a field elsewhere in the
    // chain (a label above a view) leaves them to the responders above it.
    static const ActionTable table = {
        {selector::kSelectAll, Action<&TextField::selectText>},
        {selector::kCopy, Action<&TextField::copy>},
        {selector::kCut, Action<&TextField::cut>},
        {selector::kPaste, Action<&TextField::paste>},
    };
    return window() != nullptr && window()->firstResponder() == this ? &table : nullptr;
}

void TextField::mouseDown(const Event& event)
{
    if (m_bTextSelected)
    {
        m_bTextSelected = false;
        setNeedsDisplay(true);
    }
    View::mouseDown(event);
}

void TextField::keyDown(const Event& event)
{
    const String& characters = event.characters();
    // Shortcuts (Command, Control) are not typing.
    if (!m_bEditable || !m_bEnabled || characters.empty() ||
        (event.modifierFlags() & (kCommandKeyMask | kControlKeyMask)) != 0)
    {
        View::keyDown(event);
        return;
    }
    const char16_t key = characters.units()[0];
    if (key == kTabCharacter || key == kBackTabCharacter)
    {
        // A back-tab character goes backwards by itself, a plain tab only with Shift held, so
        // Shift+Tab works whichever of the two arrives.
        const bool bForward = key == kTabCharacter && (event.modifierFlags() & kShiftKeyMask) == 0;
        TextField* next = neighbourField(bForward);
        Window* pWindow = window();
        // Leaving sends the action of a field typed into; with no other field the text is selected.
        if (next != nullptr && pWindow != nullptr && pWindow->makeFirstResponder(next))
        {
            next->selectText();
            return;
        }
        // The focus did not move, so the action may still be due; the mark keeps it from going out
        // again if the attempt already sent it.
        if (m_bTypedSinceAction)
            sendAction();
        selectText();
        return;
    }
    if (key == kCarriageReturnCharacter || key == kEnterCharacter || key == kNewlineCharacter)
    {
        // The field's value counts first; then Return goes on to the window's default button, if any.
        Window* pWindow = window();
        // Looked up before the action and again after it, because the action may change which
        // button answers to the key. The click happens only if both lookups give the same button.
        Button* pDefault = pWindow != nullptr ? pWindow->buttonWithKeyEquivalent(event) : nullptr;
        sendAction();
        if (pDefault != nullptr && pWindow->buttonWithKeyEquivalent(event) == pDefault)
            pDefault->performClick(this);
        return;
    }
    if (key == kDeleteCharacter || key == kBackspaceCharacter)
    {
        if (m_bTextSelected)
        {
            userChangedText(String());
            return;
        }
        // U+1F600 is stored as D83D DE00, so Delete takes two units there and one from "ab". On an
        // empty text the key is used up without telling the delegate.
        std::u16string units = m_value.units();
        if (!units.empty())
        {
            // A character beyond the basic plane goes as a whole.
            size_t drop = 1;
            if (units.size() >= 2 && units.back() >= 0xDC00 && units.back() <= 0xDFFF)
                drop = 2;
            units.resize(units.size() - drop);
            userChangedText(String(std::move(units)));
        }
        return;
    }
    std::u16string typed;
    for (char16_t unit : characters.units())
    {
        // Control characters and the function keys' private-use characters are no text.
        if (unit < 0x20 || unit == kDeleteCharacter || (unit >= 0xF700 && unit <= 0xF8FF))
            continue;
        typed.push_back(unit);
    }
    if (typed.empty())
    {
        View::keyDown(event);
        return;
    }
    userChangedText(String(m_bTextSelected ? typed : m_value.units() + typed));
}

void TextField::textDidChange()
{
    if (m_pDelegate != nullptr)
        m_pDelegate->controlTextDidChange(*this);
}

void TextField::setWraps(bool wraps)
{
    if (wraps == m_bWraps)
        return;
    m_bWraps = wraps;
    setNeedsDisplay(true);
}

void TextField::drawRect(Rect)
{
    cairo_t* cairo = drawingContext();
    if (cairo == nullptr)
        return;
    const Rect area = bounds();
    if (m_bDrawsBackground)
    {
        SetSource(cairo, m_backgroundColor);
        cairo_rectangle(cairo, area.x, area.y, area.width, area.height);
        cairo_fill(cairo);
        // A box the user types into shows its edge, so an empty one is still seen on a pale window.
        if (m_bEditable)
        {
            SetSource(cairo, Color::colorWithCalibratedWhite(m_bEnabled ? 0.55 : 0.75, 1.0));
            cairo_set_line_width(cairo, 1.0);
            // The half-unit offset puts the one-unit line wholly inside the bounds; at a scale of
            // 1 it fills whole pixels instead of smearing over two.
            cairo_rectangle(cairo, area.x + 0.5, area.y + 0.5, area.width - 1.0, area.height - 1.0);
            cairo_stroke(cairo);
        }
    }
    if (m_value.empty())
        return;
    const std::shared_ptr<const Font> font = systemFont(m_fontSize);
    if (!font)
        return;
    if (m_bTextSelected)
    {
        // The selection's colour behind the text, as wide as the text.
        const double width = std::min(measureText(m_value.utf8(), *font).width + 2.0, area.width - 2.0);
        cairo_set_source_rgb(cairo, 0.70, 0.82, 0.98);
        cairo_rectangle(cairo, area.x + 1.0, area.y + 2.0, std::max(width, 0.0), area.height - 4.0);
        cairo_fill(cairo);
    }
    SetSource(cairo, m_bEnabled ? m_textColor : Color::colorWithCalibratedWhite(0.55, 1.0));
    // A field 100 wide breaks its lines at 96 and draws them from 2, which leaves 2 free on either
    // side.
    const std::string text =
        m_bWraps ? WrappedLines(m_value.utf8(), *font, area.width - 4.0) : m_value.utf8();
    drawStringInBox(cairo, text, *font, area.x + 2.0, area.y, area.width - 2.0, area.height, false);
}

} // namespace platform
