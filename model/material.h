// CMaterial: what faces, layers, instances and images are painted with: a colour, optionally a
// texture and a transparency; users count themselves in its reference count.
#pragma once

#include "common/utils/color.h"
#include "macwin/CString.h"
#include "model/entity.h"

class CTexture;

// Material kinds.
enum
{
    kMaterialColor = 0,
    kMaterialTexture = 1,
    kMaterialColorizedTexture = 2
};

// The payload of "Material Notification".
struct MaterialNotificationData
{
    int kind;
    class CMaterial* pMaterial;
    CString text;
};

class CMaterial : public CEntity
{
    DECLARE_SERIAL(CMaterial)

public:
    CMaterial();
    CMaterial& operator=(const CMaterial&) = delete;
    ~CMaterial() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;
    CEntity* Clone() const override;
    void Swap(CEntity& other) override;
    int CheckValidity(int mode, CValidityStatusMap* pStatuses) override;
    int GetEntityType() const override;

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
    int GetReferenceCount() const { return m_refCount; }
    // Reference counting of the material's users (undo-recorded); kind 6 is posted when asked.
    void AddReference(bool bNotify);
    void RemoveReference(bool bNotify);

    bool IsTextured() const;
    bool IsColorOnly() const;
    bool IsTransparent() const;
    bool IsTextureOpaque() const;
    bool HasOpaqueParts() const;
    bool HasClearParts() const;
    // The colour, or for a textured material the texture's average colour.
    tavrel::utils::CColor GetDisplayColor() const;
    bool HasAutomaticName() const;
    CString GetDisplayName() const;
    static CString MakeDisplayName(const CString& name);
    // The prefix shown in place of the "*" of automatic material names.
    static CString s_displayPrefix;

    static void PostMaterialNotification(int kind, CMaterial* pMaterial);

protected:
    // The undo snapshot: every member, the reference count included.
    CMaterial(const CMaterial& other);

private:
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
};
