/*
 * Shows text in a single shared window that is built when first needed and dropped when it closes.
 * Asking the controller for its window loads the nib, whose builder hands the window and text view
 * back through the outlets; until then there is no text view to fill. Closing empties the shared
 * holder, so the next request starts again with a new controller and window.
 */
#include "appkit/textviewer.h"

#include "appkit/nib.h"
#include "platform/base/autorelease.h"
#include "platform/views/textview.h"

namespace appkit
{

namespace
{

constexpr const char* kTextViewerNibName = "TextViewerPanel";
// Names the saved frame, separately from the nib although the text is the same; under another
// name, frames already saved would not be found.
constexpr const char* kAutosaveName = "TextViewerPanel";

// The shared controller owns itself: this holds its one reference until its window closes.
std::unique_ptr<TextViewer>& sharedHolder()
{
    static std::unique_ptr<TextViewer> holder;
    return holder;
}

} // namespace

void registerTextViewerNib()
{
    registerNib(kTextViewerNibName,
                [](platform::Object& owner)
                {
                    auto* controller = dynamic_cast<TextViewer*>(&owner);
                    if (controller == nullptr)
                        return false;
                    const platform::Rect frame{0, 0, 520, 400};
                    auto window = std::make_unique<platform::Window>(
                        frame, platform::kTitledWindowMask | platform::kClosableWindowMask |
                                   platform::kMiniaturizableWindowMask | platform::kResizableWindowMask);
                    auto text = std::make_unique<platform::TextView>(frame);
                    text->setAutoresizingMask(platform::kViewWidthSizable | platform::kViewHeightSizable);
                    // Taken before the move: the content view owns the text view from then on, and
                    // the controller keeps only this pointer.
                    platform::TextView* textView = text.get();
                    window->contentView()->addSubview(std::move(text));
                    window->center();
                    controller->setOutlets(std::move(window), textView);
                    controller->awakeFromNib();
                    return true;
                });
}

TextViewer& TextViewer::sharedInstance()
{
    std::unique_ptr<TextViewer>& holder = sharedHolder();
    if (holder == nullptr)
    {
        // The constructor is private, so std::make_unique could not call it.
        holder.reset(new TextViewer);
        holder->m_autosaveName = kAutosaveName;
    }
    return *holder;
}

TextViewer* TextViewer::currentInstance()
{
    return sharedHolder().get();
}

void TextViewer::setOutlets(std::unique_ptr<platform::Window> window, platform::TextView* textView)
{
    m_window = std::move(window);
    m_pTextView = textView;
}

platform::Window* TextViewer::window()
{
    // The delegate and the frame are set only on the call that loads the window. After a failed
    // load m_window is still null, so the next call tries again.
    if (m_window == nullptr && loadNibNamed(kTextViewerNibName, *this) && m_window != nullptr)
    {
        m_window->setDelegate(this);
        // The saved frame, when there is one, wins over the nib's.
        if (!m_autosaveName.empty())
        {
            m_window->setFrameUsingName(platform::String::fromUTF8(m_autosaveName));
            m_window->setFrameAutosaveName(platform::String::fromUTF8(m_autosaveName));
        }
    }
    return m_window.get();
}

void TextViewer::awakeFromNib()
{
    // The window keeps its saved frame instead of cascading from the last one.
    m_bCascades = false;
}

void TextViewer::setTitle(const platform::String& title)
{
    if (platform::Window* shown = window())
        shown->setTitle(title);
}

void TextViewer::setString(const platform::String& text)
{
    if (m_pTextView != nullptr)
        m_pTextView->setString(text);
}

void TextViewer::showWindow(void*)
{
    if (platform::Window* shown = window())
        shown->makeKeyAndOrderFront(nullptr);
}

// Moving the holder out leaves it null at once, so a request made later in the same event gets a
// fresh controller rather than the one on its way out. A controller that is no longer in the
// holder does nothing here, so it is not handed over twice.
void TextViewer::windowWillClose(platform::Window&)
{
    std::unique_ptr<TextViewer>& holder = sharedHolder();
    if (holder.get() != this)
        return;
    // The window is still closing: the controller and its window go with the current event's pool.
    platform::autorelease(std::move(holder));
}

void ShowTextInViewer(const platform::String& title, const platform::String& text)
{
    TextViewer& viewer = TextViewer::sharedInstance();
    // The title must come first: setTitle loads the window, and setString does nothing until that
    // has set the text view. Showing comes last, so the window appears with its new content.
    viewer.setTitle(title);
    viewer.setString(text);
    viewer.showWindow(nullptr);
}

} // namespace appkit
