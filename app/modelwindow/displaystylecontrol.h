// DisplayStyleControl: the six display-style segments of a model window (X-ray, wireframe, hidden
// line, shaded, shaded with textures, monochrome). A click sends the segment's display-style action
// along the responder chain; the segments follow the rendering options of the model the control is
// bound to, or of the active model when it is bound to none.
#pragma once

#include <memory>

#include "foundation/notificationcenter.h"
#include "platform/views/button.h"
#include "platform/views/segmentedcontrol.h"

class CKorvantaModel;
class CRenderingOptions;
class CMacKorvantaView;
class CSketchView;
namespace platform
{
class Button;
}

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

// DisplayModeController: the four face-style buttons of the toolbar (wireframe, hidden line, shaded,
// shaded with textures). The buttons follow the rendering options of the controller's model (the
// active model while it has none); a click sets the face style of its view (the active view while it
// has none). The buttons toggle on click, so a click on the button already on only turns it on again.
class DisplayModeController : public platform::Responder, public IObserver
{
public:
    DisplayModeController();
    ~DisplayModeController() override;
    DisplayModeController(const DisplayModeController&) = delete;
    DisplayModeController& operator=(const DisplayModeController&) = delete;

    void awakeFromNib() {}
    void activate() {}
    CKorvantaModel* model() const { return m_pModel; }
    void setModel(CKorvantaModel* pModel);
    void setView(CMacKorvantaView* pView) { m_pView = pView; }
    CSketchView* view() const;

    // The data is a RenderingOptionsChange.
    void onROPChange(void* data);
    void onModelDidRevert(void* data);
    // All buttons off, then the one of the face style shown.
    void updateRenderingControls(CRenderingOptions* pOptions);

    // The sender is one of the buttons, or null.
    void renderWireframe(platform::Button* sender);
    void renderHiddenLine(platform::Button* sender);
    void renderShaded(platform::Button* sender);
    void renderTextures(platform::Button* sender);

    platform::Button* wireframeButton() const { return m_pWireframeButton.get(); }
    platform::Button* hlrButton() const { return m_pHlrButton.get(); }
    platform::Button* shadedButton() const { return m_pShadedButton.get(); }
    platform::Button* texturedButton() const { return m_pTexturedButton.get(); }

    void OnNotify(const char* name, void* data) override;
    const platform::ActionTable* actionTable() const override;

private:
    // Turns the clicked button on again when the click turned it off; true when that was the case.
    static bool KeepButtonOn(platform::Button* sender);
    void setTextured(bool bTextured);

    CKorvantaModel* m_pModel = nullptr;
    CMacKorvantaView* m_pView = nullptr;
    std::unique_ptr<platform::Button> m_pWireframeButton;
    std::unique_ptr<platform::Button> m_pHlrButton;
    std::unique_ptr<platform::Button> m_pShadedButton;
    std::unique_ptr<platform::Button> m_pTexturedButton;
};
