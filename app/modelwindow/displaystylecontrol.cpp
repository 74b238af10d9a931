/*
 * Turns clicks on a window's display-style segments and face-style buttons into changes of the
 * rendering options, and shows those options back on both. A segment click comes to the control
 * itself, which looks up the action for the segment's tag and sends it on; a button click goes
 * straight to the controller, which changes the options through its view. Neither keeps a copy of
 * the style: change notices and reverts lead back to one routine in each class that reads the
 * options and resets the whole display. Both classes register with two notification centres when
 * constructed and must leave both when destroyed.
 */
#include "app/modelwindow/displaystylecontrol.h"

#include <cstring>
#include <functional>
#include <string>

#include "app/actions/applicationnotifications.h"
#include "app/actions/applicationselectors.h"
#include "app/documents/appservices.h"
#include "app/documents/korvantadocument.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "foundation/strres.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/undo/undomanager.h"
#include "platform/base/notifications.h"
#include "platform/views/button.h"
#include "platform/views/responder.h"
#include "platform/views/view.h"

namespace
{

// One row describes one segment; its place in the table is also the segment's tag and the style
// number that selectSegmentForROP works out, so rows cannot be reordered without changing those
// numbers.
struct SegmentInfo
{
    const char* image;
    UINT toolTipId;
    const char* action;
};

// Index = tag.
const SegmentInfo kSegments[] = {
    {"tbXRay_Small", 10513, selector::kToggleGlobalTransparency},
    {"DisplayWireframe", 10510, selector::kRenderWireframe},
    {"DisplayHidden", 10511, selector::kRenderHiddenLine},
    {"DisplayShaded", 10512, selector::kRenderShaded},
    {"DisplayTexture", 10539, selector::kRenderTextures},
    {"16x16_render_monochrome", 10593, selector::kRenderMonochrome},
};
constexpr int kSegmentCount = static_cast<int>(std::size(kSegments));
constexpr int kXRaySegment = 0;
// The row of kSegments for wireframe, not the render mode, which is 0 for wireframe.
constexpr int kWireframeStyle = 1;

// Change codes that can move the selection: everything, the render mode, textures, X-ray.
bool ChangesTheStyle(int code)
{
    return code == 0 || code == 1 || code == 3 || code == 38;
}

// The tool tip is the last line of the resource.
platform::String ToolTipOf(UINT id)
{
    // Text "A\nB" gives "B", text without a line feed is used whole, and text ending in a line
    // feed gives an empty tip.
    const std::u16string text = LoadNSString(id).units();
    const size_t lineFeed = text.rfind(u'\n');
    return lineFeed == std::u16string::npos ? platform::String(text)
                                            : platform::String(text.substr(lineFeed + 1));
}

} // namespace

DisplayStyleControl::DisplayStyleControl()
{
    Init(nullptr, platform::kSmallControlSize);
}

DisplayStyleControl::DisplayStyleControl(CKorvantaModel* pModel, int size)
{
    Init(pModel, size);
}

// Leaves m_pModel null, so the control follows the active model. It skips Init, which would
// replace the given frame with one of the two fixed sizes.
DisplayStyleControl::DisplayStyleControl(const platform::Rect& frame) : SegmentedControl(frame)
{
    // A height of 32 gives the regular size, 20 the small one, and exactly 29 still counts as
    // regular.
    createCellsForSize(frame.height >= 29.0 ? platform::kRegularControlSize : platform::kSmallControlSize);
    registerForNotifications();
    selectCell();
}

// The model has to be stored before the last two calls: registerForNotifications subscribes to
// active-model changes only when it is null, and selectCell reads the options from it.
void DisplayStyleControl::Init(CKorvantaModel* pModel, int size)
{
    const bool bSmall = size == platform::kSmallControlSize;
    setFrame(platform::Rect{0.0, 0.0, bSmall ? 129.0 : 153.0, bSmall ? 20.0 : 32.0});
    m_pModel = pModel;
    createCellsForSize(size);
    registerForNotifications();
    selectCell();
}

