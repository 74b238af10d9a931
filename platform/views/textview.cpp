/*
 * Keeps a text as UTF-16 units with one selection, a start and a length, where length 0 means an
 * insertion point. Insertions and deletions go through replaceSelection, which rebuilds the text,
 * puts the insertion point after the new units and tells the delegate; cursor movements go through
 * setSelectedRange, which clamps. Up, down, measuring and drawing split the text afresh at its
 * line feeds, so no line table has to be kept in step with it. Long lines are not wrapped.
 */
#include "platform/views/textview.h"

#include <cairo.h>

#include <algorithm>
#include <vector>

#include "platform/pasteboard/pasteboard.h"
#include "platform/views/event.h"
#include "platform/views/platformselectors.h"
#include "platform/views/window.h"

namespace platform
{

namespace
{

// The second half of a surrogate pair. Deleting and moving left or right test for it so that a
// pair counts as one character.
bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The lines of the text, each without its line feed; a trailing line feed ends in an empty line.
std::vector<std::u16string> splitTextLines(const std::u16string& units)
{
    // Starting with one line means the result is never empty, even for an empty text; positionOf
    // relies on that when it subtracts 1 from the number of lines.
    std::vector<std::u16string> lines(1);
    for (char16_t unit : units)
    {
        if (unit == u'\n')
            lines.emplace_back();
        else
            lines.back().push_back(unit);
    }
    return lines;
}

double lineWidth(const std::u16string& line, const Font& font)
{
    return line.empty() ? 0.0 : measureText(String(line).utf8(), font).width;
}

} // namespace

void TextView::setString(const String& text)
{
    m_text = text;
    // The old range could lie beyond a shorter text, and replaceSelection would then fail, so the
    // insertion point goes to the new end. The delegate is not told.
    m_selection = {m_text.length(), 0};
    setNeedsDisplay(true);
}

std::shared_ptr<const Font> TextView::font() const
{
    // A font set with setFont wins over the size; setFontSize drops it, so the later of the two
    // calls decides.
    return m_font ? m_font : systemFont(m_fontSize);
}

void TextView::setFont(std::shared_ptr<const Font> font)
{
    if (!font)
        return;
    m_font = std::move(font);
    setNeedsDisplay(true);
}

void TextView::setFontSize(double size)
{
    m_fontSize = size;
    m_font.reset();
    setNeedsDisplay(true);
}

void TextView::setAlignment(TextAlignment alignment)
{
    m_alignment = alignment;
    setNeedsDisplay(true);
}

void TextView::setTextContainerInset(Size inset)
{
    m_inset = inset;
    setNeedsDisplay(true);
}

double TextView::defaultLineHeight() const
{
    const std::shared_ptr<const Font> shown = font();
    // Measuring an empty string gives a height that does not depend on the text, so every line,
    // empty ones included, is equally high.
    return shown ? measureText(std::string(), *shown).height : 0.0;
}

Size TextView::usedSize() const
{
    const std::shared_ptr<const Font> shown = font();
    if (!shown)
        return {};
    const std::vector<std::u16string> lines = splitTextLines(m_text.units());
    double width = 0.0;
    for (const std::u16string& line : lines)
        width = std::max(width, lineWidth(line, *shown));
    // The inset is not included. "ab\n" counts as two lines, the second one empty, and so is two
    // line heights high.
    return {width, defaultLineHeight() * static_cast<double>(lines.size())};
}

// ---- the selection and editing

void TextView::setSelectedRange(TextRange range)
{
    const size_t length = m_text.length();
    // The start is clamped first so that the subtraction below cannot wrap. With 5 units, {3, 10}
    // becomes {3, 2} and {9, 1} becomes {5, 0}.
    range.location = std::min(range.location, length);
    range.length = std::min(range.length, length - range.location);
    m_selection = range;
    setNeedsDisplay(true);
}

void TextView::selectAll()
{
    setSelectedRange({0, m_text.length()});
}

void TextView::replaceSelection(const std::u16string& units)
{
    std::u16string text = m_text.units();
    text.replace(m_selection.location, m_selection.length, units);
    m_text = String(std::move(text));
    // The selection must be moved before didChangeText, as the delegate may read it or edit again.
    // Typing "xy" over {1, 3} leaves the insertion point at 3.
    m_selection = {m_selection.location + units.size(), 0};
    didChangeText();
}

void TextView::didChangeText()
{
    setNeedsDisplay(true);
    if (m_pDelegate != nullptr)
        m_pDelegate->textDidChange(*this);
}

void TextView::insertText(const String& text)
{
    replaceSelection(text.units());
}

void TextView::deleteBackward()
{
    if (m_selection.length == 0)
    {
        if (m_selection.location == 0)
            return;
        const std::u16string& units = m_text.units();
        // A character beyond the basic plane goes as a whole.
        size_t drop = 1;
        if (m_selection.location >= 2 && isLowSurrogate(units[m_selection.location - 1]))
            drop = 2;
        // Deleting without a selection selects the character first and then replaces it with
        // nothing. For "a" followed by a surrogate pair, location 3 gives {1, 2}.
        m_selection = {m_selection.location - drop, drop};
    }
    replaceSelection({});
}

void TextView::deleteForward()
{
    if (m_selection.length == 0)
    {
        const std::u16string& units = m_text.units();
        // At the end of the text nothing is removed and the delegate is not told, just as
        // deleteBackward does at the start.
        if (m_selection.location >= units.size())
            return;
        size_t drop = 1;
        if (m_selection.location + 1 < units.size() && isLowSurrogate(units[m_selection.location + 1]))
            drop = 2;
        m_selection.length = drop;
    }
    replaceSelection({});
}

void TextView::moveLeft()
{
    // With a selection the key only collapses it to its start; the insertion point moves a
    // character just when nothing was selected. moveRight does the same towards the end.
    size_t at = m_selection.location;
    if (m_selection.length == 0 && at > 0)
        at -= (at >= 2 && isLowSurrogate(m_text.units()[at - 1])) ? 2 : 1;
    setSelectedRange({at, 0});
}

void TextView::moveRight()
{
    size_t at = m_selection.location + m_selection.length;
    const std::u16string& units = m_text.units();
    if (m_selection.length == 0 && at < units.size())
        at += (at + 1 < units.size() && isLowSurrogate(units[at + 1])) ? 2 : 1;
    setSelectedRange({at, 0});
}

void TextView::lineAndColumn(size_t position, size_t& line, size_t& column) const
{
    line = 0;
    size_t start = 0;
    const std::u16string& units = m_text.units();
    for (size_t i = 0; i < position && i < units.size(); ++i)
    {
        if (units[i] == u'\n')
        {
            ++line;
            start = i + 1;
        }
    }
    column = position - start;
}

size_t TextView::positionOf(size_t line, size_t column) const
{
    const std::vector<std::u16string> lines = splitTextLines(m_text.units());
    line = std::min(line, lines.size() - 1);
    size_t position = 0;
    for (size_t i = 0; i < line; ++i)
        position += lines[i].size() + 1;
    return position + std::min(column, lines[line].size());
}

void TextView::moveUp()
{
    size_t line = 0, column = 0;
    lineAndColumn(m_selection.location, line, column);
    // On the first line the insertion point goes to the start of the text. The column is worked
    // out anew on each call, so passing a short line loses the wider column.
    setSelectedRange({line == 0 ? 0 : positionOf(line - 1, column), 0});
}

void TextView::moveDown()
{
    const size_t end = m_selection.location + m_selection.length;
    size_t line = 0, column = 0;
    lineAndColumn(end, line, column);
    const size_t lines = splitTextLines(m_text.units()).size();
    // The movement starts from the selection's end, where moveUp takes its start; on the last line
    // it goes to the end of the text.
    setSelectedRange({line + 1 >= lines ? m_text.length() : positionOf(line + 1, column), 0});
}

void TextView::paste()
{
    const std::optional<std::vector<unsigned char>> bytes =
        Pasteboard::general().dataForType(Pasteboard::kTypeString);
    if (!bytes)
        return;
    insertText(
        String::fromUTF8(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())));
}

