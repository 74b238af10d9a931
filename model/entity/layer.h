// CLayer: a named visibility group of drawing elements, with its own material (the layer colour) and
// the page flags that tell scenes which visibility state is the layer's default. Also the process-wide
// default layer name and the payload of "Layer Changed".
#pragma once

#include "foundation/CString.h"
#include "foundation/color.h"
#include "model/entity/entityinherit.h"

class CMaterial;

enum : DWORD
{
    kLayerHiddenByDefault = 0x1,
    kLayerForceVisible = 0x10,
    kLayerForceHidden = 0x20
};

// Codes of "Layer Changed".
enum : DWORD
{
    kLayerAdded = 0,
    kLayerRemoved = 1,
    kLayerCurrentChanged = 2,
    kLayerAllDeleted = 3,
    kLayerRenamed = 8,
    kLayerSwapped = 9,
    kLayerVisibilityChanged = 11
};

class CLayer;

struct CLayerChangeData
{
    DWORD m_code;
    CLayer* m_pLayer;
    // The layer's model, so that observers can ignore other models; NULL without a layer.
    CKorvantaModel* GetModel() const;
};

class CLayer : public CEntityInherit<CEntity, CLayer, KVR_Layer>
{
    DECLARE_SERIAL(CLayer)
    friend CEntityInherit;

public:
    CLayer();
    // A new layer with the settings of another and a copy of its material.
    CLayer(const CLayer& other);
    CLayer& operator=(const CLayer&) = delete;
    ~CLayer() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;
    // The snapshot shares the material, where a copy makes its own.
    CEntity* Clone() const override;

    void CopySettingsFrom(const CLayer& other);

    const CString& GetName() const { return m_name; }
    // The name shown for a layer: the default name for NULL and for the default layer.
    static CString GetName(const CLayer* pLayer);
    void SetName(LPCTSTR lpszName);
    void SetNameUnique(LPCTSTR lpszName);
    static bool IsDefault(const CLayer* pLayer);
    static CString GetDefaultLayerName();
    // Installs a localised default name; "Layer0" itself is refused (false).
    static bool SetDefaultLayerName(UINT nID, LPCTSTR lpszName);

    bool IsHidden() const { return m_bHidden; }
    void SetHidden(bool bHidden);
    void SetHiddenThroughManager(bool bHidden);
    DWORD GetPageFlags() const { return m_pageFlags; }
    void SetPageFlags(DWORD flags);
    bool IsInDefaultState(bool bWithOverrides) const;
    void ResetToDefaultState();

    CMaterial* GetMaterial() const { return m_pMaterial; }
    void SetColor(tavrel::utils::CColor color);

private:
    void SwapOwn(CLayer& other);
    void SwapMismatched();
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    struct SnapshotTag
    {
    };
    CLayer(const CLayer& other, SnapshotTag);
    CMaterial* EnsureMaterial();

    CString m_name;
    bool m_bHidden;
    CMaterial* m_pMaterial;
    DWORD m_pageFlags;
    // The layer deletes its material when it ends without Erase: not for undo snapshots (which share
    // it), not once Erase has let it go, and not when an undo operation recorded its creation.
    bool m_bOwnsMaterial;
};
