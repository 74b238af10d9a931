// DocumentWindowController: a document's model window as the document, its print road and the other
// areas beneath the model window reach it. The model window's controller (app/modelwindow/) is the
// one kind there is; the application's registration installs its maker (RegisterModelWindow), and so
// do the programs that make documents without the application's start-up (fuzzers, tests), through
// the same call.
#pragma once

#include <memory>

#include "app/modelview/runcontext.h"
#include "platform/application/document.h"
#include "platform/base/string.h"

class CKorvantaModel;
class CMacKorvantaView;
class CToolManager;
class CViewDefinition;
class ISketchView;
namespace platform
{
class Window;
} // namespace platform

class DocumentWindowController : public platform::WindowController
{
public:
    using Maker = std::unique_ptr<DocumentWindowController> (*)(const RunContext& run);
    using ViewDefinitionMaker = CViewDefinition (*)(const CKorvantaModel* pModel);
    // The model window's class, as the application registers it: how a controller is made, and the
    // view definition of a window built now for a model.
    static void install(Maker maker, ViewDefinitionMaker firstViewDefinition);
    // A new controller for a document of the run, not yet any document's.
    static std::unique_ptr<DocumentWindowController> make(const RunContext& run);
    // What a document without a window prints.
    static CViewDefinition firstViewDefinition(const CKorvantaModel* pModel);

    virtual platform::Window* window() const = 0;
    platform::Window* documentWindow() const override { return window(); }
    virtual void showWindow() = 0;
    virtual bool adjustFrame() = 0;
    virtual platform::String windowTitleForDocumentDisplayName(const platform::String& displayName) const = 0;
    virtual void windowWillClose() = 0;
    virtual CKorvantaModel* getModel() const = 0;
    virtual ISketchView* GetView() const = 0;
    virtual CMacKorvantaView* GetMacView() const = 0;
    virtual void invalidateView() = 0;
    virtual void setToolManager(CToolManager* pManager) = 0;
};
