// tavrel::Style: a style document. A name, a description, an optional thumbnail and typed items by
// integer id (the id divided by 1000 is the item's group: 1 edges, 2 faces, 4 background, sky and
// ground, 5 watermarks, 7 colours and section display). Item 1013 holds the edge-stroke settings and
// item 5001 the watermark list as objects. It is stored as the XML element "style" and, as a document
// persister, as a style package.
#pragma once

#include <map>

#include "xml/Variant.h"
#include "xml/documentpersister.h"
#include "xml/xmlio.h"

class CDib;
class CWatermarkList;
namespace tavrel::imageutils
{
class ImageRep;
}

namespace tavrel
{

class NPREdge;

// Style item ids.
enum EStyleItem
{
    kStyleEdgeDisplayMode = 1000,
    kStyleEdgeType = 1001,
    kStyleEdgeColorMode = 1002,
    kStyleExtendLines = 1004,
    kStyleLineExtension = 1005,
    kStyleDrawSilhouettes = 1006,
    kStyleSilhouetteWidth = 1007,
    kStyleDrawDepthQue = 1008,
    kStyleDepthQueWidth = 1009,
    kStyleDrawLineEnds = 1010,
    kStyleLineEndWidth = 1011,
    kStyleJitterEdges = 1012,
    kStyleNPREdge = 1013,
    kStyleForegroundColor = 1014,
    kStyleRenderMode = 2001,
    kStyleFaceFrontColor = 2002,
    kStyleFaceBackColor = 2003,
    kStyleModelTransparency = 2004,
    kStyleMaterialTransparency = 2005,
    kStyleTransparencySort = 2006,
    kStyleTexture = 2007,
    kStyleModelTransparencyFactor = 2008,
    kStyleBackgroundColor = 4000,
    kStyleSkyColor = 4001,
    kStyleDrawHorizon = 4002,
    kStyleGroundColor = 4003,
    kStyleDrawGround = 4004,
    kStyleGroundTransparency = 4005,
    kStyleDrawUnderground = 4006,
    kStyleDisplayWatermarks = 5000,
    kStyleWatermarkList = 5001,
    kStyleHighlightColor = 7000,
    kStyleLockedColor = 7001,
    kStyleConstructionColor = 7002,
    kStyleSectionActiveColor = 7003,
    kStyleSectionInactiveColor = 7004,
    kStyleSectionDefaultCutColor = 7005,
    kStyleDisplaySketchAxes = 7008,
    kStyleDrawHidden = 7010,
    kStyleDisplayColorByLayer = 7011,
    kStyleHideConstructionGeometry = 7012,
    kStyleSectionDisplayFlags = 7013,
    kStyleSectionCutWidth = 7014
};

class Style : public XMLSerializableObjectBase, public DocumentPersister
{
public:
    using ItemMap = std::map<int, Variant>;

    static XMLClassInfo classInfo;
    static IXMLSerializableObject* Create();

    Style();
    Style(const Style& other);
    Style& operator=(const Style& other);
    ~Style() override;

    bool HasItem(int id) const { return m_items.count(id) != 0; }
    // A copy of the value; empty when the item is absent.
    Variant GetItem(int id) const;
    // An empty value is ignored; any change drops the thumbnail, which no longer shows the settings.
    void SetItem(int id, const Variant& value);
    bool RemoveItem(int id);
    // Group 0 removes every item.
    void ClearItems(int group);
    // Deep for the edge-stroke settings and the watermark list; merging adds screen images to the
    // list this style has and keeps its own watermark display flag.
    void CopyItem(int id, const Variant& value, bool merge);
    void CopyItems(const Style& source, int group, bool merge);
    void ReplaceItems(const Style& source, int group);
    void CopyFrom(const Style& other);
    // Exchanges name, description, thumbnail and items, objects and all (undo snapshots).
    void SwapContents(Style& other);
    const ItemMap& GetItems() const { return m_items; }

    bool ItemsEqual(const Style& other) const;
    // Names, descriptions (code unit by code unit) and items.
    bool operator==(const Style& other) const;
    bool operator!=(const Style& other) const { return !(*this == other); }

    const ustring& GetName() const { return m_name; }
    void SetName(const ustring& name) { m_name = name; }
    const ustring& GetDescription() const { return m_desc; }
    void SetDescription(const ustring& desc) { m_desc = desc; }

    CDib* GetThumbnail() const { return m_pThumbnail; }
    imageutils::ImageRep* GetThumbnailImage() const;
    // Takes the thumbnail over (a reference of its own) and lets go of the previous one.
    void SetThumbnail(CDib* pThumbnail);
    void DiscardThumbnail() { SetThumbnail(nullptr); }

    const XMLClassInfo* GetXMLClassInfo() override;
    bool WriteXML(IXMLOutput& out) override;
    bool ReadXML(IXMLInput& in) override;

    bool WriteThumbnail(const ustring& path) override;
    bool WriteDocumentProperties(const ustring& path) override;
    void WriteDocument(IXMLOutput* out) override;
    bool ReadThumbnail(const ustring& path) override;
    bool ReadDocument(IXMLInput* in) override;
    void BeginRead() override;

private:
    ItemMap m_items;
    CDib* m_pThumbnail;
    ustring m_name;
    ustring m_desc;
};

// The objects held by items 1013 and 5001, owned by the item; null when absent or of another kind.
NPREdge* GetStyleNPREdge(const Style* pStyle);
CWatermarkList* GetStyleWatermarkList(const Style* pStyle);
bool StyleShowsWatermarks(const Style* pStyle);
// The thumbnail entry of a style package, decoded; null when missing or undecodable.
CDib* ReadPackageThumbnail(const ustring& packagePath);

} // namespace tavrel
