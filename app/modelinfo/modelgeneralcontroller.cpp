/*
 * Fills one page of the Model Info window with the active model's file path, size, date, version,
 * description and component behaviour. The builder creates the views, hands raw pointers to them
 * to the page as outlets, and names the page as the target of the editable field, the pop-up and
 * the check boxes. Data then flows from the model to the outlets through updateControls, which
 * runs on the model-changed notification and after an undo or redo. Only the description travels
 * the other way, through descriptionChanged. The outlets may be null, so each is tested before
 * use.
 */
#include "app/modelinfo/modelgeneralcontroller.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/actions/applicationnotifications.h"
#include "app/actions/applicationselectors.h"
#include "app/common/paneledit.h"
#include "appkit/nib.h"
#include "foundation/CString.h"
#include "model/components/componentbehavior.h"
#include "model/entity/attributenamed.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "platform/application/sound.h"
#include "platform/base/notifications.h"
#include "platform/views/button.h"
#include "platform/views/matrix.h"
#include "platform/views/popupbutton.h"
#include "platform/views/textfield.h"
#include "view/document/dbobserver.h"

const char* const ModelGeneralController::kClassName = "ModelGeneralController";
const char* const ModelGeneralController::kNibName = "ModelGeneralInfo";

namespace
{

// The length is passed explicitly, so the conversion does not depend on finding a terminator.
platform::String GeneralFromCString(const CString& text)
{
    return platform::String(static_cast<LPCTSTR>(text), static_cast<size_t>(text.GetLength()));
}

// The language of the numeric locale, as the C library would pick it ("de" for de_DE.UTF-8).
std::string GeneralNumericLanguage()
{
    // The order is the precedence: LC_ALL overrides LC_NUMERIC, which overrides LANG. A variable
    // set to an empty string counts as unset and the search goes on.
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"})
    {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return std::string(value).substr(0, 2);
    }
    // An empty result matches no language in the lists of GeneralGroupingSeparator, so the
    // separator falls back to a comma.
    return std::string();
}

// The thousands separator of the numeric locale's language; "," for English and unknown ones.
std::u16string GeneralGroupingSeparator()
{
    const std::string language = GeneralNumericLanguage();
    for (const char* dot : {"de", "nl", "it", "es", "pt", "da", "id", "tr", "el"})
        if (language == dot)
            return u".";
    // These languages get a no-break space, which keeps the digit groups on one line where a plain
    // space could wrap.
    for (const char* space : {"fr", "ru", "sv", "nb", "fi", "pl", "cs", "uk", "hu", "sk"})
        if (language == space)
            return u"\u00a0";
    return u",";
}

// Writes the digits from the left and puts a separator wherever the number of digits still to come
// is a multiple of three. For 1234567 that is before index 1 (6 left) and index 4 (3 left), giving
// 1,234,567 with a comma.
std::u16string GeneralGroupedNumber(std::uint64_t value)
{
    const std::string digits = std::to_string(value);
    const std::u16string separator = GeneralGroupingSeparator();
    std::u16string out;
    for (size_t i = 0; i < digits.size(); ++i)
    {
        // Without the i > 0 test, a number such as 123 would start with a separator.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += static_cast<char16_t>(digits[i]);
    }
    return out;
}

// The page's view: the file's texts on top, the behaviour below.
bool BuildModelGeneralInfo(platform::Object& owner)
{
    // The page's setters and handlers are needed below, so any other kind of owner is refused
    // before a view is built.
    auto* page = dynamic_cast<ModelGeneralController*>(&owner);
    if (page == nullptr)
        return false;
    auto view = std::make_unique<platform::View>(platform::Rect{0.0, 0.0, 390.0, 330.0});
    ModelGeneralController::Outlets outlets;
    double y = 300.0;
    // Leaves y alone, so that the control created next lands on the same row; whoever adds that
    // control moves y down.
    auto addLabel = [&](const char16_t* title)
    {
        auto label = std::make_unique<platform::TextField>(platform::Rect{0.0, y, 100.0, 20.0});
        label->setStringValue(platform::String(title));
        label->setEditable(false);
        label->setDrawsBackground(false);
        view->addSubview(std::move(label));
    };
    auto addRow = [&](const char16_t* title, bool editable)
    {
        addLabel(title);
        auto field = std::make_unique<platform::TextField>(platform::Rect{105.0, y, 280.0, 20.0});
        field->setEditable(editable);
        field->setSelectable(true);
        // What the user may type shows its box; what the page only tells does not.
        field->setDrawsBackground(editable);
        // The view takes ownership of the field; the raw pointer kept as an outlet is valid only
        // as long as the view holds it.
        auto* added = static_cast<platform::TextField*>(view->addSubview(std::move(field)));
        y -= 26.0;
        return added;
    };
    // Rows are placed in call order, each 26 lower: Location at 300, Size at 274, down to
    // Description at 196 and the pop-up at 170. Reordering these calls reorders the page.
    outlets.filePath = addRow(u"Location:", false);
    outlets.fileSize = addRow(u"Size:", false);
    outlets.fileModDate = addRow(u"Modified:", false);
    outlets.fileVersion = addRow(u"Version:", false);
    outlets.fileDescription = addRow(u"Description:", true);
    outlets.fileDescription->setTarget(page);
    outlets.fileDescription->setAction(selector::kDescriptionChanged);

    addLabel(u"Align to:");
    auto popUp = std::make_unique<platform::PopUpButton>(platform::Rect{105.0, y, 180.0, 22.0});
    // The order of the titles is a contract with updateBehaviorControls, which selects by index:
    // "None" must stay first and the alignment types must follow in the order of their values.
    for (const char16_t* title : {u"None", u"Any", u"Horizontal", u"Vertical", u"Sloped"})
        popUp->addItemWithTitle(platform::String(title));
    popUp->setTarget(page);
    popUp->setAction(selector::kOnAlignToChanged);
    outlets.alignmentType = static_cast<platform::PopUpButton*>(view->addSubview(std::move(popUp)));
    y -= 26.0;
    auto addCheck = [&](const char* title, const char* action)
    {
        auto check = std::make_unique<platform::Button>(platform::Rect{105.0, y, 280.0, 20.0});
        check->setButtonType(platform::kSwitchButton);
        check->setTitle(title);
        check->setTarget(page);
        check->setAction(action);
        y -= 24.0;
        return static_cast<platform::Button*>(view->addSubview(std::move(check)));
    };
    outlets.cutCheck = addCheck("Cuts opening", selector::kOnCutChanged);
    outlets.alwaysFaceCameraCheck = addCheck("Always face camera", selector::kOnAlwaysFaceCameraChanged);
    outlets.shadowsFaceSunCheck = addCheck("Shadows face sun", selector::kOnShadowsFaceSunChanged);
    page->setOutlets(outlets);
    page->setView(std::move(view));
    return true;
}

} // namespace

