/*
 * Gives plain functions access to the shared document controller, which is asked again at each
 * call, so no document pointer is kept here and a change of current document needs no update.
 */
#include "app/shell/appservices.h"

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "foundation/CString.h"
#include "platform/application/document.h"

BOOL OpenDocumentAtPath(LPCTSTR path)
{
    // Null is tested before the first character is read; an empty path is refused as well, without
    // reaching the controller.
    if (path == nullptr || path[0] == 0)
        return FALSE;
    const std::string text = CString(path).ToUTF8();
    return KorvantaDocumentController::shared().openDocumentWithContentsOfFile(text, true) != nullptr ? TRUE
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
    // FALSE leaves an earlier modified mark standing; it does not clear it.
    if (bModified)
        SetCurrentDocumentModified();
}

void FillDynamicMenu(CKorvantaMenuMac*) {}
