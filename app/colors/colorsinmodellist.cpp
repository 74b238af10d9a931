/*
 * Shows the active model's materials as a colour list and carries changes both ways between the
 * two. Edits made through the list go into the model's materials, while material notifications
 * come back through the manager's dispatcher and add, drop or replace entries. An ignore flag
 * joins the two paths: it is raised around model changes whose notification would otherwise touch
 * the list a second time. Entries are keyed by display name but also point at their material, so
 * that pointer is cut before a cleared entry leaves. A refill rebuilds the list and records which
 * model is listed, and later additions and removals are checked against that record.
 */
#include "app/colors/colorsinmodellist.h"

#include <algorithm>

#include "app/actions/applicationnotifications.h"
#include "app/actions/applicationselectors.h"
#include "app/colors/coloreditor.h"
#include "app/common/korvantacolor.h"
#include "app/common/materialutils.h"
#include "foundation/CString.h"
#include "foundation/diagnostics.h"
#include "foundation/foundationnotifications.h"
#include "foundation/materialnotification.h"
#include "foundation/strres.h"
#include "model/components/component.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/undo/undomanager.h"
#include "platform/application/sound.h"
#include "platform/base/bundle.h"
#include "platform/base/log.h"
#include "platform/base/notifications.h"
#include "platform/base/runloop.h"
#include "platform/colors/colorpanel.h"
#include "view/document/basedoc.h"
#include "view/document/kvrnotificationcenter.h"

namespace
{

// A string resource number: the loaded text is the default colour's key. The next two numbers name
// undo operations.
const UINT kDefaultColorName = 20498;
const UINT kEditMaterialOperation = 20089;
const UINT kDeleteMaterialOperation = 20090;
const UINT kListCommitFlags = 3;

// Values compared with the kind field of the notification data. Codes not named here, such as 5 to
// 7 and 9, reach the dispatcher's default branch and are ignored.
enum MaterialNotificationCode
{
    kMaterialAdded = 0,
    kMaterialRemoved = 1,
    kMaterialChanged = 2,
    kCurrentMaterialSet = 3,
    kMaterialUndoRedo = 4,
    kComponentInserted = 8,
    kAllMaterialsDeleted = 10,
};

// The display name is the list key. It follows the material's name, so it has to be read again
// after a rename; a key taken earlier still finds the old entry. The material must not be null.
std::string KeyOf(const CMaterial* pMaterial)
{
    return pMaterial->GetDisplayName().ToUTF8();
}

CString ToCString(const std::string& text)
{
    return CString(platform::String::fromUTF8(text));
}

// Null without an active model; callers then make their change with no undo operation around it.
CUndoManager* ActiveUndoManager()
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    return pModel != nullptr ? pModel->GetUndoManager() : nullptr;
}

// Starts an operation unless the undo manager has one open already; answers whether it did.
bool StartOwnOperation(CUndoManager* pUndo, UINT nIDName)
{
    // With an operation already open the change joins it, and the false result keeps the caller
    // from committing an operation that somebody else started.
    if (pUndo == nullptr || pUndo->GetCurrentOperation() != nullptr)
        return false;
    pUndo->StartOperation(nIDName);
    return true;
}

// A colour of the list stands for its material alone: a material colour from elsewhere (a library, a
// well) is copied before it is bound, so that nothing outside the list keeps a model material.
platform::ColorRef EntryFor(const platform::ColorRef& color, CMaterial* pMaterial)
{
    if (ColorMaterial(color) == pMaterial)
        return color;
    // A colour of another kind is replaced by one built from the material, so the listed object
    // may differ from the one handed in.
    if (AsKorvantaColor(color) == nullptr)
        return ColorForMaterial(pMaterial);
    platform::ColorRef entry = color->copy();
    SetColorMaterial(entry, pMaterial);
    return entry;
}

} // namespace

// ---- ColorsInModelList

ColorsInModelList::ColorsInModelList(std::string name, ColorListManager* pManager)
    : platform::ColorList(std::move(name)), m_pManager(pManager)
{
}

