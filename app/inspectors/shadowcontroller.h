// ShadowController: the shadow controls of a model window's toolbar item "Shadows" and of the shadow
// settings inspector: shadows on or off, the sun for shading, a time slider bounded by sunrise and
// sunset, a day-of-year slider, the sunrise and sunset labels and the typed time and date. It serves the
// model it is given, or the active model while it has none; the controls follow that model's shadow
// settings through "ShadowNotification", and every change goes straight into the settings as an
// undoable step of that model; the moves of one slider fold into one step.
#pragma once

#include <memory>

#include "platform/views/button.h"
#include "platform/views/responder.h"
#include "view/document/undocombiner.h"

class CKorvantaModel;
class CShadowInfo;
class ShadowToolbarView;
namespace platform
{
class Button;
class MenuItem;
class Slider;
class TextField;
class View;
} // namespace platform

class ShadowController : public platform::Responder
{
public:
    ShadowController();
    // Deactivates first.
    ~ShadowController() override;
    ShadowController(const ShadowController&) = delete;
    ShadowController& operator=(const ShadowController&) = delete;

    void setModel(CKorvantaModel* pModel);
    // The model given, or the active model.
    CKorvantaModel* getModel() const;
    CShadowInfo* shadowInfo() const;
    bool shadowsAreDisplayed() const;

    // Observers of model changes, reverts and "ShadowNotification"; both idempotent.
    void activate();
    void deactivate();
    bool isActive() const { return m_bActive; }

    void updateControls();
    // The tag 10545 item (shadows shown) gets its check mark; every item stays enabled.
    bool validateMenuItem(platform::MenuItem& item) override;

    // The data is a ShadowInfoChange.
    void onShadowNotification(void* data);
    // The data is the code of "Undo Notification": an undo or redo brings the controls up to date.
    void onUndoOrRedo(void* data);
    void onModelChanged(void* data);
    void onModelDidRevert(void* data);

    void updateShadowInfo(CShadowInfo* pShadows);
    void updateShadowTime(CShadowInfo* pShadows);
    void updateShadowDisplay(CShadowInfo* pShadows);

    // The active view draws its coming frames at reduced detail; its timer restores full detail.
    void adjustLOD();
    void refreshViewWithShadowLOD(bool bLOD, bool bForceRefresh);

    // ---- actions. A sender that is none of this controller's controls is read as giving nothing.
    void toggleSunForShading(void* sender);
    void shadowDisplayChanged(void* sender);
    void shadowTimeChanged(void* sender);
    void shadowDateChanged(void* sender);
    void shadowTimeEntered(void* sender);
    void shadowDateEntered(void* sender);

    // ---- outlets (not owned; an outlet left empty is skipped)
    platform::Slider* shadowTimeSlider = nullptr;
    platform::Slider* shadowDateSlider = nullptr;
    platform::TextField* sunriseLabel = nullptr;
    platform::TextField* sunsetLabel = nullptr;
    platform::TextField* shadowTimeEdit = nullptr;
    platform::TextField* shadowDateEdit = nullptr;
    platform::Button* shadowCheck = nullptr;
    platform::Button* sunForShadingCheck = nullptr;

    // The toolbar item's view: the two sliders between the sunrise and sunset labels, connected to
    // this controller's outlets and actions.
    std::unique_ptr<platform::View> makeToolbarView();

    const platform::ActionTable* actionTable() const override;

private:
    // The new shadow time goes into the settings when it differs; the views follow.
    void applyShadowTime(CShadowInfo* pShadows, int year, int month, int day, int hour, int minute,
                         int second, CUndoCombiner* pBurst);
    platform::Button* checkBoxFromSender(void* sender) const;

    friend class ShadowToolbarView;
    // The toolbar view made for this controller: whichever of the two goes first lets go of the other.
    ShadowToolbarView* m_pToolbarView = nullptr;
    CKorvantaModel* m_pModel = nullptr;
    bool m_bActive = false;
    CUndoCombiner m_timeSlides;
    CUndoCombiner m_dateSlides;
};
