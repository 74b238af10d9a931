// What describes a model file (GUID, thumbnail, description, preview, properties, length unit), read
// from the file's leading rows without building a model.
#include <memory>
#include <optional>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/cfile.h"
#include "foundation/damagedinputscope.h"
#include "foundation/optionsprovider.h"
#include "image/imagerep.h"
#include "model/components/componentbehavior.h"
#include "model/entity/attributecontainer.h"
#include "model/entity/attributenamed.h"
#include "model/materials/dib.h"
#include "model/options/optionsmanager.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelmetadata.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"

namespace
{

// String resource of the first unit name; the others follow in unit order.
constexpr UINT kFirstUnitName = 10067;

// The version number and model schema of the file, with its version map current until the scope ends.
struct CLeadingRows
{
    // Both numbers decide which rows a file has: m_v is compared with limits such as 1054 and
    // 1058, m_s with 3, 6, 17 and 20. A wrong value puts the later reads out of step with the
    // file.
    int64_t m_v = 0;
    UINT m_s = 0;
};

// Clears the current version map on every way out of a reader, exceptions and early returns
// included. It sets null and not the map that was current before, so these scopes must not be
// nested: the end of an inner one would leave the outer reader without a map.
class CCurrentMapScope
{
public:
    CCurrentMapScope() = default;
    ~CCurrentMapScope() { CVersionMap::SetCurrentMap(nullptr); }
    CCurrentMapScope(const CCurrentMapScope&) = delete;
    CCurrentMapScope& operator=(const CCurrentMapScope&) = delete;
};

// Reads rows 1 to 6; false for what is not a model or needs a newer program.
bool ReadLeadingRows(CArchive& ar, CLeadingRows& rows)
{
    if (!CKorvantaModel::ReadFileHeader(ar))
        return false;
    // The order is that of the file: the version number must be known before ReadToVersionMap,
    // which takes it as an argument.
    CVersionInfo version;
    version.Serialize(ar);
    rows.m_v = version.GetVersionNumber();
    // The GUID is read only to get past it; the readers that call this do not return it.
    CGuid guid;
    if (!CKorvantaModel::ReadToVersionMap(ar, rows.m_v, guid))
        return false;
    // The schema is looked up in the file's version map, so this must come after ReadToVersionMap.
    rows.m_s = CVersionMap::GetClassVersion(RUNTIME_CLASS(CKorvantaModel));
    return true;
}

void SkipReservedAndFamily(CArchive& ar, UINT s)
{
    // The values are read into one variable and dropped, only to move the archive on. Schema 6
    // skips nothing, schema 10 skips two values and schema 18 skips three.
    LONG value = 0;
    if (s > 6)
        ar >> value >> value;
    if (s > 17)
        ar >> value;
}

// A bitmap read for the caller alone.
CDib* ReadSummaryDib(CArchive& ar)
{
    return CDib::ReadOwned(ar);
}

// The file's attribute container, erased with its holder.
struct CReadAttributes
{
    explicit CReadAttributes(CArchive& ar)
    {
        m_pContainer = static_cast<CAttributeContainer*>(ar.ReadObject(RUNTIME_CLASS(CAttributeContainer)));
        // The destructor below erases the container, so the archive is made to forget it as soon
        // as it is read.
        if (m_pContainer != nullptr)
            ar.ForgetObject(m_pContainer);
    }
    ~CReadAttributes()
    {
        if (m_pContainer != nullptr)
            m_pContainer->Erase();
    }
    // A copy would erase the same container a second time.
    CReadAttributes(const CReadAttributes&) = delete;
    CReadAttributes& operator=(const CReadAttributes&) = delete;

    // The result belongs to the container and is valid only as long as this holder. Null means
    // that there is no container, or no dictionary of that name in it.
    CAttributeNamed* FindProperties() const
    {
        if (m_pContainer == nullptr)
            return nullptr;
        return dynamic_cast<CAttributeNamed*>(
            m_pContainer->FindAttribute(KVR_AttributeNamed, CString(u"ModelProperties")));
    }

