// CMaterialManager: a component's ordered material list. It keeps display names unique, hands out
// automatic colour materials, imports materials from elsewhere, tracks the current material, purges
// unused materials and drops its materials' OpenGL textures when the transparency options change.
#pragma once

#include <memory>
#include <vector>

#include "foundation/CString.h"
#include "foundation/color.h"
#include "foundation/notificationcenter.h"
#include "model/entity/entityinherit.h"
#include "model/entity/entityset.h"

class CDib;
class CFaceTextureSide;
class CMaterial;

class CMaterialManager
    : public CEntityInherit<CEntity, CMaterialManager, KVR_MaterialManager, EEntitySnapshot::None>,
      public IEntityContainer,
      public IObserver
{
    DECLARE_SERIAL(CMaterialManager)
    friend CEntityInherit;

public:
    CMaterialManager();
    CMaterialManager(const CMaterialManager&) = delete;
    // The same material objects as the other list, and its current material.
    CMaterialManager& operator=(const CMaterialManager& other);
    ~CMaterialManager() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;

    virtual void DeleteAllMaterials();
    void OnNotify(const char* name, void* data) override;
    int GetCount() const override;
    bool IsEmpty() const override;
    bool Contains(CEntity* pEntity) const override;
    void Add(CEntity* pEntity) override;
    bool Remove(CEntity* pEntity) override;
    void EraseAll() override;
    CEntity* GetAt(int index) const override;
    // Skips image materials; the caller deletes it.
    IEntityIterator* CreateIterator() const override;
    IEntityIterator* CreateMaterialIterator() const;

    // Undo-recorded adding and removing.
    void AddMaterial(CMaterial* pMaterial);
    bool RemoveMaterial(CMaterial* pMaterial);
    bool HasMaterial(const CMaterial* pMaterial) const;

    CMaterial* GetMaterialByName(const CString& name) const;
    CString GetUniqueName(const CString& base) const;
    CString GetUniqueName(const CMaterial* pMaterial) const;
    CString GetUniqueAutoName() const;

    CMaterial* FindMatchingMaterial(const CMaterial* pMaterial) const;
    CMaterial* FindMaterial(tavrel::utils::CColor color, LPCTSTR lpszFileName, double xSize, double ySize,
                            bool bImage) const;
    CMaterial* GetColorMaterial(tavrel::utils::CColor color);
    CMaterial* ImportMaterial(CMaterial* pMaterial, bool bReuseEqual);
    CMaterial* ImportMaterialReusing(CMaterial* pMaterial);
    CMaterial* FindMaterialByTextureFile(const CString& fileName) const;
    CMaterial* FindMaterialByDib(const CDib* pDib, bool bCompareImages) const;
    CMaterial* FindMaterialByDescription(const CString& text) const;
    int CountMaterials(bool bIncludeImageMaterials) const;

    // The placement, when given, is copied without its point pairs.
    bool SetCurrentMaterial(CMaterial* pMaterial, const CFaceTextureSide* pPlacement = nullptr);
    CMaterial* GetCurrentMaterial(bool bEnsureInList = false);
    void SetCurrentPlacement(const CFaceTextureSide* pPlacement);
    const CFaceTextureSide* GetCurrentPlacement() const { return m_pCurrentPlacement.get(); }

    void ResetReferenceCounts();
    bool HasUnusedMaterials() const;
    void PurgeUnused();
    void PurgeUnusedImageMaterials();
    void AdoptMaterials();
    // Empties the list without erasing or notifying.
    void Reset();

    void ReleaseGLResources();
    void PrepareGLTextures(double factor, bool bMipmap, bool bUseAlpha, bool bScaleAlpha);

    static void NotifyMaterial(CMaterial* pMaterial, int kind);
    const std::vector<CMaterial*>& GetMaterials() const { return m_materials; }

private:
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    CMaterial* CopyIntoList(CMaterial* pMaterial, bool bRenameWhenNameTaken);
    void Purge(bool bImageMaterialsOnly);
    void DisposeUnlisted(CArchive& ar, CMaterial* pMaterial, INT_PTR mappedBefore);

    std::vector<CMaterial*> m_materials;
    CMaterial* m_pCurrentMaterial;
    std::unique_ptr<CFaceTextureSide> m_pCurrentPlacement;
};

class CMaterialIterator : public IEntityIterator
{
public:
    CMaterialIterator(const CMaterialManager* pManager, bool bIncludeImageMaterials);
    void Reset() override;
    bool Next(CEntity*& out) override;

private:
    const CMaterialManager* m_pManager;
    size_t m_position;
    bool m_bIncludeImageMaterials;
};

// The material list of the active model's root component, or NULL.
CMaterialManager* GetActiveMaterialManager();
