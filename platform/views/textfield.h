// A text field: one line of text, shown as a label or typed into. An editable field takes key events
// while it is first responder; Return (or the keypad's Enter) sends its action to its target, or along
// the responder chain when it has none, and so does leaving the field after typing in it (Tab, a click
// elsewhere): a typed value counts once it is left. Tab and Shift+Tab go to the next and the previous
// field of the window, whose text is then selected. "selectAll:" selects the whole text, which typing
// then replaces; "copy:", "cut:" and "paste:" work on it through the general pasteboard. Drawn with
// cairo like every plain view.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/string.h"
#include "platform/colors/colors.h"
#include "platform/views/view.h"

namespace platform
{

class TextField;

// What a field tells its delegate as the user edits it. Only the user's typing (and a search field's
// cancel button) counts; setting the text in code tells nobody.
class ControlTextDelegate
{
public:
    virtual ~ControlTextDelegate() = default;
    virtual void controlTextDidChange(TextField& field) {}
};

// Turns a field's value into its text and a typed text back into a value.
class Formatter
{
public:
    virtual ~Formatter() = default;
    // The text shown for the value; nullopt when the formatter has none for it.
    virtual std::optional<String> stringForObjectValue(double value) const = 0;
    // The value of a typed text; nullopt with the reason in error when it does not read.
    virtual std::optional<double> getObjectValue(const String& text, String& error) const = 0;
};

class TextField : public View
{
public:
    explicit TextField(Rect frame = {});

    const String& stringValue() const { return m_value; }
    void setStringValue(const String& value);
    // The text read as a number, as Cocoa reads it: leading white space skipped, the longest number at
    // the start taken, 0 when there is none.
    double floatValue() const;
    int intValue() const;
    // The shortest text that reads back as the value ("0.5", "1").
    void setFloatValue(double value);
    static std::string formatNumber(double value);

    // Null for none; with one, setFloatValue shows the formatter's text (the plain number when it has
    // none) and floatValue reads the text through it (0 when it does not read).
    const std::shared_ptr<Formatter>& formatter() const { return m_formatter; }
    void setFormatter(std::shared_ptr<Formatter> formatter) { m_formatter = std::move(formatter); }

    // Not owned; null for none.
    ControlTextDelegate* delegate() const { return m_pDelegate; }
    void setDelegate(ControlTextDelegate* delegate) { m_pDelegate = delegate; }

    // An editable field takes typing; a selectable one only focus. A label is neither.
    bool isEditable() const { return m_bEditable; }
    void setEditable(bool editable);
    bool isSelectable() const { return m_bSelectable || m_bEditable; }
    void setSelectable(bool selectable) { m_bSelectable = selectable; }
    // A disabled field takes neither focus nor typing and shows its text greyed.
    bool isEnabled() const { return m_bEnabled; }
    void setEnabled(bool enabled);

    double fontSize() const { return m_fontSize; }
    // Sizes of 0 or less keep the size there was.
    void setFontSize(double size);

    const ColorRef& textColor() const { return m_textColor; }
    void setTextColor(const ColorRef& color);
    const ColorRef& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const ColorRef& color);
    bool drawsBackground() const { return m_bDrawsBackground; }
    void setDrawsBackground(bool draws);
    // A wrapping field breaks its text at spaces into lines as wide as it is (a word wider than the
    // field keeps a line of its own); otherwise only the text's own line breaks start lines.
    bool wraps() const { return m_bWraps; }
    void setWraps(bool wraps);

    Responder* target() const { return m_pTarget; }
    void setTarget(Responder* target) { m_pTarget = target; }
    const std::string& action() const { return m_action; }
    void setAction(const std::string& action) { m_action = action; }
    // Sends the action with the field as sender; false when nothing took it (or there is none).
    bool sendAction();

    bool acceptsFirstResponder() const override { return m_bEnabled && isSelectable(); }
    // Leaving a field typed into sends its action first.
    bool resignFirstResponder() override;
    // Typing while editable: printable characters are appended (or replace the selected text), Delete
    // removes the last one (or the selected text), Return and Enter send the action, Tab and Shift+Tab
    // move on. Keys the field does not use go up the responder chain.
    void keyDown(const Event& event) override;
    // A click puts the insertion point at the end again.
    void mouseDown(const Event& event) override;

    // The whole text is selected (the insertion point is at its end otherwise).
    bool isTextSelected() const { return m_bTextSelected; }
    void selectText(void* sender = nullptr);
    void copy(void* sender = nullptr);
    void cut(void* sender = nullptr);
    void paste(void* sender = nullptr);
    // The editing items are enabled for what the field can do with them now.
    bool validateMenuItem(MenuItem& item) override;
    const ActionTable* actionTable() const override;
    bool isOpaque() const override { return m_bDrawsBackground; }
    void drawRect(Rect dirtyRect) override;

protected:
    // The user changed the text: tells the delegate.
    virtual void textDidChange();

private:
    // The user's typing: the value becomes the new text, the delegate is told and the action is due.
    void userChangedText(String value);
    // The next (or previous) field of the window that takes typing, after this one in the order of the
    // window's views; null when there is none but this one.
    TextField* neighbourField(bool bForward) const;

    String m_value;
    ColorRef m_textColor = Color::colorWithCalibratedWhite(0.0, 1.0);
    ColorRef m_backgroundColor = Color::colorWithCalibratedWhite(1.0, 1.0);
    double m_fontSize = 13.0;
    Responder* m_pTarget = nullptr;
    std::string m_action;
    std::shared_ptr<Formatter> m_formatter;
    ControlTextDelegate* m_pDelegate = nullptr;
    bool m_bEditable = false;
    bool m_bSelectable = false;
    bool m_bDrawsBackground = false;
    bool m_bWraps = false;
    bool m_bEnabled = true;
    bool m_bTextSelected = false;
    bool m_bTypedSinceAction = false;
};

} // namespace platform

using NSTextField = platform::TextField;
