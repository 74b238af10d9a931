/*
 * Writes a picture as an element holding a reference id and a file name, with the pixels saved as
 * a separate file, and reads it back. The current DocumentPersister holds the state both
 * directions depend on: it hands out ids while saving and remembers the result for each id while
 * reading. Without a current persister no image element is written and reading gives null. The
 * list functions only wrap the single-element ones in an outer element.
 */
#include "model/materials/imagexml.h"

#include "foundation/pathutils.h"
#include "model/materials/dib.h"
#include "model/root/korvantamodel.h"
#include "xml/documentpersister.h"
#include "xml/stringconversion.h"
#include "xml/xmlio.h"

using tavrel::DocumentPersister;

namespace
{

const ustring kId("id");
const ustring kPath("path");

// Joins the owner's namespace and the local name with a colon: "urn:x" and "image" give
// "urn:x:image".
ustring ListName(const tavrel::XMLClassInfo& owner, const char* local)
{
    return ustring(owner.namespaceURI) + ustring(":") + ustring(local);
}

} // namespace

void WriteImageXML(tavrel::IXMLOutput& output, const ustring& elementName, CDib* pDib,
                   const ustring& fileName)
{
    DocumentPersister* persister = DocumentPersister::GetCurrent();
    if (persister == nullptr || !output.BeginElement(elementName))
        return;
    bool isNew = false;
    // Only a reference reported as new leads to a save below; a picture already registered just
    // gets another element with its id and name.
    unsigned id = persister->AddReference(pDib, &isNew, fileName);
    ustring name = persister->GetReferenceFileName(id);
    ustring path = tavrel::utils::CombinePath(persister->GetRefAttributeName(), name);
    output.SetAttribute(kId, id);
    output.SetAttribute(kPath, name);
    // A picture that cannot be saved leaves the package without its file; readers then get no image.
    if (isNew && pDib != nullptr && !name.empty())
        pDib->SaveToFile(UStringToCString(path));
    output.EndElement(elementName);
}

CDib* ReadImageXML(tavrel::IXMLInput& input)
{
    DocumentPersister* persister = DocumentPersister::GetCurrent();
    if (persister == nullptr)
        return nullptr;
    unsigned int id = 0;
    bool hasId = input.GetAttribute(kId, id);
    if (hasId)
    {
        if (void* known = persister->GetReadReference(id))
            return static_cast<CDib*>(known);
        // An id read before without success stays without image.
        if (persister->HasReadReference(id))
            return nullptr;
    }
    ustring name;
    input.GetAttribute(kPath, name);
    CDib* pDib = nullptr;
    // The name comes from the package: only a plain file name inside the reference folder is taken.
    if (!name.empty() && name.find(u'/') == ustring::npos && name != ustring("..") && name != ustring("."))
    {
        ustring path = tavrel::utils::CombinePath(persister->GetRefAttributeName(), name);
        pDib = new CDib;
        if (!pDib->LoadFromFile(UStringToCString(path)))
        {
            delete pDib;
            pDib = nullptr;
        }
    }
    if (pDib != nullptr)
    {
        // An identical picture of the model replaces the fresh copy. This comes before the id is
        // recorded, or later elements with the same id would be given the deleted copy.
        if (CKorvantaModel* pModel = CKorvantaModel::GetActiveModel())
        {
            if (CDib* pShared = pModel->FindSharedDib(pDib))
            {
                delete pDib;
                pDib = pShared;
            }
        }
    }
    // A failed load is recorded too, as null, so the next element with this id returns early
    // instead of trying the file again.
    if (hasId)
        persister->SetReadReference(id, pDib);
    return pDib;
}

CDib* ReadImageElementXML(tavrel::IXMLInput& input, const ustring& elementName)
{
    if (!input.BeginElement(elementName))
        return nullptr;
    CDib* pDib = ReadImageXML(input);
    input.EndElement(elementName);
    return pDib;
}

void WriteImagesXML(tavrel::IXMLOutput& output, const tavrel::XMLClassInfo& owner, CDib* pDib,
                    const ustring& fileName)
{
    ustring outer = ListName(owner, "images");
    if (!output.BeginElement(outer))
        return;
    WriteImageXML(output, ListName(owner, "image"), pDib, fileName);
    output.EndElement(outer);
}

CDib* ReadImagesXML(tavrel::IXMLInput& input, const tavrel::XMLClassInfo& owner)
{
    ustring outer = ListName(owner, "images");
    if (!input.BeginElement(outer))
        return nullptr;
    CDib* pDib = ReadImageElementXML(input, ListName(owner, "image"));
    input.EndElement(outer);
    return pDib;
}
