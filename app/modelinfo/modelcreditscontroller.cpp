/*
 * Shows the names credited for the active model in a text line and those credited for its
 * components in a table. Notifications reach the handlers through the action table; the handlers
 * refresh the line and rebuild the list of ContributorMap rows. The table holds no texts: its
 * columns ask the page, as their data source, when a cell is drawn, so a rebuild ends with a
 * request to redraw. The outlets must be set before awakeFromNib, which registers the observers
 * and does the first fill. The destructor takes back the registration and any rebuild still
 * waiting.
 */
#include "app/modelinfo/modelcreditscontroller.h"

#include <algorithm>
#include <cairo.h>

#include "app/actions/applicationnotifications.h"
#include "app/actions/applicationselectors.h"
#include "appkit/nib.h"
#include "foundation/openurl.h"
#include "model/components/componentcontributors.h"
#include "model/components/componentdefinition.h"
#include "model/root/contributormanager.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "platform/base/log.h"
#include "platform/text/fonts.h"
#include "platform/views/button.h"
#include "platform/views/textfield.h"
#include "view/document/datfile.h"
#include "view/document/kvrnotificationcenter.h"
#include "xml/stringconversion.h"

const char* const ModelCreditsController::kClassName = "ModelCreditsController";
const char* const ModelCreditsController::kNibName = "ModelCreditsInfo";
// The builder gives these identifiers to the columns, and the data source and the tool tips
// compare against them, so the two must stay distinct.
const char* const ModelCreditsController::kComponentColumn = "kComponentName";
const char* const ModelCreditsController::kContributorColumn = "kContributorName";

