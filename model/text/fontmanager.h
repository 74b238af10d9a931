// CFontManager: the model's font table. It owns every font of the model and hands out shared fonts by
// their attributes, so that texts, dimensions and styles that look alike use one font object. Undo
// records fonts entering and leaving it as their container.
#pragma once

#include <map>
#include <vector>

#include "foundation/CString.h"
#include "model/entity/entityinherit.h"
#include "model/entity/entityset.h"

class CKorvantaModel;
class CKvFont;

// Fonts by id without its sign, the address only as tie-break, so counts are walked alike every run.
struct CFontIdOrder
{
    bool operator()(const CKvFont* a, const CKvFont* b) const;
};
using CFontUseCounts = std::map<CKvFont*, int, CFontIdOrder>;

class CFontManager : public CEntityInherit<CEntity, CFontManager, KVR_FontManager, EEntitySnapshot::None>,
                     public IEntityContainer
{
    DECLARE_SERIAL(CFontManager)
    friend CEntityInherit;

public:
    CFontManager();
    // The model answers GetModel (the model is no entity, so it cannot be the parent).
    explicit CFontManager(CKorvantaModel* pModel);
    CFontManager(const CFontManager&) = delete;
    CFontManager& operator=(const CFontManager&) = delete;
    // Fonts are not deleted here (they go by Erase, EraseAll or their own release), except those
    // retired while undo was off, which nothing else owns.
    ~CFontManager() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;
    CKorvantaModel* GetModel() const override;

    int GetCount() const override { return static_cast<int>(m_fonts.size()); }
    bool IsEmpty() const override { return m_fonts.empty(); }
    bool Contains(CEntity* pEntity) const override;
    void Add(CEntity* pEntity) override;
    bool Remove(CEntity* pEntity) override;
    void EraseAll() override;
    CEntity* GetAt(int index) const override;
    IEntityIterator* CreateIterator() const override;

    // The first font with these attributes (face ignoring case, world size within the length
    // tolerance); else a new one, added and recorded, with no reference yet.
    CKvFont* GetFont(const CString& face, bool bItalic, bool bBold, int points, int textCacheKind,
                     bool bWorld, double worldSize);
    bool RemoveFont(CKvFont* pFont);
    void AddFont(CKvFont* pFont);
    void ReleaseGLResources();
    void SetFontsParent();
    void RemoveAllFonts();
    void CopyFontList(const CFontManager& other);
    // Adds one to a font's count for every user found in the model; texts count for every version,
    // the text style's screen font above 5, dimensions from 6.
    static void CountFontUsers(CKorvantaModel* pModel, int version, CFontUseCounts& counts);
    // Takes a font that left the table while undo was off: snapshots may still point at it, so it
    // lives until the manager goes.
    void Retire(CKvFont* pFont);

    const std::vector<CKvFont*>& GetFonts() const { return m_fonts; }

private:
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    std::vector<CKvFont*> m_fonts;
    std::vector<CKvFont*> m_retired;
    CKorvantaModel* m_pModel;
};

// The active model's font manager; null without an active model.
CFontManager* GetActiveFontManager();
