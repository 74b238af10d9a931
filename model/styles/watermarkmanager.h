// CWatermarkManager: the model's screen images in drawing order: the background images, one null
// divider, then the overlays (an empty list has no divider). It holds one reference on each.
#pragma once

#include <vector>

#include "foundation/CString.h"
#include "model/entity/dbtalker.h"
#include "model/entity/entityinherit.h"

class CKorvantaModel;
class CWatermark;

class CWatermarkManager
    : public CEntityInherit<CEntity, CWatermarkManager, KVR_WatermarkManager, EEntitySnapshot::None>,
      public CDBListener
{
    DECLARE_SERIAL(CWatermarkManager)
    friend CEntityInherit;

public:
    CWatermarkManager();
    explicit CWatermarkManager(CKorvantaModel* pModel);
    CWatermarkManager(const CWatermarkManager& other);
    CWatermarkManager& operator=(const CWatermarkManager&) = delete;
    // Leaves the screen images alone: a manager is reset or erased before it goes.
    ~CWatermarkManager() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;
    CKorvantaModel* GetModel() const override { return m_pModel; }

    void OnTransactionBegin(int kind, UINT nIDName) override;
    void OnTransactionEnd(int kind, UINT nIDName, UINT flags) override;
    void OnEntityChanged(CEntity* pEntity) override;
    void OnEntityErased(CEntity* pEntity) override;

    // Entries, the divider included.
    int GetCount() const { return static_cast<int>(m_watermarks.size()); }
    CWatermark* GetAt(int index) const;
    bool Contains(const CWatermark* pWatermark) const;
    CWatermark* FindEqualWatermark(const CWatermark* pWatermark) const;
    CWatermark* FindWatermarkByName(LPCTSTR lpszName) const;
    bool IsWatermarkNameUnique(LPCTSTR lpszName) const;
    // base without its trailing digits, then 1, 2, 3 ... until no name matches (letter case ignored).
    CString MakeUniqueWatermarkName(LPCTSTR lpszBase) const;
    // At the end of its group, by its background flag.
    void AddWatermark(CWatermark* pWatermark);
    void RemoveWatermark(CWatermark* pWatermark);
    // The whole list as given (divider and order); the new references are taken before the old go.
    void SetWatermarks(const std::vector<CWatermark*>& watermarks);
    void RemoveAllWatermarks();
    void Reset();
    void ReleaseGLResources();

private:
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    std::vector<CWatermark*> m_watermarks;
    CKorvantaModel* m_pModel;
    bool m_bInUndoRedo;
};

// The active model's manager; null without an active model.
CWatermarkManager* GetActiveWatermarkManager();
