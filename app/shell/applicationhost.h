// The application's answers to what the layers below ask of the layers above them: the view
// (view/viewhost.h), the model (model/root/modelhost.h) and the foundation (foundation/foundationhost.h).
// One place to read who answers each call that goes up. It keeps the answers of the hosts of the tools
// and of the model, which it replaces, and adds the application's. Installed by the application's
// registration (RegisterApplicationClasses), after the layers below have installed theirs.
#pragma once

#include "model/root/modelfoundationhost.h"
#include "model/root/modelhost.h"
#include "tools/toolsviewhost.h"

class ApplicationHost : public ToolsViewHost, public IModelHost, public ModelFoundationHost
{
public:
    // ---- the view's questions
    // The model windows of the current document show the panes and the measurements box.
    void SetStatusPane(int pane, const CString& text, bool bUpdate, ISketchView* pView) override;
    void SetStatusPaneFromTextInput(int pane, const CString& text, ISketchView* pView) override;
    void SetVCBEditable(bool bEditable) override;
    // A model view's GL view.
    platform::View* PlatformViewOf(ISketchView* pView) override;

    // ---- the model's questions
    // The debug menu once its loader exists, else the shell state's switch.
    bool IsDebugMenuDisplayed() override;
    // The colours' conversions make the thumbnails and find texture files in the support folders.
    CDib* MakeMaterialThumbnail(CMaterial* pMaterial) override;
    bool ResolveTextureFile(CString& path) override;
    // The current model window keeps the pushes on its stack of views.
    bool PushActiveView(ISketchView* pView) override;

    // ---- the foundation's questions
    // With a display the message log and other reports show in the text viewer's window; headless
    // they stay on the standard error stream.
    void ShowText(const CString& title, const CString& text) override;

    static ApplicationHost& shared();
};
