/*
 * Gathers the descriptions of the pictures that the picture-reading scope holds for the document's
 * model into one text and hands it to a single alert.
 */
#include "app/documents/droppedpictures.h"

#include "app/documents/korvantadocument.h"
#include "app/modelview/documentwindowcontroller.h"
#include "foundation/CString.h"
#include "model/materials/picturereadscope.h"
#include "model/root/korvantamodel.h"
#include "platform/application/alert.h"
#include "platform/views/window.h"

void ShowDroppedPictures(KorvantaDocument& document)
{
    const std::vector<CDroppedPicture>& dropped = CPictureReadScope::GetDroppedPictures(document.GetModel());
    if (dropped.empty())
        return;
    CString text;
    for (const CDroppedPicture& picture : dropped)
    {
        // The break goes in before each further description, so two pictures give two lines and no
        // empty line at the end.
        if (!text.IsEmpty())
            text += u"\n";
        text += picture.Describe();
    }
    platform::AlertRequest request;
    request.title = platform::String(u"Korvanta");
    request.message = platform::String(static_cast<LPCTSTR>(text));
    DocumentWindowController* pController = document.firstWindowController();
    platform::runAlertSheet(pController != nullptr ? pController->window() : nullptr, request, nullptr);
}
