/*
 * Passes what the lower layers ask on to the part of the application that knows: the model
 * windows, the debug menu loader, the material and texture helpers, or the text viewer. The
 * methods keep nothing between calls, so an answer reflects the state at the moment of asking.
 * Callers reach them through the host interfaces, by way of the one instance that shared()
 * returns.
 */
#include "app/shell/applicationhost.h"

#include "app/common/materialutils.h"
#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/shell/debugmenuloader.h"
#include "appkit/textviewer.h"
#include "platform/application/backend.h"
#include "view/document/shellservices.h"

void ApplicationHost::SetStatusPane(int pane, const CString& text, bool bUpdate, ISketchView* pView)
{
    SetStatusPaneInModelWindows(pane, text, bUpdate, pView);
}

void ApplicationHost::SetStatusPaneFromTextInput(int pane, const CString& text, ISketchView* pView)
{
    SetStatusPaneFromTextInputInModelWindows(pane, text, pView);
}

void ApplicationHost::SetVCBEditable(bool bEditable)
{
    SetVCBEditableInModelWindows(bEditable);
}

platform::View* ApplicationHost::PlatformViewOf(ISketchView* pView)
{
    // Only the model windows' views have a platform view; a print's has none either.
    auto* pModelView = dynamic_cast<CMacKorvantaView*>(pView);
    // A null pView also ends here as null, because dynamic_cast of a null pointer gives null.
    return pModelView != nullptr ? pModelView->GetPlatformView() : nullptr;
}

bool ApplicationHost::IsDebugMenuDisplayed()
{
    // Once a loader exists it alone decides: with the menu toggled off the answer is false, even
    // if m_bDebugMenu is set.
    return DebugMenuLoader::isDebugMenuEnabled() ? DebugMenuLoader::isSharedMenuDisplayed()
                                                 : GetShellState().m_bDebugMenu;
}

CDib* ApplicationHost::MakeMaterialThumbnail(CMaterial* pMaterial)
{
    return MaterialThumbnailDib(pMaterial);
}

bool ApplicationHost::ResolveTextureFile(CString& path)
{
    return ResolveTextureFilePath(path);
}

bool ApplicationHost::PushActiveView(ISketchView* pView)
{
    return PushActiveViewOnCurrentWindow(pView);
}

void ApplicationHost::ShowText(const CString& title, const CString& text)
{
    if (platform::isHeadless())
    {
        // The qualified name picks the base's version; a plain ShowText here would call this
        // override again without end.
        ModelFoundationHost::ShowText(title, text);
        return;
    }
    appkit::ShowTextInViewer(platform::String(title.GetString(), static_cast<size_t>(title.GetLength())),
                             platform::String(text.GetString(), static_cast<size_t>(text.GetLength())));
}

ApplicationHost& ApplicationHost::shared()
{
    // Made on first use and kept until the program ends, so the pointers handed to the layers
    // below stay valid.
    static ApplicationHost s_host;
    return s_host;
}
