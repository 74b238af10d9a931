#include "view/viewclasses.h"

#include "model/root/modelhost.h"
#include "platform/menus/menu.h"
#include "view/commands/command.h"
#include "view/document/shellservices.h"
#include "view/viewhost.h"

namespace
{

// The model's host while the view is in place: the debug menu as the shell answers it, the rest from
// the view's host.
class ViewModelHost : public IModelHost
{
public:
    CDib* MakeMaterialThumbnail(CMaterial* pMaterial) override
    {
        return GetViewHost().MakeMaterialThumbnail(pMaterial);
    }
    bool ResolveTextureFile(CString& path) override { return GetViewHost().ResolveTextureFile(path); }
    bool IsDebugMenuDisplayed() override { return ::IsDebugMenuDisplayed(); }
    bool PushActiveView(ISketchView* pView) override { return GetViewHost().PushActiveView(pView); }
};

} // namespace

void RegisterViewClasses()
{
    // Menus give back the references their command items hold when they go away.
    platform::Menu::setDeallocationHook(&ReleaseMenuCommands);
    static ViewModelHost s_modelHost;
    SetModelHost(&s_modelHost);
}
