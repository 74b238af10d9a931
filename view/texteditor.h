// The in-place text editor: one shared borderless panel at the status-window level holding a text
// view, opened over a 3D view at a label's screen position in the label's font and grown with the
// typed text. It edits modelessly (a delegate hears the end or the cancellation) or modally (the
// caller waits for the text). Return ends a single-line edit and a modal one; a multi-line modeless
// edit ends on an empty line; Escape cancels when the key is released; a main-menu command other than
// copying, pasting and the font panel's accepts the text before it runs.
#pragma once

#include <memory>
#include <optional>

#include "platform/base/geometry.h"
#include "platform/base/string.h"
#include "platform/text/fonts.h"
#include "platform/views/textview.h"

namespace platform
{
class Panel;
struct Notification;
} // namespace platform

class TextEditor;

class ITextEditorDelegate
{
public:
    virtual ~ITextEditorDelegate() = default;
    virtual void EditingEnded(TextEditor* sender) = 0;
    virtual void EditingCancelled(TextEditor* sender) = 0;
};

class TextEditor : public platform::TextViewDelegate
{
public:
    // Made on first use and kept while the program runs.
    static TextEditor* sharedTextEditor();

    TextEditor();
    ~TextEditor() override;
    TextEditor(const TextEditor&) = delete;
    TextEditor& operator=(const TextEditor&) = delete;

    // Sets an edit up: the window placed around the base point (screen coordinates) by the anchor code
    // justify (0 to 10), the lines aligned by align (0 left, 1 centre, 2 right), the text selected.
    // False when there is no window.
    bool prepareToEdit(const platform::String* text, platform::Point at,
                       const std::shared_ptr<const platform::Font>& font, int justify, int align,
                       bool multiline);
    void startEditing(const platform::String* text, platform::Point at,
                      const std::shared_ptr<const platform::Font>& font, int justify, int align,
                      bool multiline, ITextEditorDelegate* delegate);
    // The edited text, or nothing when the edit was cancelled or could not start.
    std::optional<platform::String> runModalWithText(const platform::String* text, platform::Point at,
                                                     const std::shared_ptr<const platform::Font>& font,
                                                     int justify, int align, bool multiline);
    void endEditing();
    void cancelEditing();
    // Tells the application's responder which editor is active (null: none), when it listens.
    void setActiveEditor(TextEditor* editor);
    // A main-menu command is about to run during a modeless edit.
    void onMenuAction(const platform::Notification& notification);
    void textDidChange(platform::TextView& view) override;
    bool wantsEnterKey() const;
    // The text without its trailing line feeds.
    platform::String string() const;
    platform::Panel* window() const { return theWindow.get(); }
    platform::TextView* textView() const { return theEditor; }
    // The window's frame for a content size, placed around the base point by the anchor code.
    platform::Rect computeFrameForSize(platform::Size size) const;
    void recomputeSize();

    bool isRunningModal() const { return runningModal; }
    ITextEditorDelegate* delegate() const { return m_pDelegate; }

private:
    void createWindow();
    void finishEditing(bool accepted);

    std::unique_ptr<platform::Panel> theWindow;
    platform::TextView* theEditor = nullptr;
    bool runningModal = false;
    platform::Point basePoint;
    int m_justification = 0;
    int m_alignment = 0;
    bool m_multiline = false;
    float m_pointSize = 12.0f;
    float m_textHeight = 12.0f;
    ITextEditorDelegate* m_pDelegate = nullptr;
    bool m_bObservingMenus = false;
    platform::String m_modalAnswer;
};
