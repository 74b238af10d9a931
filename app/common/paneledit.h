// PanelEdit: one change that a settings panel or a Model Info page makes to the active model, undoable
// as one step under its name. It opens an operation on the model's undo manager as it starts (or joins
// one already open) and commits it as it goes; a change that changed nothing leaves no step. Given an
// undo combiner, successive changes of one control (a slider dragged, a value stepped) fold into the
// combiner's last step while nothing else has reached the undo stack. The commit marks the document
// edited and lets its views redraw.
#pragma once

#include "foundation/datatypes.h"

// The string resources that name the panels' edits in Edit > Undo and Redo.
inline constexpr UINT kDisplaySettingsEdit = 20661;
inline constexpr UINT kFogEdit = 20662;
inline constexpr UINT kShadowSettingsEdit = 20663;
inline constexpr UINT kUnitsEdit = 20664;
inline constexpr UINT kDescriptionEdit = 20665;
inline constexpr UINT kSceneTransitionsEdit = 20666;
inline constexpr UINT kAddSceneEdit = 20667;
inline constexpr UINT kDeleteSceneEdit = 20668;
inline constexpr UINT kMoveSceneEdit = 20669;

class CKorvantaModel;
class CUndoCombiner;

// The data of an "Undo Notification" tells an undo or a redo (settings put back without each change
// told), not a commit or an abort.
bool IsUndoOrRedoNotification(const void* data);
class CUndoManager;

class PanelEdit
{
public:
    // Of the given model, or of the active model without one.
    explicit PanelEdit(UINT nameId, CKorvantaModel* pModel = nullptr);
    // The combiner folds edits of the active model only: another model's edit is a step of its own.
    explicit PanelEdit(CUndoCombiner& combiner, CKorvantaModel* pModel = nullptr);
    ~PanelEdit();
    PanelEdit(const PanelEdit&) = delete;
    PanelEdit& operator=(const PanelEdit&) = delete;

    // The model edited; null without one, and the caller then changes nothing.
    CKorvantaModel* model() const { return m_pModel; }
    // Keeps the values of the model's option provider of that name (its units, say) for undo, before
    // the caller changes them: those values are no entities and record nothing themselves.
    void recordOptions(const char16_t* providerName);

private:
    void open(UINT nameId);

    CKorvantaModel* m_pModel;
    CUndoCombiner* m_pCombiner = nullptr;
    // The manager whose operation this edit opened; null when it joined one or opened none.
    CUndoManager* m_pOpened = nullptr;
};
