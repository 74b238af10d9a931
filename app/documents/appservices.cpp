/*
 * These free functions give other code a way to the open documents without holding on to the
 * controllers. Some go through the shared controller's currentDocument(), which is null while the
 * application is inactive; the model lookups walk the platform controller's document list and
 * compare models. Nothing is kept here, so a returned pointer is borrowed and must not outlive its
 * document.
 */
#include "app/documents/appservices.h"

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelview/documentwindowcontroller.h"
#include "foundation/CString.h"
#include "foundation/filepath.h"
#include "model/root/korvantamodel.h"
#include "platform/application/document.h"

BOOL OpenDocumentAtPath(LPCTSTR path)
{
    // The null test has to come first, because path[0] reads through the pointer.
    if (path == nullptr || path[0] == 0)
        return FALSE;
    // A file that is already open counts as success too: the controller answers its existing
    // document.
    return KorvantaDocumentController::shared().openDocumentWithContentsOfFile(PathFromCString(path), true) !=
                   nullptr
               ? TRUE
               : FALSE;
}

CMacKorvantaDoc* GetActiveDocument()
{
    KorvantaDocument* pDocument = KorvantaDocumentController::shared().currentDocument();
    return pDocument != nullptr ? pDocument->GetDoc() : nullptr;
}

void SetCurrentDocumentModified()
{
    if (KorvantaDocument* pDocument = KorvantaDocumentController::shared().currentDocument())
        pDocument->updateChangeCount(platform::kChangeDone);
}

void SetActiveDocumentModified(BOOL bModified)
{
    if (bModified)
        SetCurrentDocumentModified();
}

void FillDynamicMenu(CKorvantaMenuMac*) {}

KorvantaDocument* FindKorvantaDocumentForModel(CKorvantaModel* pModel)
{
    if (pModel == nullptr)
        pModel = CKorvantaModel::GetActiveModel();
    // Still null means no model is active; going on could match a document whose GetModel() is
    // null.
    if (pModel == nullptr)
        return nullptr;
    for (platform::Document* pDocument : platform::DocumentController::shared().documents())
    {
        KorvantaDocument* pKorvanta = dynamic_cast<KorvantaDocument*>(pDocument);
        if (pKorvanta != nullptr && pKorvanta->GetModel() == pModel)
            return pKorvanta;
    }
    return nullptr;
}

ISketchView* FindViewForModel(CKorvantaModel* pModel)
{
    // Null must stop here, since FindKorvantaDocumentForModel would turn it into the active model.
    if (pModel == nullptr)
        return nullptr;
    KorvantaDocument* pDocument = FindKorvantaDocumentForModel(pModel);
    if (pDocument == nullptr)
        return nullptr;
    // The first model window that has a view wins.
    for (platform::WindowController* pController : pDocument->windowControllers())
        if (auto* pWindow = dynamic_cast<DocumentWindowController*>(pController))
            if (pWindow->GetView() != nullptr)
                return pWindow->GetView();
    return nullptr;
}

CMacKorvantaView* GetActiveMacView()
{
    KorvantaDocument* pDocument = KorvantaDocumentController::shared().currentDocument();
    DocumentWindowController* pController =
        pDocument != nullptr ? pDocument->firstWindowController() : nullptr;
    return pController != nullptr ? pController->GetMacView() : nullptr;
}