    // Null when the file has no container; the readers test this before they touch any of their
    // text results.
    CAttributeContainer* m_pContainer;
};

// What a summary reader reads and then has no use for stays alive until the whole read ends: a damaged
// file may name any object read before by a back-reference, which must not find it freed.
struct CReadKeep
{
    // Members are destroyed in reverse order, so the attributes, which are read last, go first and
    // the options last.
    std::unique_ptr<COptionsManager> pOptions;
    std::unique_ptr<CComponentBehavior> pBehavior;
    std::optional<CReadAttributes> attributes;
};

// The behavior is read in full because that is how the archive gets to the row after it; the
// object itself is not used.
void SkipBehavior(CArchive& ar, CReadKeep& keep)
{
    CUndoSuspend suspend(true);
    keep.pBehavior = std::make_unique<CComponentBehavior>();
    keep.pBehavior->Serialize(ar);
}

// The length unit of the file's options (0 inches to 4 metres), or -1.
int ReadLengthUnit(CArchive& ar, CReadKeep& keep)
{
    // The manager is handed to the keep before Serialize, so it is still owned there if reading
    // throws.
    keep.pOptions.reset(COptionsManager::Create());
    COptionsManager* pOptions = keep.pOptions.get();
    pOptions->Serialize(ar);
    COptionsProvider* pUnits = pOptions->GetProviderByName(u"UnitsOptions");
    if (pUnits == nullptr)
        return -1;
    const int unit = pUnits->GetValue(CString(u"LengthUnit")).AsInt();
    // The range check protects both uses of the result: the index into the five unit names and the
    // offset from the first string resource. A stored 2 passes and means millimeters; a stored 7
    // becomes -1 and no unit is set.
    return unit >= 0 && unit <= 4 ? unit : -1;
}

// The same rule as in GetModelProperty: "NULL" in any letter case means that no text was given.
CString SummaryTextOrEmpty(const CString& text)
{
    return text.CompareNoCase(u"NULL") == 0 ? CString() : text;
}

// A check that failed while a reader read found a damaged file: the read fails as for any other damage,
// through the archive's error, and the image it made for its caller is freed first.
void FailIfDamaged(const CDamagedInputScope& damage, CArchive& ar, CDib** ppImage = nullptr)
{
    if (!damage.IsDamaged())
        return;
    if (ppImage != nullptr)
    {
        // The caller's pointer must become null here, because RunImageReader deletes the same
        // pointer again when it catches the exception thrown below.
        delete *ppImage;
        *ppImage = nullptr;
    }
    AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName);
}

// A loading archive over the file for a reader; the reader's exceptions come out of Run.
class CSummaryFile
{
public:
    // A file that cannot be opened gives false, which the file forms turn into their own result.
    // Others may read the file meanwhile but not write to it.
    bool Open(LPCTSTR path) { return m_file.Open(path, CFile::modeRead | CFile::shareDenyWrite); }
    template <typename Reader> auto Run(Reader read)
    {
        // If the reader throws, the archive is destroyed during unwinding; bNoFlushOnDelete keeps
        // its destructor from closing it, which could throw again. Only the normal path closes it
        // explicitly.
        CArchive ar(&m_file, CArchive::load | CArchive::bNoFlushOnDelete, 4096);
        auto result = read(ar);
        ar.Close();
        return result;
    }
    void Close() { m_file.Close(); }
    void Abort() { m_file.Abort(); }

private:
    CFile m_file;
};

} // namespace

int CKorvantaModel::ReadFileGuid(CArchive& ar, CGuid& guid)
{
    if (ar.IsStoring())
    {
        KV_ASSERT(!ar.IsStoring());
        return 2;
    }
    // The scope has to exist before the first read, so that a check failing anywhere in the
    // reading is noted for FailIfDamaged at the end.
    CDamagedInputScope damage;
    if (!ReadFileHeader(ar))
        return 2;
    CVersionInfo version;
    version.Serialize(ar);
    // A file of version 1045 or lower has no GUID at this place: the result is still 0 and the
    // caller's value stays as it was. Reading stops before the version map, so no map scope is
    // needed.
    if (version.GetVersionNumber() > 1045)
        guid.Serialize(ar);
    FailIfDamaged(damage, ar);
    return 0;
}

int CKorvantaModel::ReadFileThumbnail(CArchive& ar, CDib*& pThumbnail, CString& description)
{
    if (ar.IsStoring())
    {
        KV_ASSERT(!ar.IsStoring());
        return 2;
    }
    // What the read keeps goes with the read, not recorded for undo.
    CUndoSuspend suspend(true);
    // Declaration order matters here: the keep is destroyed first, while undo is still suspended
    // and the version map still current.
    CCurrentMapScope mapScope;
    CDamagedInputScope damage;
    CReadKeep keep;
    CLeadingRows rows;
    if (!ReadLeadingRows(ar, rows))
        return 2;
    SkipReservedAndFamily(ar, rows.m_s);
    // Results: 0 for a thumbnail row that was read, even if it held no bitmap; 2 for what is not a
    // readable model or for a bitmap without an image; 3 for a schema up to 3, which has no
    // thumbnail row.
    int result = 3;
    if (rows.m_s > 3)
    {
        pThumbnail = ReadSummaryDib(ar);
        // The flag is read only because it stands between the thumbnail and the next row.
        bool bRedefine = false;
        ar >> bRedefine;
        result = 0;
        // A bitmap without an image is dropped, but reading goes on, so the description may still
        // be filled in when the result is 2.
        if (pThumbnail != nullptr && !pThumbnail->HasImage())
        {
            delete pThumbnail;
            pThumbnail = nullptr;
            result = 2;
        }
    }
    // The two limits are independent: version 1056 has the behavior but no description, version
    // 1059 has both.
    if (rows.m_v > 1054)
        SkipBehavior(ar, keep);
    if (rows.m_v > 1058)
        ar >> description;
    FailIfDamaged(damage, ar, &pThumbnail);
    return result;
}