bool ColorsInModelList::canEditColor(const platform::ColorRef& color)
{
    return color != nullptr && !color->isDefaultColor();
}

void ColorsInModelList::purgeUnused()
{
    m_pManager->purgeUnused();
}

bool ColorsInModelList::isColorUsed(const platform::ColorRef& color)
{
    // Reads the reference count as it stands; unlike the purge, it does not recount first.
    CMaterialManager* pManager = GetActiveMaterialManager();
    if (color == nullptr || pManager == nullptr)
        return false;
    CMaterial* pMaterial = FindMaterialForColor(color, pManager);
    return pMaterial != nullptr && pMaterial->GetReferenceCount() > 0;
}

bool ColorsInModelList::canRemoveColor(const platform::ColorRef& color)
{
    CMaterialManager* pManager = GetActiveMaterialManager();
    return color != nullptr && pManager != nullptr && FindMaterialForColor(color, pManager) != nullptr;
}

void ColorsInModelList::addMaterial(CMaterial* pMaterial)
{
    if (pMaterial == nullptr)
        return;
    const std::string key = KeyOf(pMaterial);
    // A second material of the same display name gets no entry, since a key stands for one colour.
    if (colorWithKey(key) != nullptr)
        return;
    const platform::ColorRef color = ColorForMaterial(pMaterial);
    SetColorMaterial(color, pMaterial);
    // The base method is called by name because this class's own insertColor would look for, or
    // make, a material. The index equals the number of keys, so with three entries the new one
    // lands at 3, the end.
    platform::ColorList::insertColor(color, key, m_keys.size());
}

void ColorsInModelList::insertColor(const platform::ColorRef& color, const std::string& key, size_t index)
{
    if (color == nullptr)
        return;
    // The default colour stands for no material, so it keeps the key it was given and leaves the
    // model alone.
    if (color->isDefaultColor())
    {
        platform::ColorList::insertColor(color, key, index);
        return;
    }
    if (AsKorvantaColor(color) == nullptr && DiagnosticsEnabled())
        platform::logLine("inserting " + color->colorSpaceName() + " into list\n");
    CMaterialManager* pManager = GetActiveMaterialManager();
    if (pManager == nullptr)
        return;
    CMaterial* pMaterial = ColorMaterial(color);
    // A colour bound to a material of another model (or one gone) is matched like any other.
    if (pMaterial != nullptr && !pManager->HasMaterial(pMaterial))
        pMaterial = nullptr;
    // Only when neither the binding nor a match in the active model yields a material is a new one
    // made below.
    if (pMaterial == nullptr)
        pMaterial = FindMaterialForColor(color, pManager);
    platform::ColorRef entry;
    if (pMaterial == nullptr)
    {
        CUndoManager* pUndo = ActiveUndoManager();
        const bool bStarted = StartOwnOperation(pUndo, kEditMaterialOperation);
        pMaterial = new CMaterial;
        ApplyColorToMaterial(pMaterial, color);
        NameMaterialFromColor(pMaterial, color, pManager);
        entry = EntryFor(color, pMaterial);
        // AddMaterial's notification would append the material at the end of the list; with the
        // flag up, the insertion below alone decides the position.
        m_pManager->setIgnoreChanges(true);
        pManager->AddMaterial(pMaterial);
        m_pManager->setIgnoreChanges(false);
        if (bStarted)
            pUndo->CommitOperation(kListCommitFlags);
    }
    else
        entry = EntryFor(color, pMaterial);
    // Read only now, when the material has its final name. A colour dropped as "Red" whose
    // material is displayed as "Red 2" is listed under "Red 2", and the entry's own material name
    // is set to match.
    const std::string materialKey = KeyOf(pMaterial);
    platform::ColorList::insertColor(entry, materialKey, index);
    if (key != materialKey)
    {
        if (std::shared_ptr<KorvantaColor> material = AsKorvantaColor(entry))
            material->setMaterialName(materialKey);
    }
}