void TextView::copy()
{
    // With nothing selected the pasteboard keeps what it holds.
    if (m_selection.length == 0)
        return;
    const std::string text = String(m_text.units().substr(m_selection.location, m_selection.length)).utf8();
    Pasteboard& pasteboard = Pasteboard::general();
    pasteboard.declareTypes({Pasteboard::kTypeString});
    pasteboard.setData(Pasteboard::kTypeString, std::vector<unsigned char>(text.begin(), text.end()));
}

void TextView::keyDown(const Event& event)
{
    const String& characters = event.characters();
    if (!m_bEditable || characters.empty() ||
        (event.modifierFlags() & (kCommandKeyMask | kControlKeyMask)) != 0)
    {
        View::keyDown(event);
        return;
    }
    // Only the first unit picks an editing key; anything else falls through to the typing loop.
    switch (characters.units()[0])
    {
    case kCarriageReturnCharacter:
    case kEnterCharacter:
    case kNewlineCharacter:
        insertText(String(u"\n"));
        return;
    case kDeleteCharacter:
    case kBackspaceCharacter:
        deleteBackward();
        return;
    case kDeleteFunctionKey:
        deleteForward();
        return;
    case kLeftArrowFunctionKey:
        moveLeft();
        return;
    case kRightArrowFunctionKey:
        moveRight();
        return;
    case kUpArrowFunctionKey:
        moveUp();
        return;
    case kDownArrowFunctionKey:
        moveDown();
        return;
    default:
        break;
    }
    std::u16string typed;
    for (char16_t unit : characters.units())
    {
        // Control characters and the function keys' private-use characters are no text.
        if (unit < 0x20 || unit == kDeleteCharacter || (unit >= 0xF700 && unit <= 0xF8FF))
            continue;
        typed.push_back(unit);
    }
    // A tab is below 0x20 and so leaves nothing typed; it goes up the chain rather than into the
    // text.
    if (typed.empty())
    {
        View::keyDown(event);
        return;
    }
    insertText(String(std::move(typed)));
}

