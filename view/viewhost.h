// What the view asks of the application above it, and what the model asks that the view passes on
// (modelhost.h). One host answers; the default one answers as a program without windows: the status
// panes and the measurements box live only in the shell's state, no sketch view has a platform view,
// the debug menu follows the state's switch, no thumbnails or texture files, off-screen renders' pushes
// left to the core. The application installs its host as it registers (RegisterApplicationClasses,
// app/shell/applicationhost.h); tests put recording hosts in place.
#pragma once

class CDib;
class CMaterial;
class CString;
class ISketchView;
namespace platform
{
class View;
} // namespace platform

class IViewHost
{
public:
    virtual ~IViewHost() = default;

    // ---- the model windows' status panes (0 the prompt, 1 the measurements box's label, 2 the box)
    // For the window that shows the view; without one, for every window of the current document.
    virtual void SetStatusPane(int pane, const CString& text, bool bUpdate, ISketchView* pView);
    // Text the user is typing, shown as freshly typed.
    virtual void SetStatusPaneFromTextInput(int pane, const CString& text, ISketchView* pView);
    // Whether the measurements box takes typed values, for every window of the current document.
    virtual void SetVCBEditable(bool bEditable);

    // The platform view that shows a sketch view (never asked for null); null for none.
    virtual platform::View* PlatformViewOf(ISketchView* pView);
    // Whether the application shows its debug menu; the default answers the shell state's switch.
    virtual bool IsDebugMenuDisplayed();

    // ---- the model's questions (modelhost.h says what each answers)
    virtual CDib* MakeMaterialThumbnail(CMaterial* pMaterial);
    virtual bool ResolveTextureFile(CString& path);
    virtual bool PushActiveView(ISketchView* pView);
};

// The installed host, else the default one.
IViewHost& GetViewHost();
// Null puts the default back. Answers the host installed before, null for the default.
IViewHost* SetViewHost(IViewHost* pHost);
