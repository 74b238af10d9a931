// What the view asks of the layers above it. One host answers; the default one answers as a program
// without windows: the status panes and the measurements box live only in the shell's state, and no
// sketch view has a platform view. Input-point finders are the tools layer's: the tools' registration
// installs a host that hands them their distance (RegisterToolClasses), and the application's host,
// installed by its registration after the tools', answers the rest (RegisterApplicationClasses,
// app/shell/applicationhost.h); tests put recording hosts in place. What the model asks goes to the
// model's own host (model/root/modelhost.h).
#pragma once

class CInputPointFinder;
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

    // ---- the tools
    // Hands a view's input-point finder the inference distance the tools share. A finder is made by
    // the tools layer, so a program that has one has the tools; the default host, in place when their
    // registration was not called, stops the program with a message rather than losing the distance.
    virtual void SetFinderDistance(CInputPointFinder* pFinder, double distance);
};

// The installed host, else the default one.
IViewHost& GetViewHost();
// Null puts the default back. Answers the host installed before, null for the default.
IViewHost* SetViewHost(IViewHost* pHost);