bool ColorsInModelList::renameColorFrom(const std::string& oldKey, const std::string& newName)
{
    if (!isEditable())
        return false;
    const platform::ColorRef color = colorWithKey(oldKey);
    if (color == nullptr)
        return false;
    std::string newKey = newName;
    // The manager and the undo manager come from the material's own model, not from the active
    // one. An entry without a material, or whose material has no model, skips the block below and
    // just changes its key.
    CMaterial* pMaterial = ColorMaterial(color);
    CKorvantaModel* pModel = pMaterial != nullptr ? pMaterial->GetModel() : nullptr;
    CComponent* pRoot = pModel != nullptr ? pModel->GetRootComponent() : nullptr;
    CMaterialManager* pManager = pRoot != nullptr ? pRoot->GetMaterialManager() : nullptr;
    if (pManager != nullptr)
    {
        CUndoManager* pUndo = pModel->GetUndoManager();
        const bool bStarted = StartOwnOperation(pUndo, kEditMaterialOperation);
        CString name = ToCString(newName);
        // A name already taken is replaced by a unique one, so the final name can differ from the
        // one asked for.
        if (pManager->GetMaterialByName(CMaterial::MakeDisplayName(name)) != nullptr)
            name = pManager->GetUniqueName(name);
        // The entry is renamed below; the material's own notification would list it a second time.
        m_pManager->setIgnoreChanges(true);
        pMaterial->SetName(name);
        m_pManager->setIgnoreChanges(false);
        if (bStarted)
            pUndo->CommitOperation(kListCommitFlags);
        // Taken back from the material, because the name may have been made unique above.
        newKey = KeyOf(pMaterial);
        if (std::shared_ptr<KorvantaColor> material = AsKorvantaColor(color))
            material->setMaterialName(pMaterial->GetName().ToUTF8());
    }
    const std::vector<std::string> keys = allKeys();
    const auto found = std::find(keys.begin(), keys.end(), oldKey);
    if (found == keys.end())
        return false;
    // The position is noted before removal so that the entry stays in place. With keys A, B, C,
    // renaming B to D gives index 1; removal leaves A, C, and insertion at 1 gives A, D, C.
    const size_t index = static_cast<size_t>(found - keys.begin());
    platform::ColorList::removeColorWithKey(oldKey);
    platform::ColorList::insertColor(color, newKey, index);
    return true;
}

void ColorsInModelList::deleteColorWithKey(const std::string& key)
{
    const platform::ColorRef color = colorWithKey(key);
    CMaterialManager* pManager = GetActiveMaterialManager();
    if (color == nullptr || pManager == nullptr)
        return;
    CMaterial* pMaterial = FindMaterialForColor(color, pManager);
    if (pMaterial == nullptr)
        return;
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    CUndoManager* pUndo = ActiveUndoManager();
    if (pUndo != nullptr)
        pUndo->StartOperation(kDeleteMaterialOperation);
    // Elements let go of the material first, so that none still refers to it when it is removed
    // and erased.
    if (pMaterial->GetReferenceCount() > 0 && pModel->GetRootComponent() != nullptr)
        pModel->GetRootComponent()->ReplaceMaterial(pMaterial, nullptr);
    // Erased only once the manager has given it up; if the manager refuses, the material stays.
    // The ignore flag is left down here, because the removal notification is what takes the entry
    // out.
    if (pManager->RemoveMaterial(pMaterial))
        pMaterial->Erase();
    if (pUndo != nullptr)
        pUndo->CommitOperation(kListCommitFlags);
}

bool ColorsInModelList::updateColorNamed(const platform::ColorRef& color, const std::string& name)
{
    CMaterialManager* pManager = GetActiveMaterialManager();
    if (!canEditColor(color) || pManager == nullptr)
        return false;
    // The material is looked up by display name in the active model, not through the list entry,
    // so the name must be put into display form first.
    CMaterial* pMaterial = pManager->GetMaterialByName(CMaterial::MakeDisplayName(ToCString(name)));
    if (pMaterial == nullptr)
    {
        platform::logLine("Cannot find material named \"" + name + "\" to update\n");
        return false;
    }
    UpdateMaterialFromColor(pMaterial, color);
    InvalidateActiveView();
    return true;
}