// The second centre holds lambdas that captured this, so a registration left behind would call
// into a destroyed control.
DisplayStyleControl::~DisplayStyleControl()
{
    CNotificationCenter::GetInstance()->RemoveObserver(this);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void DisplayStyleControl::createCellsForSize(int size)
{
    // X-ray can be on together with a face style, so the segments cannot be exclusive by
    // themselves; selectSegmentForROP keeps the five styles to one.
    setTrackingMode(platform::kSegmentSwitchTrackingSelectAny);
    setControlSize(size);
    setSegmentCount(kSegmentCount);
    const double width = size == platform::kSmallControlSize ? 25.0 : 29.0;
    for (int i = 0; i < kSegmentCount; ++i)
    {
        setWidth(width, i);
        setImageName(kSegments[i].image, i);
        setToolTip(ToolTipOf(kSegments[i].toolTipId), i);
        setTag(i, i);
    }
    // The control is its own target: a click arrives at segmentSelected through actionTable, and
    // only there becomes the action of the segment.
    setTarget(this);
    setAction(selector::kSegmentSelected);
    sizeToFit();
}

void DisplayStyleControl::registerForNotifications()
{
    CNotificationCenter::GetInstance()->AddObserver(notification::kRenderingOptionsChange, this);
    // The active model's change and a revert are the window side's notifications, from any sender.
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // A bound control has no use for a change of the active model, so it never subscribes to it.
    if (m_pModel == nullptr)
        center.addObserver(
            this, [this](const platform::Notification& n) { onModelChanged(const_cast<void*>(n.object)); },
            notification::kModelChanged);
    center.addObserver(
        this, [this](const platform::Notification& n) { onModelDidRevert(const_cast<void*>(n.object)); },
        notification::kModelDidRevert);
}

void DisplayStyleControl::OnNotify(const char* name, void* data)
{
    if (name == nullptr)
        return;
    if (std::strcmp(name, notification::kRenderingOptionsChange) == 0)
        onROPChange(data);
}

void DisplayStyleControl::selectCell()
{
    selectSegmentForModel(m_pModel != nullptr ? m_pModel : CKorvantaModel::GetActiveModel());
}

// The posted data is not read; the active model is asked for afresh.
void DisplayStyleControl::onModelChanged(void*)
{
    selectSegmentForModel(CKorvantaModel::GetActiveModel());
}

void DisplayStyleControl::onModelDidRevert(void*)
{
    // A bound control keeps showing its own model, whichever document was reverted.
    selectCell();
}

// Without a model the segments stay as they were last shown.
void DisplayStyleControl::selectSegmentForModel(CKorvantaModel* pModel)
{
    if (pModel != nullptr)
        selectSegmentForROP(pModel->GetRenderingOptions());
}

void DisplayStyleControl::onROPChange(void* data)
{
    const auto* pChange = static_cast<const RenderingOptionsChange*>(data);
    if (pChange == nullptr)
        return;
    // A bound control drops changes of other models, and also a change without options, since its
    // model cannot be told.
    if (m_pModel != nullptr && (pChange->pOptions == nullptr || pChange->pOptions->GetModel() != m_pModel))
        return;
    if (ChangesTheStyle(pChange->code))
        selectSegmentForROP(pChange->pOptions);
}

// Render modes 0, 1 and 5 decide the style alone; in any other mode the texture flag does. Mode 2
// with textures gives style 4, without them 3, while mode 1 gives 2 whatever the flag says.
void DisplayStyleControl::selectSegmentForROP(CRenderingOptions* pOptions)
{
    if (pOptions == nullptr)
        return;
    const int mode = pOptions->GetRenderMode();
    int style = 0;
    if (mode == 1)
        style = 2;
    else if (mode == 5)
        style = 5;
    else if (mode == 0)
        style = kWireframeStyle;
    else
        style = pOptions->GetTexture() ? 4 : 3;
    // Starts at 1 because segment 0 is X-ray, which is set on its own below.
    for (int i = 1; i < kSegmentCount; ++i)
        setSelected(tagForSegment(i) == style, i);
    // X-ray cannot be had in wireframe.
    setSelected(pOptions->GetModelTransparency() && style != kWireframeStyle, kXRaySegment);
    // Only the segment is switched off and disabled; the transparency option is left alone, so
    // X-ray shows again once another style is chosen.
    setEnabled(style != kWireframeStyle, kXRaySegment);
}

void DisplayStyleControl::segmentSelected(void* sender)
{
    const auto* pControl = static_cast<const platform::SegmentedControl*>(sender);
    if (pControl == nullptr)
        return;
    const int tag = pControl->tagForSegment(pControl->selectedSegment());
    // The tag indexes kSegments next, so anything outside 0 to 5 has to stop here.
    if (tag < 0 || tag >= kSegmentCount)
        return;
    // The null target sends the action along the responder chain, so whichever responder takes it
    // changes the options.
    platform::sendAction(kSegments[tag].action, nullptr, sender);
    // The segments are one choice: a click on the style already shown toggled its segment off while
    // the style, and so the options, stayed; they are read again whatever the action changed.
    selectSegmentForModel(m_pModel != nullptr ? m_pModel : CKorvantaModel::GetActiveModel());
}

const platform::ActionTable* DisplayStyleControl::actionTable() const
{
    static const platform::ActionTable table = {
        {selector::kSegmentSelected, platform::Action<&DisplayStyleControl::segmentSelected>},
    };
    return &table;
}

// ---- the face-style buttons

namespace
{

// Cocoa's push-on/push-off button: a click toggles its state before it acts.
constexpr int kPushOnPushOffButton = 1;

// The button type matters to KeepButtonOn, which relies on the state having been toggled before
// the action arrives.
std::unique_ptr<platform::Button> MakeModeButton(DisplayModeController* pTarget, const char* action)
{
    auto pButton = std::make_unique<platform::Button>();
    pButton->setButtonType(kPushOnPushOffButton);
    pButton->setTarget(pTarget);
    pButton->setAction(action);
    return pButton;
}

} // namespace

// No button is lit yet; that waits for setModel or the first notification that brings options.
DisplayModeController::DisplayModeController()
    : m_pWireframeButton(MakeModeButton(this, selector::kRenderWireframe)),
      m_pHlrButton(MakeModeButton(this, selector::kRenderHiddenLine)),
      m_pShadedButton(MakeModeButton(this, selector::kRenderShaded)),
      m_pTexturedButton(MakeModeButton(this, selector::kRenderTextures))
{
    CNotificationCenter::GetInstance()->AddObserver(notification::kRenderingOptionsChange, this);
    platform::NotificationCenter::defaultCenter().addObserver(
        this, [this](const platform::Notification& n) { onModelDidRevert(const_cast<void*>(n.object)); },
        notification::kModelDidRevert);
}

DisplayModeController::~DisplayModeController()
{
    CNotificationCenter::GetInstance()->RemoveObserver(this);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Passing null goes back to following the active model, but leaves the buttons as they are until
// the next notification.
void DisplayModeController::setModel(CKorvantaModel* pModel)
{
    m_pModel = pModel;
    if (pModel != nullptr)
        updateRenderingControls(pModel->GetRenderingOptions());
}

// May return null when no view is active; ChangeFaceStyle then does nothing.
CSketchView* DisplayModeController::view() const
{
    if (m_pView != nullptr)
        return m_pView;
    return GetActiveMacView();
}

void DisplayModeController::OnNotify(const char* name, void* data)
{
    if (name != nullptr && std::strcmp(name, notification::kRenderingOptionsChange) == 0)
        onROPChange(data);
}

void DisplayModeController::onROPChange(void* data)
{
    const auto* pChange = static_cast<const RenderingOptionsChange*>(data);
    if (pChange == nullptr)
        return;
    // Same rule as in DisplayStyleControl: once a model is set, changes of other models or without
    // options are ignored.
    if (m_pModel != nullptr && (pChange->pOptions == nullptr || pChange->pOptions->GetModel() != m_pModel))
        return;
    // Everything copied, the render mode, or textures.
    if (pChange->code == 0 || pChange->code == 1 || pChange->code == 3)
        updateRenderingControls(pChange->pOptions);
}

void DisplayModeController::onModelDidRevert(void*)
{
    if (CKorvantaModel* pModel = CKorvantaModel::GetActiveModel())
        updateRenderingControls(pModel->GetRenderingOptions());
}

void DisplayModeController::updateRenderingControls(CRenderingOptions* pOptions)
{
    if (pOptions == nullptr)
        return;
    for (platform::Button* pButton : {wireframeButton(), hlrButton(), shadedButton(), texturedButton()})
        pButton->setState(0);
    const int mode = pOptions->GetRenderMode();
    // The texture flag counts only outside modes 0 and 1. There is no monochrome button, so mode 5
    // lights the shaded or the textured one.
    platform::Button* pShown = mode == 0                ? wireframeButton()
                               : mode == 1              ? hlrButton()
                               : pOptions->GetTexture() ? texturedButton()
                                                        : shadedButton();
    pShown->setState(1);
}

// The state is read after the toggle: 0 means the button was on before the click, so its style is
// already chosen and the caller stops. A null sender gives false, and the caller goes on to set
// the style.
bool DisplayModeController::KeepButtonOn(platform::Button* sender)
{
    if (sender == nullptr || sender->state() != 0)
        return false;
    sender->setState(1);
    return true;
}

namespace
{

// The face style is a display setting, as the window's menu items make it: changed with undo recording
// off, so that no operation needs to be open, and, since the file stores it, marking the view's
// document edited when it changed.
void ChangeFaceStyle(CSketchView* pView, const std::function<void(CRenderingOptions&)>& change)
{
    // A null view or missing options end here before the change runs, which is why the callers'
    // lambdas can use their view pointer unchecked.
    CRenderingOptions* pOptions = pView != nullptr ? pView->GetRenderingOptions() : nullptr;
    if (pOptions == nullptr)
        return;
    const int mode = pOptions->GetRenderMode();
    const bool bTextured = pOptions->GetTexture();
    {
        // The inner block ends the suspension as soon as the change is made, before the document
        // is marked.
        CUndoSuspend suspend;
        change(*pOptions);
    }
    // Choosing the style already in force alters neither value, so it does not mark the document
    // edited.
    if (mode == pOptions->GetRenderMode() && bTextured == pOptions->GetTexture())
        return;
    // The controller is found through the view's model; if there is none, the style change stands
    // but no document is marked.
    KorvantaController* pController = KorvantaController::controllerForView(pView);
    if (KorvantaDocument* pDocument = pController != nullptr ? pController->korvantaDocument() : nullptr)
        pDocument->updateChangeCount(platform::kChangeDone);
}

} // namespace

void DisplayModeController::renderWireframe(platform::Button* sender)
{
    if (KeepButtonOn(sender))
        return;
    CSketchView* pView = view();
    ChangeFaceStyle(pView, [pView](CRenderingOptions&) { pView->SetRenderMode(0); });
}

void DisplayModeController::renderHiddenLine(platform::Button* sender)
{
    if (KeepButtonOn(sender))
        return;
    CSketchView* pView = view();
    ChangeFaceStyle(pView, [pView](CRenderingOptions&) { pView->SetRenderMode(1); });
}

// Shaded and textured are both render mode 2 and differ only in the texture flag, so both buttons
// share this routine.
void DisplayModeController::setTextured(bool bTextured)
{
    CSketchView* pView = view();
    ChangeFaceStyle(pView,
                    [pView, bTextured](CRenderingOptions& options)
                    {
                        const bool bWasTextured = options.GetTexture();
                        pView->SetRenderMode(2);
                        if (bWasTextured != bTextured)
                        {
                            options.SetTexture(bTextured);
                            // Going from shaded to textured leaves the mode at 2 and changes only
                            // the flag on the options, so the view is told here to redraw.
                            pView->Invalidate(false);
                        }
                    });
}

void DisplayModeController::renderShaded(platform::Button* sender)
{
    if (!KeepButtonOn(sender))
        setTextured(false);
}

void DisplayModeController::renderTextures(platform::Button* sender)
{
    if (!KeepButtonOn(sender))
        setTextured(true);
}

// Holds four of the six actions the segments send; X-ray and monochrome have no entry here. The
// table is built on the first call and shared by all instances, as its entries name methods, not
// objects.
const platform::ActionTable* DisplayModeController::actionTable() const
{
    using C = DisplayModeController;
    static const platform::ActionTable table = {
        {selector::kRenderWireframe, platform::Action<&C::renderWireframe>},
        {selector::kRenderHiddenLine, platform::Action<&C::renderHiddenLine>},
        {selector::kRenderShaded, platform::Action<&C::renderShaded>},
        {selector::kRenderTextures, platform::Action<&C::renderTextures>},
    };
    return &table;
}
