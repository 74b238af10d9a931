// CKorvantaModel: the root object of one open model: its root component, its undo manager, its
// version record, and the process-wide active model through which entities find "their" model.
#pragma once

#include <vector>

#include "foundation/CString.h"
#include "foundation/cobject.h"
#include "foundation/guid.h"
#include "foundation/typedvalue.h"
#include "model/entity/drawlayer.h"
#include "model/entity/instancepath.h"
#include "model/entity/selectionset.h"
#include "model/scenes/camera.h"
#include "model/undo/versioninfo.h"

class CAttribute;
class CAttributeContainer;
class CAttributeNamed;
class CBackgroundImage;
class CBackReferenceManager;
class CComponent;
class CComponentBehavior;
class CComponentDefinition;
class CComponentInstance;
class CComponentCS;
class CDib;
class CDrawingElement;
class CEntitySet;
class CGroup;
class CKorvantaModel;
class CLayer;
class CLayerManager;
class ModelMetadata;
class CArchive;
class CArchiveReadObserver;
class CFile;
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
class CViewPage;
class CRenderingOptions;
class CShadowInfo;
class CUndoManager;
class CKvrStyleManager;
class CWatermarkManager;

// Repairing check (mode 1, no result map) of every text and dimension of the component; true when
// each answered 0.
bool CheckTextAndDimensionValidity(CComponent* pComponent);
// The terrain-snapshot groups of the component (null: the model's root) and, through instances,
// groups and images, of the definitions they place.
void CollectOrviniaSnapshotGroups(CComponent* pComponent, CKorvantaModel* pModel, CEntitySet& set);
// Moves the element onto the manager's layer of its layer's name, or adds its layer to the manager.
void AdoptElementLayer(CDrawingElement* pElement, CLayerManager* pLayerManager);
// Adds the fonts of the component's texts to the font manager.
void AddUsedFonts(CFontManager* pFontManager, CComponent* pComponent);

