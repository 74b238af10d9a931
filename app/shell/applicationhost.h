// The application's answers to what the view asks of it and what the model asks through the view
// (view/viewhost.h, model/root/modelhost.h): one place to read who answers each call that goes up.
// Installed by the application's registration (RegisterApplicationClasses).
#pragma once

#include "view/viewhost.h"

class ApplicationHost : public IViewHost
{
public:
    // The model windows of the current document show the panes and the measurements box.
    void SetStatusPane(int pane, const CString& text, bool bUpdate, ISketchView* pView) override;
    void SetStatusPaneFromTextInput(int pane, const CString& text, ISketchView* pView) override;
    void SetVCBEditable(bool bEditable) override;
    // A model view's GL view.
    platform::View* PlatformViewOf(ISketchView* pView) override;
    // The debug menu once its loader exists, else the shell state's switch.
    bool IsDebugMenuDisplayed() override;
    // The colours' conversions make the thumbnails and find texture files in the support folders.
    CDib* MakeMaterialThumbnail(CMaterial* pMaterial) override;
    bool ResolveTextureFile(CString& path) override;
    // The current model window keeps the pushes on its stack of views.
    bool PushActiveView(ISketchView* pView) override;

    static ApplicationHost& shared();
};
