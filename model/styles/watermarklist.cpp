/*
 * Keeps an ordered list of pointers to screen images, manages the references it holds on them, and
 * moves the list to and from XML. Add files an image on one side or the other of a null entry, and
 * that null is stored as an entry with a reserved name. ReadXML gets its entries from
 * ReadWatermarkXML, which hands back either a fresh object or an equal one from the active model's
 * manager; the list adds its own reference in both cases. Reading therefore needs an active model,
 * and a list that starts out empty.
 */
#include "model/styles/watermarklist.h"

#include <algorithm>

#include "foundation/cexception.h"
#include "foundation/fileutils.h"
#include "foundation/pathutils.h"
#include "model/materials/dib.h"
#include "model/materials/imagexml.h"
#include "model/styles/watermark.h"
#include "model/styles/watermarkmanager.h"
#include "model/undo/undomanager.h"
#include "xml/documentpersister.h"
#include "xml/stringconversion.h"
#include "xml/xmlnamespaces.h"

namespace
{

// Stands in the name attribute for the null divider and is the one attribute such an entry has.
// ReadWatermarkXML compares with it before asking for the others, so with a different text the
// dividers in stored packages would be taken for images and fail on the missing info_found.
const char16_t kModelSpace[] = u"<MODEL SPACE>";

ustring ListElement(const char* local)
{
    return ustring(korvanta::kWatermarkListNamespace) + ustring(":") + ustring(local);
}

} // namespace

tavrel::XMLClassInfo CWatermarkList::classInfo("CWatermarkList", "wmlist", korvanta::kWatermarkListNamespace,
                                               &CWatermarkList::CreateObject);

tavrel::IXMLSerializableObject* CWatermarkList::CreateObject()
{
    return new CWatermarkList;
}

CWatermarkList::CWatermarkList() = default;

// Delegates so that the copy takes references of its own. With the pointers alone copied, two
// lists would release the same reference in Clear.
CWatermarkList::CWatermarkList(const CWatermarkList& other) : CWatermarkList(other.m_watermarks) {}

CWatermarkList::CWatermarkList(const std::vector<CWatermark*>& list) : m_watermarks(list)
{
    for (CWatermark* pWatermark : m_watermarks)
        if (pWatermark != nullptr)
            pWatermark->AddRef();
}

CWatermarkList::~CWatermarkList()
{
    Clear();
}

CWatermark* CWatermarkList::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_watermarks[static_cast<size_t>(index)];
}

bool CWatermarkList::Contains(CWatermark* pWatermark) const
{
    return pWatermark != nullptr &&
           std::find(m_watermarks.begin(), m_watermarks.end(), pWatermark) != m_watermarks.end();
}

// The list's reference goes with the entry, so the caller must not use the pointer after a true
// result unless it holds a reference itself. The divider stays: [A, null] becomes [null], which
// Add can build on.
bool CWatermarkList::Remove(CWatermark* pWatermark)
{
    // A null argument is sent straight to end(), since a search for null would find the divider
    // and erase it.
    auto found = pWatermark != nullptr ? std::find(m_watermarks.begin(), m_watermarks.end(), pWatermark)
                                       : m_watermarks.end();
    if (found == m_watermarks.end())
        return false;
    m_watermarks.erase(found);
    pWatermark->Release();
    return true;
}

// Puts the image at the end of its group, chosen by bBackground and not by the image's own flag.
// From an empty list, background A, overlay B and background C give [A, null], then [A, null, B],
// then [A, C, null, B].
void CWatermarkList::Add(CWatermark* pWatermark, bool bBackground)
{
    if (pWatermark == nullptr)
        return;
    for (CWatermark* pEntry : m_watermarks)
    {
        if (pEntry == nullptr)
            continue;
        // The test covers both groups, so an equivalent overlay also keeps a background image out.
        if (pEntry->IsEquivalent(pWatermark))
            return;
        if (pEntry->GetName().CompareNoCase(pWatermark->GetName()) == 0)
        {
            if (CWatermarkManager* pManager = GetActiveWatermarkManager())
            {
                // The new name goes to the caller's object itself, so its other holders see it
                // too. The number is chosen against the manager's names; without an active manager
                // the name stays as it is.
                CUndoSuspend suspend;
                pWatermark->SetName(pManager->MakeUniqueWatermarkName(pWatermark->GetName()));
            }
        }
    }
    bool bInserted = false;
    if (!bBackground)
    {
        if (m_watermarks.empty())
            m_watermarks.push_back(nullptr);
        m_watermarks.push_back(pWatermark);
        bInserted = true;
    }
    else if (m_watermarks.empty())
    {
        m_watermarks.push_back(pWatermark);
        m_watermarks.push_back(nullptr);
        bInserted = true;
    }
    else
    {
        // Inserting at the divider makes the image the last of the background group. A non-empty
        // list with no null has no such place: nothing is inserted, and bInserted stays false so
        // that no reference is taken.
        auto divider = std::find(m_watermarks.begin(), m_watermarks.end(), nullptr);
        if (divider != m_watermarks.end())
        {
            m_watermarks.insert(divider, pWatermark);
            bInserted = true;
        }
    }
    if (bInserted)
        pWatermark->AddRef();
}