// Outcome of the latest model-file read.
enum
{
    kSerializeRead = 0,
    kSerializeNotAModel = 1,
    kSerializeNeedsNewer = 2
};
// The model check's fatal status.
constexpr int kStatusFatal = 3;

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
    // Counts the times every part was let go (DeleteContents, Reset: a revert's read follows): whoever
    // keeps something made for the old parts (a drawing's materials, by their addresses) lets it go when
    // this changes, as new parts may take those addresses.
    unsigned int GetContentsGeneration() const { return m_contentsGeneration; }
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
    KV_DRAW_LAYER void PushActiveSectionPlanes(IDrawingBase* pDrawing, int extra, bool bIncludeActive);
    KV_DRAW_LAYER void PopActiveSectionPlanes(IDrawingBase* pDrawing, int extra, bool bIncludeActive);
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

    // ---- model properties, terrain and credits (modelproperties.cpp)
    // Stores the text under the key of "ModelProperties" (not undo-recorded).
    void SetModelProperty(const CString& key, const CString& value);
    // The text under the key; empty without one, and for the word NULL in any case.
    CString GetModelProperty(const CString& key) const;
    void SetName(const CString& name) { SetModelProperty(CString(u"Name"), name); }
    void SetDescription(const CString& text) { SetModelProperty(CString(u"Description"), text); }
    void SetTags(const CString& tags) { SetModelProperty(CString(u"Tags"), tags); }
    CString GetName() const { return GetModelProperty(CString(u"Name")); }
    CString GetDescription() const { return GetModelProperty(CString(u"Description")); }
    CString GetTags() const { return GetModelProperty(CString(u"Tags")); }
    // Stores whether the root component has behaviours under "IsDynamic".
    void UpdateIsDynamic();
    bool IsDynamic() const;
    // The "Contributors" array value; an empty value without one.
    tavrel::utils::CTypedValue GetContributorNicknames() const;
    // Creates the container when absent; the container's change is undo-recorded.
    void AddAttribute(CAttribute* pAttribute);
    // A container left empty is erased.
    void RemoveAttribute(CAttribute* pAttribute);
    CAttributeContainer* GetAttributes() const { return m_pAttributes; }
    // The layers "Orvinia Terrain" and "Orvinia Snapshot" that exist, in that order.
    void GetOrviniaLayers(std::vector<CLayer*>& layers) const;
    void SetOrviniaSnapshotsLocked(bool bLocked);
    void ResetContributors();

    // ---- the model file (modelfile.cpp)
    void Serialize(CArchive& ar) override;
    // True when the file was opened and read to its end without an exception; m_serializeStatus
    // tells whether it held a model. False leaves a reset model. The observer (when given) hears when
    // the read's start is behind it.
    bool LoadFile(LPCTSTR path, CArchiveReadObserver* pObserver = nullptr);
    // LoadFile's reading of a file already open (any CFile, a memory file too); the path is not noted.
    bool Load(CFile& file, CArchiveReadObserver* pObserver = nullptr);
    // Writes a temporary file beside the target, then renames it over the target.
    bool SaveFile(LPCTSTR path);
    // Reads a template and forgets where it came from; false leaves a new, empty model.
    bool LoadTemplate(LPCTSTR path, CArchiveReadObserver* pObserver = nullptr);
    // A path for a new temporary file in the target's folder.
    static CString GetTempFilePath(LPCTSTR targetPath);
    const CGuid& GetGuid() const { return m_guid; }
    void SetGuid(const CGuid& guid) { m_guid = guid; }
    int GetSerializeStatus() const { return m_serializeStatus; }
    const CVersionInfo& GetVersion() const { return m_version; }
    // The product family the next write records.
    static int s_productFamily;

    // ---- the leading block of a model file, as the model reader and the summary readers take it
    // Reads the header text; true when it names a model file.
    static bool ReadFileHeader(CArchive& ar);
    // Reads what follows the version of the given number: the GUID (with the reserved text after it),
    // the save time and the version map, which becomes the current map. False, with no current map
    // set, for a file that needs a newer program.
    static bool ReadToVersionMap(CArchive& ar, int64_t version, CGuid& guid);

    // ---- summaries read without loading a model (modelsummary.cpp); result codes: 0 read, 1 cannot
    // open, 2 not a model, newer or missing, 3 no thumbnail in the file (thumbnail) or read failed
    // (GUID), 4 read failed
    static int ReadFileGuid(CArchive& ar, CGuid& guid);
    static int ReadFileGuid(LPCTSTR path, CGuid& guid);
    static int ReadFileThumbnail(CArchive& ar, CDib*& pThumbnail, CString& description);
    static int ReadFileThumbnail(LPCTSTR path, CDib*& pThumbnail, CString& description);
    static int ReadFileSummary(CArchive& ar, CDib*& pPreview, CString& name, CString& description,
                               CString& tags, CString& units);
    static int ReadFileSummary(LPCTSTR path, CDib*& pPreview, CString& name, CString& description,
                               CString& tags, CString& units);
    // The names the template list uses: the document properties, else an older file's summary.
    static int ReadDocumentPropertiesSummary(LPCTSTR path, CDib*& pPreview, CString& name,
                                             CString& description, CString& tags, CString& units)
    {
        return ReadFileSummary(path, pPreview, name, description, tags, units);
    }
    static int ReadModelSummary(LPCTSTR path, CDib*& pThumbnail, CString& description)
    {
        return ReadFileThumbnail(path, pThumbnail, description);
    }
    static ModelMetadata* ReadFileMetadata(CArchive& ar);
    static ModelMetadata* ReadFileMetadata(LPCTSTR path);

    // ---- thumbnails and images
    CDib* GetThumbnail() const { return m_pThumbnail; }
    CDib* GetPreviewThumbnail() const { return m_pPreviewThumbnail; }
    // The model takes ownership; the image it held goes.
    void SetThumbnail(CDib* pDib);
    void SetPreviewThumbnail(CDib* pDib);
    // Lets owners of identical images share one, then verifies the image reference counts.
    void ShareIdenticalDibs();
    void CheckWatermarkReferenceCounts();
    // Scenes' background images whose files changed since they were read are read again (a stored
    // proxy gets its full image); true when any file time changed.
    bool ReloadPageBackgroundImages();
    // Custom colours kept with the model (packed colours).
    DWORD GetCustomColor(int i) const { return i >= 0 && i < 16 ? m_customColors[i] : 0; }
    void SetCustomColor(int i, DWORD color)
    {
        if (i >= 0 && i < 16)
            m_customColors[i] = color;
    }
    CComponentCS* GetComponentCS() const { return m_pComponentCS; }
    // The model's background image, counted: the model holds one reference.
    CBackgroundImage* GetBackgroundImage() const { return m_pBackground; }
    void SetBackgroundImage(CBackgroundImage* pBackground);
    void SetComponentCSTransformation(const tavrel::geometry::CTransformation& transform);
    // Drops every GL object the model's parts made (the context is reset or the view changes model).
    void ReleaseGLResources();

    // ---- content operations (modelcontent.cpp)
    bool EraseElement(CDrawingElement* pElement);
    void EraseCoplanarEdge(CDrawingElement* pElement);
    // Brings every element's layer into the manager (null: the root's), from the component down
    // (null: the root, its axes first).
    void ReconcileLayers(CLayerManager* pLayerManager, CComponent* pComponent);
    // A new definition with a name unique in the root's list, added to it.
    CComponentDefinition* CreateDefinition(LPCTSTR name);
    bool HasUnusedItems() const;
    // The root holds contents from the source: takes in their definitions, materials, layers and fonts.
    void CollectResourcesFrom(CKorvantaModel* pSource);
    // Forgets the contents another model took over, which adopts them.
    void HandOverContents(CKorvantaModel& other);
    // Every dimension of the root and of the root's definitions takes the model's dimension style.
    void ApplyDimensionStyle();
    // A new selected scene matched to the photograph in the file: its camera looks as the given one
    // (or the model's) with the focal length and offset given in the units (0 image heights, 2 image
    // widths over heights, else as they are). Reference state -1 means the model's for new images.
    // Null when the file cannot be read.
    CViewPage* AddPhotoMatchPage(const CString& path, const CCamera* pCamera, LPCTSTR name,
                                 int referenceState, double x, double y, double focal, int units);
    CViewPage* AddPhotoMatchPage(const CString& path, const CCamera* pCamera, LPCTSTR name, double x,
                                 double y, double focal, int units);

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
    unsigned int m_contentsGeneration = 0;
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

    // ---- members of the model file
    CString m_title;
    CGuid m_guid;
    DWORD m_customColors[16];
    CDib* m_pThumbnail;
    CDib* m_pPreviewThumbnail;
    // The thumbnail is drawn again when the model is saved.
    bool m_bRedefineThumbnailOnSave;
    int m_eProductFamily;
    // The reference state new background images take.
    int m_newImageReferenceState;
    CComponentCS* m_pComponentCS;
    // kSerializeRead, kSerializeNotAModel or kSerializeNeedsNewer.
    int m_serializeStatus;
    // An autosave is writing the model: only a fatal validity result counts.
    bool m_bAutoSaving;
    // Set while the validity check around reading or writing runs.
    bool m_bSerializing;
    CBackgroundImage* m_pBackground;

    // Entity validity checks answer 0 at once while this is set; the model's validity run clears it.
    static bool s_bSuspendValidityChecks;
    // Validity problems found around reading and saving are repaired without asking the user.
    static bool s_bAlwaysFixValidityErrors;

private:
    // The validity check before writing: the flag the file records. False for a fatal result.
    bool CheckValidityBeforeSave(int& flag);
    // The check after reading; false for a fatal result.
    bool CheckValidityAfterLoad(bool bStructuralOnly);
    void StoreFile(CArchive& ar);
    void ReadFile(CArchive& ar);

    // The active planes the push would push, in push order.
    std::vector<CSectionPlane*> CollectPushedSectionPlanes(bool bIncludeActive) const;

    static CKorvantaModel* s_pActiveModel;
};
