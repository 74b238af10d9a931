// CWatermarkList: the screen images a style carries (its item 5001), in the holder arrangement of the
// watermark manager: background images, one null divider, overlays. Every entry holds one reference on
// its screen image. Stored in style packages as the XML element "wmlist".
#pragma once

#include <vector>

#include "xml/xmlio.h"

class CWatermark;

class CWatermarkList : public tavrel::XMLSerializableObjectBase
{
public:
    static tavrel::XMLClassInfo classInfo;
    static tavrel::IXMLSerializableObject* CreateObject();

    CWatermarkList();
    CWatermarkList(const CWatermarkList& other);
    explicit CWatermarkList(const std::vector<CWatermark*>& list);
    CWatermarkList& operator=(const CWatermarkList&) = delete;
    ~CWatermarkList() override;

    // Entries, dividers included.
    int GetCount() const { return static_cast<int>(m_watermarks.size()); }
    // Null for a divider and for an index out of range.
    CWatermark* GetAt(int index) const;
    const std::vector<CWatermark*>& GetWatermarks() const { return m_watermarks; }
    bool Contains(CWatermark* pWatermark) const;
    bool Remove(CWatermark* pWatermark);
    // Into its group unless an equivalent one is there already; a name taken in the list (letter case
    // ignored) is made unique first.
    void Add(CWatermark* pWatermark, bool bBackground);
    // Every screen image of the other list, grouped by its place there, not by its own flag.
    void AddAll(const CWatermarkList* pOther);
    void Clear();
    bool IsEqual(const CWatermarkList& other) const;

    const tavrel::XMLClassInfo* GetXMLClassInfo() override;
    bool WriteXML(tavrel::IXMLOutput& out) override;
    // Appends the entries read; needs an active model to share pictures and names with.
    bool ReadXML(tavrel::IXMLInput& in) override;

private:
    std::vector<CWatermark*> m_watermarks;
};

void WriteWatermarkXML(tavrel::IXMLOutput& out, CWatermark* pWatermark);
// A new or shared screen image, or null: a divider (ok true) or a broken entry (ok false).
CWatermark* ReadWatermarkXML(tavrel::IXMLInput& in, bool& ok);