// ---- ColorListManager

ColorListManager& ColorListManager::sharedInstance()
{
    // Allocated and not deleted, so its destructor does not run during static destruction, when
    // the notification centres might already be gone.
    static ColorListManager* s_pManager = new ColorListManager;
    return *s_pManager;
}

const std::shared_ptr<ColorsInModelList>& ColorListManager::sharedColorsInModel()
{
    return sharedInstance().colorsInModel();
}

// The list receives this while the manager is still being built; that works because the list's
// constructor merely stores the pointer.
ColorListManager::ColorListManager()
    : m_colorsInModel(std::make_shared<ColorsInModelList>(
          platform::Bundle::main().localizedString(platform::String(u"Colors In Model")).utf8(), this))
{
    // Two centres are used: this one calls lambdas that capture this, the other sends selectors
    // resolved through actionTable. Both registrations have to be undone in the destructor.
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(
        this, [this](const platform::Notification&) { onModelChanged(); }, notification::kModelChanged);
    center.addObserver(
        this, [this](const platform::Notification&) { onModelChanged(); }, notification::kModelDidRevert);
    KVRNotificationCenter* pCenter = KVRNotificationCenter::defaultCenter();
    pCenter->addObserver(this, selector::kOnMaterialNotification, notification::kMaterial);
    pCenter->addObserver(this, selector::kOnModelDeleted, notification::kDeleteModel);
}

ColorListManager::~ColorListManager()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    KVRNotificationCenter::defaultCenter()->removeObserver(this);
    // The pending timer's callback captures this, so it must not fire after destruction.
    if (m_pendingReset != 0)
        platform::RunLoop::main().cancelTimer(m_pendingReset);
    // The list is shared and may outlive the manager, so its colours are unbound here.
    clearColorsInModel();
}

const platform::ActionTable* ColorListManager::actionTable() const
{
    // Each selector registered with the second centre in the constructor needs its row here. The
    // table is static, so the returned pointer stays valid.
    static const platform::ActionTable table = {
        {selector::kOnMaterialNotification, platform::Action<&ColorListManager::onMaterialNotification>},
        {selector::kOnModelDeleted, platform::Action<&ColorListManager::onModelDeleted>},
    };
    return &table;
}

void ColorListManager::addMaterial(CMaterial* pMaterial)
{
    m_colorsInModel->addMaterial(pMaterial);
}

void ColorListManager::removeMaterial(CMaterial* pMaterial)
{
    if (pMaterial == nullptr)
        return;
    const std::string key = KeyOf(pMaterial);
    const platform::ColorRef color = m_colorsInModel->colorWithKey(key);
    if (color == nullptr)
        return;
    // The material may be freed once it is out of the model: the colour must not point at it.
    if (ColorMaterial(color) == pMaterial)
        SetColorMaterial(color, nullptr);
    // Takes out the list entry alone; deleteColorWithKey would delete the material from the model
    // as well.
    m_colorsInModel->platform::ColorList::removeColorWithKey(key);
}

void ColorListManager::purgeUnused()
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    CComponent* pRoot = pModel != nullptr ? pModel->GetRootComponent() : nullptr;
    CMaterialManager* pManager = pRoot != nullptr ? pRoot->GetMaterialManager() : nullptr;
    if (pManager == nullptr)
        return;
    CUndoManager* pUndo = pModel->GetUndoManager();
    if (pUndo != nullptr)
        pUndo->StartOperation(kDeleteMaterialOperation);
    // The purge goes by reference counts, so they are cleared and counted afresh from the root
    // component first.
    pManager->ResetReferenceCounts();
    pRoot->AddMaterialReferences();
    // Single removals are not followed, as one refill below covers them all. Until it runs,
    // entries may still point at purged materials, so it must not be left out.
    m_bIgnoreChanges = true;
    pManager->PurgeUnused();
    m_bIgnoreChanges = false;
    if (pUndo != nullptr)
        pUndo->CommitOperation(kListCommitFlags);
    resetColorsInModel();
}

