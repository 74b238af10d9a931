/*
 * Shows an area in a small utility window with one selectable text field, made once and kept for
 * the whole run. Creating the shared controller loads the nib, whose builder returns the window
 * and field through setOutlets. The value comes either from a caller through showArea or from the
 * document's selection through updateArea, and both end in setArea, which formats it.
 */
#include "app/panels/areapanelcontroller.h"

#include "appkit/nib.h"
#include "foundation/CString.h"
#include "foundation/lengthformatter.h"
#include "platform/base/bundle.h"
#include "platform/views/textfield.h"
#include "platform/views/window.h"
#include "tools/document/baseeditdoc.h"
#include "view/document/basedoc.h"

namespace
{

bool BuildAreaPanelNib(platform::Object& owner)
{
    auto* pController = dynamic_cast<AreaPanelController*>(&owner);
    if (pController == nullptr)
        return false;
    auto window = std::make_unique<platform::Window>(
        platform::Rect{0, 0, 260, 60},
        platform::kTitledWindowMask | platform::kClosableWindowMask | platform::kUtilityWindowMask);
    window->setTitle(platform::Bundle::main().localizedString(platform::String(u"Area")));
    auto field = std::make_unique<platform::TextField>(platform::Rect{14, 20, 232, 20});
    field->setSelectable(true);
    // The content view takes ownership and the returned pointer is kept for setOutlets, so the
    // field lives as long as the window.
    auto* pField = static_cast<platform::TextField*>(window->contentView()->addSubview(std::move(field)));
    pController->setOutlets(std::move(window), pField);
    return true;
}

} // namespace

const char* const AreaPanelController::kNibName = "AreaPanel";

AreaPanelController& AreaPanelController::sharedInstance()
{
    // Kept for the program's run: never destroyed, so no window outlives the platform at exit.
    static AreaPanelController* s_pShared = new AreaPanelController();
    return *s_pShared;
}

void AreaPanelController::showArea(double area)
{
    AreaPanelController& panel = sharedInstance();
    // A window already on screen is not brought forward again; only its value changes.
    if (panel.window() == nullptr || !panel.window()->isVisible())
        panel.showWindow(nullptr);
    panel.setArea(area);
}

void AreaPanelController::registerNib()
{
    appkit::registerNib(kNibName, &BuildAreaPanelNib);
}

AreaPanelController::AreaPanelController()
{
    // If loading fails, window and field stay null, and showWindow and setArea then do nothing.
    appkit::loadNibNamed(kNibName, *this);
}

AreaPanelController::~AreaPanelController() = default;

void AreaPanelController::setOutlets(std::unique_ptr<platform::Window> window, platform::TextField* areaField)
{
    m_window = std::move(window);
    m_pAreaField = areaField;
}

void AreaPanelController::showWindow(void* sender)
{
    if (m_window)
        m_window->makeKeyAndOrderFront(sender);
}

void AreaPanelController::updateArea()
{
    auto* pDoc = dynamic_cast<CBaseEditDoc*>(FindDocumentForModel(nullptr));
    if (pDoc == nullptr)
        return;
    // A mode other than 0, 1 or 2 leaves this at 0.0, which is shown as a zero area and not as a
    // blank field.
    double area = 0.0;
    switch (m_areaCalculationMode)
    {
    case 0:
        area = pDoc->GetSelectionFaceArea();
        break;
    case 1:
        area = pDoc->GetSelectionLayerArea();
        break;
    case 2:
        area = pDoc->GetSelectionMaterialArea();
        break;
    default:
        break;
    }
    setArea(area);
}

void AreaPanelController::setArea(double area)
{
    if (m_pAreaField == nullptr)
        return;
    // A negative area stands for no value and empties the field; zero is still formatted and
    // shown.
    if (area < 0.0)
    {
        m_pAreaField->setStringValue(platform::String());
        return;
    }
    m_pAreaField->setStringValue(platform::String(CLengthFormatter().FormatArea(area, true).GetString()));
}