namespace
{

// Used to draw the cells and to measure their text for the tool tips, so both work with the same
// font.
constexpr double kCreditsFontSize = 12.0;

// The result of LoadString is not looked at; an id without a string gives an empty text.
CString CreditsResource(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

platform::String CreditsToString(const CString& text)
{
    return platform::String(static_cast<LPCTSTR>(text), static_cast<size_t>(text.GetLength()));
}

// Takes a null model, so callers have a single null test to make, on the manager.
CContributorManager* CreditsManager(CKorvantaModel* model)
{
    return model != nullptr ? model->GetContributorManager() : nullptr;
}

// A table cell that shows its value as one line of text.
class CreditsTextCell : public platform::Cell
{
public:
    void drawInteriorWithFrame(platform::Rect frame, platform::View&) override
    {
        cairo_t* cairo = platform::View::drawingContext();
        const std::shared_ptr<const platform::Font> font = platform::systemFont(kCreditsFontSize);
        if (cairo == nullptr || font == nullptr)
            return;
        // The clip and the colour belong to the cairo state. Without the matching restore this
        // cell's clip would stay in force and cut off whatever is drawn next.
        cairo_save(cairo);
        cairo_rectangle(cairo, frame.x, frame.y, frame.width, frame.height);
        cairo_clip(cairo);
        cairo_set_source_rgb(cairo, 0.0, 0.0, 0.0);
        platform::drawStringInBox(cairo, objectValue().utf8(), *font, frame.x + 2.0, frame.y,
                                  frame.width - 4.0, frame.height, false);
        cairo_restore(cairo);
    }
};

// A column whose cell takes each row's value from the table's data source as it is drawn.
class CreditsTextColumn : public platform::TableColumn
{
public:
    CreditsTextColumn(std::string identifier, double width, platform::TableView* table)
        : platform::TableColumn(std::move(identifier), width, std::make_unique<CreditsTextCell>()),
          m_pTable(table)
    {
    }
    platform::Cell* dataCellForRow(int row) const override
    {
        // The column was given one cell, which is refilled for each row; its text therefore
        // belongs to a row only until the next call.
        platform::Cell* cell = platform::TableColumn::dataCellForRow(row);
        std::optional<platform::String> value;
        if (m_pTable->dataSource() != nullptr)
            value = m_pTable->dataSource()->objectValueForTableColumn(*m_pTable, *this, row);
        // A missing value must still overwrite the cell, or it would show the text of the row
        // drawn before.
        cell->setObjectValue(value.value_or(platform::String()));
        return cell;
    }

private:
    // Not owned: the table owns its columns, so it outlives this pointer's use.
    platform::TableView* m_pTable;
};

// The page: the model's line, the claim and help buttons (which the page removes), the table.
bool BuildModelCreditsInfo(platform::Object& owner)
{
    auto* page = dynamic_cast<ModelCreditsController*>(&owner);
    if (page == nullptr)
        return false;
    auto view = std::make_unique<platform::View>(platform::Rect{0.0, 0.0, 390.0, 330.0});
    auto line = std::make_unique<platform::TextField>(platform::Rect{0.0, 300.0, 390.0, 20.0});
    line->setEditable(false);
    line->setDrawsBackground(false);
    auto claim = std::make_unique<platform::Button>(platform::Rect{0.0, 270.0, 120.0, 24.0});
    claim->setTitle("Claim Credit");
    claim->setTarget(page);
    claim->setAction(selector::kClaimCredit);
    auto help = std::make_unique<platform::Button>(platform::Rect{360.0, 270.0, 24.0, 24.0});
    help->setTitle("?");
    help->setTarget(page);
    help->setAction(selector::kShowhelp);
    auto table = std::make_unique<platform::TableView>(platform::Rect{0.0, 0.0, 390.0, 260.0});
    // The column keeps the table's address. Moving the unique_ptr into the view further down moves
    // only the ownership, so the address stays good.
    table->addTableColumn(
        std::make_unique<CreditsTextColumn>(ModelCreditsController::kComponentColumn, 150.0, table.get()));
    table->addTableColumn(
        std::make_unique<CreditsTextColumn>(ModelCreditsController::kContributorColumn, 234.0, table.get()));
    table->setDataSource(page);
    // From here the view owns the controls, and the page borrows these pointers.
    auto* pLine = static_cast<platform::TextField*>(view->addSubview(std::move(line)));
    auto* pClaim = static_cast<platform::Button*>(view->addSubview(std::move(claim)));
    auto* pHelp = static_cast<platform::Button*>(view->addSubview(std::move(help)));
    auto* pTable = static_cast<platform::TableView*>(view->addSubview(std::move(table)));
    // Has to come before awakeFromNib, which takes the two buttons away and fills the line through
    // these pointers.
    page->setOutlets(pLine, pClaim, pHelp, pTable);
    page->setView(std::move(view));
    return true;
}

} // namespace

// ---- text functions

CString JoinContributorNames(const std::vector<CString>* names)
{
    // No list and an empty list give the same resource text, so a caller has something to show in
    // either case.
    if (names == nullptr || names->empty())
        return CreditsResource(10033);
    const CString separator = CreditsResource(21621);
    CString result;
    for (size_t i = 0; i < names->size(); ++i)
    {
        // The separator goes before each name but the first, so none is left at the end.
        if (i > 0)
            result += separator;
        result += (*names)[i];
    }
    return result;
}

// Joins names while they fit into maxLength characters together with the closing text, then ends
// with that text. Say the limit is 60, the separator has 2 characters and the closing text 10: a
// name of 8 still joins a result of 40, as 40 + 2 + 8 = 50 is not above 60 - 10, but it no longer
// joins one of 41.
CString JoinContributorNamesLimited(const std::vector<CString>* names, int maxLength)
{
    CString result;
    if (names != nullptr)
    {
        const CString separator = CreditsResource(21621);
        for (size_t i = 0; i < names->size(); ++i)
        {
            const CString& name = (*names)[i];
            // The first name goes in whole, without a test of its length, so one long name can
            // exceed maxLength. An empty name at the start leaves the result empty, and the next
            // name then takes its place without a separator.
            if (result.IsEmpty())
            {
                result = name;
                continue;
            }
            CString more;
            more.Format(61700, static_cast<int>(i + 1));
            if (result.GetLength() + separator.GetLength() + name.GetLength() > maxLength - more.GetLength())
            {
                result += more;
                break;
            }
            result += separator;
            result += name;
        }
    }
    // Reached with no list, with an empty one, and with one that holds only empty names.
    if (result.IsEmpty())
        result = CreditsResource(10033);
    return result;
}

// Two outcomes need telling apart: without a model or manager the text is empty, while a manager
// that has no names gives the resource text from JoinContributorNames.
CString GetModelContributorsText(CKorvantaModel* model)
{
    CContributorManager* manager = CreditsManager(model);
    if (manager == nullptr)
        return CString();
    std::vector<CString> names;
    manager->GetModelContributorNames(&names);
    return JoinContributorNames(&names);
}

// Draws on the same names as the full text; updateModelContributors shows this one in the line and
// the full one in its tool tip.
CString GetModelContributorsText(CKorvantaModel* model, int maxLength)
{
    CContributorManager* manager = CreditsManager(model);
    if (manager == nullptr)
        return CString();
    std::vector<CString> names;
    manager->GetModelContributorNames(&names);
    return JoinContributorNamesLimited(&names, maxLength);
}

// Differs from the model's text only in the names asked of the manager; the empty result without a
// manager is the same.
CString GetComponentContributorsText(CKorvantaModel* model)
{
    CContributorManager* manager = CreditsManager(model);
    if (manager == nullptr)
        return CString();
    std::vector<CString> names;
    manager->GetComponentContributorNames(&names);
    return JoinContributorNames(&names);
}

CString GetComponentContributorsText(CKorvantaModel* model, int maxLength)
{
    CContributorManager* manager = CreditsManager(model);
    if (manager == nullptr)
        return CString();
    std::vector<CString> names;
    manager->GetComponentContributorNames(&names);
    return JoinContributorNamesLimited(&names, maxLength);
}

// ---- ContributorMap

ContributorMap::ContributorMap(const std::optional<platform::String>& componentName,
                               const std::optional<std::vector<platform::String>>& contributors)
{
    setComponentName(componentName);
    setContributors(contributors);
}

void ContributorMap::setComponentName(const std::optional<platform::String>& name)
{
    // Only a missing name becomes a question mark; a name that is present but empty stays empty.
    componentName_ = name.value_or(platform::String(u"?"));
}

void ContributorMap::setContributors(const std::optional<std::vector<platform::String>>& contributors)
{
    // Replaces the whole list; a missing one clears it, which gives addContributor an empty list
    // to start from.
    contributors_ = contributors.value_or(std::vector<platform::String>());
}

void ContributorMap::addContributor(const platform::String& name)
{
    contributors_.push_back(name);
}

// Has no length limit, and gives an empty text for a component without names, where
// JoinContributorNames would put its resource text.
platform::String ContributorMap::contributorsAsDisplayString() const
{
    const std::u16string separator = CreditsToString(CreditsResource(21621)).units();
    std::u16string text;
    for (size_t i = 0; i < contributors_.size(); ++i)
    {
        if (i > 0)
            text += separator;
        text += contributors_[i].units();
    }
    return platform::String(text);
}

// Names that differ only in case count as equal, so 0 does not mean that the two texts are
// identical.
int ContributorMap::compare(const ContributorMap& other) const
{
    return componentName_.caseInsensitiveCompare(other.componentName_);
}

// ---- the page

ModelCreditsController::~ModelCreditsController()
{
    // The notification centre and the waiting timer both refer to this page by address. Both must
    // let go before it is destroyed, or a later notice or timer would call into freed memory.
    unregisterNotificationHandler();
    if (m_delayedRebuild != 0)
        platform::RunLoop::main().cancelTimer(m_delayedRebuild);
}

platform::String ModelCreditsController::label() const
{
    return PropertiesResourceString(59398);
}

void ModelCreditsController::setOutlets(platform::TextField* modelContributorsField,
                                        platform::Button* claimCreditButton, platform::Button* showHelpButton,
                                        platform::TableView* contributorTable)
{
    modelContributorsField_ = modelContributorsField;
    claimCreditButton_ = claimCreditButton;
    showHelpButton_ = showHelpButton;
    contributorTable_ = contributorTable;
}

void ModelCreditsController::awakeFromNib()
{
    // The view owns the buttons: leaving it frees them.
    if (claimCreditButton_ != nullptr)
        claimCreditButton_->removeFromSuperview();
    if (showHelpButton_ != nullptr)
        showHelpButton_->removeFromSuperview();
    // Cleared so that no later code reaches the freed buttons; the other two outlets stay in use.
    claimCreditButton_ = nullptr;
    showHelpButton_ = nullptr;
    componentContributors_.reset();
    // The flag inside makes this harmless if the page is woken again: the observers are not added
    // twice.
    registerNotificationHandler();
    updateModelContributors();
    rebuildComponentContributors();
}

void ModelCreditsController::registerNotificationHandler()
{
    if (m_bRegistered)
        return;
    KVRNotificationCenter* center = KVRNotificationCenter::defaultCenter();
    // Observers are registered by selector, and actionTable maps the selector to the method, so a
    // further notification needs an entry there as well.
    center->addObserver(this, selector::kOnComponentsChanged, notification::kComponent);
    center->addObserver(this, selector::kOnModelChanged, notification::kModelNameChanged);
    center->addObserver(this, selector::kOnContributorsChanged, notification::kContributor);
    m_bRegistered = true;
}

void ModelCreditsController::unregisterNotificationHandler()
{
    if (!m_bRegistered)
        return;
    // One call drops the page for the notifications registered above, so the flag can go back to
    // false for all of them together.
    KVRNotificationCenter::defaultCenter()->removeObserver(this);
    m_bRegistered = false;
}

void ModelCreditsController::onComponentsChanged(void* data)
{
    if (data == nullptr)
        return;
    // The data points to an int. Code 0 rebuilds at once, code 1 leaves the rebuild to the run
    // loop, and other codes are ignored. While one rebuild is waiting, further notices with code 1
    // add nothing: ten of them before the timer fires give one rebuild.
    const int code = *static_cast<const int*>(data);
    if (code == 0)
        rebuildComponentContributors();
    else if (code == 1 && m_delayedRebuild == 0)
        m_delayedRebuild = platform::RunLoop::main().performAfterDelay(0.0,
                                                                       [this]
                                                                       {
                                                                           // The timer has fired, so its id is spent. Clearing
                                                                           // it before the rebuild lets the next code 1 start a
                                                                           // new timer and keeps the destructor from cancelling
                                                                           // an old one.
                                                                           m_delayedRebuild = 0;
                                                                           onComponentsChangedDelayed();
                                                                       });
}

void ModelCreditsController::onComponentsChangedDelayed()
{
    rebuildComponentContributors();
}

// The announcement comes last, when the line and the rows already belong to the new model, so an
// observer that reads the page gets current data.
void ModelCreditsController::onModelChanged()
{
    updateModelContributors();
    rebuildComponentContributors();
    PropertiesController::onModelChanged();
    announceClaimCredit();
}

void ModelCreditsController::onContributorsChanged(void* data)
{
    if (data == nullptr)
        return;
    // The cast is unchecked, so this handler may be registered only for notifications that carry a
    // CContributorNotification. Code 0 refreshes the line and the rows; codes 2 to 4 only announce
    // the claim state; others, 1 among them, do nothing.
    const int code = static_cast<const CContributorNotification*>(data)->m_code;
    if (code == 0)
    {
        updateModelContributors();
        rebuildComponentContributors();
    }
    else if (code >= 2 && code <= 4)
        announceClaimCredit();
}

void ModelCreditsController::announceClaimCredit()
{
    // Counts the announcement even when no observer is set.
    ++m_claimChanges;
    if (m_claimObserver)
        m_claimObserver();
}

// The cells fetch their values while drawing, so a redraw is enough to show new rows.
void ModelCreditsController::updateControls()
{
    if (contributorTable_ != nullptr)
        contributorTable_->setNeedsDisplay(true);
}

void ModelCreditsController::updateModelContributors()
{
    if (modelContributorsField_ == nullptr)
        return;
    CKorvantaModel* model = CKorvantaModel::GetActiveModel();
    const CString prefix = CreditsResource(61701);
    // Handled here because GetModelContributorsText gives an empty text for a null model, which
    // would leave the prefix standing alone. The old tool tip is cleared as well, since it names
    // the contributors of the earlier model.
    if (model == nullptr)
    {
        modelContributorsField_->setStringValue(CreditsToString(prefix + CreditsResource(10033)));
        modelContributorsField_->setToolTip(platform::String());
        return;
    }
    // The limit of 60 covers the names only; the prefix comes on top of it. The tool tip carries
    // the full list, so names cut from the line can still be read.
    modelContributorsField_->setStringValue(CreditsToString(prefix + GetModelContributorsText(model, 60)));
    modelContributorsField_->setToolTip(CreditsToString(GetModelContributorsText(model)));
}

void ModelCreditsController::rebuildComponentContributors()
{
    // The old rows go first, so that without an active model the table ends up empty.
    componentContributors_.reset();
    CKorvantaModel* model = CKorvantaModel::GetActiveModel();
    if (model != nullptr)
    {
        for (CComponentContributors walk(model); !walk.IsDone(); walk.Next())
        {
            CComponentDefinition* definition = walk.GetCurrent();
            // A null definition ends the walk; the rows gathered so far are kept.
            if (definition == nullptr)
                break;
            // The list is made along with its first row, so a null pointer means no rows. Code
            // that reads the list has to allow for that, as contributedComponentCount does.
            if (componentContributors_ == nullptr)
                componentContributors_ = std::make_unique<std::vector<ContributorMap>>();
            ContributorMap row(CreditsToString(definition->GetName()), std::nullopt);
            // Nicknames belong to the component the walk stands on, so they are copied into the
            // row before Next moves on.
            const int count = walk.GetNicknameCount();
            for (int i = 0; i < count; ++i)
                row.addContributor(CreditsToString(walk.GetNickname(i)));
            componentContributors_->push_back(std::move(row));
        }
        // The sort is stable, so components whose names compare equal, such as "Door" and "door",
        // keep the order of the walk and do not swap places between rebuilds.
        if (componentContributors_ != nullptr)
            std::stable_sort(componentContributors_->begin(), componentContributors_->end(),
                             [](const ContributorMap& a, const ContributorMap& b)
                             { return a.compare(b) < 0; });
    }
    // Outside the test for a model, so the table is also redrawn when its rows have just gone.
    updateControls();
}

int ModelCreditsController::contributedComponentCount() const
{
    return componentContributors_ != nullptr ? static_cast<int>(componentContributors_->size()) : 0;
}

// The pointer leads into the list and is good only until the next rebuild. The count is 0 for a
// null list, so the range test also guards the access below.
const ContributorMap* ModelCreditsController::contributorMapForRowIndex(int row) const
{
    if (row < 0 || row >= contributedComponentCount())
        return nullptr;
    return &(*componentContributors_)[static_cast<size_t>(row)];
}

int ModelCreditsController::numberOfRowsInTableView(platform::TableView&)
{
    return contributedComponentCount();
}

std::optional<platform::String>
ModelCreditsController::objectValueForTableColumn(platform::TableView&, const platform::TableColumn& column,
                                                  int row)
{
    const ContributorMap* map = contributorMapForRowIndex(row);
    // A row outside the list, perhaps one asked for after the list shrank, gives no value, and the
    // column draws it as empty text.
    if (map == nullptr)
        return std::nullopt;
    if (column.identifier() == kComponentColumn)
        return map->componentName();
    if (column.identifier() == kContributorColumn)
        return map->contributorsAsDisplayString();
    // Reached only for a column with neither identifier: it is reported, and the cell shows a
    // question mark.
    platform::assertionFailed("tableView:objectValueForTableColumn:row:", "macapp/ModelCreditsController",
                              419, "0");
    return platform::String(u"?");
}

std::optional<platform::String> ModelCreditsController::toolTipForCell(const platform::TableColumn& column,
                                                                       int row, platform::Rect cellRect)
{
    // The table is needed to call the data source method below, which takes it by reference.
    if (contributorTable_ == nullptr)
        return std::nullopt;
    const std::string& identifier = column.identifier();
    // Other columns are turned away here, before objectValueForTableColumn would report them as a
    // failed assertion.
    if (identifier != kComponentColumn && identifier != kContributorColumn)
        return std::nullopt;
    const std::optional<platform::String> text = objectValueForTableColumn(*contributorTable_, column, row);
    const std::shared_ptr<const platform::Font> font = platform::systemFont(kCreditsFontSize);
    // There is no text for a row outside the list, and without a font nothing can be measured;
    // either way there is no tip.
    if (!text || font == nullptr)
        return std::nullopt;
    if (platform::measureText(text->utf8(), *font).width <= cellRect.width)
        return std::nullopt;
    return text;
}

// The form the table calls: it drops the table and the mouse point and passes the rest on in
// another order, so that the tip can also be asked for without them.
std::optional<platform::String> ModelCreditsController::toolTipForCell(platform::TableView&,
                                                                       platform::Rect cellRect,
                                                                       const platform::TableColumn& column,
                                                                       int row, platform::Point)
{
    return toolTipForCell(column, row, cellRect);
}

void ModelCreditsController::showhelp(void*)
{
    const CString url = GetDatURL(CString("HELP_CREDITS"));
    // An empty address opens nothing.
    if (!url.IsEmpty())
        OpenURL(CStringToUString(url), FALSE);
}

const platform::ActionTable* ModelCreditsController::actionTable() const
{
    // Serves two kinds of sender: the first three entries receive notifications, the others the
    // buttons' actions. Without its entry a selector would have no method to lead to.
    static const platform::ActionTable table = {
        {selector::kOnComponentsChanged, platform::Action<&ModelCreditsController::onComponentsChanged>},
        {selector::kOnModelChanged, platform::Action<&ModelCreditsController::onModelChanged>},
        {selector::kOnContributorsChanged, platform::Action<&ModelCreditsController::onContributorsChanged>},
        {selector::kClaimCredit, platform::Action<&ModelCreditsController::claimCredit>},
        {selector::kShowhelp, platform::Action<&ModelCreditsController::showhelp>},
    };
    return &table;
}

// The nib name registered here must be the one the page reports as its nib, since that name leads
// to the builder.
void RegisterModelCreditsController()
{
    appkit::registerNib(ModelCreditsController::kNibName, BuildModelCreditsInfo);
    RegisterPropertiesClass<ModelCreditsController>(ModelCreditsController::kClassName);
}
