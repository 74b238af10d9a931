/*
 * Builds the page's controls and carries three values between them and the component behaviour of
 * the active model. The behaviour is looked up again on each call, so the page keeps no pointer
 * into a model that may close or give way to another. Values reach the screen through
 * updateControls, which falls back to resetControls when there is no behaviour. They reach the
 * model through the action methods, which put a single setter call between Begin and End of the
 * shared undo combiner.
 */
#include "app/modelinfo/modelbehaviorcontroller.h"

#include <memory>

#include "app/actions/applicationselectors.h"
#include "appkit/nib.h"
#include "model/components/componentbehavior.h"
#include "model/root/korvantamodel.h"
#include "platform/menus/menu.h"
#include "platform/views/button.h"
#include "platform/views/matrix.h"
#include "platform/views/popupbutton.h"
#include "platform/views/view.h"
#include "view/document/undocombiner.h"

namespace
{

using Behavior = ModelBehaviorController;

CComponentBehavior* ActiveModelBehavior()
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    return pModel != nullptr ? pModel->GetBehavior() : nullptr;
}

// A missing box counts as off, and so does any state other than kOnState.
bool IsBehaviorCheckOn(const platform::Button* pBox)
{
    return pBox != nullptr && pBox->state() == platform::kOnState;
}

// The nib "ModelBehaviorInfo": alignment, then cutting.
bool BuildBehaviorPage(platform::Object& owner)
{
    // The nib registry hands over a plain object, so the owner's class is checked before anything
    // is built; another class gets false and stays untouched.
    auto* pPage = dynamic_cast<Behavior*>(&owner);
    if (pPage == nullptr)
        return false;
    auto content = std::make_unique<platform::View>(platform::Rect{0, 0, 390, 160});
    Behavior::Outlets o;
    // The content view takes ownership; the plain pointer that comes back keeps the view's own
    // type and serves as the outlet.
    auto add = [&](auto view)
    { return static_cast<decltype(view.get())>(content->addSubview(std::move(view))); };
    auto check = [&](const char* title, const char* action, platform::Rect frame)
    {
        auto box = std::make_unique<platform::Button>(frame);
        box->setButtonType(platform::kSwitchButton);
        box->setTitle(title);
        box->setTarget(pPage);
        box->setAction(action);
        return add(std::move(box));
    };
    o.alignCheck = check("Align", selector::kAlignmentChanged, {12, 126, 100, 18});
    auto popUp = std::make_unique<platform::PopUpButton>(platform::Rect{120, 122, 200, 24});
    // The order is part of the stored data, because the item's index is written as the alignment
    // type: Any is 0, Horizontal 1, Vertical 2, Sloped 3. New titles belong at the end.
    for (const char16_t* title : {u"Any", u"Horizontal", u"Vertical", u"Sloped"})
        popUp->addItemWithTitle(title);
    popUp->setTarget(pPage);
    popUp->setAction(selector::kAlignToChanged);
    o.alignmentType = add(std::move(popUp));
    o.cutCheck = check("Cut opening", selector::kCutChanged, {12, 90, 200, 18});

    pPage->setOutlets(o);
    pPage->setView(std::move(content));
    return true;
}

} // namespace

ModelBehaviorController::ModelBehaviorController()
    : m_pUndoCombiner(std::make_unique<CUndoCombiner>(kUndoNameId))
{
}

// Defined here because the header only forward-declares CUndoCombiner, and the unique_ptr needs
// the complete type to delete it.
ModelBehaviorController::~ModelBehaviorController() = default;

bool ModelBehaviorController::isKindOfClass(const std::string& name) const
{
    return name == kClassName || PropertiesController::isKindOfClass(name);
}

platform::String ModelBehaviorController::label() const
{
    return PropertiesResourceString(kLabelId);
}

void ModelBehaviorController::updateControls()
{
    const CComponentBehavior* pBehavior = ActiveModelBehavior();
    // Without this the controls would go on showing the values of the model that was active
    // before.
    if (pBehavior == nullptr)
    {
        resetControls();
        return;
    }
    const Outlets& o = m_outlets;
    if (o.alignCheck != nullptr)
        o.alignCheck->setState(pBehavior->GetAlign() ? platform::kOnState : platform::kOffState);
    if (o.cutCheck != nullptr)
        o.cutCheck->setState(pBehavior->GetCutOpening() ? platform::kOnState : platform::kOffState);
    if (o.alignmentType != nullptr)
        o.alignmentType->selectItemAtIndex(pBehavior->GetAlignmentType());
}

void ModelBehaviorController::resetControls()
{
    const Outlets& o = m_outlets;
    if (o.alignCheck != nullptr)
        o.alignCheck->setState(platform::kOffState);
    if (o.cutCheck != nullptr)
        o.cutCheck->setState(platform::kOffState);
    if (o.alignmentType != nullptr)
        o.alignmentType->selectItemAtIndex(0);
}

// Undo and redo change the behaviour behind the controls, so their states are read again from the
// model.
void ModelBehaviorController::onUndoOrRedo()
{
    updateControls();
}

void ModelBehaviorController::alignmentChanged(void*)
{
    CComponentBehavior* pBehavior = ActiveModelBehavior();
    if (pBehavior == nullptr)
        return;
    // The early return stands before Begin, so without a behaviour no undo step is started.
    m_pUndoCombiner->Begin();
    pBehavior->SetAlign(IsBehaviorCheckOn(m_outlets.alignCheck));
    m_pUndoCombiner->End();
}

void ModelBehaviorController::alignToChanged(void*)
{
    CComponentBehavior* pBehavior = ActiveModelBehavior();
    if (pBehavior == nullptr || m_outlets.alignmentType == nullptr)
        return;
    const int type = m_outlets.alignmentType->indexOfSelectedItem();
    // A negative index means that no item is selected; it must not be stored as a type.
    if (type < 0)
        return;
    m_pUndoCombiner->Begin();
    pBehavior->SetAlignmentType(type);
    m_pUndoCombiner->End();
}

void ModelBehaviorController::cutChanged(void*)
{
    CComponentBehavior* pBehavior = ActiveModelBehavior();
    if (pBehavior == nullptr)
        return;
    m_pUndoCombiner->Begin();
    pBehavior->SetCutOpening(IsBehaviorCheckOn(m_outlets.cutCheck));
    m_pUndoCombiner->End();
}

const platform::ActionTable* ModelBehaviorController::actionTable() const
{
    // Built once and shared by the instances, as the entries name methods and hold no page. The
    // selectors must be the ones the nib builder gives to the controls.
    static const platform::ActionTable table = {
        {selector::kAlignmentChanged, platform::Action<&Behavior::alignmentChanged>},
        {selector::kAlignToChanged, platform::Action<&Behavior::alignToChanged>},
        {selector::kCutChanged, platform::Action<&Behavior::cutChanged>},
    };
    return &table;
}

void ModelBehaviorController::registerClass()
{
    appkit::registerNib(kNibName, &BuildBehaviorPage);
    RegisterPropertiesClass<Behavior>(kClassName);
}
