/*
 * Keeps the model's table of shared fonts and hands each change made through AddFont and
 * RemoveFont to the open undo operation. Add and Remove touch just the table and the parent link;
 * the recording pair is built on them. Two lists carry the fonts: the table itself, and the
 * retired fonts, which wait for the manager's destructor. Reading an archive sets the old table
 * aside, fills a new one and then takes back the old fonts still referenced. The validity check
 * recounts the users found in the model and compares them with the table and with the fonts' own
 * reference counts.
 */
#include "model/text/fontmanager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "geometry/tolerance.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/entity/entityset.h"
#include "model/root/korvantamodel.h"
#include "model/text/dimension.h"
#include "model/text/dimensionstyle.h"
#include "model/text/font.h"
#include "model/text/text.h"
#include "model/text/textstyle.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "model/undo/versioninfo.h"

IMPLEMENT_SERIAL(CFontManager, CEntity, VERSIONABLE_SCHEMA | 0)

namespace
{

// The open operation while undo records, else null.
CUndoOperation* OpenFontOperation(const CEntity* pEntity)
{
    return g_bUndoRecording ? pEntity->GetUndoOperation() : nullptr;
}

// Walks the manager's live list by index, not a copy, so it must not outlive the manager. Removing
// an entry during the walk shifts the rest: after the first of three fonts is returned the index
// is 1, and removing that font makes Next return the third and pass over the second.
class CFontIterator : public IEntityIterator
{
public:
    explicit CFontIterator(const std::vector<CKvFont*>& fonts) : m_fonts(fonts), m_index(0) {}
    void Reset() override { m_index = 0; }
    bool Next(CEntity*& out) override
    {
        if (m_index >= m_fonts.size())
        {
            out = nullptr;
            return false;
        }
        out = m_fonts[m_index++];
        return true;
    }

private:
    const std::vector<CKvFont*>& m_fonts;
    size_t m_index;
};

void CountFont(CKvFont* pFont, CFontUseCounts& counts)
{
    // A missing key starts at 0, so the first use makes it 1. Nulls are dropped here, which lets
    // callers pass a getter's result straight in and keeps null keys out of the map.
    if (pFont != nullptr)
        ++counts[pFont];
}

} // namespace

bool CFontIdOrder::operator()(const CKvFont* a, const CKvFont* b) const
{
    // Null ranks as id 0 and is not dereferenced. Ids 7 and -7 compare alike here, so a font whose
    // id merely changes sign keeps its place in a map.
    const int idA = a != nullptr ? std::abs(a->GetId()) : 0;
    const int idB = b != nullptr ? std::abs(b->GetId()) : 0;
    if (idA != idB)
        return idA < idB;
    return a < b;
}

CFontManager* GetActiveFontManager()
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    return pModel != nullptr ? pModel->m_pFontManager : nullptr;
}

CFontManager::CFontManager() : m_pModel(nullptr) {}

CFontManager::CFontManager(CKorvantaModel* pModel) : m_pModel(pModel) {}

CFontManager::~CFontManager()
{
    m_fonts.clear();
    for (CKvFont* pFont : m_retired)
        delete pFont;
}

CKorvantaModel* CFontManager::GetModel() const
{
    // A manager made by the default constructor has no model pointer and falls back on the
    // entity's own lookup.
    return m_pModel != nullptr ? m_pModel : CEntity::GetModel();
}

bool CFontManager::Contains(CEntity* pEntity) const
{
    auto* pFont = dynamic_cast<CKvFont*>(pEntity);
    if (pFont == nullptr)
    {
        KV_ASSERT(pFont);
        return false;
    }
    return std::find(m_fonts.begin(), m_fonts.end(), pFont) != m_fonts.end();
}

void CFontManager::Add(CEntity* pEntity)
{
    auto* pAddThisFont = dynamic_cast<CKvFont*>(pEntity);
    if (pAddThisFont == nullptr)
    {
        KV_ASSERT(pAddThisFont);
        return;
    }
    // The parent is set before the duplicate test, so adding a font already listed renews its
    // parent without a second entry.
    pAddThisFont->SetParent(this);
    if (std::find(m_fonts.begin(), m_fonts.end(), pAddThisFont) == m_fonts.end())
        m_fonts.push_back(pAddThisFont);
    // A retired font that undo brings back belongs to the table again.
    m_retired.erase(std::remove(m_retired.begin(), m_retired.end(), pAddThisFont), m_retired.end());
}

