/*
 * Shows the active model's counts in a table of two columns, by entity type or by component
 * definition. updateControls gathers the figures from the root component into m_theStats, and the
 * table then pulls each cell through the data source methods as it draws. The pop-up and check box
 * only change how those figures are read, so their handlers redraw without gathering again. The
 * nib builder at the top sets the outlets that awakeFromNib relies on.
 */
#include "app/modelinfo/modelstatisticscontroller.h"

#include <memory>
#include <string>

#include "app/actions/applicationselectors.h"
#include "app/modelinfo/modelcolorscontroller.h"
#include "appkit/nib.h"
#include "model/components/componentstatistics.h"
#include "model/root/korvantamodel.h"
#include "platform/base/bundle.h"
#include "platform/menus/menu.h"
#include "platform/views/button.h"
#include "platform/views/popupbutton.h"
#include "platform/views/view.h"

namespace
{

using StatisticsPage = ModelStatisticsController;

constexpr int kStatisticsLabel = 21610;

platform::String StatisticsText(const char* english)
{
    const platform::String key = platform::String::fromUTF8(english);
    // The English text is both the key and the fallback, so a missing translation shows English.
    return platform::Bundle::main().findLocalizedString(key).value_or(key);
}

// The nib "ModelStatisticsInfo": the pop-up and the check box above the table of names and counts,
// and the purge and check buttons that the page takes out of its view.
bool BuildModelStatisticsNib(platform::Object& owner)
{
    auto* pPage = dynamic_cast<StatisticsPage*>(&owner);
    if (pPage == nullptr)
        return false;
    constexpr double kWidth = 390.0;
    constexpr double kHeight = 360.0;
    auto content = std::make_unique<platform::View>(platform::Rect{0, 0, kWidth, kHeight});
    content->setAutoresizingMask(platform::kViewWidthSizable | platform::kViewHeightSizable);
    // Moves a view into the content and returns a plain pointer of the view's own type, for the
    // outlets. The decltype is never evaluated, so it does not touch the moved pointer.
    auto add = [&](auto view)
    { return static_cast<decltype(view.get())>(content->addSubview(std::move(view))); };
    StatisticsPage::Outlets o;

    auto popUp = std::make_unique<platform::PopUpButton>(platform::Rect{10, 326, 160, 24});
    popUp->addItemWithTitle(StatisticsText("Entities"));
    popUp->addItemWithTitle(StatisticsText("Components"));
    // The tags, not the titles, tell the page which statistics are chosen, so the titles can be
    // translated freely. The indices must follow the order in which the items were added.
    popUp->itemAtIndex(0)->setTag(StatisticsPage::kEntityTypesTag);
    popUp->itemAtIndex(1)->setTag(StatisticsPage::kDefinitionsTag);
    popUp->setTarget(pPage);
    popUp->setAction(selector::kOnStatisticsTypeChanged);
    o.statisticsType = add(std::move(popUp));

    auto check = std::make_unique<platform::Button>(platform::Rect{180, 328, 205, 18});
    check->setButtonType(platform::kSwitchButton);
    check->setTitle(StatisticsText("Show nested components").utf8());
    check->setTarget(pPage);
    check->setAction(selector::kOnExpandChanged);
    o.expandCheck = add(std::move(check));

    auto table = std::make_unique<platform::TableView>(platform::Rect{10, 50, 370, 268});
    table->setAutoresizingMask(platform::kViewWidthSizable | platform::kViewHeightSizable);
    // objectValueForTableColumn tells the columns apart by the identifier "Name", so it must
    // change in both places. The widths 280 and 90 fill the table's 370.
    table->addTableColumn(std::make_unique<platform::TableColumn>("Name", 280.0));
    table->addTableColumn(std::make_unique<platform::TableColumn>("Count", 90.0));
    table->setDataSource(pPage);
    o.statisticsTable = add(std::move(table));

    auto button = [&](const char* title, platform::Rect frame)
    {
        auto push = std::make_unique<platform::Button>(frame);
        push->setTitle(StatisticsText(title).utf8());
        return add(std::move(push));
    };
    // These two get no target or action, since awakeFromNib takes them out again.
    o.purgAllButton = button("Purge Unused", {10, 12, 120, 28});
    o.checkValidityButton = button("Fix Problems", {260, 12, 120, 28});

    pPage->setOutlets(o);
    // The page now holds the views, which keeps the plain pointers in its outlets valid.
    pPage->setView(std::move(content));
    return true;
}

} // namespace

ModelStatisticsController::ModelStatisticsController() = default;

ModelStatisticsController::~ModelStatisticsController()
{
    // The table outlives no page, but it must not ask a page that is going.
    if (m_outlets.statisticsTable != nullptr)
        m_outlets.statisticsTable->setDataSource(nullptr);
}

