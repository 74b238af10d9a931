/*
 * Shows and edits the length and angle units, precision and snapping held in the global units
 * options. Lengths are kept in inches whatever the display unit, so snap steps are converted to
 * inches before they are stored. Each action handler first opens an edit that records the options,
 * then reads a menu, box or field, sets the option and refreshes the controls that depend on it.
 * Format, unit and precision together decide the smallest snap step, so changing the format or
 * unit also recomputes the snap length. The refresh of the whole page also runs after each
 * transaction and takes its values from the options alone.
 */
#include "app/modelinfo/unitspropertiescontroller.h"

#include <cmath>
#include <memory>

#include "app/actions/applicationselectors.h"
#include "app/common/paneledit.h"
#include "app/modelinfo/componentsettingscontroller.h"
#include "app/modelinfo/modelbehaviorcontroller.h"
#include "app/modelinfo/tourguidesettingscontroller.h"
#include "appkit/nib.h"
#include "foundation/lengthformatter.h"
#include "foundation/msgbox.h"
#include "foundation/unitsoptions.h"
#include "geometry/tolerance.h"
#include "platform/menus/menu.h"
#include "platform/views/button.h"
#include "platform/views/matrix.h"
#include "platform/views/popupbutton.h"
#include "platform/views/textfield.h"
#include "platform/views/view.h"

using tavrel::geometry::g_lengthTolerance;
using tavrel::utils::CUnitsInfo;