bool CFontManager::Remove(CEntity* pEntity)
{
    auto* pRemoveThisFont = dynamic_cast<CKvFont*>(pEntity);
    if (pRemoveThisFont == nullptr)
    {
        KV_ASSERT(pRemoveThisFont);
        return false;
    }
    auto found = std::find(m_fonts.begin(), m_fonts.end(), pRemoveThisFont);
    if (found == m_fonts.end())
        return false;
    m_fonts.erase(found);
    // With the parent cleared, another table can take the font: Serialize refuses fonts whose
    // parent is a different one.
    pRemoveThisFont->SetParent(nullptr);
    return true;
}

bool CFontManager::RemoveFont(CKvFont* pFont)
{
    // Removal comes first, so a font that is not in the table leaves no undo record.
    if (!Remove(pFont))
        return false;
    if (CUndoOperation* pOperation = OpenFontOperation(this))
        pOperation->RecordRemove(pFont, this);
    return true;
}

void CFontManager::AddFont(CKvFont* pFont)
{
    if (pFont == nullptr)
        return;
    // Recorded before the font enters the table, whereas RemoveFont records after it has left: in
    // both cases the operation is called while a newly added or just removed font is outside the
    // table.
    if (CUndoOperation* pOperation = OpenFontOperation(this))
        pOperation->RecordAdd(pFont, this);
    Add(pFont);
}

void CFontManager::Retire(CKvFont* pFont)
{
    // A second entry for the same font would make the destructor delete it twice.
    if (pFont == nullptr || std::find(m_retired.begin(), m_retired.end(), pFont) != m_retired.end())
        return;
    // Remove merely returns false for a font that has already left the table, so such a font can
    // still be retired.
    Remove(pFont);
    m_retired.push_back(pFont);
}

void CFontManager::EraseAll()
{
    std::vector<CKvFont*> fonts;
    // The table is empty before the first Erase, so a removal triggered from there finds nothing
    // to take out and cannot disturb this loop.
    fonts.swap(m_fonts);
    for (CKvFont* pFont : fonts)
        pFont->Erase();
}

CEntity* CFontManager::GetAt(int index) const
{
    // The unsigned cast folds both bounds into one test: -1 becomes 4294967295 and fails like an
    // index past the end.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(GetCount()))
    {
        KV_ASSERT(0);
        return nullptr;
    }
    return m_fonts[static_cast<size_t>(index)];
}

IEntityIterator* CFontManager::CreateIterator() const
{
    return new CFontIterator(m_fonts);
}

CKvFont* CFontManager::GetFont(const CString& face, bool bItalic, bool bBold, int points, int textCacheKind,
                               bool bWorld, double worldSize)
{
    for (CKvFont* pFont : m_fonts)
    {
        // The world size is compared even when bWorld is false, so two point-sized fonts that
        // differ just in their stored world size remain separate objects.
        if (pFont->GetFaceName().CompareNoCase(face) == 0 && pFont->IsItalic() == bItalic &&
            pFont->IsBold() == bBold && pFont->GetPointSize() == points &&
            pFont->GetTextCacheKind() == textCacheKind && pFont->IsWorld() == bWorld &&
            std::fabs(pFont->GetWorldSize() - worldSize) < tavrel::geometry::g_lengthTolerance)
            return pFont;
    }
    auto* pFont = new CKvFont;
    // Attributes and cache kind are complete before the font is listed, so the next lookup with
    // the same values finds this one. Until a style, text or dimension takes it up,
    // CheckOwnValidity counts it as unused.
    pFont->Set(face, bItalic, bBold, points, bWorld, worldSize);
    pFont->SetTextCacheKind(textCacheKind);
    AddFont(pFont);
    return pFont;
}