int CKorvantaModel::ReadFileSummary(CArchive& ar, CDib*& pPreview, CString& name, CString& description,
                                    CString& tags, CString& units)
{
    if (ar.IsStoring())
    {
        KV_ASSERT(!ar.IsStoring());
        return 2;
    }
    CUndoSuspend suspend(true);
    CCurrentMapScope mapScope;
    CDamagedInputScope damage;
    CReadKeep keep;
    CLeadingRows rows;
    // A schema of 20 or lower is refused here, so the rows below can be read without testing the
    // schema again.
    if (!ReadLeadingRows(ar, rows) || rows.m_s <= 20)
        return 2;
    SkipReservedAndFamily(ar, rows.m_s);
    // The thumbnail is of no use to a summary and is freed at once; it has to be read to reach
    // what follows.
    delete ReadSummaryDib(ar);
    bool bRedefine = false;
    ar >> bRedefine;
    if (rows.m_v > 1054)
        SkipBehavior(ar, keep);
    if (rows.m_v > 1058)
    {
        // The description in this row is passed over, because the summary takes its description
        // from the properties dictionary.
        CString ignored;
        ar >> ignored;
    }
    static const char16_t* const kUnitNames[] = {u"Inches", u"Feet", u"Millimeter", u"Centimeter", u"Meter"};
    const int unit = ReadLengthUnit(ar, keep);
    // With -1 the caller's units stay untouched. The names are fixed English words here, while
    // ReadFileMetadata loads them from string resources.
    if (unit >= 0)
        units = kUnitNames[unit];
    {
        const CReadAttributes& attributes = keep.attributes.emplace(ar);
        if (attributes.m_pContainer != nullptr)
        {
            if (CAttributeNamed* pProperties = attributes.FindProperties())
            {
                pProperties->GetValue(CString(u"Name")).GetString(name);
                pProperties->GetValue(CString(u"Description")).GetString(description);
                pProperties->GetValue(CString(u"Tags")).GetString(tags);
            }
            // This runs even when the container has no dictionary, so a "NULL" that the caller
            // passed in is emptied as well.
            name = SummaryTextOrEmpty(name);
            description = SummaryTextOrEmpty(description);
            tags = SummaryTextOrEmpty(tags);
        }
    }
    pPreview = ReadSummaryDib(ar);
    // Damage is checked before the preview is examined, so a damaged file ends in the exception
    // and not in result 2. A file with no preview at all gives 0 with a null pointer.
    FailIfDamaged(damage, ar, &pPreview);
    if (pPreview != nullptr && !pPreview->HasImage())
    {
        delete pPreview;
        pPreview = nullptr;
        return 2;
    }
    return 0;
}