namespace
{

using Units = UnitsPropertiesController;

// The format menu's items in order, as "LengthFormat" values.
constexpr int kFormatOfItem[] = {CUnitsInfo::kArchitectural, CUnitsInfo::kDecimal, CUnitsInfo::kEngineering,
                                 CUnitsInfo::kFractional};
// The angle snap menu's items in order, in degrees.
constexpr double kSnapAngleOfItem[] = {1.0, 5.0, 10.0, 15.0, 30.0, 45.0};
// Item 3 is 15 degrees; it stands in for an angle the menu does not offer.
constexpr int kDefaultSnapAngleItem = 3;

// The unit last picked in the units menu, given back when the format returns to decimal. It is
// shared by all instances of the page and lies outside the units options, so an undo does not
// reset it.
int s_rememberedUnit = CUnitsInfo::kInches;

// An unknown format gives item 1, decimal, in line with the default branch of updateControls.
int ItemOfFormat(int format)
{
    for (int item = 0; item < int(std::size(kFormatOfItem)); ++item)
        if (kFormatOfItem[item] == format)
            return item;
    return 1;
}

// In these formats the precision counts halvings of an inch; in the others it counts decimal
// places.
bool IsFractionFormat(int format)
{
    return format == CUnitsInfo::kArchitectural || format == CUnitsInfo::kFractional;
}

// A missing box reads as off, which lets handlers pass a null sender straight through.
bool IsUnitsBoxOn(const platform::Button* box)
{
    return box != nullptr && box->state() == platform::kOnState;
}

void ShowUnitsBox(platform::Button* box, bool on)
{
    if (box != nullptr)
        box->setState(on ? platform::kOnState : platform::kOffState);
}

void EnableUnitsControl(platform::Button* box, bool enabled)
{
    if (box != nullptr)
        box->setEnabled(enabled);
}

void EnableUnitsControl(platform::PopUpButton* menu, bool enabled)
{
    if (menu != nullptr)
        menu->setEnabled(enabled);
}

void EnableUnitsControl(platform::TextField* field, bool enabled)
{
    if (field != nullptr)
        field->setEnabled(enabled);
}

void SelectUnitsItem(platform::PopUpButton* menu, int item)
{
    if (menu != nullptr)
        menu->selectItemAtIndex(item);
}

// The sender must be a pop-up, as the cast is unchecked. A null sender gives -1, the same as no
// selection; the length handlers turn back on it and the angle snap handler takes its default.
int SelectedUnitsItem(void* sender)
{
    return sender != nullptr ? static_cast<platform::PopUpButton*>(sender)->indexOfSelectedItem() : -1;
}

// The nib "ModelUnitsInfo": lengths above, angles below.
bool BuildUnitsPage(platform::Object& owner)
{
    auto* pPage = dynamic_cast<Units*>(&owner);
    if (pPage == nullptr)
        return false;
    auto content = std::make_unique<platform::View>(platform::Rect{0, 0, 390, 330});
    Units::Outlets o;
    // The content view owns what is added; the outlets hold only the raw pointers returned here.
    auto add = [&](auto view)
    { return static_cast<decltype(view.get())>(content->addSubview(std::move(view))); };
    auto label = [&](const char16_t* text, platform::Rect frame)
    {
        auto field = std::make_unique<platform::TextField>(frame);
        field->setStringValue(text);
        add(std::move(field));
    };
    auto menu = [&](std::initializer_list<const char16_t*> titles, const char* action, platform::Rect frame)
    {
        auto popUp = std::make_unique<platform::PopUpButton>(frame);
        for (const char16_t* title : titles)
            popUp->addItemWithTitle(title);
        popUp->setTarget(pPage);
        popUp->setAction(action);
        return add(std::move(popUp));
    };
    auto check = [&](const char* title, const char* action, platform::Rect frame)
    {
        auto box = std::make_unique<platform::Button>(frame);
        box->setButtonType(platform::kSwitchButton);
        box->setTitle(title);
        box->setTarget(pPage);
        box->setAction(action);
        return add(std::move(box));
    };

    label(u"Format:", {12, 296, 110, 18});
    // Handlers see only item indexes, so these titles must stay in the order of kFormatOfItem.
    o.lengthFormatMenu = menu({u"Architectural", u"Decimal", u"Engineering", u"Fractional"},
                              selector::kLengthFormatChanged, {130, 292, 150, 24});
    // The index is used directly as the CUnitsInfo unit value, so the order here must follow those
    // constants.
    o.lengthUnitsMenu = menu({u"Inches", u"Feet", u"Millimeters", u"Centimeters", u"Meters"},
                             selector::kLengthUnitsChanged, {284, 292, 100, 24});
    label(u"Precision:", {12, 266, 110, 18});
    // The index is the precision itself. The titles are placeholders that updateLengthPrecision
    // replaces with formatted samples.
    o.lengthPrecisionMenu = menu({u"0", u"1", u"2", u"3", u"4", u"5", u"6"},
                                 selector::kLengthPrecisionChanged, {130, 262, 150, 24});
    o.enableLengthSnappingCheck =
        check("Enable length snapping", selector::kLengthSnappingChanged, {12, 234, 220, 18});
    auto snap = std::make_unique<platform::TextField>(platform::Rect{240, 232, 100, 22});
    snap->setEditable(true);
    snap->setDrawsBackground(true);
    snap->setTarget(pPage);
    snap->setAction(selector::kLengthSnapLengthChanged);
    o.lengthSnapEdit = add(std::move(snap));
    o.displayUnitsCheck = check("Display units format", selector::kOnDisplayUnitsChanged, {12, 206, 220, 18});
    o.forceInchDisplayCheck =
        check("Force display of 0\"", selector::kOnForceInchDisplayChanged, {12, 180, 220, 18});
    label(u"Angle precision:", {12, 130, 110, 18});
    o.anglePrecisionMenu = menu({u"0", u"0.0"}, selector::kAnglePrecisionChanged, {130, 126, 150, 24});
    o.enableAngleSnappingCheck =
        check("Enable angle snapping", selector::kAngleSnappingChanged, {12, 98, 220, 18});
    // The titles must match kSnapAngleOfItem item by item, since the angle is looked up there and
    // not read from the text.
    o.angleSnapMenu = menu({u"1.0", u"5.0", u"10.0", u"15.0", u"30.0", u"45.0"},
                           selector::kAngleSnapAngleChanged, {240, 94, 100, 24});

    pPage->setOutlets(o);
    pPage->setView(std::move(content));
    return true;
}

} // namespace

bool UnitsPropertiesController::isKindOfClass(const std::string& name) const
{
    return name == kClassName || PropertiesController::isKindOfClass(name);
}

platform::String UnitsPropertiesController::label() const
{
    return PropertiesResourceString(kLabelId);
}

int UnitsPropertiesController::rememberedUnit()
{
    return s_rememberedUnit;
}

