#include "app/printing/printoptionscontroller.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string>

#include "app/actions/applicationselectors.h"
#include "app/printing/printoptions.h"
#include "appkit/nib.h"
#include "geometry/tolerance.h"
#include "platform/base/bundle.h"
#include "platform/base/defaults.h"
#include "platform/menus/menu.h"
#include "platform/views/button.h"
#include "platform/views/combobox.h"
#include "platform/views/matrix.h"
#include "platform/views/popupbutton.h"
#include "platform/views/textfield.h"

namespace
{

constexpr float kResolutions[] = {75.0f, 150.0f, 300.0f, 600.0f};
constexpr int kDefaultQualityTag = 1;
constexpr float kDefaultPixelsPerInch = 150.0f;
constexpr float kLowestPixelsPerInch = 72.0f;
constexpr float kDefaultLineWeight = 0.5f;

bool Matches(double a, double b)
{
    return std::fabs(a - b) < tavrel::geometry::g_lengthTolerance;
}

// A list value read as a number the way a text field reads its text: leading spaces skipped, the
// number at the start taken, 0 when there is none.
double NumberIn(const platform::String& text)
{
    const std::string utf8 = text.utf8();
    const char* first = utf8.data();
    const char* last = first + utf8.size();
    while (first != last && (*first == ' ' || *first == '\t'))
        ++first;
    if (first != last && *first == '+')
        ++first;
    double value = 0.0;
    if (std::from_chars(first, last, value).ec != std::errc())
        return 0.0;
    return value;
}

// A single-precision setting as the double its shortest text reads as, so 1.2 is shown and stored
// as 1.2 rather than as the float's exact binary value.
double Decimal(float value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    double result = value;
    std::from_chars(text, end, result);
    return result;
}

platform::String Text(const char16_t* key)
{
    return platform::Bundle::main().localizedString(platform::String(key));
}

std::unique_ptr<platform::TextField> MakeLabel(platform::Rect frame, const char16_t* key)
{
    auto label = std::make_unique<platform::TextField>(frame);
    label->setStringValue(Text(key));
    return label;
}

} // namespace

const char* const PrintOptionsController::kNibName = "PrintOptions";
const char* const PrintOptionsController::kVectorModeKey = "Print.VectorMode";
const char* const PrintOptionsController::kPixelsPerInchKey = "Print.PixelsPerInch";
const char* const PrintOptionsController::kLineWeightKey = "Print.Lineweight";

void PrintOptionsController::registerNib()
{
    appkit::registerNib(
        kNibName,
        [](platform::Object& owner)
        {
            auto* controller = dynamic_cast<PrintOptionsController*>(&owner);
            if (controller == nullptr)
                return false;
            auto view = std::make_unique<platform::View>(platform::Rect{0, 0, 360, 96});

            auto vector = std::make_unique<platform::Button>(platform::Rect{20, 66, 320, 18});
            vector->setButtonType(platform::kSwitchButton);
            vector->setTitle(Text(u"Print as a hidden-line drawing").utf8());
            vector->setTarget(controller);
            vector->setAction("onVectorModeChanged:");

            auto quality = std::make_unique<platform::PopUpButton>(platform::Rect{160, 36, 180, 22});
            const char16_t* const titles[] = {u"75 pixels per inch", u"150 pixels per inch",
                                              u"300 pixels per inch", u"600 pixels per inch"};
            for (int tag = 0; tag < 4; ++tag)
            {
                quality->addItemWithTitle(Text(titles[tag]));
                quality->itemAtIndex(tag)->setTag(tag);
            }
            quality->setTarget(controller);
            quality->setAction("onPrintQualityChanged:");

            auto weight = std::make_unique<platform::ComboBox>(platform::Rect{160, 8, 100, 22});
            weight->setTarget(controller);
            weight->setAction("onLineWeightChanged:");

            platform::Button* pVector = vector.get();
            platform::PopUpButton* pQuality = quality.get();
            platform::ComboBox* pWeight = weight.get();
            view->addSubview(std::move(vector));
            view->addSubview(MakeLabel({20, 38, 136, 18}, u"Raster quality:"));
            view->addSubview(std::move(quality));
            view->addSubview(MakeLabel({20, 10, 136, 18}, u"Line weight (points):"));
            view->addSubview(std::move(weight));
            controller->setOutlets(std::move(view), pVector, pQuality, pWeight);
            return true;
        });
}

float PrintOptionsController::pixelsPerInchForTag(int tag)
{
    return tag >= 0 && tag < 4 ? kResolutions[tag] : kDefaultPixelsPerInch;
}

PrintOptionsController::PrintOptionsController(ISketchView* pView, std::shared_ptr<PrintOptions> printOptions,
                                               platform::PrintInfo* pPrintInfo)
    : theView(pView), thePrintInfo(pPrintInfo), m_printOptions(std::move(printOptions))
{
}

PrintOptionsController::~PrintOptionsController()
{
    if (m_accessoryView && m_printOptions)
    {
        platform::UserDefaults& defaults = platform::UserDefaults::standard();
        platform::UserDefaults::DeferredSave once;
        defaults.setBool(kVectorModeKey, m_printOptions->vectorMode());
        defaults.setDouble(kPixelsPerInchKey, Decimal(m_printOptions->pixelsPerInch()));
        defaults.setDouble(kLineWeightKey, Decimal(m_printOptions->lineWeight()));
    }
}