void CFontManager::ReleaseGLResources()
{
    for (CKvFont* pFont : m_fonts)
        pFont->InvalidateMetrics();
}

void CFontManager::SetFontsParent()
{
    for (CKvFont* pFont : m_fonts)
        pFont->SetParent(this);
}

void CFontManager::RemoveAllFonts()
{
    // Drops the pointers alone: unlike EraseAll, no font is erased, no parent is cleared and
    // nothing is recorded.
    m_fonts.clear();
}

void CFontManager::CopyFontList(const CFontManager& other)
{
    // Copies pointers, not fonts, so both tables now list the same objects. Their parents are
    // unchanged until SetFontsParent is called on this table.
    m_fonts = other.m_fonts;
}

void CFontManager::Erase()
{
    EraseAll();
    CEntity::Erase();
}

void CFontManager::Serialize(CArchive& ar)
{
    CEntity::Serialize(ar);
    if (ar.IsStoring())
    {
        std::vector<CKvFont*> stored;
        // From 6000 on the table is written as it stands. Below that the list is rebuilt from the
        // users that count for version 5, which leaves out the screen font and the dimensions' own
        // fonts unless something else uses them. The map yields each font once, ordered by id.
        if (CVersionInfo::GetFileVersion() >= 6000)
        {
            stored = m_fonts;
        }
        else
        {
            CFontUseCounts counts;
            CountFontUsers(GetModel(), 5, counts);
            for (const auto& entry : counts)
                stored.push_back(entry.first);
        }
        ar << static_cast<LONG>(stored.size());
        for (CKvFont* pFont : stored)
            ar.WriteObject(pFont);
        return;
    }
    // The fonts the table held before are not left without an owner, also when the read fails
    // further on: they are the table's again then, beside those read.
    std::vector<CKvFont*> previous;
    previous.swap(m_fonts);
    struct CPreviousFonts
    {
        CFontManager& manager;
        std::vector<CKvFont*>& fonts;
        ~CPreviousFonts()
        {
            for (CKvFont* pFont : fonts)
                manager.Add(pFont);
        }
    } keepOnFailure{*this, previous};
    LONG count = 0;
    ar >> count;
    if (count < 0)
        AfxThrowArchiveException(CArchiveException::badIndex);
    for (LONG i = 0; i < count; ++i)
    {
        CKvFont* pFont = nullptr;
        ar >> pFont;
        if (pFont == nullptr)
            continue;
        // A font belongs to one table, which erases it: one claimed by another would go twice.
        if (pFont->GetParent() != nullptr && pFont->GetParent() != this)
            AfxThrowArchiveException(CArchiveException::generic);
        if (CUndoOperation* pOperation = OpenFontOperation(this))
            pOperation->RecordAdd(pFont, this);
        Add(pFont);
    }
    // A dropped font that styles or texts still hold stays in the table for them; the others go.
    std::vector<CKvFont*> dropped;
    // This swap empties previous, which disarms keepOnFailure: its destructor then has nothing
    // left to add back.
    dropped.swap(previous);
    for (CKvFont* pFont : dropped)
    {
        // A font that was read back into the table is in both lists and must not be erased below.
        if (std::find(m_fonts.begin(), m_fonts.end(), pFont) != m_fonts.end())
            continue;
        if (pFont->GetRefCount() > 0)
            Add(pFont);
        else
            pFont->Erase();
    }
}

