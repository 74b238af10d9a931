/*
 * Drives the page's colours from one table, kModelColorKeys, whose rows tie a well and its action
 * to a getter and a setter of the rendering options. The nib builder, updateControls,
 * deactivateAllColorWells and actionTable all loop over that table, so a new colour needs a row
 * and an outlet but no method. The switches and the transparency slider have handlers of their
 * own. Handlers look up the options of the model active at that moment, write the value and
 * invalidate the active view.
 */
#include "app/modelinfo/modelcolorscontroller.h"

#include <memory>

#include "app/actions/applicationselectors.h"
#include "appkit/nib.h"
#include "foundation/color.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "platform/base/bundle.h"
#include "platform/colors/colorwell.h"
#include "platform/views/button.h"
#include "platform/views/matrix.h"
#include "platform/views/slider.h"
#include "platform/views/textfield.h"
#include "platform/views/view.h"
#include "view/document/basedoc.h"

namespace
{

using ColorsPage = ModelColorsController;
using tavrel::utils::CColor;

constexpr int kColorsLabel = 21603;

// One colour of the page: its action, its well, and the rendering options' accessors of its key.
struct ModelColorKey
{
    // Also the row's key in the action table, so it must differ from row to row.
    const char* action;
    const char* title;
    // A pointer to a member of Outlets, not to a well: the row is constant and serves any page,
    // and `o.*key.well` picks the well out of the outlets at hand.
    platform::ColorWell* ColorsPage::Outlets::*well;
    CColor (CRenderingOptions::*get)() const;
    void (CRenderingOptions::*set)(CColor);
};

// Background and edges read through the getters that give the default colour for an unset one.
const ModelColorKey kModelColorKeys[] = {
    {selector::kBackgroundColorChanged, "Background", &ColorsPage::Outlets::backgroundColor,
     &CRenderingOptions::GetBackgroundColor, &CRenderingOptions::SetBackgroundColor},
    {selector::kEdgeColorChanged, "Edges", &ColorsPage::Outlets::edgeColor,
     &CRenderingOptions::GetForegroundColor, &CRenderingOptions::SetForegroundColor},
    {selector::kFrontColorChanged, "Front Faces", &ColorsPage::Outlets::frontColor,
     &CRenderingOptions::GetFaceFrontColor, &CRenderingOptions::SetFaceFrontColor},
    {selector::kBackColorChanged, "Back Faces", &ColorsPage::Outlets::backColor,
     &CRenderingOptions::GetFaceBackColor, &CRenderingOptions::SetFaceBackColor},
    {selector::kHighlightColorChanged, "Highlight", &ColorsPage::Outlets::highlightColor,
     &CRenderingOptions::GetHighlightColor, &CRenderingOptions::SetHighlightColor},
    {selector::kLockedColorChanged, "Locked", &ColorsPage::Outlets::lockedColor,
     &CRenderingOptions::GetLockedColor, &CRenderingOptions::SetLockedColor},
    {selector::kConstructionColorChanged, "Guides", &ColorsPage::Outlets::constructionColor,
     &CRenderingOptions::GetConstructionColor, &CRenderingOptions::SetConstructionColor},
    {selector::kSkyColorChanged, "Sky", &ColorsPage::Outlets::skyColor, &CRenderingOptions::GetSkyColor,
     &CRenderingOptions::SetSkyColor},
    {selector::kGroundColorChanged, "Ground", &ColorsPage::Outlets::groundColor,
     &CRenderingOptions::GetGroundColor, &CRenderingOptions::SetGroundColor},
};

// Null without an active model; callers test the result before they use it.
CRenderingOptions* ModelColorsOptions()
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    return pModel != nullptr ? pModel->GetRenderingOptions() : nullptr;
}

// The English text is both the lookup key and the fallback, so a title without a translation
// appears in English.
platform::String ModelColorsText(const char* english)
{
    const platform::String key = platform::String::fromUTF8(english);
    return platform::Bundle::main().findLocalizedString(key).value_or(key);
}

// The colour of the well that sent a colour action.
void SetModelColorFrom(const ModelColorKey& key, void* sender)
{
    CRenderingOptions* pOptions = ModelColorsOptions();
    // The cast below takes the sender to be a colour well, so the colour actions may be wired to
    // wells only. Without a sender there is no colour to read and the option keeps its value.
    if (pOptions == nullptr || sender == nullptr)
        return;
    (pOptions->*key.set)(ColorFromNSColor(static_cast<platform::ColorWell*>(sender)->color()));
    InvalidateActiveView();
}