void PrintOptionsController::setOutlets(std::unique_ptr<platform::View> accessoryView,
                                        platform::Button* vectorCheckBox,
                                        platform::PopUpButton* printQualityMenu,
                                        platform::ComboBox* lineWeightCombo)
{
    m_accessoryView = std::move(accessoryView);
    m_pVectorCheckBox = vectorCheckBox;
    m_pPrintQualityMenu = printQualityMenu;
    m_pLineWeightCombo = lineWeightCombo;
}

platform::View* PrintOptionsController::accessoryView()
{
    if (!m_accessoryView)
        appkit::loadNibNamed(kNibName, *this);
    if (!m_accessoryView || !m_printOptions)
        return m_accessoryView.get();

    const platform::UserDefaults& defaults = platform::UserDefaults::standard();
    showVectorMode(defaults.boolForKey(kVectorModeKey));

    // A resolution the raster print cannot use (none stored, below screen resolution, not a number)
    // gives the default.
    const double storedPpi = defaults.doubleForKey(kPixelsPerInchKey);
    showPixelsPerInch(storedPpi >= kLowestPixelsPerInch && storedPpi <= FLT_MAX
                          ? static_cast<float>(storedPpi)
                          : kDefaultPixelsPerInch);

    const double storedWeight = defaults.doubleForKey(kLineWeightKey);
    const float weight =
        storedWeight > 0.0 && storedWeight <= FLT_MAX ? static_cast<float>(storedWeight) : kDefaultLineWeight;
    m_printOptions->setLineWeight(weight);
    if (m_pLineWeightCombo != nullptr)
    {
        m_pLineWeightCombo->setFloatValue(Decimal(weight));
        if (m_pLineWeightCombo->numberOfItems() == 0)
        {
            int match = -1;
            for (int i = 0; i < static_cast<int>(std::size(kLineWeights)); ++i)
            {
                m_pLineWeightCombo->addItemWithFloatValue(kLineWeights[i]);
                if (Matches(weight, kLineWeights[i]))
                    match = i;
            }
            if (match >= 0)
                m_pLineWeightCombo->selectItemAtIndex(match);
        }
    }
    return m_accessoryView.get();
}

void PrintOptionsController::choose(std::optional<bool> vectorMode, std::optional<float> pixelsPerInch)
{
    if (!m_printOptions)
        return;
    if (vectorMode)
        showVectorMode(*vectorMode);
    if (pixelsPerInch)
        showPixelsPerInch(*pixelsPerInch);
}

void PrintOptionsController::showVectorMode(bool vector)
{
    if (m_pVectorCheckBox != nullptr)
        m_pVectorCheckBox->setState(vector ? 1 : 0);
    m_printOptions->setVectorMode(vector);
    followVectorMode();
}

void PrintOptionsController::followVectorMode()
{
    // A drawing of lines has no pixels: its resolution is not the user's to choose then. The line
    // weight counts for both kinds of print.
    if (m_pPrintQualityMenu != nullptr && m_printOptions)
        m_pPrintQualityMenu->setEnabled(!m_printOptions->vectorMode());
}

void PrintOptionsController::showPixelsPerInch(float ppi)
{
    m_printOptions->setPixelsPerInch(ppi);
    int tag = kDefaultQualityTag;
    for (int t = 0; t < 4; ++t)
    {
        if (Matches(ppi, kResolutions[t]))
        {
            tag = t;
            break;
        }
    }
    if (m_pPrintQualityMenu != nullptr && !m_pPrintQualityMenu->selectItemWithTag(tag))
        m_pPrintQualityMenu->selectItemAtIndex(1);
}

void PrintOptionsController::onVectorModeChanged(platform::Button* sender)
{
    if (m_printOptions)
        m_printOptions->setVectorMode(sender != nullptr && sender->state() == 1);
    followVectorMode();
}

void PrintOptionsController::onPrintQualityChanged(platform::View* sender)
{
    // Without a sender there is no choice to follow.
    if (sender == nullptr || !m_printOptions)
        return;
    const int tag = sender->tagOfSelectedItem();
    if (tag == platform::kNotFound)
        return;
    m_printOptions->setPixelsPerInch(pixelsPerInchForTag(tag));
}

void PrintOptionsController::onLineWeightChanged(platform::TextField* sender)
{
    if (sender == nullptr || !m_printOptions)
        return;
    const double entered = sender->floatValue();
    // A typed text that is no finite single-precision number is no weight.
    if (!(std::fabs(entered) <= FLT_MAX))
        return;
    m_printOptions->setLineWeight(static_cast<float>(entered));
    // A typed weight leaves no stale choice behind.
    if (auto* combo = dynamic_cast<platform::ComboBox*>(sender))
    {
        const int selected = combo->indexOfSelectedItem();
        if (selected >= 0 && !Matches(NumberIn(combo->itemObjectValueAtIndex(selected)), entered))
            combo->deselectItemAtIndex(selected);
    }
}

const platform::ActionTable* PrintOptionsController::actionTable() const
{
    static const platform::ActionTable table = {
        {selector::kOnVectorModeChanged, platform::Action<&PrintOptionsController::onVectorModeChanged>},
        {selector::kOnPrintQualityChanged, platform::Action<&PrintOptionsController::onPrintQualityChanged>},
        {selector::kOnLineWeightChanged, platform::Action<&PrintOptionsController::onLineWeightChanged>},
    };
    return &table;
}
