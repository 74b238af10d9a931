/*
 * Keeps a style's settings as a map from integer id to Variant, with a name, a description and a
 * counted thumbnail, and moves them to and from XML and a style package. SetItem, RemoveItem and
 * ClearItems drop the thumbnail, so code that wants to keep one sets it after the items. Copying
 * between styles runs through CopyItem, which clones the edge-stroke and watermark objects.
 * Reading a package needs BeginRead first, since ReadXML only adds to what is there. SwapContents
 * goes around all this and exchanges the members directly.
 */
#include "model/styles/style.h"

#include <sstream>
#include <string>
#include <utility>

#include "model/materials/dib.h"
#include "model/styles/npredge.h"
#include "model/styles/watermarklist.h"
#include "xml/stringconversion.h"
#include "xml/xmlnamespaces.h"
#include "xml/ziparchive.h"

namespace tavrel
{

namespace
{

const ustring kThumbnailEntry("doc_thumbnail.png");

DocumentPersister::PartDescriptor StylePart()
{
    ustring uri(korvanta::kStyleNamespace);
    return DocumentPersister::PartDescriptor(ustring("styleDocument"), kDocumentFileName, ustring("sty"), uri,
                                             uri + ustring(".xsd"));
}

ustring ItemElement()
{
    return ustring(korvanta::kStyleNamespace) + ustring(":item");
}

// The type tag is tested before the cast, and dynamic_cast turns an object of another class into
// null. The pointer is borrowed from the item: removing or overwriting that item can end its life.
template <class T> T* HeldObject(const Style* pStyle, int id)
{
    if (pStyle == nullptr || !pStyle->HasItem(id))
        return nullptr;
    const Variant& value = pStyle->GetItems().at(id);
    if (value.GetType() != Variant::kVTypeXMLObject)
        return nullptr;
    return dynamic_cast<T*>(value.GetXMLObject());
}

} // namespace

XMLClassInfo Style::classInfo("Style", "style", korvanta::kStyleNamespace, &Style::Create);

IXMLSerializableObject* Style::Create()
{
    return new Style;
}

Style::Style() : DocumentPersister(StylePart()), m_pThumbnail(nullptr)
{
    m_namespaceConversions = GetKorvantaNamespaceConversionMap();
    m_properties.generatorName = ustring("Style");
    m_properties.generatorVersion = 1.0f;
}

// m_pThumbnail has to be null before CopyFrom runs, because the first copied item calls
// SetThumbnail, which releases whatever the pointer holds.
Style::Style(const Style& other)
    : XMLSerializableObjectBase(other), DocumentPersister(StylePart()), m_pThumbnail(nullptr)
{
    m_namespaceConversions = GetKorvantaNamespaceConversionMap();
    CopyFrom(other);
}

Style& Style::operator=(const Style& other)
{
    if (this != &other)
    {
        // CopyFrom only adds and overwrites; without clearing first, items that other lacks would
        // survive the assignment.
        ClearItems(0);
        CopyFrom(other);
    }
    return *this;
}

Style::~Style()
{
    SetThumbnail(nullptr);
}

Variant Style::GetItem(int id) const
{
    auto found = m_items.find(id);
    return found != m_items.end() ? found->second : Variant();
}

void Style::SetItem(int id, const Variant& value)
{
    // As no empty value gets into the map, an empty result from GetItem means the item is absent.
    if (value.GetType() == Variant::kVTypeEmpty)
        return;
    DiscardThumbnail();
    m_items[id] = value;
}

bool Style::RemoveItem(int id)
{
    auto found = m_items.find(id);
    if (found == m_items.end())
        return false;
    m_items.erase(found);
    DiscardThumbnail();
    return true;
}

void Style::ClearItems(int group)
{
    DiscardThumbnail();
    if (group == 0)
    {
        m_items.clear();
        return;
    }
    // Ids sort by group in the map, so one range erase does it: group 5 gives lower_bound(5000)
    // and upper_bound(5999), which removes 5000 to 5999 and leaves 4006 and 7000.
    m_items.erase(m_items.lower_bound(group * 1000), m_items.upper_bound(group * 1000 + 999));
}

void Style::CopyItem(int id, const Variant& value, bool merge)
{
    if (id == kStyleNPREdge && value.GetType() == Variant::kVTypeXMLObject)
    {
        if (auto* pEdge = dynamic_cast<NPREdge*>(value.GetXMLObject()))
        {
            SetItem(id, Variant(new NPREdge(*pEdge)));
            return;
        }
    }
    else if (id == kStyleWatermarkList && value.GetType() == Variant::kVTypeXMLObject)
    {
        if (auto* pSource = dynamic_cast<CWatermarkList*>(value.GetXMLObject()))
        {
            if (!merge)
            {
                SetItem(id, Variant(new CWatermarkList(*pSource)));
                return;
            }
            if (CWatermarkList* pOwn = GetStyleWatermarkList(this))
            {
                pOwn->AddAll(pSource);
                return;
            }
            auto* pList = new CWatermarkList;
            Variant held(pList);
            pList->AddAll(pSource);
            SetItem(id, held);
            return;
        }
    }
    else if (id == kStyleDisplayWatermarks && merge)
        return;
    SetItem(id, value);
}

void Style::CopyItems(const Style& source, int group, bool merge)
{
    // Merging a style into itself would otherwise add its watermark list to itself.
    if (&source == this)
        return;
    for (const auto& [id, value] : source.m_items)
        if (group == 0 || id / 1000 == group)
            CopyItem(id, value, merge);
}

void Style::ReplaceItems(const Style& source, int group)
{
    // Has to precede ClearItems, which would empty the source when both are the same style.
    if (&source == this)
        return;
    ClearItems(group);
    CopyItems(source, group, false);
}

void Style::CopyFrom(const Style& other)
{
    if (&other == this)
        return;
    m_name = other.m_name;
    m_desc = other.m_desc;
    CopyItems(other, 0, false);
    // After the items, whose copying drops any thumbnail: the copy shows what the other shows.
    CDib* pCopy = nullptr;
    if (other.m_pThumbnail != nullptr)
    {
        pCopy = new CDib;
        pCopy->CopyFrom(*other.m_pThumbnail);
    }
    SetThumbnail(pCopy);
}

// Each thumbnail travels with the items it shows. The pointers change places without touching the
// reference counts, as each style still holds one reference on what it points to.
void Style::SwapContents(Style& other)
{
    m_items.swap(other.m_items);
    std::swap(m_pThumbnail, other.m_pThumbnail);
    std::swap(m_name, other.m_name);
    std::swap(m_desc, other.m_desc);
}

// Equal sizes plus every id of other found here prove the same set of ids. {1000, 5001} against
// {1000, 5000} passes the size test and fails at 5000. Values that differ as Variants get a second
// chance only under the two object ids, where the contents are compared.
bool Style::ItemsEqual(const Style& other) const
{
    if (m_items.size() != other.m_items.size())
        return false;
    for (const auto& [id, theirs] : other.m_items)
    {
        auto found = m_items.find(id);
        if (found == m_items.end())
            return false;
        const Variant& mine = found->second;
        if (mine == theirs)
            continue;
        if (id == kStyleNPREdge)
        {
            NPREdge* pMine = GetStyleNPREdge(this);
            NPREdge* pTheirs = GetStyleNPREdge(&other);
            if (pMine == nullptr || pTheirs == nullptr || !(*pMine == *pTheirs))
                return false;
        }
        else if (id == kStyleWatermarkList)
        {
            CWatermarkList* pMine = GetStyleWatermarkList(this);
            CWatermarkList* pTheirs = GetStyleWatermarkList(&other);
            if (pMine == nullptr || pTheirs == nullptr || !pMine->IsEqual(*pTheirs))
                return false;
        }
        else
            return false;
    }
    return true;
}

bool Style::operator==(const Style& other) const
{
    return m_name == other.m_name && m_desc == other.m_desc && ItemsEqual(other);
}

imageutils::ImageRep* Style::GetThumbnailImage() const
{
    return m_pThumbnail != nullptr ? m_pThumbnail->GetImageRep() : nullptr;
}

void Style::SetThumbnail(CDib* pThumbnail)
{
    if (pThumbnail == m_pThumbnail)
        return;
    if (pThumbnail != nullptr)
        pThumbnail->AddReference();
    // The member is switched before the old picture is released, so it never points at a picture
    // already let go.
    CDib* pOld = m_pThumbnail;
    m_pThumbnail = pThumbnail;
    if (pOld != nullptr)
        pOld->Release();
}

// ---- XML

const XMLClassInfo* Style::GetXMLClassInfo()
{
    return &classInfo;
}

bool Style::WriteXML(IXMLOutput& out)
{
    out.DeclareNamespace(ustring(kTypesNamespace), ustring("t"));
    out.SetAttribute(ustring("name"), m_name);
    out.SetAttribute(ustring("desc"), m_desc);
    const ustring item = ItemElement();
    for (auto& [id, value] : m_items)
    {
        if (!out.BeginElement(item))
            continue;
        out.SetAttribute(ustring("id"), id);
        Variant copy(value);
        out.WriteObject(&copy);
        out.EndElement(item);
    }
    return true;
}

// Reading goes on past a missing attribute or a bad item and reports it in the result. Items join
// those already present, and of two non-empty values with one id the later wins.
bool Style::ReadXML(IXMLInput& in)
{
    bool result = in.GetAttribute(ustring("name"), m_name);
    // The call stands left of && so that the description is read even when the name was missing.
    result = in.GetAttribute(ustring("desc"), m_desc) && result;
    const ustring item = ItemElement();
    if (!in.BeginElement(item))
        return result;
    do
    {
        int id = 0;
        bool hasId = in.GetAttribute(ustring("id"), id);
        Variant value;
        bool hasValue = in.ReadObject(&value);
        if (hasId && value.GetType() != Variant::kVTypeEmpty)
            SetItem(id, value);
        result = hasId && hasValue && result;
    } while (in.NextElement());
    in.EndElement(item);
    return result;
}

// ---- package hooks

bool Style::WriteThumbnail(const ustring& path)
{
    // A style never rendered has no thumbnail: its package simply goes without one.
    if (GetThumbnailImage() == nullptr)
        return true;
    return m_pThumbnail->SaveToFile(UStringToCString(path));
}

bool Style::WriteDocumentProperties(const ustring& path)
{
    m_properties.title = m_name;
    m_properties.description = m_desc;
    return DocumentPersister::WriteDocumentProperties(path);
}

void Style::WriteDocument(IXMLOutput* out)
{
    out->WriteObject(this);
}

bool Style::ReadThumbnail(const ustring& path)
{
    auto* pDib = new CDib;
    pDib->LoadFromFile(UStringToCString(path));
    SetThumbnail(pDib);
    return true;
}

bool Style::ReadDocument(IXMLInput* in)
{
    // The package's thumbnail, read before the items, shows these very items: reading them keeps it.
    CDib* pThumbnail = m_pThumbnail != nullptr ? m_pThumbnail->AddReference() : nullptr;
    bool ok = in->ReadObject(this);
    // Counting the style's own reference as 1: the extra one makes 2, the first item read drops it
    // to 1, SetThumbnail makes it 2 again and the release below ends at 1.
    SetThumbnail(pThumbnail);
    if (pThumbnail != nullptr)
        pThumbnail->Release();
    return ok;
}

void Style::BeginRead()
{
    // Drops the thumbnail as well, so it has to run before ReadThumbnail, not after.
    ClearItems(0);
}

// ---- functions on a style

NPREdge* GetStyleNPREdge(const Style* pStyle)
{
    return HeldObject<NPREdge>(pStyle, kStyleNPREdge);
}

CWatermarkList* GetStyleWatermarkList(const Style* pStyle)
{
    return HeldObject<CWatermarkList>(pStyle, kStyleWatermarkList);
}

bool StyleShowsWatermarks(const Style* pStyle)
{
    // A null style yields a null list and returns false below, before pStyle is dereferenced. A
    // filled list without the display flag counts as shown.
    CWatermarkList* pList = GetStyleWatermarkList(pStyle);
    if (pList == nullptr || pList->GetCount() == 0)
        return false;
    if (!pStyle->HasItem(kStyleDisplayWatermarks))
        return true;
    return pStyle->GetItem(kStyleDisplayWatermarks).GetBool();
}

CDib* ReadPackageThumbnail(const ustring& packagePath)
{
    utils::CUnzip unzip(packagePath);
    if (!unzip.IsOpen())
        return nullptr;
    std::ostringstream stream;
    if (!unzip.ExtractFileToStream(kThumbnailEntry, &stream))
        return nullptr;
    std::string bytes = stream.str();
    auto* pDib = new CDib;
    if (bytes.empty() || !pDib->LoadFromMemory(static_cast<unsigned>(bytes.size()),
                                               reinterpret_cast<const unsigned char*>(bytes.data())))
    {
        // Nobody else has seen this picture, so it is deleted directly. On success the new object
        // goes to the caller, and no reference is added here.
        delete pDib;
        return nullptr;
    }
    return pDib;
}

} // namespace tavrel
