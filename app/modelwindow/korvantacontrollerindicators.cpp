// The model window's indicators of location, credits and sign-in, and the transformers that turn
// their states into images for the bindings.
#include <any>
#include <memory>
#include <vector>

#include "app/documents/mackorvantadoc.h"
#include "app/modelinfo/locationpropertiescontroller.h"
#include "app/modelinfo/modelcreditscontroller.h"
#include "app/modelinfo/modelpropertiescontroller.h"
#include "app/modelwindow/korvantacontroller.h"
#include "foundation/cexception.h"
#include "model/components/componentdefinition.h"
#include "model/root/contributormanager.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "platform/base/valuetransformer.h"
#include "platform/images/image.h"
#include "tools/georeferencehelper.h"
#include "view/document/kvrnotificationcenter.h"
#include "view/viewnotifications.h"

namespace
{

// Keeps the window's indicator values in step with the model by turning notifications into key
// announcements. startIndicators registers the handlers, the handlers here announce the keys whose
// values may have changed, and an observer can then read them again through getters such as
// geoImage and contributorToolTip. The credits state works differently: it is stored, and
// updateAttributionState works it out again from the contributor manager. Component removals are
// counted by a delayed request whose id is shared state, so stopIndicators has to run before the
// controller goes, to drop both the observer and the pending request.
constexpr UINT kContributorToolTipId = 58092;
// Each list of names in the tool tip is cut to about this many characters.
constexpr int kContributorListLength = 100;

// A state shown as one of two images.
class StateImageTransformer : public platform::ValueTransformer
{
public:
    // Keeps the pointers and copies no text, so both names must outlive the transformer; the
    // string literals passed by registerValueTransformers do.
    StateImageTransformer(const char* active, const char* inactive) : m_active(active), m_inactive(inactive)
    {
    }
    std::any transformedValue(const std::any& value) const override
    {
        return platform::Image::imageNamed(platform::boolValue(value) ? m_active : m_inactive);
    }

private:
    const char* m_active;
    const char* m_inactive;
};

platform::String IndicatorText(const CString& text)
{
    return platform::String(static_cast<LPCTSTR>(text));
}

// The first word of a notification's data: its change code.
int ChangeCode(void* data)
{
    // The data must begin with an int, since it is read through an int pointer. Null gives -1
    // instead of a read.
    return data != nullptr ? *static_cast<const int*>(data) : -1;
}

} // namespace

void KorvantaController::registerValueTransformers()
{
    platform::ValueTransformer::setValueTransformer(
        std::make_shared<StateImageTransformer>("login_active", "login_inactive"), "RUVOImageTransformer");
    platform::ValueTransformer::setValueTransformer(
        std::make_shared<StateImageTransformer>("persistent_active", "persistent_inactive"),
        "PAImageTransformer");
}

// ---- key-value announcements

void KorvantaController::willChangeValueForKey(const std::string& key)
{
    // The flag false marks the call before a change; didChangeValueForKey passes true for the call
    // after it. Without an observer both do nothing.
    if (m_keyObserver)
        m_keyObserver(key, false);
}

void KorvantaController::didChangeValueForKey(const std::string& key)
{
    if (m_keyObserver)
        m_keyObserver(key, true);
}

// For values computed on request: nothing is stored between the two calls, so they can follow each
// other directly. A stored value needs its assignment between them, as in
// setPersistentAttributionState.
void KorvantaController::announceKeys(std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
    {
        willChangeValueForKey(key);
        didChangeValueForKey(key);
    }
}

// ---- location

std::string KorvantaController::geoImage() const
{
    CKorvantaModel* pModel = getModel();
    if (pModel == nullptr)
    {
        AfxAssertFailedLine("app/korvantacontrollerindicators", __LINE__, "model != NULL");
        return "geo_inactive";
    }
    if (!pModel->UsesGeoReferencing())
        return "geo_inactive";
    // Reached only with georeferencing in use: a location set by hand shows geo_active, any other
    // shows geo_earth.
    return pModel->IsLocationManual() ? "geo_active" : "geo_earth";
}

platform::String KorvantaController::geoToolTip() const
{
    return FormatModelLocation(getModel());
}

void KorvantaController::showGeoLocation(void*)
{
    ModelPropertiesController::showPanelForClass(LocationPropertiesController::kClassName);
}

// ---- credits

platform::String KorvantaController::contributorToolTip() const
{
    // The credits page's own lists: its separator, its cut with "and more", its "None".
    CKorvantaModel* pModel = getModel();
    const CString models = GetModelContributorsText(pModel, kContributorListLength);
    const CString components = GetComponentContributorsText(pModel, kContributorListLength);
    CString text;
    text.FormatMessage(kContributorToolTipId, static_cast<LPCTSTR>(models), static_cast<LPCTSTR>(components));
    return IndicatorText(text);
}