// Gives the smallest snap step in inches at the current precision. Only the format is a parameter;
// precision and unit come from the options, so a caller that changes the unit must set it first.
double UnitsPropertiesController::getMinLengthSnapValue(int format) const
{
    const int precision = CUnitsOptions::GetLengthPrecision();
    // Engineering counts decimals of a foot: precision 2 gives 12 / 100 = 0.12 inch.
    if (format == CUnitsInfo::kEngineering)
        return precision <= 0 ? 12.0 : 12.0 / std::pow(10.0, precision);
    // Precision 3 gives 1 / 8 = 0.125 inch, and precision 0 a whole inch.
    if (IsFractionFormat(format))
        return 1.0 / std::pow(2.0, precision);
    // One unit of the last decimal place, turned into inches below: precision 1 in millimeters
    // gives 0.1 / 25.4, about 0.0039 inch.
    const double step = precision <= 0 ? 1.0 : 1.0 / std::pow(10.0, precision);
    switch (CUnitsOptions::GetLengthUnit())
    {
    case CUnitsInfo::kFeet:
        return step * 12.0;
    case CUnitsInfo::kMillimeters:
        return step / 25.4;
    case CUnitsInfo::kCentimeters:
        return step / 2.54;
    case CUnitsInfo::kMeters:
        return step / 0.0254;
    default:
        return step;
    }
}

namespace
{

// A change of the page is an undoable step of the model: its units are values of the model, no
// entities, and are kept for undo before they change.
class UnitsEdit
{
public:
    // Handlers declare this as their first statement, so the recording comes before any setter.
    // The edit stays open until the handler returns, which puts a new format, its unit and the
    // adjusted snap length into one step.
    UnitsEdit() : m_edit(kUnitsEdit) { m_edit.recordOptions(u"UnitsOptions"); }

private:
    PanelEdit m_edit;
};

} // namespace

void UnitsPropertiesController::updateControls()
{
    const Outlets& o = m_outlets;
    // The clamp only finds an item that exists in the menu; the stored precision is left as it is.
    const int precision = std::clamp(CUnitsOptions::GetLengthPrecision(), 0, kLengthPrecisionCount - 1);
    const int format = CUnitsOptions::GetLengthFormat();
    const int unit = CUnitsOptions::GetLengthUnit();
    const bool lengthSnapping = CUnitsOptions::GetLengthSnapEnabled();
    const int anglePrecision = std::clamp(CUnitsOptions::GetAnglePrecision(), 0, 1);
    const bool angleSnapping = CUnitsOptions::GetAngleSnapEnabled();
    const double snapAngle = CUnitsOptions::GetSnapAngle();

    SelectUnitsItem(o.lengthFormatMenu, ItemOfFormat(format));
    // Only the decimal format leaves the unit free. The others show a fixed unit with the menu
    // disabled, and each decides which of the two display boxes has a meaning.
    switch (format)
    {
    case CUnitsInfo::kArchitectural:
        SelectUnitsItem(o.lengthUnitsMenu, CUnitsInfo::kInches);
        EnableUnitsControl(o.lengthUnitsMenu, false);
        EnableUnitsControl(o.displayUnitsCheck, false);
        EnableUnitsControl(o.forceInchDisplayCheck, true);
        break;
    case CUnitsInfo::kEngineering:
        // Feet are shown because of the format: lengthFormatChanged stores inches as the unit for
        // every format but decimal.
        SelectUnitsItem(o.lengthUnitsMenu, CUnitsInfo::kFeet);
        EnableUnitsControl(o.lengthUnitsMenu, false);
        EnableUnitsControl(o.displayUnitsCheck, false);
        EnableUnitsControl(o.forceInchDisplayCheck, false);
        break;
    case CUnitsInfo::kFractional:
        SelectUnitsItem(o.lengthUnitsMenu, CUnitsInfo::kInches);
        EnableUnitsControl(o.lengthUnitsMenu, false);
        EnableUnitsControl(o.displayUnitsCheck, true);
        EnableUnitsControl(o.forceInchDisplayCheck, false);
        break;
    default:
        SelectUnitsItem(o.lengthUnitsMenu, unit);
        EnableUnitsControl(o.lengthUnitsMenu, true);
        EnableUnitsControl(o.displayUnitsCheck, true);
        EnableUnitsControl(o.forceInchDisplayCheck, false);
        break;
    }
    // The option says suppress while the box says display, hence the negation.
    ShowUnitsBox(o.displayUnitsCheck, !CUnitsOptions::GetSuppressUnitsDisplay());
    ShowUnitsBox(o.forceInchDisplayCheck, CUnitsOptions::GetForceInchDisplay());

    // The item titles depend on the format, so they are renewed before one is selected.
    updateLengthPrecision();
    SelectUnitsItem(o.lengthPrecisionMenu, precision);
    ShowUnitsBox(o.enableLengthSnappingCheck, lengthSnapping);
    EnableUnitsControl(o.lengthSnapEdit, lengthSnapping);

    SelectUnitsItem(o.anglePrecisionMenu, anglePrecision);
    ShowUnitsBox(o.enableAngleSnappingCheck, angleSnapping);
    int snapItem = kDefaultSnapAngleItem;
    for (int item = 0; item < int(std::size(kSnapAngleOfItem)); ++item)
    {
        // Compared with a tolerance because the stored angle is a double. An angle such as 20
        // matches nothing and shows as 15, without the option being changed.
        if (std::fabs(kSnapAngleOfItem[item] - snapAngle) < g_lengthTolerance)
        {
            snapItem = item;
            break;
        }
    }
    SelectUnitsItem(o.angleSnapMenu, snapItem);
    EnableUnitsControl(o.angleSnapMenu, angleSnapping);

    updateSnapLength();
}