void ColorListManager::onModelChanged()
{
    resetColorsInModel();
}

void ColorListManager::onMaterialNotification(void* data)
{
    // The cast is unchecked: whoever posts this notification must pass a MaterialNotificationData.
    const auto* pData = static_cast<const MaterialNotificationData*>(data);
    if (pData == nullptr)
        return;
    switch (pData->kind)
    {
    case kMaterialAdded:
        onMaterialAdded(pData->pMaterial);
        break;
    case kMaterialRemoved:
        onMaterialRemoved(pData->pMaterial);
        break;
    case kMaterialChanged:
        onMaterialChanged(pData->pMaterial);
        break;
    case kCurrentMaterialSet:
        onSetCurrent(pData->pMaterial);
        break;
    case kMaterialUndoRedo:
        onMaterialUndoRedo(pData->pMaterial);
        break;
    case kComponentInserted:
        onComponentInserted();
        break;
    case kAllMaterialsDeleted:
        // A model empties its materials while it is the active one; the list lets go of them first.
        if (m_pListedModel != nullptr && m_pListedModel == CKorvantaModel::GetActiveModel())
            forgetListedModel();
        break;
    default:
        break;
    }
}

void ColorListManager::onMaterialAdded(CMaterial* pMaterial)
{
    // The refill calls this handler too, so the tests here, including the one that leaves out
    // image materials, apply to both routes.
    if (m_bIgnoreChanges || pMaterial == nullptr || pMaterial->GetUsedByImageFlag())
        return;
    // Another model (one being read, say) adds materials too: the list shows the listed model's only.
    if (!isListedModelMaterial(pMaterial))
        return;
    addMaterial(pMaterial);
}

void ColorListManager::onMaterialRemoved(CMaterial* pMaterial)
{
    // A null material is turned away by the model test. The material must still report its model
    // when this arrives.
    if (m_bIgnoreChanges || !isListedModelMaterial(pMaterial))
        return;
    removeMaterial(pMaterial);
}

void ColorListManager::onModelDeleted(CKorvantaModel* pModel)
{
    if (pModel != nullptr && pModel == m_pListedModel)
        forgetListedModel();
}

bool ColorListManager::isListedModelMaterial(CMaterial* pMaterial) const
{
    // The null test on the listed model matters: without it, a material that belongs to no model
    // would match while nothing is listed.
    return pMaterial != nullptr && m_pListedModel != nullptr && pMaterial->GetModel() == m_pListedModel;
}

void ColorListManager::forgetListedModel()
{
    // Cleared first, so that additions are refused until the next refill names a model.
    m_pListedModel = nullptr;
    clearColorsInModel();
    m_colorsInModel->setColor(defaultColor(), LoadNSString(kDefaultColorName).utf8());
}

void ColorListManager::onMaterialChanged(CMaterial* pMaterial)
{
    // No model test is needed: changeMaterial searches by bound material and does nothing for one
    // that is not listed.
    if (m_bIgnoreChanges || pMaterial == nullptr)
        return;
    changeMaterial(pMaterial);
}

void ColorListManager::onMaterialUndoRedo(CMaterial*)
{
    // A non-zero timer means a refill is already due, so five notifications from one undo lead to
    // a single refill.
    if (m_pendingReset != 0)
        return;
    m_pendingReset = platform::RunLoop::main().performAfterDelay(0.0,
                                                                 [this]
                                                                 {
                                                                     // Reset before the refill so that a later undo can
                                                                     // schedule another.
                                                                     m_pendingReset = 0;
                                                                     resetColorsInModel();
                                                                 });
}

