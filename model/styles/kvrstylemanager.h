// CKvrStyleManager: the model's styles, the selected one, and the active style: a private working copy
// that always describes the model's current display settings and screen images. Applying a style
// writes its items through the rendering-options setters and replaces the screen images; every later
// change of the model's settings is copied back into the active style, so that it can be compared
// with the selected one (the modified flag) and saved. Changes are announced with
// "Style Notification".
#pragma once

#include <vector>

#include "foundation/CString.h"
#include "foundation/notificationcenter.h"
#include "model/entity/entityinherit.h"
#include "model/entity/entityset.h"

class CDib;
class CGuid;
class CKorvantaModel;
class CKvrStyle;
class CRenderingOptions;
class CViewPage;
class CWatermarkManager;
namespace tavrel
{
class Style;
}

// Codes of "Style Notification" (record: StyleNotificationData of model/styles/kvrstyle.h).
enum
{
    kStyleAdded = 0,
    kStyleRemoved = 1,
    kStyleChanged = 2,
    kStyleSelected = 3,
    kStyleSwapped = 4,
    kStyleUseCountChanged = 6,
    kStylesRemovedAll = 7
};

class CKvrStyleManager : public CEntityInherit<CEntity, CKvrStyleManager, KVR_KvrStyleManager>,
                         public IEntityContainer,
                         public IObserver
{
    DECLARE_SERIAL(CKvrStyleManager)
    friend CEntityInherit;

public:
    // The manager of a model-file reader: registered for notifications, no model, no styles.
    CKvrStyleManager();
    // Builds styles from the model's settings in use, with every notification suspended.
    explicit CKvrStyleManager(CKorvantaModel* pModel);
    // The undo snapshot: entity part and the selected style only.
    CKvrStyleManager(const CKvrStyleManager& other);
    CKvrStyleManager& operator=(const CKvrStyleManager&) = delete;
    // Leaves the styles alone: they leave through Remove or are erased by the erasing operations.
    ~CKvrStyleManager() override;

    void Serialize(CArchive& ar) override;
    CKorvantaModel* GetModel() const override { return m_pModel; }

    // ---- the set of styles, in the order they were added
    int GetCount() const override { return static_cast<int>(m_styles.size()); }
    bool IsEmpty() const override { return m_styles.empty(); }
    bool Contains(CEntity* pEntity) const override;
    void Add(CEntity* pEntity) override;
    bool Remove(CEntity* pEntity) override;
    void EraseAll() override;
    // Not supported: asserts and answers NULL.
    CEntity* GetAt(int index) const override;
    IEntityIterator* CreateIterator() const override;
    const std::vector<CKvrStyle*>& GetStyles() const { return m_styles; }

    bool HasStyle(const CKvrStyle* pStyle) const;
    CKvrStyle* GetStyleByName(const CString& name) const;
    CKvrStyle* FindStyleByGuid(const CGuid& guid) const;
    // Same items; names and descriptions are not compared.
    CKvrStyle* FindStyleWithSameSettings(const CKvrStyle* pStyle) const;
    // Same name, description and items.
    CKvrStyle* FindEqualStyle(const CKvrStyle* pStyle) const;
    CKvrStyle* GetOtherStyle(const CKvrStyle* pStyle) const;
    CString MakeUniqueStyleName(const CString& name) const;
    CString MakeUniqueStyleName(const CKvrStyle* pStyle) const;
    CString MakeUniqueUnnamedStyleName() const;

    void AddStyle(CKvrStyle* pStyle);
    bool RemoveStyleUndoable(CKvrStyle* pStyle);
    virtual void RemoveAllStyles();
    void PurgeUnusedStyles();
    void SetStyleParents();

    // ---- selection and the active style
    CKvrStyle* GetSelectedStyle() const { return m_pSelectedStyle; }
    CKvrStyle* GetActiveStyle() const { return m_pActiveStyle; }
    bool IsActiveStyleModified() const { return m_bActiveStyleModified; }
    // The model root puts the flag back after reading the screen images.
    void SetActiveStyleModified(bool bModified) { m_bActiveStyleModified = bModified; }
    bool IsTrackingSuspended() const { return m_bTrackingSuspended; }
    void SelectStyle(CKvrStyle* pStyle, bool bApply);
    void SelectStyleForPage(CKvrStyle* pStyle, CViewPage* pPage, bool bApplyToPage);
    void SelectFirstStyleByName();
    void UpdateSelectedStyle();
    void DiscardActiveStyle();

    void ClearStyleUseCounts();
    void CountStyleUses();
    int GetUsedStyleCount();
    bool HasUnusedStyles();

    // ---- styles and display settings
    virtual void CreateStylesFromSettings();
    // A new style (no name, no parent) holding the settings and the screen images; wm must exist.
    CKvrStyle* CreateStyleFromSettings(const CRenderingOptions* ro, CWatermarkManager* wm) const;
    void ApplyStyle(CKvrStyle* pStyle, CRenderingOptions* ro, CWatermarkManager* wm);
    void ApplyStyleToModel(CKvrStyle* pStyle, CKorvantaModel* pModel);
    void ApplyStyleToPage(CKvrStyle* pStyle, CViewPage* pPage, bool bRemember, bool bWithWatermarks);
    void OnNotify(const char* name, void* data) override;

    // Releases the active style's stroke textures (with the drawing context current).
    void ReleaseGLResources();

    // ---- style thumbnails: a process-wide thumbnail model, shown in each style and rendered
    // off-screen. Defined by the view layer (view/stylethumbnails.cpp), which renders them.
    // The built-in picture, owned by the caller; null when it cannot be loaded.
    static CDib* LoadNoStyleThumbnail();
    static CString ReadStyleThumbFile();
    static void WriteStyleThumbFile(const CString& path);
    // The localised thumbnail model's path, looked up once and remembered; empty when not found.
    static CString GetDefaultStyleModelPath();
    // The path of an existing thumbnail model file, looked up again when the remembered one is gone.
    static CString GetStyleThumbModelPath();
    // Loaded at the first call that finds the file; null while there is none.
    static CKorvantaModel* GetStyleThumbModel();
    static void ReleaseStyleThumbModel();
    // Stores the style's picture in it: the thumbnail model shown in the style, else the built-in
    // picture. Without a current view nothing changes.
    static void RenderStyleThumbnail(tavrel::Style* pStyle);

    // Skipped while the process-wide suppression is on.
    static void PostStyleNotification(CKvrStyle* pStyle, int code);
    // Returns the previous setting.
    static bool SuppressStyleNotifications(bool bSuppress);

private:
    void SwapOwn(CKvrStyleManager& other);
    void SwapMismatched();
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    void TrackRenderingOptionsChange(int code);
    void TrackWatermarkChange(int code, class CWatermark* pWatermark);
    void NameActiveStyleAfterSelected();

    std::vector<CKvrStyle*> m_styles;
    CKvrStyle* m_pSelectedStyle;
    CKvrStyle* m_pActiveStyle;
    bool m_bActiveStyleModified;
    bool m_bTrackingSuspended;
    CKorvantaModel* m_pModel;
};

// The style manager of the active model; NULL without an active model.
CKvrStyleManager* GetActiveStyleManager();

// After scenes are read: a style a scene names that the model's style manager does not list belongs
// to nobody; the scenes let go of it and it is freed once (and forgotten by the archive, when given).
void DropUnlistedPageStyles(CKorvantaModel& model, CArchive* pArchive);