// Titles each precision item with a sample formatted at that precision. It reads the format from
// the options, so a new format must be set before this is called.
void UnitsPropertiesController::updateLengthPrecision()
{
    platform::PopUpButton* pMenu = m_outlets.lengthPrecisionMenu;
    if (pMenu == nullptr)
        return;
    const bool fractions = IsFractionFormat(CUnitsOptions::GetLengthFormat());
    for (int i = 0; i < kLengthPrecisionCount; ++i)
    {
        platform::MenuItem* pItem = pMenu->itemAtIndex(i);
        if (pItem == nullptr)
            continue;
        // Fractions show their smallest step, so item 3 formats 0.125; item 0 and the decimal
        // formats use zero, which shows the number of places alone.
        const double sample = fractions && i >= 1 ? 1.0 / std::pow(2.0, i) : 0.0;
        pItem->setTitle(platform::String(CLengthFormatter(i, 1).Format(sample).GetString()));
    }
}

// Writes the length in force over whatever the field holds, which also puts the old value back
// after refused input.
void UnitsPropertiesController::updateSnapLength()
{
    if (m_outlets.lengthSnapEdit == nullptr)
        return;
    const CString text = CLengthFormatter().Format(CUnitsOptions::GetEffectiveSnapLength());
    m_outlets.lengthSnapEdit->setStringValue(platform::String(text.GetString()));
}

void UnitsPropertiesController::lengthFormatChanged(void* sender)
{
    UnitsEdit edit;
    const int item = SelectedUnitsItem(sender);
    if (item < 0 || item >= int(std::size(kFormatOfItem)))
        return;
    const int oldFormat = CUnitsOptions::GetLengthFormat();
    const int newFormat = kFormatOfItem[item];
    // Choosing the current format again must not touch the snap length, which the steps below
    // would round.
    if (newFormat == oldFormat)
        return;

    // The precision steps the snap length spans now, carried over to the new format's steps.
    const double snapLength = CUnitsOptions::GetEffectiveSnapLength();
    // Adding a half before truncating rounds to the nearest whole step. The old format's step is
    // needed here, so this runs before the setters change format and unit.
    double steps = std::trunc(snapLength / getMinLengthSnapValue(oldFormat) + 0.5);
    const double divisor = IsFractionFormat(oldFormat) ? 2.0 : 10.0;
    // k counts how often the steps can be divided by the old base before reaching 1. A snap of 0.1
    // inch at decimal precision 3 is 100 steps of 0.001, and 100, 10, 1 gives k = 2. A snap length
    // of zero leaves k at 0.
    int k = 0;
    // A length beyond every real range gives no steps rather than a loop without end.
    if (std::isfinite(steps))
        for (; steps > 1.0; ++k)
            steps = std::trunc(steps / divisor);

    CUnitsOptions::SetLengthFormat(newFormat);
    // Must come before the new minimum is computed, since the decimal step depends on the unit.
    CUnitsOptions::SetLengthUnit(newFormat == CUnitsInfo::kDecimal ? s_rememberedUnit : CUnitsInfo::kInches);
    updateLengthPrecision();

    const double minimum = getMinLengthSnapValue(newFormat);
    // The same k is applied to the new base. With k = 2, precision 3 and a change to
    // architectural, the step of 0.125 times 4 gives a snap of 0.5 inch.
    const double factor = std::pow(IsFractionFormat(newFormat) ? 2.0 : 10.0, k);
    CUnitsOptions::SetLengthSnapLength(std::max(minimum * factor, minimum));
    updateSnapLength();
    updateControls();
}