// On exactly when the sender exists and is on.
bool ModelColorsCheckIsOn(void* sender)
{
    return sender != nullptr && static_cast<platform::Button*>(sender)->state() != 0;
}

// The nib "ModelColorsInfo": a column of labelled colour wells, the sky and ground switches, and the
// ground's transparency as a slider of whole percents.
bool BuildModelColorsNib(platform::Object& owner)
{
    auto* pPage = dynamic_cast<ColorsPage*>(&owner);
    if (pPage == nullptr)
        return false;
    constexpr double kWidth = 390.0;
    constexpr double kHeight = 360.0;
    constexpr double kRow = 28.0;
    auto content = std::make_unique<platform::View>(platform::Rect{0, 0, kWidth, kHeight});
    auto add = [&](auto view)
    { return static_cast<decltype(view.get())>(content->addSubview(std::move(view))); };
    auto label = [&](const char* text, platform::Rect frame)
    {
        auto field = std::make_unique<platform::TextField>(frame);
        field->setStringValue(ModelColorsText(text));
        add(std::move(field));
    };
    ColorsPage::Outlets o;
    // Heights count from the bottom edge, so rows go down the page by subtraction. The first row
    // is at 360 - 36 = 324, the ninth at 324 - 8 * 28 = 100, and after the loop y is 72, the first
    // free row.
    double y = kHeight - 36.0;
    for (const ModelColorKey& key : kModelColorKeys)
    {
        label(key.title, {12, y + 3, 150, 18});
        auto well = platform::makeColorWell(platform::Rect{170, y, 44, 24});
        well->setTarget(pPage);
        well->setAction(key.action);
        o.*key.well = add(std::move(well));
        y -= kRow;
    }
    auto check = [&](const char* title, const char* action, double x, double top, double width = 160.0)
    {
        auto box = std::make_unique<platform::Button>(platform::Rect{x, top, width, 18});
        box->setButtonType(platform::kSwitchButton);
        box->setTitle(ModelColorsText(title).utf8());
        box->setTarget(pPage);
        box->setAction(action);
        return add(std::move(box));
    };
    // The two switches stand beside the Sky and Ground wells, which are rows 7 and 8 of the table
    // counted from 0. Sky's row is at 324 - 7 * 28 = 128, which puts its box at 131; Ground's is
    // at 100, its box at 103. If rows are added before them or reordered, these factors must
    // follow.
    o.showSkyCheck = check("Show Sky", selector::kShowSkyChanged, 224, kHeight - 36.0 - 7 * kRow + 3);
    o.showGroundCheck =
        check("Show Ground", selector::kShowGroundChanged, 224, kHeight - 36.0 - 8 * kRow + 3);
    // Under the colour rows, where its title has the page's width.
    o.showGroundFromBelowCheck =
        check("Show Ground from Below", selector::kOnShowGroundFromBelowChanged, 12, y, 250.0);
    // With y at 72, the slider goes at 72 - 28 = 44 and its label 3 higher, the same offset as in
    // the colour rows.
    label("Ground Transparency", {12, y - kRow + 3, 150, 18});
    auto slider = std::make_unique<platform::Slider>(platform::Rect{170, y - kRow, 200, 20});
    slider->setMinValue(0.0);
    slider->setMaxValue(100.0);
    slider->setTarget(pPage);
    slider->setAction(selector::kGroundTransparencyChanged);
    o.groundTransparency = add(std::move(slider));

    pPage->setOutlets(o);
    pPage->setView(std::move(content));
    return true;
}

} // namespace

// Tests its own name first and then asks the base class, so the page also answers to the names its
// base accepts.
bool ModelColorsController::isKindOfClass(const std::string& name) const
{
    return name == kClassName || PropertiesController::isKindOfClass(name);
}

platform::String ModelColorsController::label() const
{
    return PropertiesResourceString(kColorsLabel);
}

