// The colour list "Colors In Model": the default colour, then one material colour per material of the
// active model (those of images left out), each bound to its material. ColorListManager owns the list
// for the process and keeps it in step with the model's material notifications; edits made through
// the list (insert, rename, delete, purge) go into the model's materials as undoable steps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/colors/colorlist.h"
#include "platform/views/responder.h"

class CKorvantaModel;
class CMaterial;
class ColorListManager;

class ColorsInModelList : public platform::ColorList
{
public:
    ColorsInModelList(std::string name, ColorListManager* pManager);

    // The list lives in the model: it is never written or removed.
    bool writeToFile(const std::string& path) override { return false; }
    bool canAddColor() override { return true; }
    // Not the default colour.
    bool canEditColor(const platform::ColorRef& color) override;
    bool canRemoveList() override { return false; }
    bool canPurgeUnused() override { return true; }
    void purgeUnused() override;
    // Whether an element of the active model uses the colour's material.
    bool isColorUsed(const platform::ColorRef& color) override;
    // Whether the colour stands for a material of the active model.
    bool canRemoveColor(const platform::ColorRef& color) override;

    // Appends the material's colour under its display name unless the name is listed already.
    void addMaterial(CMaterial* pMaterial);
    // A colour dropped on the list: its material, found or made in the active model (one undo step
    // unless one is open), goes in at the index under the material's display name (not the key given).
    void insertColor(const platform::ColorRef& color, const std::string& key, size_t index) override;
    // Renames the colour's material (made unique) and the entry with it; false when the key is missing.
    bool renameColorFrom(const std::string& oldKey, const std::string& newName) override;
    // Deletes the colour's material from the model, clearing it from every element first, as one undo
    // step; the entry leaves through the model's notification.
    void deleteColorWithKey(const std::string& key) override;
    // Changes the material named so to the colour; false when the model has no such material.
    bool updateColorNamed(const platform::ColorRef& color, const std::string& name) override;

private:
    ColorListManager* m_pManager;
};

class ColorListManager : public platform::Responder
{
public:
    // The process's manager, made on first use and kept to the end.
    static ColorListManager& sharedInstance();
    // The shared manager's list.
    static const std::shared_ptr<ColorsInModelList>& sharedColorsInModel();

    // Observes model changes and material notifications until destroyed. The list starts empty.
    ColorListManager();
    ~ColorListManager() override;
    ColorListManager(const ColorListManager&) = delete;
    ColorListManager& operator=(const ColorListManager&) = delete;

    const std::shared_ptr<ColorsInModelList>& colorsInModel() const { return m_colorsInModel; }
    // Set around the list's own changes to the model, so that their notifications are not followed.
    void setIgnoreChanges(bool bIgnore) { m_bIgnoreChanges = bIgnore; }
    bool ignoreChanges() const { return m_bIgnoreChanges; }

    void addMaterial(CMaterial* pMaterial);
    // Takes the material's entry (unbound) out of the list.
    void removeMaterial(CMaterial* pMaterial);
    // Removes the materials no element uses, except the current one, as one undo step; then refills.
    void purgeUnused();

    // ---- notification handlers
    void onModelChanged();
    // The data of "Material Notification" (MaterialNotificationData), dispatched by its code.
    void onMaterialNotification(void* data);
    void onMaterialAdded(CMaterial* pMaterial);
    void onMaterialRemoved(CMaterial* pMaterial);
    void onMaterialChanged(CMaterial* pMaterial);
    // Undo and redo may change many materials: the list is refilled on the next turn of the run loop.
    void onMaterialUndoRedo(CMaterial* pMaterial);
    void onComponentInserted();
    // A model is going: when its materials are listed, the list lets go of them first.
    void onModelDeleted(CKorvantaModel* pModel);
    // The current material goes to the colour editor while it edits live, else to the colour panel.
    void onSetCurrent(CMaterial* pMaterial);

    // Replaces the material's entry by the material's colour now.
    void changeMaterial(CMaterial* pMaterial);
    // The list's colour bound to the material, or null.
    platform::ColorRef findColorForMaterial(CMaterial* pMaterial) const;
    // That colour, else a new one for the material (not listed).
    platform::ColorRef getColorForMaterial(CMaterial* pMaterial) const;
    // Empties the list, last entry first, unbinding every colour before it leaves.
    void clearColorsInModel();
    // Refills the list from the active model between "beginBulkMaterialUpdate" and
    // "endBulkMaterialUpdate" (posted with the manager as object).
    void resetColorsInModel();

    const platform::ActionTable* actionTable() const override;

private:
    bool isListedModelMaterial(CMaterial* pMaterial) const;
    // The list's colour bound to the material, with its key.
    platform::ColorRef findKeyOfMaterial(CMaterial* pMaterial, std::string* pKey) const;
    // Empties the list but for the default colour, unbinding its colours.
    void forgetListedModel();

    std::shared_ptr<ColorsInModelList> m_colorsInModel;
    // The model whose materials the list shows (the active one of the last refill).
    CKorvantaModel* m_pListedModel = nullptr;
    bool m_bIgnoreChanges = false;
    std::uint64_t m_pendingReset = 0;
};
