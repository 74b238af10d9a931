// A view of text, lines from the top: a report set at once (not editable), or text typed in place
// (editable): typing inserts at the selection, Delete and forward delete remove, the arrows move the
// insertion point, "selectAll:", "copy:" and "paste:" work on the selection and the general
// pasteboard. Lines are measured with FreeType through platform/text/fonts.h; no spelling is checked.
#pragma once

#include <memory>

#include "platform/base/string.h"
#include "platform/text/fonts.h"
#include "platform/views/view.h"

namespace platform
{

class TextView;

// How the lines stand in the view; natural is left for the scripts we show.
enum class TextAlignment
{
    Left,
    Center,
    Right,
    Natural,
};

// Told after the user changed the text (typing, deleting, pasting); not after setString.
class TextViewDelegate
{
public:
    virtual ~TextViewDelegate() = default;
    virtual void textDidChange(TextView& view) {}
};

// A range of UTF-16 units.
struct TextRange
{
    size_t location = 0;
    size_t length = 0;
    bool operator==(const TextRange&) const = default;
};

class TextView : public View
{
public:
    using View::View;
    bool isFlipped() const override { return true; }

    const String& string() const { return m_text; }
    // The whole text; line feeds break its lines. The insertion point goes to its end.
    void setString(const String& text);
    // The font the text is drawn in; without one set, the system font of fontSize.
    std::shared_ptr<const Font> font() const;
    // Null keeps the font there was.
    void setFont(std::shared_ptr<const Font> font);
    double fontSize() const { return m_font ? m_font->size : m_fontSize; }
    void setFontSize(double size);
    TextAlignment alignment() const { return m_alignment; }
    void setAlignment(TextAlignment alignment);
    // Space between the view's edges and the text: (4, 2) for a report, (0, 0) for text in place.
    Size textContainerInset() const { return m_inset; }
    void setTextContainerInset(Size inset);
    // The height of one line of the font.
    double defaultLineHeight() const;
    // The size the laid-out text takes: its widest line and its lines' height (a trailing line feed
    // starts a line of its own); an empty text is one empty line.
    Size usedSize() const;

    bool isEditable() const { return m_bEditable; }
    void setEditable(bool editable) { m_bEditable = editable; }
    TextViewDelegate* delegate() const { return m_pDelegate; }
    void setDelegate(TextViewDelegate* delegate) { m_pDelegate = delegate; }

    // ---- the selection and editing (editable views; each change tells the delegate)
    TextRange selectedRange() const { return m_selection; }
    // Clamped to the text.
    void setSelectedRange(TextRange range);
    void selectAll();
    // Replaces the selection; the insertion point follows the inserted text.
    void insertText(const String& text);
    void deleteBackward();
    void deleteForward();
    void moveLeft();
    void moveRight();
    void moveUp();
    void moveDown();
    // The pasteboard's text in place of the selection; the selection onto the pasteboard.
    void paste();
    void copy();

    bool acceptsFirstResponder() const override { return m_bEditable; }
    // Typing while editable; shortcuts (Command, Control) and keys the view does not use go up the
    // responder chain.
    void keyDown(const Event& event) override;
    const ActionTable* actionTable() const override;
    void drawRect(Rect dirtyRect) override;

private:
    void replaceSelection(const std::u16string& units);
    void didChangeText();
    // The line (from 0) and the column of a text position.
    void lineAndColumn(size_t position, size_t& line, size_t& column) const;
    size_t positionOf(size_t line, size_t column) const;

    String m_text;
    double m_fontSize = 11.0;
    std::shared_ptr<const Font> m_font;
    TextAlignment m_alignment = TextAlignment::Natural;
    Size m_inset{4.0, 2.0};
    TextRange m_selection;
    TextViewDelegate* m_pDelegate = nullptr;
    bool m_bEditable = false;
};

} // namespace platform

using NSTextView = platform::TextView;