ModelGeneralController::~ModelGeneralController()
{
    // The registered callback captures this, so it must not outlive the page.
    if (m_bObserving)
        platform::NotificationCenter::defaultCenter().removeObserver(this);
}

platform::String ModelGeneralController::label() const
{
    return PropertiesResourceString(21602);
}

void ModelGeneralController::awakeFromNib()
{
    // A second call would otherwise register a second callback and refresh the page twice for each
    // notification.
    if (m_bObserving)
        return;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, [this](const platform::Notification&) { updateControls(); }, notification::kModelChanged);
    m_bObserving = true;
}

// Kilobytes are units of 1024 with two decimals, followed by the exact count: 1536 bytes gives
// "1.50KB (1,536 bytes)" with a comma separator.
platform::String ModelGeneralController::sizeText(std::uint64_t bytes)
{
    // Ample room: the largest 64-bit count divided by 1024 has 17 digits before the decimal point.
    char kilobytes[64];
    std::snprintf(kilobytes, sizeof kilobytes, "%.2fKB (", static_cast<double>(bytes) / 1024.0);
    std::u16string text = platform::String::fromUTF8(kilobytes).units();
    text += GeneralGroupedNumber(bytes);
    text += u" bytes)";
    return platform::String(text);
}

platform::String ModelGeneralController::dateText(std::time_t when)
{
    struct tm local = {};
    if (localtime_r(&when, &local) == nullptr)
        return platform::String();
    char text[128];
    const size_t length = std::strftime(text, sizeof text, "%a, %b %e, %Y, %I:%M%p", &local);
    return platform::String::fromUTF8(std::string(text, length));
}

void ModelGeneralController::updateControls()
{
    // The model is looked up on every call and not kept, so the page follows whichever model is
    // active. With none, the controls keep what they last showed.
    CKorvantaModel* model = CKorvantaModel::GetActiveModel();
    if (model == nullptr)
        return;
    platform::String path = GeneralFromCString(model->m_loadedPathname);
    platform::String size, date;
    // A model without a path shows string 20195 instead, and the file system is not asked, so size
    // and date stay empty.
    if (path.empty())
        path = PropertiesResourceString(20195);
    else
    {
        // Followed through symbolic links; a file gone since it was read shows no size or date.
        struct stat attributes = {};
        if (::stat(path.utf8().c_str(), &attributes) == 0)
        {
            size = sizeText(static_cast<std::uint64_t>(attributes.st_size));
            date = dateText(attributes.st_mtime);
        }
    }
    // Size and date are written even when empty, which clears the values of a previously shown
    // file.
    if (m_outlets.filePath != nullptr)
        m_outlets.filePath->setStringValue(path);
    if (m_outlets.fileSize != nullptr)
        m_outlets.fileSize->setStringValue(size);
    if (m_outlets.fileModDate != nullptr)
        m_outlets.fileModDate->setStringValue(date);
    if (m_outlets.fileVersion != nullptr)
    {
        const CVersionInfo& version = model->GetVersion();
        // Three 32-bit integers of at most 11 characters, two dots and the terminator need 36
        // characters.
        char text[48];
        std::snprintf(text, sizeof text, "%d.%d.%d", version.m_major, version.m_minor, version.m_buildNumber);
        m_outlets.fileVersion->setStringValue(platform::String::fromUTF8(text));
    }
    if (m_outlets.fileDescription != nullptr)
        m_outlets.fileDescription->setStringValue(GeneralFromCString(model->GetDescription()));
    updateBehaviorControls(model->GetBehavior());
}

