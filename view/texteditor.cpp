/*
 * Runs text edits in a borderless panel placed at a given point. An edit starts either with a
 * delegate, which is called when it ends, or as a modal loop whose caller gets the text back.
 * Return, Escape, line feeds in the text and main menu choices can end it, and they all lead
 * through endEditing or cancelEditing to finishEditing, which hides the panel and reports the
 * result. While the text changes, the panel is resized around the base point kept by
 * prepareToEdit. The panel and its text view hold plain pointers to the editor, so they must not
 * outlive it.
 */
#include "view/texteditor.h"

#include <any>
#include <cmath>
#include <set>

#include "foundation/diagnostics.h"
#include "platform/application/application.h"
#include "platform/base/log.h"
#include "platform/base/notifications.h"
#include "platform/base/platformnotifications.h"
#include "platform/menus/menu.h"
#include "platform/views/event.h"
#include "platform/views/platformselectors.h"
#include "platform/views/responder.h"
#include "platform/views/window.h"

namespace
{

constexpr platform::Rect kStartFrame{0.0, 0.0, 10.0, 14.0};

// The editor's borderless panel: Escape cancels the edit as its key comes up.
class TextEditorWindow : public platform::Panel
{
public:
    explicit TextEditorWindow(TextEditor* editor)
        : platform::Panel(kStartFrame, platform::kBorderlessWindowMask), theEditor(editor)
    {
    }
    bool canBecomeKeyWindow() const override { return true; }
    void sendEvent(const platform::Event& event) override
    {
        const bool escape = event.isKeyType() && !event.characters().empty() &&
                            event.characters().units()[0] == platform::kEscapeCharacter;
        if (!escape)
        {
            platform::Panel::sendEvent(event);
            return;
        }
        // The key going down never reaches the text; its release cancels.
        if (event.type() == platform::Event::Type::KeyUp)
            theEditor->cancelEditing();
    }

private:
    TextEditor* theEditor;
};

// The editor's text view: Return ends an edit that does not take it, then types as usual.
class TextEditorView : public platform::TextView
{
public:
    explicit TextEditorView(TextEditor* editor) : platform::TextView(kStartFrame), theEditor(editor) {}
    void keyDown(const platform::Event& event) override
    {
        const platform::String& characters = event.characters();
        const bool plainReturn = !characters.empty() &&
                                 characters.units()[0] == platform::kCarriageReturnCharacter &&
                                 (event.modifierFlags() & platform::kDeviceIndependentModifierFlagsMask) == 0;
        // The edit ends before the key is passed on, so the text view still handles this Return
        // afterwards, with the panel already hidden.
        if (plainReturn && !theEditor->wantsEnterKey())
            theEditor->endEditing();
        platform::TextView::keyDown(event);
    }
    void drawRect(platform::Rect dirtyRect) override
    {
        platform::TextView::drawRect(dirtyRect);
        platform::frameRect(bounds(), 0.667, 0.667, 0.667);
    }

private:
    TextEditor* theEditor;
};

// Whether the menu is the main menu or one of its submenus, however deep.
bool IsInMainMenu(const platform::Menu* pMenu)
{
    const std::shared_ptr<platform::Menu> main = platform::mainMenu();
    // The set stops the climb if the menus ever form a ring. A null menu gives false, which
    // onMenuAction relies on.
    std::set<const platform::Menu*> seen;
    for (; pMenu != nullptr && seen.insert(pMenu).second; pMenu = pMenu->supermenu())
        if (pMenu == main.get())
            return true;
    return false;
}

const platform::MenuItem* MenuItemOf(const platform::Notification& notification)
{
    const auto found = notification.userInfo.find(platform::kMenuItemKey);
    if (found == notification.userInfo.end())
        return nullptr;
    // std::any_cast matches the stored type exactly, so a pointer, a const pointer and a shared
    // pointer each need a try of their own. The pointer returned is borrowed and may be null.
    const std::any& value = found->second;
    if (const auto* pItem = std::any_cast<platform::MenuItem*>(&value))
        return *pItem;
    if (const auto* pItem = std::any_cast<const platform::MenuItem*>(&value))
        return *pItem;
    if (const auto* pItem = std::any_cast<std::shared_ptr<platform::MenuItem>>(&value))
        return pItem->get();
    return nullptr;
}

} // namespace

TextEditor* TextEditor::sharedTextEditor()
{
    // Kept for the life of the program: it may be asked for until the very end.
    static TextEditor* s_pEditor = new TextEditor();
    return s_pEditor;
}

TextEditor::TextEditor()
{
    createWindow();
}

