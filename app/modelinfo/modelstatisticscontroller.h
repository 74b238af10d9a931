// ModelStatisticsController: the Model Info window's statistics page. A pop-up chooses between a
// table of entity kinds with their counts and a table of the component definitions with their
// instances; a check box adds what lies inside components and groups. The counts are taken afresh
// from the active model at every update, which the window sends after each transaction.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/common/propertiescontroller.h"
#include "platform/views/button.h"
#include "platform/views/tableview.h"

class CComponentStatistics;

namespace platform
{
class Button;
class PopUpButton;
} // namespace platform

class ModelStatisticsController : public PropertiesController, public platform::TableDataSource
{
public:
    static constexpr const char* kClassName = "ModelStatisticsController";
    static constexpr const char* kNibName = "ModelStatisticsInfo";
    // The pop-up's tag of the entity table; any other tag shows the definitions.
    static constexpr int kEntityTypesTag = 1;
    static constexpr int kDefinitionsTag = 2;

    ModelStatisticsController();
    ~ModelStatisticsController() override;

    std::string className() const override { return kClassName; }
    bool isKindOfClass(const std::string& name) const override;
    const char* nibFilename() const override { return kNibName; }
    platform::String label() const override;
    void awakeFromNib() override;
    // Counts the active model again and reloads the table; without one the counts go.
    void updateControls() override;
    void onEndTransaction() { updateControls(); }

    // ---- the table's data source
    int numberOfRowsInTableView(platform::TableView& table) override;
    std::optional<platform::String> objectValueForTableColumn(platform::TableView& table,
                                                              const platform::TableColumn& column,
                                                              int row) override;

    // ---- actions
    void onStatisticsTypeChanged(void* sender);
    void onExpandChanged(void* sender);
    const platform::ActionTable* actionTable() const override;

    CComponentStatistics* statistics() const { return m_theStats.get(); }
    int typeOfStatistics() const { return m_typeOfStatistics; }

    // ---- the nib's outlets
    struct Outlets
    {
        platform::TableView* statisticsTable = nullptr;
        platform::Button* expandCheck = nullptr;
        platform::PopUpButton* statisticsType = nullptr;
        platform::Button* purgAllButton = nullptr;
        platform::Button* checkValidityButton = nullptr;
    };
    void setOutlets(const Outlets& outlets) { m_outlets = outlets; }
    const Outlets& outlets() const { return m_outlets; }

private:
    void reloadTable();
    bool isExpanded() const;

    Outlets m_outlets;
    std::unique_ptr<CComponentStatistics> m_theStats;
    int m_typeOfStatistics = kEntityTypesTag;
};

// Registers the statistics and colours pages and their nibs by class name; called once as the
// program starts.
void RegisterStatisticsAndColorsPages();