void CWatermarkList::AddAll(const CWatermarkList* pOther)
{
    if (pOther == nullptr || pOther == this)
        return;
    // Entries before the first null are background, those after it overlays: [A, null, B] calls
    // Add(A, true) and Add(B, false). The null is not passed on, as Add makes a divider when it
    // starts an empty list.
    bool bBackground = true;
    for (CWatermark* pEntry : pOther->m_watermarks)
    {
        if (pEntry == nullptr)
            bBackground = false;
        else
            Add(pEntry, bBackground);
    }
}

void CWatermarkList::Clear()
{
    // Emptied first: a release may erase a screen image whose holders look at this list.
    std::vector<CWatermark*> entries;
    entries.swap(m_watermarks);
    for (CWatermark* pWatermark : entries)
        if (pWatermark != nullptr)
            pWatermark->Release();
}

// Compares content and position, so [A, null] and [null, A] differ although they hold the same
// image.
bool CWatermarkList::IsEqual(const CWatermarkList& other) const
{
    if (GetCount() != other.GetCount())
        return false;
    for (size_t i = 0; i < m_watermarks.size(); ++i)
    {
        CWatermark* pMine = m_watermarks[i];
        CWatermark* pTheirs = other.m_watermarks[i];
        if ((pMine == nullptr) != (pTheirs == nullptr))
            return false;
        if (pMine != nullptr && !pMine->IsEquivalent(pTheirs))
            return false;
    }
    return true;
}

const tavrel::XMLClassInfo* CWatermarkList::GetXMLClassInfo()
{
    return &classInfo;
}

bool CWatermarkList::WriteXML(tavrel::IXMLOutput& out)
{
    // Counts the divider and is written for an empty list too, since ReadXML fails without it. [A,
    // null, B] gives count 3 and three screenimage elements.
    out.SetAttribute(ustring("count"), GetCount());
    if (GetCount() > 0)
    {
        const ustring images = ListElement("screenimages");
        const ustring image = ListElement("screenimage");
        out.BeginElement(images);
        for (CWatermark* pWatermark : m_watermarks)
        {
            out.BeginElement(image);
            WriteWatermarkXML(out, pWatermark);
            out.EndElement(image);
        }
        out.EndElement(images);
    }
    return true;
}

// On a broken entry the ones read before it stay in the list with their references, which Clear or
// the destructor gives back.
bool CWatermarkList::ReadXML(tavrel::IXMLInput& in)
{
    if (GetActiveWatermarkManager() == nullptr)
        return false;
    int count = 0;
    if (!in.GetAttribute(ustring("count"), count) || count < 0)
        return false;
    const ustring images = ListElement("screenimages");
    const ustring image = ListElement("screenimage");
    if (in.BeginElement(images))
    {
        if (in.BeginElement(image))
        {
            do
            {
                bool ok = false;
                CWatermark* pWatermark = ReadWatermarkXML(in, ok);
                if (!ok)
                    return false;
                if (pWatermark != nullptr)
                    pWatermark->AddRef();
                m_watermarks.push_back(pWatermark);
            } while (in.NextElement());
            in.EndElement(image);
        }
        in.EndElement(images);
    }
    // Measured against the whole list, not just the entries read: a list that held one entry
    // before and reads three has 4 against a count of 3 and fails.
    if (count != GetCount())
    {
        KV_ASSERT(count == GetCount());
        return false;
    }
    return true;
}

void WriteWatermarkXML(tavrel::IXMLOutput& out, CWatermark* pWatermark)
{
    if (pWatermark == nullptr)
    {
        out.SetAttribute(ustring("name"), ustring(kModelSpace));
        return;
    }
    CString fileName;
    bool bFound = false;
    CTime modified;
    pWatermark->GetFileInfo(fileName, bFound, modified);
    out.SetAttribute(ustring("name"), CStringToUString(pWatermark->GetName()));
    out.SetAttribute(ustring("info_found"), bFound);
    out.SetAttribute(ustring("info_filename"), CStringToUString(fileName));
    out.SetAttribute(ustring("info_time"), static_cast<long>(modified.GetTime()));
    out.SetAttribute(ustring("position"), pWatermark->GetPosition());
    out.SetAttribute(ustring("tiled"), pWatermark->IsTiled());
    out.SetAttribute(ustring("stretched"), pWatermark->IsStretched());
    out.SetAttribute(ustring("maintainAR"), pWatermark->GetMaintainAspectRatio());
    out.SetAttribute(ustring("background"), pWatermark->IsBackground());
    out.SetAttribute(ustring("intensForAlpha"), pWatermark->GetIntensityForAlpha());
    out.SetAttribute(ustring("alphaScale"), pWatermark->GetAlphaScale());
    out.SetAttribute(ustring("scale"), pWatermark->GetScale());

    // The package keeps the picture under the name it came from, unless that format cannot hold it.
    ustring name = tavrel::utils::GetFileName(CStringToUString(fileName), true);
    CDib* pDib = pWatermark->GetDib();
    // The extension decides: logo.abc keeps its name if the picture can be saved that way and
    // becomes logo.png if not. The info_filename attribute holds the original name in either case.
    if (pDib != nullptr && !pDib->CanSaveAs(UStringToCString(tavrel::utils::GetExtension(name))))
        name = tavrel::utils::AppendExtension(tavrel::utils::GetFileName(CStringToUString(fileName), false),
                                              ustring("png"));
    ustring path;
    if (tavrel::DocumentPersister* pPersister = tavrel::DocumentPersister::GetCurrent())
        path = tavrel::utils::CombinePath(pPersister->GetReferenceFolder(), name);
    WriteImagesXML(out, CWatermarkList::classInfo, pDib, path);
}