void UnitsPropertiesController::lengthUnitsChanged(void* sender)
{
    UnitsEdit edit;
    const int unit = SelectedUnitsItem(sender);
    if (unit < CUnitsInfo::kInches || unit > CUnitsInfo::kMeters)
        return;
    // Set before the minimum step is computed below, which reads the unit from the options.
    CUnitsOptions::SetLengthUnit(unit);
    s_rememberedUnit = unit;

    // The number shown keeps its value and takes the new unit: "5 mm" becomes 5 cm.
    double length = 0.0;
    if (m_outlets.lengthSnapEdit != nullptr)
    {
        // The field has not been refreshed yet, so it still shows the number in the old unit; only
        // the number is taken from it.
        const CString shown(m_outlets.lengthSnapEdit->stringValue());
        const double number = CLengthFormatter::ScanNumber(shown);
        CString text;
        text.Format(_T("%lf"), number);
        // The formatted text has a point, while the parser is given the separator the length
        // formatter uses.
        text.Replace(u'.', CLengthFormatter::GetCachedDecimalSeparator());
        // Format and unit are passed explicitly, so the bare number is read in the new unit: 5 in
        // centimeters becomes about 1.97 inches.
        if (!std::isfinite(number) || !CLengthFormatter().Parse(text, &length, CUnitsInfo::kDecimal, unit))
            length = 0.0;
    }

    const double minimum = getMinLengthSnapValue(CUnitsInfo::kDecimal);
    // A number beyond every real length counts as none.
    if (length <= minimum - g_lengthTolerance || !std::isfinite(length / minimum))
    {
        // Anything below one step is raised to it. Without a field the length is still 0 and ends
        // here: at precision 1 in centimeters, 0.1 / 2.54 or about 0.039 inch.
        length = minimum;
    }
    else
    {
        // Rounds to a whole number of steps: 0.26 inch with a step of 0.1 gives floor(3.1) = 3, so
        // 0.3.
        const double nearest = minimum * std::floor(length / minimum + 0.5);
        // A length already on a step within the tolerance keeps its own value instead of taking on
        // the rounding noise of the product.
        if (std::fabs(length - nearest) >= g_lengthTolerance)
            length = nearest;
    }
    CUnitsOptions::SetLengthSnapLength(length);
    updateSnapLength();
    updateControls();
}

void UnitsPropertiesController::lengthSnapLengthChanged(void*)
{
    UnitsEdit edit;
    if (m_outlets.lengthSnapEdit == nullptr)
        return;
    const CString text(m_outlets.lengthSnapEdit->stringValue());
    double length = 0.0;
    // A negative or endless snap length means nothing: refused like an unreadable one.
    if (CLengthFormatter().Parse(text, &length) && std::isfinite(length) && length >= 0.0)
        CUnitsOptions::SetLengthSnapLength(length);
    else
        AfxMessageBox(kInvalidSnapLengthId, MB_OK);
    // Runs in both cases: an accepted length is shown again in the current format, a refused one
    // gives way to the length still in force.
    updateSnapLength();
}

void UnitsPropertiesController::lengthPrecisionChanged(void* sender)
{
    UnitsEdit edit;
    const int precision = SelectedUnitsItem(sender);
    if (precision < 0)
        return;
    // The whole page is refreshed because the precision also shapes the snap length's text. The
    // stored snap length is not set here.
    CUnitsOptions::SetLengthPrecision(precision);
    updateControls();
}