// The member changes between the two announcements, so an observer can read the old value at the
// first and the new one at the second. Assigning the member directly would leave observers unaware
// of the change.
void KorvantaController::setPersistentAttributionState(bool bState)
{
    willChangeValueForKey("persistentAttributionState");
    persistentAttributionState_ = bState;
    didChangeValueForKey("persistentAttributionState");
}

// A document whose model or contributor manager is missing counts as having no credits. Without a
// document the state stays as it was.
void KorvantaController::updateAttributionState()
{
    if (getDocument() == nullptr)
        return;
    CKorvantaModel* pModel = getModel();
    CContributorManager* pManager = pModel != nullptr ? pModel->GetContributorManager() : nullptr;
    setPersistentAttributionState(pManager != nullptr && pManager->HasCredits());
}

void KorvantaController::showPersistentAttribution(void*)
{
    ModelPropertiesController::showPanelForClass(ModelCreditsController::kClassName);
}

void KorvantaController::showRUVOLogin(void*) {}

// ---- what the model tells

void KorvantaController::onShadowChange(void*)
{
    announceKeys({"geoImage", "geoToolTip"});
}

void KorvantaController::onUIChange(void*)
{
    announceKeys({"contributorToolTip", "geoImage", "geoToolTip"});
}

void KorvantaController::onContributorChange(void* data)
{
    const auto* pChange = static_cast<const CContributorNotification*>(data);
    CKorvantaModel* pModel = getModel();
    // The notification center is shared, so a change can come from another model's manager;
    // comparing the managers drops it.
    if (pChange == nullptr || pModel == nullptr || pChange->m_pManager != pModel->GetContributorManager())
        return;
    announceKeys({"contributorToolTip"});
    // Codes 0 and 1 also work out the credits state again; any other code refreshes just the tool
    // tip.
    if (pChange->m_code == 0 || pChange->m_code == 1)
        updateAttributionState();
}

// Additions are counted at once, while removals share one delayed call, because a nonzero
// m_componentChangeRequest blocks a second. Five removals reported before the run loop reaches the
// timer lead to one recount.
void KorvantaController::onComponentsChanged(void* data)
{
    switch (ChangeCode(data))
    {
    case kComponentAdded:
    case kComponentInstanceAdded:
        updateAttributionState();
        announceKeys({"contributorToolTip"});
        break;
    case kComponentRemoved:
        // The removal is still under way: the credits are counted once it is done.
        if (m_componentChangeRequest == 0)
            m_componentChangeRequest =
                platform::RunLoop::main().performAfterDelay(0.0,
                                                            [this]
                                                            {
                                                                // Cleared before the work, so that a removal
                                                                // reported during the recount can schedule a call of
                                                                // its own.
                                                                m_componentChangeRequest = 0;
                                                                onComponentChangedDelayed();
                                                            });
        break;
    default:
        break;
    }
}

void KorvantaController::onComponentChangedDelayed()
{
    // The document may have gone between the removal and this delayed call.
    if (getDocument() == nullptr)
        return;
    updateAttributionState();
    announceKeys({"contributorToolTip"});
}

// ---- the window's observers

void KorvantaController::startIndicators()
{
    KVRNotificationCenter* pCenter = KVRNotificationCenter::defaultCenter();
    pCenter->addObserver(this, "onShadowChange:", notification::kShadow);
    pCenter->addObserver(this, "onUIChange:", notification::kResynchUI);
    pCenter->addObserver(this, "onContributorChange:", notification::kContributor);
    pCenter->addObserver(this, "onComponentsChanged:", notification::kComponent);
    pCenter->addObserver(this, "onToolChange:", notification::kTool);
    // Credits that were there before the observers were added send them no notification, so the
    // starting state is read here.
    if (getDocument() != nullptr)
    {
        CKorvantaModel* pModel = getModel();
        CContributorManager* pManager = pModel != nullptr ? pModel->GetContributorManager() : nullptr;
        if (pManager != nullptr && pManager->HasCredits())
            setPersistentAttributionState(true);
    }
}

void KorvantaController::stopIndicators()
{
    // The pending call captures this controller and would run on a dead object if it were left in
    // the run loop. Clearing the id lets a later removal schedule again.
    KVRNotificationCenter::defaultCenter()->removeObserver(this);
    if (m_componentChangeRequest != 0)
    {
        platform::RunLoop::main().cancelTimer(m_componentChangeRequest);
        m_componentChangeRequest = 0;
    }
}