// Takes no reference for the caller and does not add a new image to the manager. Whoever keeps the
// pointer must call AddRef, as ReadXML does, and must not simply delete it, because it may be one
// the manager already holds.
CWatermark* ReadWatermarkXML(tavrel::IXMLInput& in, bool& ok)
{
    ok = false;
    CWatermarkManager* pManager = GetActiveWatermarkManager();
    if (pManager == nullptr)
        AfxAssertFailedLine(__FILE__, __LINE__, "pWM");
    ustring name;
    if (!in.GetAttribute(ustring("name"), name))
        return nullptr;
    if (name == ustring(kModelSpace))
    {
        ok = true;
        return nullptr;
    }
    bool bFound = false, bTiled = false, bStretched = false, bMaintain = false, bBackground = false,
         bIntensity = false;
    ustring fileName;
    long time = 0;
    int position = 0;
    double alphaScale = 0, scale = 0;
    // Every attribute here is required. They are read before the picture and the object are made,
    // so this exit has nothing to undo.
    if (!in.GetAttribute(ustring("info_found"), bFound) ||
        !in.GetAttribute(ustring("info_filename"), fileName) ||
        !in.GetAttribute(ustring("info_time"), time) || !in.GetAttribute(ustring("position"), position) ||
        !in.GetAttribute(ustring("tiled"), bTiled) || !in.GetAttribute(ustring("stretched"), bStretched) ||
        !in.GetAttribute(ustring("maintainAR"), bMaintain) ||
        !in.GetAttribute(ustring("background"), bBackground) ||
        !in.GetAttribute(ustring("intensForAlpha"), bIntensity) ||
        !in.GetAttribute(ustring("alphaScale"), alphaScale) || !in.GetAttribute(ustring("scale"), scale))
        return nullptr;

    CUndoSuspend suspend;
    CDib* pDib = ReadImagesXML(in, CWatermarkList::classInfo);
    CString file = UStringToCString(fileName);
    auto* pWatermark = new CWatermark;
    pWatermark->SetName(UStringToCString(name));
    // A package whose picture is missing or unreadable gives a screen image without one, as a new one
    // is: a damaged file, not a failed check of the program's.
    if (pDib != nullptr)
        pWatermark->SetDib(pDib);
    pWatermark->SetFileName(file);
    pWatermark->SetFileInfo(file, bFound, CTime(static_cast<time_t>(time)));
    pWatermark->SetPosition(position);
    pWatermark->SetTiled(bTiled);
    pWatermark->SetStretched(bStretched);
    pWatermark->SetMaintainAspectRatio(bMaintain);
    pWatermark->SetBackground(bBackground);
    pWatermark->SetIntensityForAlpha(bIntensity);
    pWatermark->SetScale(scale);
    pWatermark->SetAlphaScale(alphaScale);

    if (pManager != nullptr)
    {
        CWatermark* pEqual = pManager->FindEqualWatermark(pWatermark);
        if (pEqual != nullptr && pEqual != pWatermark)
        {
            // The package's picture id must lead to a picture that lives on once ours goes with the copy.
            if (pDib != nullptr && pDib != pEqual->GetDib())
                if (tavrel::DocumentPersister* pPersister = tavrel::DocumentPersister::GetCurrent())
                    pPersister->ReplaceReadReference(pDib, pEqual->GetDib());
            delete pWatermark;
            ok = true;
            return pEqual;
        }
        // Reached only when no other equal image was found, so a name already in use belongs to a
        // different image: a package's Logo beside the model's own becomes Logo1, or the next free
        // number.
        if (pManager->FindWatermarkByName(pWatermark->GetName()) != nullptr)
            pWatermark->SetName(pManager->MakeUniqueWatermarkName(pWatermark->GetName()));
    }
    ok = true;
    return pWatermark;
}