TextEditor::~TextEditor()
{
    if (DiagnosticsEnabled())
        platform::logLine("TextEditor dealloc");
    // The application must not keep a pointer to a destroyed editor, and the menu observer
    // captures this, so both ties are cut.
    setActiveEditor(nullptr);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void TextEditor::createWindow()
{
    auto window = std::make_unique<TextEditorWindow>(this);
    window->setLevel(platform::kStatusWindowLevel);
    auto view = std::make_unique<TextEditorView>(this);
    view->setEditable(true);
    view->setTextContainerInset({0.0, 0.0});
    view->setAutoresizingMask(platform::kViewWidthSizable | platform::kViewHeightSizable);
    view->setDelegate(this);
    // Taken before the view moves into the content view. From then on this pointer does not own
    // the view and is good only as long as the window keeps it.
    theEditor = view.get();
    window->contentView()->addSubview(std::move(view));
    theWindow = std::move(window);
}

bool TextEditor::prepareToEdit(const platform::String* text, platform::Point at,
                               const std::shared_ptr<const platform::Font>& font, int justify, int align,
                               bool multiline)
{
    if (!theWindow || theEditor == nullptr)
        return false;
    basePoint = at;
    m_justification = justify;
    m_multiline = multiline;
    m_alignment = align;
    // Without a font the point size and line height stay as they were, and the edit goes on.
    if (font)
    {
        m_pointSize = static_cast<float>(font->size);
        theEditor->setFont(font);
        m_textHeight = static_cast<float>(theEditor->defaultLineHeight());
    }
    else
    {
        platform::logLine("Could not get font");
    }
    switch (align)
    {
    case 0:
        theEditor->setAlignment(platform::TextAlignment::Left);
        break;
    case 1:
        theEditor->setAlignment(platform::TextAlignment::Center);
        break;
    case 2:
        theEditor->setAlignment(platform::TextAlignment::Right);
        break;
    default:
        theEditor->setAlignment(platform::TextAlignment::Natural);
        break;
    }
    theWindow->setFrame(computeFrameForSize({m_pointSize, m_pointSize}), false);
    // A null text leaves the view's content alone, while an empty one clears it. A text with
    // content is selected, so the first typing replaces it.
    if (text != nullptr)
    {
        theEditor->setString(*text);
        if (!text->empty())
            theEditor->selectAll();
    }
    recomputeSize();
    return true;
}

void TextEditor::startEditing(const platform::String* text, platform::Point at,
                              const std::shared_ptr<const platform::Font>& font, int justify, int align,
                              bool multiline, ITextEditorDelegate* delegate)
{
    // An edit still running is accepted first, so that its owner hears of it and lets go.
    if (m_pDelegate != nullptr)
        endEditing();
    m_pDelegate = delegate;
    runningModal = false;
    if (!prepareToEdit(text, at, font, justify, align, multiline))
        return;
    theWindow->makeKeyAndOrderFront(nullptr);
    theWindow->makeFirstResponder(theEditor);
    setActiveEditor(this);
    // The flag keeps a second start from registering another observer; finishEditing clears it
    // when it removes the observer.
    if (!m_bObservingMenus)
    {
        platform::NotificationCenter::defaultCenter().addObserver(
            this, [this](const platform::Notification& notification) { onMenuAction(notification); },
            platform::notification::kMenuWillSendAction);
        m_bObservingMenus = true;
    }
}

std::optional<platform::String>
TextEditor::runModalWithText(const platform::String* text, platform::Point at,
                             const std::shared_ptr<const platform::Font>& font, int justify, int align,
                             bool multiline)
{
    if (m_pDelegate != nullptr)
        endEditing();
    runningModal = true;
    if (!prepareToEdit(text, at, font, justify, align, multiline))
        return std::nullopt;
    theWindow->makeKeyAndOrderFront(nullptr);
    theWindow->makeFirstResponder(theEditor);
    // Does not return until the modal loop is stopped, which finishEditing does with one code for
    // an accepted edit and another for a cancelled one.
    const int response = platform::runModalForWindow(*theWindow);
    runningModal = false;
    if (response != platform::kModalResponseStop)
        return std::nullopt;
    // The text as it was accepted: the Return that ends the edit still reaches the text view and
    // would replace a selected text.
    return m_modalAnswer;
}

void TextEditor::finishEditing(bool accepted)
{
    setActiveEditor(nullptr);
    if (m_bObservingMenus)
    {
        platform::NotificationCenter::defaultCenter().removeObserver(
            this, platform::notification::kMenuWillSendAction);
        m_bObservingMenus = false;
    }
    if (theWindow)
        theWindow->orderOut(nullptr);
    // The answer is stored before the loop is told to stop, as runModalWithText reads it once the
    // loop has returned.
    if (runningModal && accepted)
        m_modalAnswer = string();
    if (runningModal)
        platform::stopModalWithCode(accepted ? platform::kModalResponseStop : platform::kModalResponseAbort);
    if (ITextEditorDelegate* pDelegate = m_pDelegate)
    {
        // Cleared first: the delegate may start the next edit from its answer.
        m_pDelegate = nullptr;
        if (accepted)
            pDelegate->EditingEnded(this);
        else
            pDelegate->EditingCancelled(this);
    }
}

void TextEditor::endEditing()
{
    finishEditing(true);
}

void TextEditor::cancelEditing()
{
    finishEditing(false);
}

void TextEditor::setActiveEditor(TextEditor* editor)
{
    platform::Responder* pApplication = platform::applicationResponder();
    if (pApplication != nullptr && pApplication->respondsToSelector("setTextEditor:from:"))
        pApplication->performSelector("setTextEditor:from:", editor);
}

void TextEditor::onMenuAction(const platform::Notification& notification)
{
    const platform::MenuItem* pItem = MenuItemOf(notification);
    const auto* pMenu = pItem != nullptr ? pItem->menu() : static_cast<const platform::Menu*>(nullptr);
    // Choices from menus outside the main menu do not end the edit. Past this test pItem is not
    // null, since a null item gives a null menu and returns here.
    if (!IsInMainMenu(pMenu))
        return;
    const std::string& action = pItem->action();
    if (!action.empty())
    {
        // Every menu choice would print it: it is kept for the diagnostics log.
        if (DiagnosticsEnabled())
            platform::logLine("action = " + action + "\n");
        // These actions can apply to the text being edited, so the edit goes on. Any other main
        // menu choice accepts it, also one with an empty action.
        if (action == platform::selector::kPaste || action == platform::selector::kCopy ||
            action == platform::selector::kOrderFrontFontPanel || action == platform::selector::kAddFontTrait)
            return;
    }
    endEditing();
}

void TextEditor::textDidChange(platform::TextView& view)
{
    const std::u16string& units = view.string().units();
    const size_t n = units.size();
    // A line feed at the end closes a single-line edit at once, but a multi-line one only when it
    // follows another, so an empty last line ends it. A text of just one line feed is left alone.
    if (n > 1 && units[n - 1] == u'\n')
    {
        if (!m_multiline || units[n - 2] == u'\n')
            endEditing();
    }
    else if (n > 1 && !m_multiline)
    {
        // A line feed further inside a single-line text is taken out and ends the edit: ab, a feed
        // and cd become abcd.
        const size_t feed = units.find(u'\n');
        if (feed != std::u16string::npos)
        {
            std::u16string joined = units;
            joined.erase(feed, 1);
            view.setString(platform::String(std::move(joined)));
            endEditing();
        }
    }
    recomputeSize();
}

bool TextEditor::wantsEnterKey() const
{
    // In a modal run Return ends the edit even when it is multi-line.
    return m_multiline && !runningModal;
}

platform::String TextEditor::string() const
{
    if (theEditor == nullptr)
        return {};
    std::u16string units = theEditor->string().units();
    // Trailing line feeds, such as those that ended the edit, are not part of the answer. A text
    // of nothing else gives an empty string.
    while (!units.empty() && units.back() == u'\n')
        units.pop_back();
    return platform::String(std::move(units));
}

platform::Rect TextEditor::computeFrameForSize(platform::Size size) const
{
    const double w = size.width;
    const double h = size.height;
    const double bx = basePoint.x;
    const double by = basePoint.y;
    const double t = std::trunc(m_textHeight / 2.0f);
    platform::Point origin{bx, by};
    // Values 0 to 8 form a grid: the remainder by 3 puts the base point at the frame's left,
    // middle or right, the quotient at its bottom, middle or top. 9 and 10 are 6 and 8 raised by
    // half a line, so the base point sits halfway up the first line: for 10, base (200, 100), size
    // 40 by 28 and line height 15 give t = 7 and origin (160, 79). Any other value acts as 0.
    switch (m_justification)
    {
    case 0:
        break;
    case 1:
        origin = {bx - w / 2.0, by};
        break;
    case 2:
        origin = {bx - w, by};
        break;
    case 3:
        origin = {bx, by - h / 2.0};
        break;
    case 4:
        origin = {bx - w / 2.0, by - h / 2.0};
        break;
    case 5:
        origin = {bx - w, by - h / 2.0};
        break;
    case 6:
        origin = {bx, by - h};
        break;
    case 7:
        origin = {bx - w / 2.0, by - h};
        break;
    case 8:
        origin = {bx - w, by - h};
        break;
    case 9:
        origin = {bx, by - h + t};
        break;
    case 10:
        origin = {bx - w, by - h + t};
        break;
    default:
        break;
    }
    // Never below the bottom of the screens.
    if (origin.y < 0.0)
        origin.y = 0.0;
    return {origin.x, origin.y, w, h};
}

void TextEditor::recomputeSize()
{
    if (!theWindow || theEditor == nullptr)
        return;
    // An empty text keeps a square of one point size, so the panel does not shrink to nothing.
    platform::Size size{m_pointSize, m_pointSize};
    if (!theEditor->string().empty())
    {
        const platform::Size used = theEditor->usedSize();
        size = {used.width + 1.0, used.height};
    }
    // The frame is worked out from the base point, not from the present frame, so repeated changes
    // do not make the panel drift.
    theWindow->setFrame(computeFrameForSize(size), false);
    const platform::Rect content = theWindow->contentView()->frame();
    theEditor->setFrame(content);
    theEditor->setNeedsDisplay(true);
}