// Counts users, not fonts: one font shared by the leader and two texts ends at 3. The counts are
// added to what the map already holds, so pass an empty map for a fresh total.
void CFontManager::CountFontUsers(CKorvantaModel* pModel, int version, CFontUseCounts& counts)
{
    if (pModel == nullptr)
    {
        KV_ASSERT(0);
        return;
    }
    if (CTextStyle* pStyle = pModel->m_pTextStyle)
    {
        if (pStyle->HasLeaderFont())
        {
            CountFont(pStyle->GetLeaderFont(), counts);
            if (version > 5)
                CountFont(pStyle->GetScreenFont(), counts);
        }
    }
    if (CDimensionStyle* pStyle = pModel->m_pDimStyle)
        if (pStyle->HasFont())
            CountFont(pStyle->GetFont(), counts);
    CComponent* pRoot = pModel->GetRootComponent();
    if (pRoot == nullptr)
        return;
    // Component definitions are walked beside the root, not their placed instances, so a text
    // inside a definition counts once.
    std::vector<CComponent*> containers{pRoot};
    for (CComponentDefinition* pDefinition : pRoot->GetDefinitionsInOrder())
        containers.push_back(pDefinition);
    for (CComponent* pContainer : containers)
    {
        // Texts and dimensions are annotations, which each container also lists apart: walking that
        // list meets every one of them without fetching each face and edge of the model.
        for (CEntity* pEntity : pContainer->GetAnnotations())
        {
            const int type = pEntity->GetEntityType();
            if (type == KVR_Text)
            {
                if (auto* pText = dynamic_cast<CText*>(pEntity);
                    pText != nullptr && pText->GetFont() != nullptr)
                    CountFont(pText->GetFont(), counts);
            }
            else if ((type == KVR_DimensionLinear || type == KVR_DimensionRadial) && version >= 6)
            {
                // Only a font the dimension holds a reference on; one without uses the style's, which the
                // style has counted already.
                if (auto* pDimension = dynamic_cast<CDimension*>(pEntity);
                    pDimension != nullptr && pDimension->GetOwnFont() != nullptr)
                    CountFont(pDimension->GetOwnFont(), counts);
            }
        }
    }
}

// Returns 3 at the first entry that is null or not a font, since the later passes dereference the
// entries; 1 when a problem stays unfixed; else 0. Repairs are made in mode 1, while other modes
// just count and report.
int CFontManager::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    int status = 0;
    for (int i = GetCount() - 1; i >= 0; --i)
    {
        CKvFont* pFont = m_fonts[static_cast<size_t>(i)];
        if (pFont == nullptr || !pFont->IsKindOf(RUNTIME_CLASS(CKvFont)))
        {
            AppendToMessageLog(21784u, i, static_cast<LPCTSTR>(GetEntityDescription(this)));
            StoreStatus(pFont, 3, pStatuses);
            return SetValidityStatus(this, 3, pStatuses);
        }
    }
    CKorvantaModel* pModel = GetModel();
    if (pModel == nullptr)
    {
        KV_ASSERT(0);
        return 0;
    }
    CFontUseCounts counts;
    CountFontUsers(pModel, 6, counts);
    const bool bRepair = mode == 1;
    int unused = 0, wrongCounts = 0, missing = 0;
    // A copy is walked because RemoveFont takes entries out of m_fonts during the loop.
    const std::vector<CKvFont*> fonts = m_fonts;
    for (CKvFont* pFont : fonts)
    {
        auto found = counts.find(pFont);
        const int used = found != counts.end() ? found->second : 0;
        // Matched entries leave the map, so what remains after the loop is the fonts in use that
        // the table does not list.
        if (found != counts.end())
            counts.erase(found);
        if (used == 0)
        {
            ++unused;
            if (bRepair && RemoveFont(pFont))
                pFont->Erase();
            continue;
        }
        // With three users found and a stored count of 2, the font is given 3 in repair mode.
        if (pFont->GetRefCount() != used)
        {
            ++wrongCounts;
            if (bRepair)
                pFont->SetRefCount(used);
        }
    }
    for (const auto& entry : counts)
    {
        ++missing;
        if (bRepair)
        {
            entry.first->SetRefCount(entry.second);
            AddFont(entry.first);
        }
    }
    bool bUnfixed = false;
    // Logs one message for each kind of problem with its number of cases. A single kind that
    // ReportValidityFix does not accept as fixed is enough to make the status 1.
    const auto report = [&](UINT message, int found)
    {
        if (found == 0)
            return;
        AppendToMessageLog(message, found);
        if (!ReportValidityFix(this, mode))
            bUnfixed = true;
    };
    report(21923u, unused);
    report(21924u, wrongCounts);
    report(21925u, missing);
    status = bUnfixed ? 1 : 0;
    return status != 0 ? SetValidityStatus(this, status, pStatuses) : 0;
}
