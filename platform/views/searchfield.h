// A search field: an editable text field with a magnifier at its left and, while it holds text, a
// cancel button at its right. Every change the user makes to the text (typing, deleting, the cancel
// button, Escape) sends the action to the target (null: along the responder chain) and tells the
// delegate; Return sends it again. Drawn with cairo like every plain view.
#pragma once

#include "platform/base/string.h"
#include "platform/views/textfield.h"

namespace platform
{

class SearchField : public TextField
{
public:
    // Editable, with its background drawn.
    explicit SearchField(Rect frame = {});

    // Grey text shown while the field is empty.
    const String& placeholderString() const { return m_placeholder; }
    void setPlaceholderString(const String& text);

    // The cancel button's rectangle in the view's coordinates (empty while the field is empty).
    Rect cancelButtonRect() const;
    // What the cancel button does: clears the text, tells the delegate and sends the action; nothing
    // when the field is already empty or disabled.
    void cancelSearch();

    // A press on the cancel button cancels; elsewhere the field takes focus.
    void mouseDown(const Event& event) override;
    // Escape cancels; the rest types as in a text field.
    void keyDown(const Event& event) override;
    void drawRect(Rect dirtyRect) override;

protected:
    void textDidChange() override;

private:
    String m_placeholder;
};

} // namespace platform

using NSSearchField = platform::SearchField;
