// ModelCreditsController: the Model Info window's credits page. One line names the model's own
// contributors (cut near 60 characters, the whole list in its tool tip); a table lists each component
// definition with contributors of its own and their names. The page is read-only: no credit is
// claimed here. The text functions below also serve the main window's contributor tool tip.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/common/propertiescontroller.h"
#include "foundation/CString.h"
#include "platform/base/runloop.h"
#include "platform/views/button.h"
#include "platform/views/tableview.h"

class CKorvantaModel;
namespace platform
{
class Button;
class TextField;
} // namespace platform

// The names joined with the separator text (string 21621); the empty-list text (string 10033) for
// null or no names.
CString JoinContributorNames(const std::vector<CString>* names);
// The same, cut near maxLength characters with the truncation text (string 61700 with the number of
// the first name left out); the first name is shown whole whatever its length.
CString JoinContributorNamesLimited(const std::vector<CString>* names, int maxLength);
// The model's own (or its components') contributor names joined, whole or limited; empty for a null
// model or one without a contributor manager.
CString GetModelContributorsText(CKorvantaModel* model);
CString GetModelContributorsText(CKorvantaModel* model, int maxLength);
CString GetComponentContributorsText(CKorvantaModel* model);
CString GetComponentContributorsText(CKorvantaModel* model, int maxLength);

// One table row: a definition's name and its contributors, newest first.
class ContributorMap
{
public:
    ContributorMap(const std::optional<platform::String>& componentName,
                   const std::optional<std::vector<platform::String>>& contributors);

    const platform::String& componentName() const { return componentName_; }
    // None becomes "?".
    void setComponentName(const std::optional<platform::String>& name);
    const std::vector<platform::String>& contributors() const { return contributors_; }
    // None becomes an empty list.
    void setContributors(const std::optional<std::vector<platform::String>>& contributors);
    void addContributor(const platform::String& name);
    int contributorCount() const { return static_cast<int>(contributors_.size()); }
    // The contributors joined with the separator text (string 21621).
    platform::String contributorsAsDisplayString() const;
    // The names compared ignoring case, as the user reads them: negative, 0 or positive.
    int compare(const ContributorMap& other) const;

private:
    platform::String componentName_;
    std::vector<platform::String> contributors_;
};

class ModelCreditsController : public PropertiesController, public platform::TableDataSource
{
public:
    static const char* const kClassName;         // "ModelCreditsController"
    static const char* const kNibName;           // "ModelCreditsInfo"
    static const char* const kComponentColumn;   // "kComponentName"
    static const char* const kContributorColumn; // "kContributorName"

    ModelCreditsController() = default;
    // Stops observing; a delayed rebuild still waiting is cancelled.
    ~ModelCreditsController() override;

    std::string className() const override { return kClassName; }
    const char* nibFilename() const override { return kNibName; }
    platform::String label() const override;
    // Drops the claim and help buttons, then observes and fills the line and the rows.
    void awakeFromNib() override;
    // The line, the rows, the base's refresh, and a change of "userCanClaimCredit".
    void onModelChanged() override;
    // Reloads the table.
    void updateControls() override;

    void registerNotificationHandler();
    void unregisterNotificationHandler();
    // "Component Notification": code 0 rebuilds now, 1 on the next turn of the run loop.
    void onComponentsChanged(void* data);
    void onComponentsChangedDelayed();
    // "ContributorNotification": code 0 refreshes, 2 to 4 announce "userCanClaimCredit".
    void onContributorsChanged(void* data);
    void updateModelContributors();
    void rebuildComponentContributors();

    // ---- the table
    int numberOfRowsInTableView(platform::TableView& table) override;
    std::optional<platform::String> objectValueForTableColumn(platform::TableView& table,
                                                              const platform::TableColumn& column,
                                                              int row) override;
    // The cell's text when it is wider than the cell's rectangle; none otherwise.
    std::optional<platform::String> toolTipForCell(const platform::TableColumn& column, int row,
                                                   platform::Rect cellRect);
    // What the table asks as the pointer rests on a cell: the same.
    std::optional<platform::String> toolTipForCell(platform::TableView& table, platform::Rect cellRect,
                                                   const platform::TableColumn& column, int row,
                                                   platform::Point mouseLocation) override;
    int contributedComponentCount() const;
    const ContributorMap* contributorMapForRowIndex(int row) const;

    bool userCanClaimCredit() const { return false; }
    void claimCredit(void* sender) {}
    // Opens the help address of "HELP_CREDITS" when it is not empty.
    void showhelp(void* sender);
    const platform::ActionTable* actionTable() const override;

    // Times "userCanClaimCredit" was announced as changed (for the key's observers).
    int userCanClaimCreditChanges() const { return m_claimChanges; }
    // Called whenever "userCanClaimCredit" is announced.
    void setClaimCreditObserver(std::function<void()> observer) { m_claimObserver = std::move(observer); }

    // ---- the nib's outlets
    void setOutlets(platform::TextField* modelContributorsField, platform::Button* claimCreditButton,
                    platform::Button* showHelpButton, platform::TableView* contributorTable);
    platform::TextField* modelContributorsField() const { return modelContributorsField_; }
    platform::TableView* contributorTable() const { return contributorTable_; }
    platform::Button* claimCreditButton() const { return claimCreditButton_; }
    platform::Button* showHelpButton() const { return showHelpButton_; }

private:
    void announceClaimCredit();

    platform::TextField* modelContributorsField_ = nullptr;
    platform::Button* claimCreditButton_ = nullptr;
    platform::Button* showHelpButton_ = nullptr;
    platform::TableView* contributorTable_ = nullptr;
    // None when there are no rows.
    std::unique_ptr<std::vector<ContributorMap>> componentContributors_;
    platform::RunLoop::Id m_delayedRebuild = 0;
    bool m_bRegistered = false;
    int m_claimChanges = 0;
    std::function<void()> m_claimObserver;
};

// Registers the page's class and nib.
void RegisterModelCreditsController();
