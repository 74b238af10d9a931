// CMaterial: what faces, layers, instances and images are painted with: a colour, optionally a
// texture and a transparency; users count themselves in its reference count.
#pragma once

#include "foundation/CString.h"
#include "foundation/color.h"
#include "foundation/materialnotification.h"
#include "model/entity/drawlayer.h"
#include "model/entity/entityinherit.h"
#include "xml/xmlio.h"

class CDib;
class CTexture;
class IModelView;
namespace tavrel::imageutils
{
class ImageRep;
}

// Material kinds.
enum
{
    kMaterialColor = 0,
    kMaterialTexture = 1,
    kMaterialColorizedTexture = 2
};

class CMaterial : public CEntityInherit<CEntity, CMaterial, KVR_Material>,
                  public tavrel::IXMLSerializableObject
{
    DECLARE_SERIAL(CMaterial)
    friend CEntityInherit;

public:
    CMaterial();
    // A copy with its own texture; the reference count is not copied.
    CMaterial& operator=(const CMaterial& other);
    ~CMaterial() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;

    const CString& GetName() const { return m_name; }
    void SetName(LPCTSTR lpszName);
    tavrel::utils::CColor GetColor() const { return m_color; }
    void SetColor(tavrel::utils::CColor color);
    int GetType() const { return m_type; }
    void SetType(int type);
    double GetTransparency() const { return m_trans; }
    void SetTransparency(double trans);
    bool GetUseTransparency() const { return m_bUseTrans; }
    void SetUseTransparency(bool bUse);
    int GetColorizeType() const { return m_colorizeType; }
    void SetColorizeType(int type);
    const CString& GetSecondaryName() const { return m_secondaryName; }
    void SetSecondaryName(LPCTSTR lpsz);
    CTexture* GetTexture() const { return m_pTexture; }
    // The old texture is erased; the material becomes the new one's parent.
    void SetTexture(CTexture* pTexture);
    // Loads the image file as the material's texture; false without a model or a readable image.
    bool SetTextureFile(const CString& path);
    bool GetUsedByImageFlag() const { return m_bUsedByImage; }
    void SetUsedByImage(bool bUsed);
    // The flag, and membership of the active material list when there is one.
    bool IsUsedByImage() const;
    // For materials that never entered a model: deletes the texture (and the attributes when asked).
    void DiscardOwnedObjects(bool bAlsoAttributes);
    void ApplyColorizeToTexture();
    int GetReferenceCount() const { return m_refCount; }
    // Undo-recorded; the components count their references again afterwards.
    void ResetReferenceCount();
    // Reference counting of the material's users (undo-recorded); kind 6 is posted when asked.
    void AddReference(bool bNotify);
    void RemoveReference(bool bNotify);

    bool IsTextured() const;
    bool IsColorOnly() const;
    bool IsTransparent() const;
    bool IsTextureOpaque() const;
    bool HasOpaqueParts() const;
    bool HasClearParts() const;
    bool HasPartialParts() const;
    bool HasTextureDib(const CDib* pDib) const;
    tavrel::imageutils::ImageRep* GetTextureImage() const;
    bool GetColorizeOffsets(double& hue, double& saturation, double& lightness, bool& bShiftHue) const;
    bool IsSameMaterial(const CMaterial* pOther) const;
    // Sets up the view to draw with the material: binds the texture, or sets the view's colour (with
    // the transparency as alpha when it is on). A colour of 0 leaves the view's colour.
    KV_DRAW_LAYER void ApplyToView(IModelView* pView);
    KV_DRAW_LAYER void BeginTexGen(const double sPlane[4], const double tPlane[4]);
    KV_DRAW_LAYER void EndTexGen();
    // The colour, or for a textured material the texture's average colour.
    tavrel::utils::CColor GetDisplayColor() const;
    bool HasAutomaticName() const;
    CString GetDisplayName() const;
    static CString MakeDisplayName(const CString& name);
    // The prefix shown in place of the "*" of automatic material names.
    static CString s_displayPrefix;

    static void PostMaterialNotification(int kind, CMaterial* pMaterial);

    // The XML form of material files (materialxml.cpp).
    const tavrel::XMLClassInfo* GetXMLClassInfo() override;
    bool WriteXML(tavrel::IXMLOutput& output) override;
    bool ReadXML(tavrel::IXMLInput& input) override;
    bool ShouldWrite(const ustring& context) override;
    static const tavrel::XMLClassInfo& GetXMLType();

private:
    // The step every setter takes after its change: tint and opacity of the texture.
    void ColorizeTexture();
    void DeleteTexture();

protected:
    // The undo snapshot: every member, the reference count included.
    CMaterial(const CMaterial& other);

private:
    void SwapOwn(CMaterial& other);
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    CString m_name;
    CTexture* m_pTexture;
    tavrel::utils::CColor m_color;
    bool m_bUseTrans;
    double m_trans;
    bool m_bUsedByImage;
    CString m_secondaryName;
    int m_type;
    int m_colorizeType;
    int m_refCount;
    // Whether the destructor deletes the texture: not for undo snapshots (they share the live
    // material's texture), nor once Erase has passed the texture on.
    bool m_bOwnsTexture;
};

// The name without its trailing run of decimal digits.
CString StripTrailingDigits(const CString& name);
// The texture's bitmap, null without texture; shared by the material's core and its drawing.
CDib* TextureDib(const CTexture* pTexture);