void ModelColorsController::updateControls()
{
    const CRenderingOptions* pOptions = ModelColorsOptions();
    if (pOptions == nullptr)
        return;
    const Outlets& o = m_outlets;
    // Outlets that are null are passed over one by one, so a page with only some of the controls
    // is still filled as far as it goes.
    for (const ModelColorKey& key : kModelColorKeys)
    {
        if (platform::ColorWell* pWell = o.*key.well)
            pWell->setColor(MakeNSColor((pOptions->*key.get)()));
    }
    if (o.showSkyCheck != nullptr)
        o.showSkyCheck->setState(pOptions->GetDrawHorizon() ? 1 : 0);
    if (o.showGroundCheck != nullptr)
        o.showGroundCheck->setState(pOptions->GetDrawGround() ? 1 : 0);
    if (o.showGroundFromBelowCheck != nullptr)
    {
        o.showGroundFromBelowCheck->setState(pOptions->GetDrawUnderground() ? 1 : 0);
        // The switch shows its stored value even while it is disabled, so hiding the ground does
        // not look like a change of this option.
        o.showGroundFromBelowCheck->setEnabled(pOptions->GetDrawGround());
    }
    if (o.groundTransparency != nullptr)
        o.groundTransparency->setIntValue(pOptions->GetGroundTransparency());
}

// A well's action writes to whichever model is active when it arrives. A well left active on a
// hidden page could therefore recolour another model from the colour panel.
void ModelColorsController::deactivateAllColorWells()
{
    for (const ModelColorKey& key : kModelColorKeys)
    {
        platform::ColorWell* pWell = m_outlets.*key.well;
        if (pWell != nullptr && pWell->isActive())
            pWell->deactivate();
    }
}

void ModelColorsController::showSkyChanged(void* sender)
{
    CRenderingOptions* pOptions = ModelColorsOptions();
    if (pOptions == nullptr)
        return;
    // A null sender reads as off, so a call without a sender turns the sky off; the colour and
    // transparency handlers ignore such a call instead.
    pOptions->SetDrawHorizon(ModelColorsCheckIsOn(sender));
    InvalidateActiveView();
}

void ModelColorsController::showGroundChanged(void* sender)
{
    CRenderingOptions* pOptions = ModelColorsOptions();
    if (pOptions == nullptr)
        return;
    // Read once, so that the stored option and the enabled state of the dependent switch cannot
    // disagree.
    const bool bOn = ModelColorsCheckIsOn(sender);
    pOptions->SetDrawGround(bOn);
    InvalidateActiveView();
    // Keeps the same link that updateControls sets up, at once and without refilling the page.
    if (m_outlets.showGroundFromBelowCheck != nullptr)
        m_outlets.showGroundFromBelowCheck->setEnabled(bOn);
}

void ModelColorsController::onShowGroundFromBelowChanged(void* sender)
{
    CRenderingOptions* pOptions = ModelColorsOptions();
    if (pOptions == nullptr)
        return;
    pOptions->SetDrawUnderground(ModelColorsCheckIsOn(sender));
    InvalidateActiveView();
}

void ModelColorsController::groundTransparencyChanged(void* sender)
{
    CRenderingOptions* pOptions = ModelColorsOptions();
    // The slider is the only source of the value, so without a sender the stored transparency is
    // left alone.
    if (pOptions == nullptr || sender == nullptr)
        return;
    pOptions->SetGroundTransparency(static_cast<platform::Slider*>(sender)->intValue());
    InvalidateActiveView();
}

const platform::ActionTable* ModelColorsController::actionTable() const
{
    using R = platform::Responder;
    // The lambda runs on the first call only; later calls, from any instance, get the same
    // finished table.
    static const platform::ActionTable table = []
    {
        platform::ActionTable actions = {
            {selector::kShowSkyChanged, platform::Action<&ColorsPage::showSkyChanged>},
            {selector::kShowGroundChanged, platform::Action<&ColorsPage::showGroundChanged>},
            {selector::kOnShowGroundFromBelowChanged,
             platform::Action<&ColorsPage::onShowGroundFromBelowChanged>},
            {selector::kGroundTransparencyChanged, platform::Action<&ColorsPage::groundTransparencyChanged>},
        };
        // The handler keeps a reference to its row, which is sound because kModelColorKeys lives
        // as long as the program. It leaves the responder unnamed: the row and the sending well
        // are all it needs, so the colours have no method on the page.
        for (const ModelColorKey& key : kModelColorKeys)
            actions[key.action] = [&key](R&, void* sender) { SetModelColorFrom(key, sender); };
        return actions;
    }();
    return &table;
}

// The class and the nib are registered under separate names, and nibFilename links them by
// returning kNibName; both calls are needed for a working page.
void RegisterModelColorsPage()
{
    appkit::registerNib(ColorsPage::kNibName, &BuildModelColorsNib);
    RegisterPropertiesClass<ModelColorsController>(ColorsPage::kClassName);
}