namespace
{

// A view the user cannot edit takes no paste.
void PasteWhenEditable(TextView& view)
{
    // The test is made here because paste itself does not check whether the view is editable.
    if (view.isEditable())
        view.paste();
}

} // namespace

const ActionTable* TextView::actionTable() const
{
    static const ActionTable table = {
        {selector::kSelectAll, Action<&TextView::selectAll>},
        {selector::kCopy, Action<&TextView::copy>},
        {selector::kPaste, Action<&PasteWhenEditable>},
    };
    return &table;
}

void TextView::drawRect(Rect)
{
    cairo_t* cairo = drawingContext();
    const std::shared_ptr<const Font> shown = font();
    if (cairo == nullptr || !shown)
        return;
    const Rect area = bounds();
    const double lineHeight = defaultLineHeight();
    const std::vector<std::u16string> lines = splitTextLines(m_text.units());
    const bool focused = m_bEditable && window() != nullptr && window()->firstResponder() == this;
    const size_t selectionEnd = m_selection.location + m_selection.length;
    size_t lineStart = 0;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::u16string& line = lines[i];
        const double width = lineWidth(line, *shown);
        const double room = area.width - 2.0 * m_inset.width;
        double x = area.x + m_inset.width;
        if (m_alignment == TextAlignment::Center)
            x += (room - width) / 2.0;
        else if (m_alignment == TextAlignment::Right)
            x += room - width;
        const double y = area.y + m_inset.height + lineHeight * static_cast<double>(i);
        const size_t lineEnd = lineStart + line.size();
        // The selected part of the line, or the insertion point.
        if (focused && m_selection.length > 0 && m_selection.location <= lineEnd && selectionEnd > lineStart)
        {
            const size_t from = std::max(m_selection.location, lineStart) - lineStart;
            const size_t to = std::min(selectionEnd, lineEnd) - lineStart;
            const double left = x + lineWidth(line.substr(0, from), *shown);
            const double right =
                x + lineWidth(line.substr(0, to), *shown) + (selectionEnd > lineEnd ? 4.0 : 0.0);
            cairo_set_source_rgb(cairo, 0.71, 0.84, 1.0);
            cairo_rectangle(cairo, left, y, right - left, lineHeight);
            cairo_fill(cairo);
        }
        else if (focused && m_selection.length == 0 && m_selection.location >= lineStart &&
                 m_selection.location <= lineEnd)
        {
            const double caret = x + lineWidth(line.substr(0, m_selection.location - lineStart), *shown);
            cairo_set_source_rgb(cairo, 0.0, 0.0, 0.0);
            cairo_rectangle(cairo, caret, y, 1.0, lineHeight);
            cairo_fill(cairo);
        }
        if (!line.empty())
        {
            cairo_set_source_rgb(cairo, 0.0, 0.0, 0.0);
            drawStringAtPoint(cairo, String(line).utf8(), *shown, x, y);
        }
        // Skips the line feed, keeping lineStart in step with positions in the whole text.
        lineStart = lineEnd + 1;
    }
}

} // namespace platform