void UnitsPropertiesController::lengthSnappingChanged(void*)
{
    UnitsEdit edit;
    // Read from the outlet, so the sender plays no part and a missing box means off.
    const bool on = IsUnitsBoxOn(m_outlets.enableLengthSnappingCheck);
    CUnitsOptions::SetLengthSnapEnabled(on);
    updateSnapLength();
    EnableUnitsControl(m_outlets.lengthSnapEdit, on);
}

void UnitsPropertiesController::anglePrecisionChanged(void*)
{
    UnitsEdit edit;
    if (m_outlets.anglePrecisionMenu == nullptr)
        return;
    CUnitsOptions::SetAnglePrecision(m_outlets.anglePrecisionMenu->indexOfSelectedItem());
}

void UnitsPropertiesController::angleSnapAngleChanged(void* sender)
{
    UnitsEdit edit;
    const int item = SelectedUnitsItem(sender);
    const bool known = item >= 0 && item < int(std::size(kSnapAngleOfItem));
    // No selection gives -1, which fails the range test and stores 15 degrees.
    CUnitsOptions::SetSnapAngle(known ? kSnapAngleOfItem[item] : kSnapAngleOfItem[kDefaultSnapAngleItem]);
}

void UnitsPropertiesController::angleSnappingChanged(void* sender)
{
    UnitsEdit edit;
    const bool on = IsUnitsBoxOn(static_cast<platform::Button*>(sender));
    CUnitsOptions::SetAngleSnapEnabled(on);
    // The angle menu can be used only while angle snapping is on, the same rule updateControls
    // applies.
    EnableUnitsControl(m_outlets.angleSnapMenu, on);
}

void UnitsPropertiesController::onDisplayUnitsChanged(void* sender)
{
    UnitsEdit edit;
    // The box asks for display and the option for suppression, so an unchecked box, or no sender,
    // suppresses the units.
    CUnitsOptions::SetSuppressUnitsDisplay(sender == nullptr ||
                                           !IsUnitsBoxOn(static_cast<platform::Button*>(sender)));
    // Precision titles and snap length are both formatted texts, so they are written again under
    // the new setting.
    updateLengthPrecision();
    updateSnapLength();
}

void UnitsPropertiesController::onForceInchDisplayChanged(void* sender)
{
    UnitsEdit edit;
    CUnitsOptions::SetForceInchDisplay(sender != nullptr &&
                                       IsUnitsBoxOn(static_cast<platform::Button*>(sender)));
}

const platform::ActionTable* UnitsPropertiesController::actionTable() const
{
    static const platform::ActionTable table = {
        {selector::kLengthFormatChanged, platform::Action<&Units::lengthFormatChanged>},
        {selector::kLengthUnitsChanged, platform::Action<&Units::lengthUnitsChanged>},
        {selector::kLengthSnapLengthChanged, platform::Action<&Units::lengthSnapLengthChanged>},
        {selector::kLengthPrecisionChanged, platform::Action<&Units::lengthPrecisionChanged>},
        {selector::kLengthSnappingChanged, platform::Action<&Units::lengthSnappingChanged>},
        {selector::kAnglePrecisionChanged, platform::Action<&Units::anglePrecisionChanged>},
        {selector::kAngleSnapAngleChanged, platform::Action<&Units::angleSnapAngleChanged>},
        {selector::kAngleSnappingChanged, platform::Action<&Units::angleSnappingChanged>},
        {selector::kOnDisplayUnitsChanged, platform::Action<&Units::onDisplayUnitsChanged>},
        {selector::kOnForceInchDisplayChanged, platform::Action<&Units::onForceInchDisplayChanged>},
        // An undo or redo of the model may put other units back.
        {selector::kOnEndTransaction, platform::Action<&Units::updateControls>},
    };
    return &table;
}

void UnitsPropertiesController::registerClass()
{
    // The builder is registered under the page's nib name and the page type under its class name.
    appkit::registerNib(kNibName, &BuildUnitsPage);
    RegisterPropertiesClass<Units>(kClassName);
}

// Brings the settings pages together in one call, each through its own registerClass; a further
// page of this kind is added to the list.
void RegisterModelSettingsPages()
{
    UnitsPropertiesController::registerClass();
    TourguideSettingsController::registerClass();
    ComponentSettingsController::registerClass();
    ModelBehaviorController::registerClass();
}
