/*
 * Tests the credits page and the text functions behind it, from joining contributor names to the
 * table of contributed components. The fixture makes a fresh model active and builds the page only
 * when a test first asks for it. The tests add contributors through the model's manager, then post
 * notifications or call the page's handlers and compare the line, the rows and the tool tips. Row
 * rebuilding is the timed part: an added component rebuilds the list at once, a removed one
 * through the run loop, which the tests turn by hand.
 */
#include "app/modelinfo/modelcreditscontroller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "appkit/nib.h"
#include "foundation/notificationcenter.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/definitionlist.h"
#include "model/root/contributormanager.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/undo/undomanager.h"
#include "platform/application/backend.h"
#include "platform/base/bundle.h"
#include "platform/base/log.h"
#include "platform/base/runloop.h"
#include "platform/views/textfield.h"
#include "tests/support/document_helpers.h"

namespace
{

// Loads a string by its resource id, so that expectations follow the wording of the string table
// and do not repeat it.
CString Text(int id)
{
    CString text;
    text.LoadString(static_cast<UINT>(id));
    return text;
}

class ModelCreditsTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        // The backend in place before is handed back here and kept, for TearDown to put it in
        // again.
        m_previousBackend = platform::installBackend(platform::makeHeadlessBackend());
        m_savedResources = platform::Bundle::main().resourcePath();
        platform::Bundle::main().setResourcePath(KV_TEST_DATA "/../../Resources");
        // Work left over in the shared run loop would otherwise run in this test's first turn.
        platform::RunLoop::main().reset();
        RegisterModelCreditsController();
        m_pModel = new CKorvantaModel();
        CKorvantaModel::SetActiveModel(m_pModel);
    }
    void TearDown() override
    {
        // The order matters: the page goes first, while the model and the backend it was built on
        // still exist, and the undo manager is emptied before the model that owns it is released.
        m_page.reset();
        CKorvantaModel::SetActiveModel(nullptr);
        m_pModel->GetUndoManager()->Reset();
        m_pModel->Release();
        platform::RunLoop::main().reset();
        platform::Bundle::main().setResourcePath(m_savedResources);
        platform::installBackend(std::move(m_previousBackend));
        kvtest::DocumentTest::TearDown();
    }
    // Makes the page at the first call and returns the same one afterwards. A test can so fill the
    // model before the page exists, to see what it loads, or after, to see what notifications
    // change. Asking for the view here loads the page's controls before they are used.
    ModelCreditsController& Page()
    {
        if (m_page == nullptr)
        {
            m_page = std::make_unique<ModelCreditsController>();
            EXPECT_NE(m_page->view(), nullptr);
        }
        return *m_page;
    }
    // Puts a new definition into the active model's own list, so that contributors can be attached
    // to the returned pointer straight away.
    CComponentDefinition* Definition(const char16_t* name)
    {
        CString text(name);
        CComponentDefinition* definition = CComponentDefinition::Create(&text, 0);
        m_pModel->GetRootComponent()->GetDefinitions()->AddDefinition(definition, false);
        return definition;
    }
    // Reads the table through its data source methods, as the table view would, and gives one
    // "component: contributors" text for each row, such as "alpha: Ann". Column 0 holds the
    // component and column 1 the contributors; both cells must have a value, as the results are
    // dereferenced unchecked.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        ModelCreditsController& page = Page();
        const auto& columns = page.contributorTable()->tableColumns();
        for (int row = 0; row < page.numberOfRowsInTableView(*page.contributorTable()); ++row)
            rows.push_back(
                page.objectValueForTableColumn(*page.contributorTable(), *columns[0], row)->utf8() + ": " +
                page.objectValueForTableColumn(*page.contributorTable(), *columns[1], row)->utf8());
        return rows;
    }

    CKorvantaModel* m_pModel = nullptr;
    std::unique_ptr<ModelCreditsController> m_page;
    std::unique_ptr<platform::Backend> m_previousBackend;
    std::filesystem::path m_savedResources;
};

} // namespace

