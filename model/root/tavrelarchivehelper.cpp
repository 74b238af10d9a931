/*
 * Writes and reads styles, edge settings and single variants as versioned binary records in a
 * model archive. Each Serialize function chooses between its Load and Store partner by the
 * archive's direction, and storing takes place only for the file versions KORVANTA6_0 and
 * KORVANTA7_0. A style record nests the others: each item is an id followed by an edge record, a
 * list of watermark objects or a variant record. Fields carry neither name nor length, so a Load
 * function and its Store partner must go through them in the same order.
 */
#include "model/root/tavrelarchivehelper.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "geometry/point3d.h"
#include "geometry/transformation.h"
#include "geometry/unitvector3d.h"
#include "geometry/vector3d.h"
#include "model/materials/dib.h"
#include "model/root/geomarchive.h"
#include "model/styles/npredge.h"
#include "model/styles/style.h"
#include "model/styles/watermark.h"
#include "model/styles/watermarklist.h"
#include "model/undo/versioninfo.h"
#include "xml/Variant.h"
#include "xml/stringconversion.h"

using tavrel::NPREdge;
using tavrel::Style;
using tavrel::Variant;

namespace
{

const char kSource[] = "model/tavrelarchivehelper";
// LoadStyle tells the versions apart: version 1 has a thumbnail before the items, and from version
// 3 on a watermark list is followed by its entries. A change to the layout needs a higher number
// here and a branch there.
const LONG kStyleRecordVersion = 3;
// From version 2 on the record starts with two doubles, below that with two lengths in pixels.
const LONG kNPREdgeRecordVersion = 2;
const LONG kVariantRecordVersion = 1;

bool WritesStyles()
{
    const int version = CVersionInfo::GetFileVersion();
    return version == KORVANTA6_0 || version == KORVANTA7_0;
}

// A count read from the file, each of whose entries takes at least entryBytes: refused before anything
// is allocated or read for it when the file cannot hold that many.
LONG ReadCount(CArchive& ar, ULONGLONG entryBytes)
{
    LONG count = 0;
    ar >> count;
    // With 40 bytes left and entries of 4 bytes, a count of 10 passes and 11 throws; zero passes
    // even at the end of the file. The product is formed in 64 bits, so a large count cannot wrap
    // round to a small one.
    if (count < 0 || static_cast<ULONGLONG>(count) * entryBytes > ar.GetBytesLeft())
        AfxThrowArchiveException(CArchiveException::badIndex);
    return count;
}

// Only what the reader can follow is written: edge settings under 1013, a watermark list under 5001,
// and plain values under every other id. Any other pairing has no form in the record.
bool HasRecordForm(int id, const Variant& value)
{
    const bool object = value.GetType() == Variant::kVTypeXMLObject;
    // dynamic_cast gives null for a null object as well as for one of another class, so both are
    // left out of the record.
    if (id == tavrel::kStyleNPREdge)
        return object && dynamic_cast<NPREdge*>(value.GetXMLObject()) != nullptr;
    if (id == tavrel::kStyleWatermarkList)
        return object && dynamic_cast<CWatermarkList*>(value.GetXMLObject()) != nullptr;
    return !object;
}

// A stroke picture of the edge settings' own (one met before is copied).
CDib* ReadStrokeImage(CArchive& ar)
{
    return CDib::ReadOwned(ar);
}

void StoreStyle(CArchive& ar, Style& style)
{
    ar << kStyleRecordVersion;
    ar << UStringToCString(style.GetName());
    ar << UStringToCString(style.GetDescription());
    // The count stands before the items in the stream, so the items are counted in a pass of their
    // own. Both loops must use the same test: if the second wrote one item fewer, the reader would
    // take the bytes after the style for an item.
    LONG count = 0;
    for (const auto& [id, value] : style.GetItems())
        if (HasRecordForm(id, value))
            ++count;
    ar << count;
    for (const auto& [id, value] : style.GetItems())
    {
        if (!HasRecordForm(id, value))
            continue;
        ar << static_cast<LONG>(id);
        // HasRecordForm has let through only edge settings under this id, which the dereference
        // relies on; the watermark branch relies on it in the same way.
        if (id == tavrel::kStyleNPREdge)
            SerializeNPREdge(ar, *tavrel::GetStyleNPREdge(&style));
        else if (id == tavrel::kStyleWatermarkList)
        {
            const std::vector<CWatermark*>& watermarks =
                tavrel::GetStyleWatermarkList(&style)->GetWatermarks();
            // Written as a DWORD and read back by ReadCount as a LONG: both take four bytes, so
            // the stream stays in step.
            ar << static_cast<DWORD>(watermarks.size());
            for (CWatermark* pWatermark : watermarks)
                ar.WriteObject(pWatermark);
        }
        else
        {
            // SerializeVariant takes a reference it may change, since it loads as well, while the
            // item is const here.
            Variant copy(value);
            SerializeVariant(ar, copy);
        }
    }
}

void LoadStyle(CArchive& ar, Style& style)
{
    LONG version = 0;
    ar >> version;
    CString name, description;
    ar >> name >> description;
    style.SetName(CStringToUString(name));
    style.SetDescription(CStringToUString(description));
    // Set after the items, whose storing would drop it: it shows these very items.
    std::unique_ptr<CDib> thumbnail;
    if (version == 1)
    {
        bool bHasThumbnail = false;
        ar >> bHasThumbnail;
        if (bHasThumbnail)
        {
            thumbnail = std::make_unique<CDib>();
            thumbnail->Serialize(ar);
            // A bitmap that came without a picture is dropped, and the style then gets a null
            // thumbnail.
            if (!thumbnail->HasImage())
                thumbnail.reset();
        }
    }
    // Every item takes at least its id.
    const LONG count = ReadCount(ar, 4);
    for (LONG i = 0; i < count; ++i)
    {
        LONG id = 0;
        ar >> id;
        // Made afresh on each turn. A watermark list in a record below version 3 has nothing after
        // its id, so its item is set to this empty value and not to what the item before it held.
        Variant value;
        if (id == tavrel::kStyleNPREdge)
        {
            auto* pEdge = new NPREdge;
            value = Variant(pEdge);
            SerializeNPREdge(ar, *pEdge);
        }
        else if (id == tavrel::kStyleWatermarkList)
        {
            if (version >= 3)
            {
                // Each entry takes at least a null tag.
                const LONG n = ReadCount(ar, 2);
                std::vector<CWatermark*> watermarks;
                for (LONG k = 0; k < n; ++k)
                    watermarks.push_back(static_cast<CWatermark*>(ar.ReadObject(RUNTIME_CLASS(CWatermark))));
                value = Variant(new CWatermarkList(watermarks));
            }
        }
        else
            SerializeVariant(ar, value);
        // The id is not checked against a known set: one that is neither edge settings nor a
        // watermark list is read as a variant record and stored under its number.
        style.SetItem(static_cast<int>(id), value);
    }
    // release() gives up the local ownership as the style receives the bitmap. A version 1 record
    // without a thumbnail passes null.
    if (version == 1)
        style.SetThumbnail(thumbnail.release());
}

void StoreNPREdge(CArchive& ar, NPREdge& edge)
{
    ar << kNPREdgeRecordVersion;
    ar << edge.GetDropoutLength() << edge.GetFadeFactor();
    ar << static_cast<LONG>(edge.GetWidth()) << edge.GetUseHalo() << static_cast<LONG>(edge.GetHaloLength());
    ar << static_cast<LONG>(edge.GetNumProtos());
    const std::vector<int>& lengths = edge.GetLengths();
    ar << static_cast<LONG>(lengths.size());
    for (int length : lengths)
        ar << static_cast<LONG>(length);
    // The images present, which a settings object read from an incomplete package has fewer of than
    // prototypes times lengths: the count written is always the count that follows.
    std::vector<CDib*> images;
    for (int i = 0; i < edge.GetStrokeImageCount(); ++i)
        if (CDib* pImage = edge.GetStrokeImage(i))
            images.push_back(pImage);
    ar << static_cast<LONG>(images.size());
    for (CDib* pImage : images)
    {
        // The picture is stored in its grey form and turned back at once, because the edge
        // settings go on using the same bitmap. LoadNPREdge does the matching conversion after
        // reading.
        pImage->ConvertAlphaToGrey();
        ar.WriteObject(pImage);
        pImage->ConvertGreyToAlpha();
    }
}

void LoadNPREdge(CArchive& ar, NPREdge& edge)
{
    LONG version = 0;
    ar >> version;
    // The branch decides the size as well as the meaning of the first two fields: 16 bytes of
    // doubles from version 2 on, 8 bytes of whole pixels before. The wrong branch would shift
    // everything after it.
    if (version >= 2)
    {
        double dropoutLength = 0, fadeFactor = 0;
        ar >> dropoutLength >> fadeFactor;
        edge.SetDropoutLength(dropoutLength);
        edge.SetFadeFactor(fadeFactor);
    }
    else
    {
        LONG minLength = 0, fadeLength = 0;
        ar >> minLength >> fadeLength;
        edge.SetDropoutLengthPixels(minLength);
        edge.SetFadeLengthPixels(fadeLength);
    }
    LONG width = 0, haloLength = 0, numProtos = 0;
    bool bUseHalo = false;
    ar >> width >> bUseHalo >> haloLength >> numProtos;
    edge.SetWidth(width);
    edge.SetUseHalo(bUseHalo);
    edge.SetHaloLength(haloLength);
    edge.SetNumProtos(numProtos);
    const LONG lengthCount = ReadCount(ar, 4);
    std::vector<int> lengths;
    for (LONG i = 0; i < lengthCount; ++i)
    {
        LONG length = 0;
        ar >> length;
        lengths.push_back(length);
    }
    edge.SetLengths(lengths);
    const LONG imageCount = ReadCount(ar, 2);
    std::vector<CDib*> images;
    // The vector holds raw pointers until SetStrokeImages receives them. If five images are
    // announced and reading the third throws, the two already collected are deleted and the
    // exception goes on to the caller.
    try
    {
        // Null results are skipped, so the settings may receive fewer images than the count
        // announced.
        for (LONG i = 0; i < imageCount; ++i)
            if (CDib* pImage = ReadStrokeImage(ar))
                images.push_back(pImage);
    }
    catch (...)
    {
        // Ours alone: the archive forgot them.
        for (CDib* pImage : images)
            delete pImage;
        throw;
    }
    for (CDib* pImage : images)
        pImage->ConvertGreyToAlpha();
    edge.SetStrokeImages(images);
}

void StoreVariant(CArchive& ar, Variant& value)
{
    const uint32_t kind = value.GetType();
    // The kind goes into the file as its bare number, so the values of the Variant kinds are part
    // of the format: renumbering them would make older records load as other types.
    ar << kVariantRecordVersion << static_cast<LONG>(kind);
    switch (kind)
    {
    case Variant::kVTypeEmpty:
        break;
    case Variant::kVTypeBool:
        ar << value.GetBool();
        break;
    case Variant::kVTypeChar:
        ar << static_cast<BYTE>(value.GetChar());
        break;
    case Variant::kVTypeShort:
        ar << static_cast<WORD>(value.GetShort());
        break;
    case Variant::kVTypeInt:
        ar << static_cast<LONG>(value.GetInt());
        break;
    case Variant::kVTypeLong:
        ar << static_cast<LONG>(value.GetLong());
        break;
    case Variant::kVTypeFloat:
        ar << value.GetFloat();
        break;
    case Variant::kVTypeDouble:
        ar << value.GetDouble();
        break;
    case Variant::kVTypePoint3d:
        ar << *value.GetPoint3d();
        break;
    case Variant::kVTypeVector3d:
        ar << *value.GetVector3d();
        break;
    case Variant::kVTypeUnitVector3d:
        ar << *value.GetUnitVector3d();
        break;
    case Variant::kVTypeTransform:
        ar << *value.GetTransform();
        break;
    case Variant::kVTypeTime:
        ar << static_cast<LONG>(value.GetTime());
        break;
    default:
        // Strings and objects have no value body: the reader drops them and stays in step.
        AfxAssertFailedLine(kSource, __LINE__, "0");
        break;
    }
}

// One field of the stream, read into a fresh value of its type.
template <class T> T ReadField(CArchive& ar)
{
    T field{};
    ar >> field;
    return field;
}

void LoadVariant(CArchive& ar, Variant& value)
{
    LONG version = 0, kind = 0;
    // The version is read to get past it; no branch depends on it so far.
    ar >> version >> kind;
    // Emptied before the switch, so that kinds without a body, and a kind that throws, leave
    // nothing of the former content behind.
    value = Variant();
    switch (kind)
    {
    case Variant::kVTypeEmpty:
        break;
    case Variant::kVTypeBool:
        value.SetBool(ReadField<bool>(ar));
        break;
    case Variant::kVTypeChar:
        // The byte keeps its bits: a stored 200 comes back as -56 where char is signed.
        value.SetChar(static_cast<char>(static_cast<signed char>(ReadField<BYTE>(ar))));
        break;
    case Variant::kVTypeShort:
        // Undoes the cast made when storing: -2 goes out as 65534 and comes back as -2.
        value.SetShort(static_cast<short>(ReadField<WORD>(ar)));
        break;
    case Variant::kVTypeInt:
        value.SetInt(static_cast<int>(ReadField<LONG>(ar)));
        break;
    case Variant::kVTypeLong:
        value.SetLong(static_cast<long>(ReadField<LONG>(ar)));
        break;
    case Variant::kVTypeFloat:
        value.SetFloat(ReadField<float>(ar));
        break;
    case Variant::kVTypeDouble:
        value.SetDouble(ReadField<double>(ar));
        break;
    case Variant::kVTypePoint3d:
        value.SetPoint3d(ReadField<tavrel::geometry::CPoint3d>(ar));
        break;
    case Variant::kVTypeVector3d:
        value.SetVector3d(ReadField<tavrel::geometry::CVector3d>(ar));
        break;
    case Variant::kVTypeUnitVector3d:
        value.SetUnitVector3d(ReadField<tavrel::geometry::CUnitVector3d>(ar));
        break;
    case Variant::kVTypeTransform:
        value.SetTransform(ReadField<tavrel::geometry::CTransformation>(ar));
        break;
    case Variant::kVTypeTime:
        value.SetTime(static_cast<time_t>(ReadField<LONG>(ar)));
        break;
    case Variant::kVTypeString:
    case Variant::kVTypeXMLObject:
        // Written without a value body: read as empty, in step.
        break;
    default:
        // No writer gives another kind, and what follows cannot be found: the file is damaged.
        AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName);
    }
}

} // namespace

void SerializeStyle(CArchive& ar, Style& style)
{
    // Loading does not ask for the file version, so a caller must come here only where a record
    // was written. When storing for another version, nothing is written, not even a version
    // number.
    if (ar.IsLoading())
        LoadStyle(ar, style);
    else if (WritesStyles())
        StoreStyle(ar, style);
}

void SerializeNPREdge(CArchive& ar, NPREdge& edge)
{
    if (ar.IsLoading())
        LoadNPREdge(ar, edge);
    else if (WritesStyles())
        StoreNPREdge(ar, edge);
}

// Serves single values as well as the plain items of a style, which reach it from LoadStyle and
// StoreStyle.
void SerializeVariant(CArchive& ar, Variant& value)
{
    if (ar.IsLoading())
        LoadVariant(ar, value);
    else if (WritesStyles())
        StoreVariant(ar, value);
}
