// DisplayStyleControl: the six display-style segments of a model window (X-ray, wireframe, hidden
// line, shaded, shaded with textures, monochrome). A click sends the segment's display-style action
// along the responder chain; the segments follow the rendering options of the model the control is
// bound to, or of the active model when it is bound to none.
#pragma once

#include "foundation/notificationcenter.h"
#include "platform/segmentedcontrol.h"

class CKorvantaModel;
class CRenderingOptions;

class DisplayStyleControl : public platform::SegmentedControl, public IObserver
{
public:
    // Small, following the active model.
    DisplayStyleControl();
    // Size 0 regular (153 x 32), 1 small (129 x 20).
    DisplayStyleControl(CKorvantaModel* pModel, int size);
    // Small below a height of 29.
    explicit DisplayStyleControl(const platform::Rect& frame);
    ~DisplayStyleControl() override;
    DisplayStyleControl(const DisplayStyleControl&) = delete;
    DisplayStyleControl& operator=(const DisplayStyleControl&) = delete;

    void createCellsForSize(int size);
    void registerForNotifications();
    void selectCell();
    void onModelChanged(void* data);
    void onModelDidRevert(void* data);
    // The data is a RenderingOptionsChange.
    void onROPChange(void* data);
    void selectSegmentForModel(CKorvantaModel* pModel);
    void selectSegmentForROP(CRenderingOptions* pOptions);
    // Sends the display-style action of the sender's selected segment to the first responder.
    void segmentSelected(void* sender);

    CKorvantaModel* model() const { return m_pModel; }

    void OnNotify(const char* name, void* data) override;
    const platform::ActionTable* actionTable() const override;

private:
    void Init(CKorvantaModel* pModel, int size);

    CKorvantaModel* m_pModel = nullptr;
};
