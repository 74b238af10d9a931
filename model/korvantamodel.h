// CKorvantaModel: the root object of one open model: its root component, its undo manager, its
// version record, and the process-wide active model through which entities find "their" model.
#pragma once

#include <vector>

#include "macwin/CString.h"
#include "macwin/cobject.h"
#include "model/camera.h"
#include "model/instancepath.h"
#include "model/selectionset.h"
#include "model/versioninfo.h"

class CAttributeContainer;
class CAttributeNamed;
class CBackReferenceManager;
class CComponent;
class CComponentBehavior;
class CComponentDefinition;
class CComponentInstance;
class CDib;
class CDimensionStyle;
class CFontManager;
class CEntity;
class CSectionPlane;
class CSketchCS;
class CTextStyle;
class IDrawingBase;
class CNamedOptions;
class COptionsManager;
class CContributorManager;
class CPageList;
class CRenderingOptions;
class CShadowInfo;
class CUndoManager;
class CKvrStyleManager;
class CWatermarkManager;

// Repairing check (mode 1, no result map) of every text and dimension of the component; true when
// each answered 0.
bool CheckTextAndDimensionValidity(CComponent* pComponent);

class CKorvantaModel : public CObject
{
    DECLARE_SERIAL(CKorvantaModel)

public:
    explicit CKorvantaModel(bool bLoadingComponent = false);
    ~CKorvantaModel() override;
    CKorvantaModel(const CKorvantaModel&) = delete;
    CKorvantaModel& operator=(const CKorvantaModel&) = delete;

    virtual int GetEntityType() const;
    // The live display settings every view of the model draws with.
    virtual CRenderingOptions* GetRenderingOptions() const { return m_pRenderingOptions; }
    // The live shadow and sun settings.
    virtual CShadowInfo* GetShadowInfo() const { return m_pShadowInfo; }
    // Takes every display setting through its setter, each change announced.
    void SetRenderingOptions(const CRenderingOptions& options);
    // Takes the time and display settings, not the place, and announces them all (code 6).
    void SetShadowInfo(const CShadowInfo& shadowInfo);
    // The same with the place.
    void SetShadowInfoAndLocation(const CShadowInfo& shadowInfo);
    // Announces a change with "ModelMipmapChangedNotification".
    void SetUseMipMaps(bool bUse);
    bool GetUseMipMaps() const { return m_bUseMipMaps; }

    // Creates every missing part.
    void Initialize();
    // Checks every part with entity checks switched on for the run. Modes: 0 check, 1 check and
    // repair, 2 autosave (only a fatal result counts). Answers 0 to 3, or 4 when a component check
    // was left unfinished.
    int CheckValidity(int mode, bool bUseResultMap);
    // Repairing check of the texts and dimensions, then of the back references; true when all
    // were valid.
    bool CheckReferences();
    // Erases or deletes every part.
    void DeleteContents();
    // Back to a new, empty model (the undo history is reset, listeners hear the model event).
    virtual void Reset();

    void AddRef() { ++m_refCount; }
    // The new count; the model deletes itself at 0.
    unsigned Release();

    // Makes the model active (null allowed) and its undo manager the active one when it has one;
    // answers the model active before.
    static CKorvantaModel* SetActiveModel(CKorvantaModel* pModel);
    static CKorvantaModel* GetActiveModel() { return s_pActiveModel; }
    // Makes the model active and its option sets the current ones.
    void Activate();

    CComponent* GetRootComponent() const { return m_root; }
    const CCamera& GetCamera() const { return m_camera; }
    void SetCamera(const CCamera& camera) { m_camera.Copy(camera); }
    // The camera of a new model: perspective from 500 inches above the origin.
    void SetDefaultCamera();
    // The scenes; asserts when the model has none.
    CPageList* GetPages() const;
    CSketchCS* GetActiveSketchCS() const { return m_pActiveSketchCS; }
    // Copies the axes without an undo record (scenes).
    void CopySketchCS(const CSketchCS& axes);
    // The behaviour of the model placed as a component into another model.
    CComponentBehavior* GetBehavior() const { return m_pBehavior; }

    // ---- the component editing path: the open instances, outermost first
    const CInstancePath& GetEditingPath() const { return m_activeComponentEditingPath; }
    void PushEditingPath(CComponentInstance* pInstance);
    void PopEditingPath();
    void ClearEditingPath();
    bool IsActiveEditingPath(const CInstancePath& path) const;
    // The innermost open instance, or null.
    CComponentInstance* GetActiveComponentInstance() const;
    // The definition of the innermost open instance, else the root component.
    CComponent* GetActiveComponent() const;
    bool IsDefinitionBeingEdited(CComponentDefinition* pDefinition) const;
    // The transformation applied to the active component's contents while it is open.
    const tavrel::geometry::CTransformation& GetActiveComponentTransform() const;
    CEntity* AddToActiveComponent(CEntity* pEntity);
    void AddEntitiesToActiveComponent(std::vector<CEntity*>& entities);
    bool RemoveFromActiveComponent(CEntity* pEntity);

