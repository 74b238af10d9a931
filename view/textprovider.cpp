/*
 * Converts a model point and a model font into the screen position and point-sized font the shared
 * text editor needs, then runs the edit modelessly or modally. A modeless edit passes the provider
 * as the editor's delegate; the end or cancel callback settles the text, posts a notification and
 * destroys the provider. A modal edit works on the caller's string alone and leaves the provider
 * alive.
 */
#include "view/textprovider.h"

#include "foundation/notificationcenter.h"
#include "model/text/font.h"
#include "platform/base/log.h"
#include "platform/views/view.h"
#include "platform/views/window.h"
#include "view/document/shellservices.h"
#include "view/viewnotifications.h"
#include "viewapi/isketchview.h"

using tavrel::geometry::CPoint3d;

namespace
{

} // namespace

platform::Point ScreenPointForEditing(ISketchView* pView, const CPoint3d& point)
{
    CPoint3d projected;
    if (pView != nullptr)
        pView->ModelToScreen(point, &projected);
    // The cast truncates, so the added 0.5 rounds a non-negative coordinate to the nearest pixel:
    // 100.6 gives 101.
    const int x = static_cast<int>(projected.m_x + 0.5);
    const int y = static_cast<int>(projected.m_y + 0.5);
    platform::View* pPlatformView = ResolvePlatformView(pView);
    if (pPlatformView == nullptr)
    {
        platform::logLine("cannot convert point to screen");
        return {static_cast<double>(x), static_cast<double>(y)};
    }
    // View pixels, finer than points on a dense screen, run down from the top; the screen's
    // coordinates up from the bottom.
    const platform::Point local =
        pPlatformView->convertPointFromBacking({static_cast<double>(x), static_cast<double>(y)});
    // In an unflipped view 600 points high, a point 100 below the top gets y = 500.
    const double viewY = pPlatformView->isFlipped() ? local.y : pPlatformView->frame().height - local.y;
    const platform::Point inWindow = pPlatformView->convertPointToView({local.x, viewY}, nullptr);
    platform::Window* pWindow = pPlatformView->window();
    return pWindow != nullptr ? pWindow->convertBaseToScreen(inWindow) : inWindow;
}

std::shared_ptr<const platform::Font> PlatformFontForEditing(ISketchView* pView, const CPoint3d& point,
                                                             const CKvFont* pFont)
{
    if (pFont == nullptr)
        return nullptr;
    // The editor shows the text in points; the view's pixel size counts the screen's density in.
    const double scale = pView != nullptr ? pView->GetPixelScale() : 1.0;
    // Dividing by the scale turns pixels into points: 48 pixels at scale 2 ask for a 24-point
    // font. A scale of zero or less counts as 1.
    return platform::FindFont(pFont->GetFaceName().ToUTF8(), pFont->IsBold(), pFont->IsItalic(),
                              pFont->GetDisplayPixelSize(pView, point) / (scale > 0.0 ? scale : 1.0));
}

bool CTextProvider::StartEditing(ISketchView* pView, const CPoint3d& point, int justification, int alignment,
                                 const CString& text, CKvFont* pFont, bool bMultiline)
{
    m_text = text;
    const platform::Point at = ScreenPointForEditing(pView, point);
    const std::shared_ptr<const platform::Font> font = PlatformFontForEditing(pView, point, pFont);
    const platform::String shown = m_text.GetNSString();
    TextEditor::sharedTextEditor()->startEditing(&shown, at, font, justification, alignment, bMultiline,
                                                 this);
    return true;
}

bool CTextProvider::EditModal(ISketchView* pView, const CPoint3d& point, int justification, int alignment,
                              CString& text, CKvFont* pFont, bool bMultiline)
{
    TextEditor* pEditor = TextEditor::sharedTextEditor();
    if (pEditor == nullptr)
        return true;
    const platform::Point at = ScreenPointForEditing(pView, point);
    const std::shared_ptr<const platform::Font> font = PlatformFontForEditing(pView, point, pFont);
    const platform::String shown = text.GetNSString();
    const std::optional<platform::String> answer =
        pEditor->runModalWithText(&shown, at, font, justification, alignment, bMultiline);
    // Only a missing answer means cancellation, and text then stays untouched; an empty string is
    // an accepted edit and clears it.
    if (!answer)
        return false;
    text = CString(*answer);
    return true;
}

// The text is stored before the post so that listeners can read it through GetText. They must not
// call Release, since the provider deletes itself right afterwards.
void CTextProvider::OnEndEditing(TextEditor* pSender)
{
    if (pSender != nullptr)
        m_text = CString(pSender->string());
    // With two base classes the object has two base addresses; the cast settles that listeners get
    // the IUserText one.
    CNotificationCenter::GetInstance()->PostNotification(notification::kEndEditing,
                                                         static_cast<IUserText*>(this));
    delete this;
}

void CTextProvider::OnCancelEditing(TextEditor*)
{
    // Emptied first, so a listener finds no text rather than the one the edit started with.
    m_text.Empty();
    CNotificationCenter::GetInstance()->PostNotification(notification::kCancelEditing,
                                                         static_cast<IUserText*>(this));
    delete this;
}

IUserText* CreateTextProvider()
{
    // It must come from new, because Release and both callbacks delete the object.
    return new CTextProvider();
}