// Copies the behaviour into the pop-up and check boxes and sets which of them respond. A null
// behaviour leaves both their values and their enabled states as they were.
void ModelGeneralController::updateBehaviorControls(const CComponentBehavior* behavior)
{
    if (behavior == nullptr)
        return;
    if (m_outlets.alignmentType != nullptr)
    {
        // Item 0 is "None", so the types are shifted by one: type 0 selects item 1, "Any", and
        // type 3 selects item 4, "Sloped". The type is read only when alignment is on.
        m_outlets.alignmentType->selectItemAtIndex(behavior->GetAlign() ? behavior->GetAlignmentType() + 1
                                                                        : 0);
        m_outlets.alignmentType->setEnabled(false);
    }
    if (m_outlets.cutCheck != nullptr)
    {
        m_outlets.cutCheck->setState(behavior->GetCutOpening() ? 1 : 0);
        m_outlets.cutCheck->setEnabled(false);
    }
    if (m_outlets.alwaysFaceCameraCheck != nullptr)
    {
        m_outlets.alwaysFaceCameraCheck->setState(behavior->GetAlwaysFaceCamera() ? 1 : 0);
        m_outlets.alwaysFaceCameraCheck->setEnabled(false);
    }
    if (m_outlets.shadowsFaceSunCheck != nullptr)
    {
        m_outlets.shadowsFaceSunCheck->setState(behavior->GetShadowsFaceSun() ? 1 : 0);
        // This box follows the camera setting: it is enabled only while the model always faces the
        // camera.
        m_outlets.shadowsFaceSunCheck->setEnabled(behavior->GetAlwaysFaceCamera());
    }
}

void ModelGeneralController::onAlignToChanged(void*)
{
    // The handler leaves the model untouched; the pop-up's value comes from updateBehaviorControls
    // alone.
    platform::beep();
}

void ModelGeneralController::onCutChanged(void*)
{
    platform::beep();
}

void ModelGeneralController::onAlwaysFaceCameraChanged(void*)
{
    platform::beep();
}

void ModelGeneralController::onShadowsFaceSunChanged(void*)
{
    platform::beep();
}

void ModelGeneralController::descriptionChanged(void*)
{
    CKorvantaModel* model = CKorvantaModel::GetActiveModel();
    if (model == nullptr || m_outlets.fileDescription == nullptr)
        return;
    // An unchanged text returns before the PanelEdit is created, so leaving the field without
    // typing starts no edit.
    const CString description(m_outlets.fileDescription->stringValue());
    if (description == model->GetDescription())
        return;
    // The description is a value of the model's properties, which the model sets with undo recording
    // off: they are kept for undo here, before it changes.
    PanelEdit edit(kDescriptionEdit, model);
    // Recording needs undo to be on, a manager and a current operation; if one is missing, the
    // description is still set, just without this record.
    if (g_bUndoRecording && model->GetUndoManager() != nullptr &&
        model->GetUndoManager()->GetCurrentOperation() != nullptr)
        model->GetModelProperties()->RecordChange(true);
    model->SetDescription(description);
}

void ModelGeneralController::onEndTransaction(void* data)
{
    // An undo or redo may put another description back; a commit leaves what the field shows.
    const auto* pTransaction = static_cast<const DBTransactionNotification*>(data);
    if (pTransaction != nullptr && pTransaction->isUndoOrRedo())
        updateControls();
}

const platform::ActionTable* ModelGeneralController::actionTable() const
{
    // Built on the first call and shared by all pages, so the returned pointer stays valid. The
    // selectors that BuildModelGeneralInfo gives to its controls are paired with their methods
    // here, so a new control action needs a row too.
    static const platform::ActionTable table = {
        {selector::kOnAlignToChanged, platform::Action<&ModelGeneralController::onAlignToChanged>},
        {selector::kOnCutChanged, platform::Action<&ModelGeneralController::onCutChanged>},
        {selector::kOnAlwaysFaceCameraChanged,
         platform::Action<&ModelGeneralController::onAlwaysFaceCameraChanged>},
        {selector::kOnShadowsFaceSunChanged,
         platform::Action<&ModelGeneralController::onShadowsFaceSunChanged>},
        {selector::kDescriptionChanged, platform::Action<&ModelGeneralController::descriptionChanged>},
        {selector::kOnEndTransaction, platform::Action<&ModelGeneralController::onEndTransaction>},
    };
    return &table;
}

void RegisterModelGeneralController()
{
    // The nib name is tied to the builder and the class name to the controller type; both names
    // come from the class's own constants, so they agree with what its instances use.
    appkit::registerNib(ModelGeneralController::kNibName, BuildModelGeneralInfo);
    RegisterPropertiesClass<ModelGeneralController>(ModelGeneralController::kClassName);
}