void ColorListManager::onComponentInserted()
{
    if (m_bIgnoreChanges)
        return;
    // The handler is not told which materials came with the component, so the whole list is
    // rebuilt.
    resetColorsInModel();
}

void ColorListManager::onSetCurrent(CMaterial* pMaterial)
{
    const platform::ColorRef color = getColorForMaterial(pMaterial);
    if (color == nullptr)
        return;
    if (ColorEditor::sharedEditorIsActive())
    {
        ColorEditor* pEditor = ColorEditor::sharedEditor();
        // The editor is given the material's name as well, so without a material there is only a
        // beep; the panel below needs just the colour.
        if (pEditor == nullptr || pMaterial == nullptr)
        {
            platform::beep();
            return;
        }
        pEditor->setColor(color, pMaterial->GetName().ToUTF8(), m_colorsInModel);
        return;
    }
    platform::ColorPanel::shared().setColor(color);
}

void ColorListManager::changeMaterial(CMaterial* pMaterial)
{
    std::string key;
    if (pMaterial == nullptr || findKeyOfMaterial(pMaterial, &key) == nullptr)
        return;
    const platform::ColorRef color = ColorForMaterial(pMaterial);
    if (color == nullptr)
        return;
    // A material renamed outside the list keeps its entry: a second one would stand for it as well.
    if (m_colorsInModel->colorWithKey(KeyOf(pMaterial)) != nullptr)
        key = KeyOf(pMaterial);
    m_colorsInModel->setColor(color, key);
}

platform::ColorRef ColorListManager::findKeyOfMaterial(CMaterial* pMaterial, std::string* pKey) const
{
    // Searches by bound material rather than by name, so a renamed material is still found. A null
    // material matches the first entry bound to none. The key is written only on a match.
    for (const std::string& key : m_colorsInModel->allKeys())
    {
        platform::ColorRef color = m_colorsInModel->colorWithKey(key);
        if (color != nullptr && ColorMaterial(color) == pMaterial)
        {
            if (pKey != nullptr)
                *pKey = key;
            return color;
        }
    }
    return nullptr;
}

platform::ColorRef ColorListManager::findColorForMaterial(CMaterial* pMaterial) const
{
    return findKeyOfMaterial(pMaterial, nullptr);
}

platform::ColorRef ColorListManager::getColorForMaterial(CMaterial* pMaterial) const
{
    if (platform::ColorRef color = findColorForMaterial(pMaterial))
        return color;
    return ColorForMaterial(pMaterial);
}

void ColorListManager::clearColorsInModel()
{
    // A copy of the keys, since the loop removes entries while walking them.
    const std::vector<std::string> keys = m_colorsInModel->allKeys();
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
    {
        SetColorMaterial(m_colorsInModel->colorWithKey(*it), nullptr);
        m_colorsInModel->platform::ColorList::removeColorWithKey(*it);
    }
}

// The ignore flag must be down here: onMaterialAdded checks it, and with it up the refill would
// leave only the default colour.
void ColorListManager::resetColorsInModel()
{
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.postNotificationName(notification::kBeginBulkMaterialUpdate, this);
    clearColorsInModel();
    m_colorsInModel->setColor(defaultColor(), LoadNSString(kDefaultColorName).utf8());
    CMaterialManager* pManager = GetActiveMaterialManager();
    // Set before the loop, because onMaterialAdded accepts only materials of the listed model. It
    // is null when there is no material manager.
    m_pListedModel = pManager != nullptr ? CKorvantaModel::GetActiveModel() : nullptr;
    if (pManager != nullptr)
    {
        for (int i = 0; i < pManager->GetCount(); ++i)
        {
            if (auto* pMaterial = dynamic_cast<CMaterial*>(pManager->GetAt(i)))
                onMaterialAdded(pMaterial);
        }
    }
    // Reached with or without a manager, so each begin notification gets its end.
    center.postNotificationName(notification::kEndBulkMaterialUpdate, this);
}