TEST_F(ModelCreditsTest, NamesAreCutNearTheLimitWithTheCountOfTheFirstLeftOut)
{
    const CString separator = Text(21621);
    auto More = [](int number)
    {
        // The number is the position, counted from one, of the first name left out: More(2)
        // follows a list that kept only its first name.
        CString more;
        more.Format(61700, number);
        return more;
    };
    const CString longName(std::u16string(70, u'L').c_str());
    const CString twenty(std::u16string(20, u'a').c_str());
    const CString thirty(std::u16string(30, u'b').c_str());
    // If the suffix were empty, the expectations for cut lists would no longer differ from those
    // for whole ones.
    EXPECT_FALSE(More(2).IsEmpty());
    struct Case
    {
        const char* what;
        std::vector<CString> names;
        int limit;
        CString expected;
    };
    // The first name is kept whatever its length, so 70 letters pass a limit of 60. Twenty and
    // thirty letters make 50 and miss a limit of 40, which leaves the first name and More(2). In
    // the case with three names the letters alone come to 52, below 60, and still the third is
    // left out: the limit takes in more than the names themselves.
    const std::vector<Case> cases = {
        {"a long first name whole", {longName, CString(u"Bo")}, 60, longName + More(2)},
        {"a long first name alone", {longName}, 60, longName},
        {"the second too long", {twenty, thirty}, 40, twenty + More(2)},
        {"both fit", {twenty, CString(u"Bo")}, 60, twenty + separator + CString(u"Bo")},
        {"the third left out",
         {twenty, CString(u"Bo"), thirty},
         60,
         twenty + separator + CString(u"Bo") + More(3)},
        {"none", {}, 60, Text(10033)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinContributorNamesLimited(&c.names, c.limit), c.expected) << c.what;
    // A null list reads the same as an empty one, with the text for no contributors.
    EXPECT_EQ(JoinContributorNamesLimited(nullptr, 60), Text(10033));
    EXPECT_EQ(JoinContributorNames(nullptr), Text(10033));
    const std::vector<CString> three = {CString(u"A"), CString(u"B"), CString(u"C")};
    EXPECT_EQ(JoinContributorNames(&three),
              CString(u"A") + separator + CString(u"B") + separator + CString(u"C"));
    // No model: empty texts.
    EXPECT_EQ(GetModelContributorsText(nullptr), CString());
    EXPECT_EQ(GetComponentContributorsText(nullptr, 100), CString());
}

TEST_F(ModelCreditsTest, AModelWithoutContributorsShowsTheEmptyListAndNoRows)
{
    ModelCreditsController& page = Page();
    EXPECT_EQ(page.label(), platform::String(u"Credits"));
    // The claim and help buttons are gone from the page.
    EXPECT_EQ(page.claimCreditButton(), nullptr);
    EXPECT_EQ(page.loadedView()->subviews().size(), 2u);
    EXPECT_FALSE(page.userCanClaimCredit());
    const CString line = Text(61701) + Text(10033);
    // The line is a lead-in followed by the text for no contributors, so it is not blank for a new
    // model.
    EXPECT_EQ(CString(page.modelContributorsField()->stringValue()), line);
    EXPECT_EQ(page.contributedComponentCount(), 0);
    // Index 0 is already past the end of an empty list, and the answer is null.
    EXPECT_EQ(page.contributorMapForRowIndex(0), nullptr);
}

TEST_F(ModelCreditsTest, TheModelLineAndTheRowsFollowTheContributors)
{
    CUndoSuspend suspend(true);
    ModelCreditsController& page = Page();
    CContributorManager* manager = m_pModel->GetContributorManager();
    // At 64 letters this name alone passes the limit of 60. It stays whole in the line, with the
    // suffix for Ann as the second name, while the tool tip lists both.
    const std::u16string longName(64, u'N');
    manager->AddModelContributor(u"id-1", longName.c_str());
    manager->AddModelContributor(u"id-2", u"Ann");
    // Code 0 of the contributor notification refreshes the line: cut at 60, whole in the tool tip.
    CContributorNotification record{0, manager};
    CNotificationCenter::GetInstance()->PostNotification(notification::kContributor, &record);
    std::vector<CString> names;
    manager->GetModelContributorNames(&names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(CString(page.modelContributorsField()->stringValue()),
              Text(61701) + JoinContributorNamesLimited(&names, 60));
    EXPECT_EQ(CString(page.modelContributorsField()->toolTip()), JoinContributorNames(&names));

    CComponentDefinition* beta = nullptr;
    // Added in neither sorted order nor one case. A comparison by character code would put "Beta"
    // before "alpha", since capitals come first, so the expected order below shows that case is
    // ignored.
    for (const char16_t* name : {u"gamma", u"Beta", u"alpha"})
    {
        CComponentDefinition* definition = Definition(name);
        manager->AddComponentContributor(u"id-2", u"Ann", definition);
        if (name[0] == u'B')
            beta = definition;
    }
    // Only Beta gets a second contributor. Cy was added after Ann and so has to stand before her
    // in the row.
    manager->AddComponentContributor(u"id-3", u"Cy", beta);
    // Component added (code 0): rebuilt at once, sorted ignoring case, newest contributor first.
    ComponentNotificationData added{kComponentAdded, nullptr, nullptr};
    CNotificationCenter::GetInstance()->PostNotification("Component Notification", &added);
    const CString separator = Text(21621);
    const std::vector<std::string> expected = {"alpha: Ann", "Beta: Cy" + separator.ToUTF8() + "Ann",
                                               "gamma: Ann"};
    EXPECT_EQ(Rows(), expected);

    // Code 1 (a removal still under way): rebuilt on the next turn of the run loop.
    manager->AddComponentContributor(u"id-4", u"Dee", Definition(u"Delta"));
    ComponentNotificationData removed{kComponentRemoved, nullptr, nullptr};
    CNotificationCenter::GetInstance()->PostNotification("Component Notification", &removed);
    CNotificationCenter::GetInstance()->PostNotification("Component Notification", &removed);
    // The model already holds Delta, but the two notifications have only asked for a rebuild, so
    // the three old rows are still there.
    EXPECT_EQ(Rows().size(), 3u);
    platform::RunLoop::main().runUntilIdle();
    // The deferred rebuild finds the new component and sorts it between Beta and gamma.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"alpha: Ann", expected[1], "Delta: Dee", "gamma: Ann"}));

    // Codes 2 to 4 announce "userCanClaimCredit"; 1 and a null record do nothing.
    const int before = page.userCanClaimCreditChanges();
    for (int code : {1, 2, 3, 4, 5})
    {
        CContributorNotification other{code, manager};
        page.onContributorsChanged(&other);
    }
    page.onContributorsChanged(nullptr);
    // Of the five codes and the null record, 2, 3 and 4 count, which gives three. The change of
    // model that follows adds a fourth.
    EXPECT_EQ(page.userCanClaimCreditChanges(), before + 3);
    page.onModelChanged();
    EXPECT_EQ(page.userCanClaimCreditChanges(), before + 4);
}

TEST_F(ModelCreditsTest, TheTableShowsTheWholeNameAsTheTipOfACellThatCutsItOff)
{
    CUndoSuspend suspend(true);
    const std::u16string longName(60, u'W');
    CContributorManager* manager = m_pModel->GetContributorManager();
    manager->AddComponentContributor(u"id-1", u"Ann", Definition(u"Chair"));
    manager->AddComponentContributor(u"id-2", longName.c_str(), Definition(u"Table"));
    // The page is made after the contributors were added, so it lists them on loading and needs no
    // notification.
    ModelCreditsController& page = Page();
    platform::TableView& table = *page.contributorTable();
    ASSERT_EQ(table.numberOfRows(), 2);
    // A tip set on the table itself is the fallback for cells whose text fits, which tells "no tip
    // for this cell" from "no tip at all".
    table.setToolTip(platform::String(u"the table's own"));
    struct Case
    {
        int column;
        int row;
        std::u16string tip;
    };
    const Case cases[] = {
        {0, 0, u"the table's own"}, // "Chair" fits
        {1, 0, u"the table's own"}, // "Ann" fits
        {1, 1, longName},           // cut off
    };
    for (const Case& c : cases)
    {
        const platform::Rect cell = table.frameOfCellAtColumn(c.column, c.row);
        // The point lies 5 in from the cell's left edge and half way down, so it falls in this
        // cell and not in a neighbour.
        EXPECT_EQ(table.toolTipAtPoint({cell.x + 5, cell.y + cell.height / 2}), platform::String(c.tip))
            << c.column << ", " << c.row;
    }
}

TEST_F(ModelCreditsTest, AnUnknownColumnAnswersAQuestionMarkWithAnAssertion)
{
    CUndoSuspend suspend(true);
    m_pModel->GetContributorManager()->AddComponentContributor(u"id", u"Ann", Definition(u"Chair"));
    ModelCreditsController& page = Page();
    ASSERT_EQ(page.contributedComponentCount(), 1);
    std::vector<std::string> lines;
    // The sink holds a reference to the local vector, so it is taken out again before the first
    // ASSERT that could end the test early.
    platform::setLogSink([&](const std::string& line) { lines.push_back(line); });
    const platform::TableColumn other("kOther", 50.0);
    EXPECT_EQ(page.objectValueForTableColumn(*page.contributorTable(), other, 0), platform::String(u"?"));
    platform::setLogSink(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ModelCreditsController"), std::string::npos);
    EXPECT_NE(lines[0].find("419"), std::string::npos);
    // Tool tips only for texts wider than their cell, and only for the two columns.
    const auto& columns = page.contributorTable()->tableColumns();
    EXPECT_EQ(page.toolTipForCell(*columns[0], 0, {0, 0, 400, 17}), std::nullopt);
    EXPECT_EQ(page.toolTipForCell(*columns[0], 0, {0, 0, 5, 17}), platform::String(u"Chair"));
    EXPECT_EQ(page.toolTipForCell(other, 0, {0, 0, 5, 17}), std::nullopt);
    // A row without name or contributors.
    const ContributorMap empty(std::nullopt, std::nullopt);
    EXPECT_EQ(empty.componentName(), platform::String(u"?"));
    EXPECT_EQ(empty.contributorCount(), 0);
    EXPECT_TRUE(empty.contributorsAsDisplayString().empty());
}
