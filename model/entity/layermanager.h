// CLayerManager: the ordered layers of one component (the first is the default layer), the current
// layer, unique names and cycling colours for new layers, hiding that keeps the current layer visible,
// and the stored list.
#pragma once

#include <vector>

#include "foundation/CString.h"
#include "foundation/color.h"
#include "foundation/notificationcenter.h"
#include "model/entity/entityinherit.h"
#include "model/entity/entityset.h"

class CComponent;
class CLayer;

class CLayerManager : public CEntityInherit<CEntity, CLayerManager, KVR_LayerManager>,
                      public IEntityContainer,
                      public IObserver
{
    DECLARE_SERIAL(CLayerManager)
    friend CEntityInherit;

public:
    static constexpr int kPaletteSize = 58;

    CLayerManager();
    CLayerManager& operator=(const CLayerManager&) = delete;
    ~CLayerManager() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;

    // Releases the layer textures when the transparency settings of the rendering options change.
    void OnNotify(const char* name, void* data) override;

    int GetCount() const override;
    bool IsEmpty() const override;
    bool Contains(CEntity* pEntity) const override;
    void Add(CEntity* pEntity) override;
    bool Remove(CEntity* pEntity) override;
    void EraseAll() override;
    CEntity* GetAt(int index) const override;
    IEntityIterator* CreateIterator() const override;

    // NULL when the name is taken (ignoring case).
    CLayer* AddLayer(LPCTSTR lpszName);
    void CreateDefaultLayer();
    void EnsureDefaultLayer();
    CLayer* ImportLayer(CLayer* pLayer);
    bool EraseLayer(CLayer* pLayer);
    void AddWithUndo(CEntity* pEntity);
    bool RemoveWithUndo(CEntity* pEntity);
    void DeleteAllLayers();
    void RemoveAllButFirst();
    void TruncateToFirst();
    void ReparentLayers();
    int PurgeUnusedLayers(CKorvantaModel* pModel);

    CLayer* FindLayer(LPCTSTR lpszName) const;
    CLayer* FindLayer(LPCSTR lpszName) const;
    bool IsNameUnique(LPCTSTR lpszName) const;
    CString MakeUniqueName(const CString& name) const;
    CString MakeNumberedName(const CString& base) const;
    bool RenameLayer(CLayer* pLayer, LPCTSTR lpszName);
    bool IsLayerMaterialName(LPCTSTR lpszName) const;

    CLayer* GetCurrentLayer() const { return m_pCurrentLayer; }
    bool IsCurrentLayer(const CLayer* pLayer) const { return pLayer == m_pCurrentLayer; }
    bool SetCurrentLayer(CLayer* pLayer);
    CString GetCurrentLayerName() const;
    CLayer* GetDefaultLayer() const;
    static bool IsDefaultLayer(const CLayer* pLayer);
    static CString GetDefaultLayerName();
    CLayer* GetLayer(int index) const;
    CLayer* FindVisibleLayer() const;
    bool SetLayerHidden(CLayer* pLayer, bool bHide);
    static bool IsLayerUsed(CLayer* pLayer, CComponent* pComponent);
    void ReleaseLayerTextures();

    static tavrel::utils::CColor GetPaletteColor(int index);
    int GetNextColorIndex() const { return m_nextColor; }
    bool IsNotifying() const { return m_bNotify; }
    void SetNotify(bool bNotify) { m_bNotify = bNotify; }
    const std::vector<CLayer*>& GetLayers() const { return m_layers; }

private:
    void SwapOwn(CLayerManager& other);
    void SwapMismatched();
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    CLayerManager(const CLayerManager& other);
    void Post(DWORD code, CLayer* pLayer);
    int IndexOf(const CLayer* pLayer) const;
    static bool IsLayerObject(CEntity* pEntity);
    void ReadCurrentLayer(CArchive& ar, UINT nSchema, int count);

    std::vector<CLayer*> m_layers;
    CLayer* m_pCurrentLayer;
    int m_nextColor;
    bool m_bNotify;
};

class CLayerIterator : public IEntityIterator
{
public:
    explicit CLayerIterator(const CLayerManager* pManager);
    void Reset() override;
    bool Next(CEntity*& out) override;

private:
    const CLayerManager* m_pManager;
    int m_position;
};

// The layer manager of the active model's root component, or NULL.
CLayerManager* GetActiveLayerManager();