bool ModelStatisticsController::isKindOfClass(const std::string& name) const
{
    // The base class's names match too, which lets selectInspectorForClass find this page by
    // either.
    return name == kClassName || PropertiesController::isKindOfClass(name);
}

platform::String ModelStatisticsController::label() const
{
    return PropertiesResourceString(kStatisticsLabel);
}

void ModelStatisticsController::awakeFromNib()
{
    // Starts from the item the pop-up really shows, so that table and pop-up agree before the
    // first choice.
    if (m_outlets.statisticsType != nullptr)
        m_typeOfStatistics = m_outlets.statisticsType->tagOfSelectedItem();
    // This viewer changes no model: the purge and repair buttons go.
    for (platform::Button** ppButton : {&m_outlets.purgAllButton, &m_outlets.checkValidityButton})
    {
        // The loop goes over the addresses of the outlets so that the outlet itself is cleared; a
        // removed button must not be reached through it later.
        if (*ppButton != nullptr)
            (*ppButton)->removeFromSuperview();
        *ppButton = nullptr;
    }
}

void ModelStatisticsController::updateControls()
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    if (pModel == nullptr)
    {
        // Dropping the figures makes the row count 0, so the table empties instead of showing the
        // last model's counts.
        m_theStats.reset();
        reloadTable();
        return;
    }
    // The object is made once and kept; each update only points it at the current root component.
    if (m_theStats == nullptr)
        m_theStats = std::make_unique<CComponentStatistics>();
    m_theStats->SetComponent(pModel->GetRootComponent(), true);
    reloadTable();
}

void ModelStatisticsController::reloadTable()
{
    // The table asks its data source as it draws.
    if (m_outlets.statisticsTable != nullptr)
        m_outlets.statisticsTable->setNeedsDisplay(true);
}

bool ModelStatisticsController::isExpanded() const
{
    // A missing check box counts as not expanded.
    return m_outlets.expandCheck != nullptr && m_outlets.expandCheck->state() != 0;
}

int ModelStatisticsController::numberOfRowsInTableView(platform::TableView&)
{
    if (m_theStats == nullptr)
        return 0;
    // Any tag other than kEntityTypesTag is read as definitions, here and in the cell values, so
    // rows and contents match.
    return m_typeOfStatistics == kEntityTypesTag ? m_theStats->GetTypeRowCount()
                                                 : m_theStats->GetDefinitionCount();
}

std::optional<platform::String>
ModelStatisticsController::objectValueForTableColumn(platform::TableView& table,
                                                     const platform::TableColumn& column, int row)
{
    // The figures can shrink or go between draws, so the row is checked anew for each cell; a bad
    // one gives an empty text.
    if (m_theStats == nullptr || row < 0 || row >= numberOfRowsInTableView(table))
        return platform::String();
    const bool bTypes = m_typeOfStatistics == kEntityTypesTag;
    if (column.identifier() == "Name")
        return (bTypes ? m_theStats->GetTypeRowName(row) : m_theStats->GetDefinitionName(row)).GetNSString();
    // Read afresh for each count, which is why onExpandChanged has only to redraw. Every column
    // other than "Name" gets this count.
    const bool bNested = isExpanded();
    const int count = bTypes ? m_theStats->GetTypeCount(row, bNested)
                             : m_theStats->GetDefinitionInstanceCount(row, bNested);
    return platform::String::fromUTF8(std::to_string(count));
}

void ModelStatisticsController::onStatisticsTypeChanged(void*)
{
    // The new kind must be stored before the redraw, as both data source methods choose by it.
    if (m_outlets.statisticsType != nullptr)
        m_typeOfStatistics = m_outlets.statisticsType->tagOfSelectedItem();
    reloadTable();
}

void ModelStatisticsController::onExpandChanged(void*)
{
    reloadTable();
}

const platform::ActionTable* ModelStatisticsController::actionTable() const
{
    // The kOnEndTransaction entry is what lets the window's onTransactionEnd pass ended
    // transactions on to this page.
    static const platform::ActionTable table = {
        {selector::kOnStatisticsTypeChanged, platform::Action<&StatisticsPage::onStatisticsTypeChanged>},
        {selector::kOnExpandChanged, platform::Action<&StatisticsPage::onExpandChanged>},
        {selector::kOnEndTransaction, platform::Action<&StatisticsPage::onEndTransaction>},
    };
    return &table;
}

void RegisterStatisticsAndColorsPages()
{
    // The nib and class must be registered before the window's controller is made, or the page is
    // left out of its list.
    appkit::registerNib(StatisticsPage::kNibName, &BuildModelStatisticsNib);
    RegisterPropertiesClass<ModelStatisticsController>(StatisticsPage::kClassName);
    RegisterModelColorsPage();
}