    // ---- active section planes, one per component
    CSectionPlane* GetActiveSectionPlane() const;
    void SetActiveSectionPlane(CSectionPlane* pPlane);
    // The root's plane first, then those of the definitions used in the model, in list order.
    std::vector<CSectionPlane*> GetActiveSectionPlanes() const;
    void SetActiveSectionPlanes(const std::vector<CSectionPlane*>& planes);
    // Pushes the active planes of the open components (and with bIncludeActive the active
    // component's) on the drawing's stack while section cuts are shown; the pop undoes the same.
    void PushActiveSectionPlanes(IDrawingBase* pDrawing, int extra, bool bIncludeActive);
    void PopActiveSectionPlanes(IDrawingBase* pDrawing, int extra, bool bIncludeActive);
    CUndoManager* GetUndoManager() const { return m_pUndoManager; }
    CWatermarkManager* GetWatermarkManager() const { return m_pWatermarkManager; }
    CKvrStyleManager* GetStyleManager() const { return m_pStyleManager; }
    CFontManager* GetFontManager() const;
    CDimensionStyle* GetDimensionStyle() const;
    CTextStyle* GetTextStyle() const;
    // With undo recording suspended: the text style gets its default font when it has none.
    void EnsureTextStyleFont();
    COptionsManager* GetOptionsManager() const { return m_pOptionsManager; }
    // The model's open-ended option set, found in its options manager by name; null without one.
    CNamedOptions* GetNamedOptions() const;
    CSelectionSet& GetSelectionSet() { return m_selectionSet; }
    CBackReferenceManager* GetBackReferenceManager();
    // The first bitmap the model holds (material textures, then layer materials' textures) that is
    // the given one or the same picture; null for none. The caller adds a reference when it keeps it.
    CDib* FindSharedDib(CDib* pDib) const;
    // A bitmap read from the image file; with bShare an identical bitmap of the model instead.
    CDib* LoadDib(const CString& path, bool bShare);

    // ---- model properties and contributors
    // The "ModelProperties" dictionary of the model's own attributes, or null.
    CAttributeNamed* FindModelProperties() const;
    // Creates the attribute container and the dictionary when absent (not undo-recorded).
    CAttributeNamed* GetModelProperties();
    CContributorManager* GetContributorManager() const { return m_contributors; }

    // ---- geographic location
    // The "GeoReference" dictionary of the root component, or null.
    CAttributeNamed* GetGeoReferenceDictionary() const;
    // Its "UsesGeoReferencing" as a bool; false without the dictionary or the key.
    bool UsesGeoReferencing() const;
    // True without the dictionary; else whether "LocationSource" is "Manual", ignoring case.
    bool IsLocationManual() const;
    // After the model is read: fills what an existing dictionary lacks ("UsesGeoReferencing" true,
    // "LocationSource" "Orvinia", the shadow place), not undo-recorded.
    void CompleteGeoReference();
    bool AddModelContributor(const CString& userId, const CString& nickname);
    bool AddComponentContributor(const CString& userId, const CString& nickname, CComponent* pComponent);

    // While set, CEntity::NotifyChanged posts nothing for entities of the active model.
    bool m_bDisableEntityChangedNotification;
    bool m_bLoadingComponent;
    // The file the model was read from or last saved to; empty for a model never saved.
    CString m_loadedPathname;
    CComponent* m_root;
    CSketchCS* m_pActiveSketchCS;
    CComponentBehavior* m_pBehavior;
    CInstancePath m_activeComponentEditingPath;
    CCamera m_camera;
    CRenderingOptions* m_pRenderingOptions;
    CShadowInfo* m_pShadowInfo;
    COptionsManager* m_pOptionsManager;
    CPageList* m_pPages;
    CSelectionSet m_selectionSet;
    CVersionInfo m_version;
    CUndoManager* m_pUndoManager;
    CBackReferenceManager* m_pBrm;
    CWatermarkManager* m_pWatermarkManager;
    CKvrStyleManager* m_pStyleManager;
    // The model's own attributes (its "ModelProperties"), or null.
    CAttributeContainer* m_pAttributes;
    CContributorManager* m_contributors;
    CFontManager* m_pFontManager;
    CDimensionStyle* m_pDimStyle;
    CTextStyle* m_pTextStyle;
    unsigned m_refCount;
    // Textures are drawn with mipmaps.
    bool m_bUseMipMaps;

    // Entity validity checks answer 0 at once while this is set; the model's validity run clears it.
    static bool s_bSuspendValidityChecks;
    // Validity problems found around reading and saving are repaired without asking the user.
    static bool s_bAlwaysFixValidityErrors;

private:
    // The active planes the push would push, in push order.
    std::vector<CSectionPlane*> CollectPushedSectionPlanes(bool bIncludeActive) const;

    static CKorvantaModel* s_pActiveModel;
};