ModelMetadata* CKorvantaModel::ReadFileMetadata(CArchive& ar)
{
    if (ar.IsStoring())
    {
        KV_ASSERT(!ar.IsStoring());
        return nullptr;
    }
    // The record is owned here until the end, so an early return or an exception frees it;
    // release() then passes it to the caller.
    auto pRecord = std::make_unique<ModelMetadata>();
    CUndoSuspend suspend(true);
    CCurrentMapScope mapScope;
    CDamagedInputScope damage;
    CReadKeep keep;
    CLeadingRows rows;
    if (!ReadLeadingRows(ar, rows))
        return nullptr;
    SkipReservedAndFamily(ar, rows.m_s);
    // Takes over the bitmap and deletes it whatever happens. The record's field is set only if the
    // copy succeeds and otherwise keeps its value.
    const auto copyImage = [](CDib* pDib, tavrel::imageutils::ImageRep*& rpImage)
    {
        if (pDib != nullptr && pDib->HasImage())
        {
            auto* pCopy = new tavrel::imageutils::ImageRep;
            if (pCopy->CopyFrom(*pDib->GetImageRep()))
                rpImage = pCopy;
            else
                delete pCopy;
        }
        delete pDib;
    };
    if (rows.m_s > 3)
    {
        copyImage(ReadSummaryDib(ar), pRecord->m_pThumbnail);
        bool bRedefine = false;
        ar >> bRedefine;
    }
    if (rows.m_v > 1054)
        SkipBehavior(ar, keep);
    if (rows.m_v > 1058)
        ar >> pRecord->m_description;
    // An older file still gives a record, only without units, properties and preview, whereas
    // ReadFileSummary refuses it.
    if (rows.m_s > 20)
    {
        const int unit = ReadLengthUnit(ar, keep);
        // The resource number is the first one plus the unit, so unit 4 loads 10071.
        if (unit >= 0)
            pRecord->m_units.LoadString(kFirstUnitName + static_cast<UINT>(unit));
        {
            const CReadAttributes& attributes = keep.attributes.emplace(ar);
            if (attributes.m_pContainer != nullptr)
                pRecord->TakeModelProperties(attributes.FindProperties());
        }
        copyImage(ReadSummaryDib(ar), pRecord->m_pPreview);
    }
    // No image is passed along, because copyImage has already deleted the bitmaps that were read.
    FailIfDamaged(damage, ar);
    return pRecord.release();
}

// ---- file forms

int CKorvantaModel::ReadFileGuid(LPCTSTR path, CGuid& guid)
{
    CSummaryFile file;
    if (!file.Open(path))
        return 1;
    try
    {
        const int result = file.Run([&guid](CArchive& ar) { return ReadFileGuid(ar, guid); });
        file.Close();
        return result;
    }
    catch (CException* e)
    {
        // The exception is caught by pointer and has to be deleted; control then goes on to the
        // cleanup below the handlers.
        e->Delete();
    }
    catch (const tavrel::utils::CConversionError&)
    {
    }
    file.Abort();
    // The GUID may be partly read when the exception comes, so it is reset. Result 3 means a
    // failed read, 1 a file that did not open, and 2 comes from the archive form.
    guid = CGuid();
    return 3;
}

namespace
{

// The image readers' file form: failures give 4 and no image.
template <typename Reader> int RunImageReader(LPCTSTR path, CDib*& pImage, Reader read)
{
    // Cleared before anything can fail, so the delete at the end never reaches an image that the
    // caller's pointer held before the call; such an image is not freed here.
    pImage = nullptr;
    CSummaryFile file;
    if (!file.Open(path))
        return 1;
    try
    {
        // The reader must assign its image to the same variable as pImage, as the lambdas below do
        // by capturing it by reference. Only then does the cleanup find an image made before an
        // exception.
        const int result = file.Run(read);
        file.Close();
        return result;
    }
    catch (CException* e)
    {
        e->Delete();
    }
    catch (const tavrel::utils::CConversionError&)
    {
    }
    file.Abort();
    // This also covers a failure of Close after a good read: the image is dropped and the result
    // is 4. Texts that the reader has already filled are not reset.
    delete pImage;
    pImage = nullptr;
    return 4;
}

} // namespace

int CKorvantaModel::ReadFileThumbnail(LPCTSTR path, CDib*& pThumbnail, CString& description)
{
    return RunImageReader(path, pThumbnail,
                          [&](CArchive& ar) { return ReadFileThumbnail(ar, pThumbnail, description); });
}

int CKorvantaModel::ReadFileSummary(LPCTSTR path, CDib*& pPreview, CString& name, CString& description,
                                    CString& tags, CString& units)
{
    return RunImageReader(path, pPreview,
                          [&](CArchive& ar)
                          { return ReadFileSummary(ar, pPreview, name, description, tags, units); });
}

ModelMetadata* CKorvantaModel::ReadFileMetadata(LPCTSTR path)
{
    CSummaryFile file;
    // Null stands alike for a file that does not open, one that is not a model and one whose
    // reading throws, so a caller cannot tell them apart.
    if (!file.Open(path))
        return nullptr;
    ModelMetadata* pRecord = nullptr;
    try
    {
        pRecord = file.Run([](CArchive& ar) { return ReadFileMetadata(ar); });
    }
    catch (CException* e)
    {
        e->Delete();
        file.Abort();
        return nullptr;
    }
    catch (const tavrel::utils::CConversionError&)
    {
        file.Abort();
        return nullptr;
    }
    // A failure of closing keeps the record already read.
    try
    {
        file.Close();
        return pRecord;
    }
    catch (CException* e)
    {
        e->Delete();
    }
    catch (const tavrel::utils::CConversionError&)
    {
    }
    file.Abort();
    return nullptr;
}
