#include "app/modelinfo/modelstatisticscontroller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/modelinfo/modelcolorscontroller.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/componentstatistics.h"
#include "model/components/definitionlist.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"
#include "platform/colors/colorwell.h"
#include "platform/qt/qtbackend.h"
#include "platform/views/button.h"
#include "platform/views/popupbutton.h"
#include "platform/views/window.h"
#include "tests/app/settingspanel_helpers.h"
#include "tests/support/offscreenqt_helpers.h"

namespace
{

using Stats = ModelStatisticsController;

class ModelStatisticsTest : public settingstest::SettingsPanelTest
{
protected:
    void SetUp() override
    {
        SettingsPanelTest::SetUp();
        RegisterStatisticsAndColorsPages();
        m_page = MakePropertiesController(Stats::kClassName);
        ASSERT_NE(m_page, nullptr);
    }
    void TearDown() override
    {
        m_page.reset();
        SettingsPanelTest::TearDown();
    }
    Stats& page() { return static_cast<Stats&>(*m_page); }
    const Stats::Outlets& o() { return page().outlets(); }
    CComponent* root() { return m_pModel->GetRootComponent(); }

    // A definition of the root holding an edge, placed the given number of times in the root.
    CComponentDefinition* placed(const char16_t* name, int placements)
    {
        CUndoSuspend suspend(true);
        CString text(name);
        CComponentDefinition* pDefinition =
            CComponentDefinition::Create(&text, CComponentDefinition::kComponent);
        root()->GetDefinitions()->AddDefinition(pDefinition, false);
        // The list keeps names unique ignoring case; the page shows them as they are.
        pDefinition->SetNameSilently(text);
        using tavrel::geometry::CPoint3d;
        pDefinition->AddElement(
            new CEdge(new CVertex(CPoint3d(0, 0, 0)), new CVertex(CPoint3d(1, 0, 0)), false));
        for (int i = 0; i < placements; ++i)
            root()->AddElement(pDefinition->CreateInstance());
        return pDefinition;
    }
    std::string cell(const char* column, int row)
    {
        platform::TableView& table = *o().statisticsTable;
        const auto& columns = table.tableColumns();
        auto it = std::find_if(columns.begin(), columns.end(),
                               [&](const auto& c) { return c->identifier() == column; });
        EXPECT_NE(it, columns.end()) << column;
        if (it == columns.end())
            return {};
        std::optional<platform::String> value = page().objectValueForTableColumn(table, **it, row);
        EXPECT_TRUE(value.has_value());
        return value ? value->utf8() : std::string();
    }
    int rows() { return o().statisticsTable->numberOfRows(); }

    std::unique_ptr<PropertiesController> m_page;
};

TEST_F(ModelStatisticsTest, ThePageTakesOutItsButtonsAndStartsWithTheEntityTable)
{
    EXPECT_EQ(page().label().utf8(), "Statistics");
    EXPECT_EQ(std::string(page().nibFilename()), "ModelStatisticsInfo");
    platform::View* pView = page().view();
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(o().purgAllButton, nullptr);
    EXPECT_EQ(o().checkValidityButton, nullptr);
    for (platform::View* pSubview : pView->subviews())
    {
        if (auto* pButton = dynamic_cast<platform::Button*>(pSubview))
        {
            EXPECT_EQ(pButton, o().expandCheck);
        }
    }
    EXPECT_EQ(page().typeOfStatistics(), Stats::kEntityTypesTag);
    // Nothing counted before the first update.
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(cell("Name", 0), "");
}

TEST_F(ModelStatisticsTest, TheTablesShowTheCountsAndTheCheckBoxAddsTheNested)
{
    placed(u"b", 2);
    CComponentDefinition* pA = placed(u"a", 1);
    placed(u"B", 1);
    {
        CUndoSuspend suspend(true);
        pA->AddElement(placed(u"c", 0)->CreateInstance());
    }
    page().view();
    page().activate();
    ASSERT_EQ(rows(), 15);
    EXPECT_EQ(cell("Name", CComponentStatistics::kEdgeRow), "Edges");
    EXPECT_EQ(cell("Count", CComponentStatistics::kEdgeRow), "0");
    EXPECT_EQ(cell("Count", CComponentStatistics::kInstanceRow), "4");
    EXPECT_EQ(cell("Count", CComponentStatistics::kDefinitionRow), "4");
    EXPECT_EQ(cell("Name", 15), "");
    EXPECT_EQ(cell("Count", -1), "");
    o().expandCheck->setState(1);
    ASSERT_TRUE(page().performSelector("onExpandChanged:", o().expandCheck));
    EXPECT_EQ(cell("Count", CComponentStatistics::kEdgeRow), "5");
    EXPECT_EQ(cell("Count", CComponentStatistics::kInstanceRow), "5");

    // The definitions: one row each, in ordinal order, not fifteen rows.
    o().statisticsType->selectItemWithTag(Stats::kDefinitionsTag);
    ASSERT_TRUE(page().performSelector("onStatisticsTypeChanged:", o().statisticsType));
    ASSERT_EQ(rows(), 4);
    std::vector<std::string> names;
    for (int row = 0; row < rows(); ++row)
        names.push_back(cell("Name", row));
    EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "b", "c"}));
    EXPECT_EQ(cell("Count", 3), "1");
    o().expandCheck->setState(0);
    page().performSelector("onExpandChanged:", o().expandCheck);
    EXPECT_EQ(cell("Count", 2), "2");
    EXPECT_EQ(cell("Count", 3), "0");
    EXPECT_EQ(cell("Name", 4), "");
}

TEST_F(ModelStatisticsTest, EachTransactionCountsAfreshAndNoModelShowsNoRows)
{
    page().view();
    page().activate();
    ASSERT_EQ(rows(), 15);
    EXPECT_EQ(cell("Count", CComponentStatistics::kInstanceRow), "0");
    placed(u"Chair", 3);
    ASSERT_TRUE(page().respondsToSelector("onEndTransaction"));
    page().performSelector("onEndTransaction", nullptr);
    EXPECT_EQ(cell("Count", CComponentStatistics::kInstanceRow), "3");

    CKorvantaModel::SetActiveModel(nullptr);
    page().updateControls();
    EXPECT_EQ(page().statistics(), nullptr);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(cell("Name", 0), "");
    CKorvantaModel::SetActiveModel(m_pModel);
}

// The pages under the Qt backend on Qt's off-screen platform, in a window, used by the mouse.
class ModelInfoPagesUnderQtTest : public UnderOffscreenQt<ModelStatisticsTest>
{
protected:
    // A window showing the page's view.
    std::unique_ptr<platform::Window> windowFor(PropertiesController& page)
    {
        auto window = std::make_unique<platform::Window>(platform::Rect{100, 100, 390, 360},
                                                         platform::kTitledWindowMask);
        window->setContentView(std::make_unique<platform::View>(platform::Rect{0, 0, 390, 360}));
        window->contentView()->addSubview(page.view());
        page.activate();
        window->makeKeyAndOrderFront(nullptr);
        return window;
    }
};

TEST_F(ModelInfoPagesUnderQtTest, ClicksChooseTheTableAndTheColoursReachTheModel)
{
    CComponentDefinition* pGroup = nullptr;
    {
        CUndoSuspend suspend(true);
        CString name(u"Group#1");
        pGroup = CComponentDefinition::Create(&name, CComponentDefinition::kGroupComponent);
        root()->GetDefinitions()->AddDefinition(pGroup, false);
        root()->AddElement(pGroup->CreateInstance());
    }
    pGroup->AddElement(placed(u"Chair", 2)->CreateInstance());
    std::unique_ptr<platform::Window> window = windowFor(page());
    ASSERT_NE(o().statisticsTable->peer(), nullptr);
    EXPECT_EQ(cell("Count", CComponentStatistics::kGroupRow), "1");
    EXPECT_EQ(cell("Count", CComponentStatistics::kInstanceRow), "2");
    click(*o().expandCheck);
    EXPECT_EQ(o().expandCheck->state(), 1);
    EXPECT_EQ(cell("Count", CComponentStatistics::kInstanceRow), "3");
    // A click opens the pop-up's menu; a click on an item there chooses it.
    click(*o().statisticsType);
    platform::PopUpButton& popUp = *o().statisticsType;
    ASSERT_TRUE(popUp.isMenuOpen());
    platform::Window* pMenu = popUp.menuWindow();
    const platform::Rect item = popUp.rectOfItemInMenu(popUp.indexOfItemWithTag(Stats::kDefinitionsTag));
    for (auto type : {platform::Event::Type::LeftMouseDown, platform::Event::Type::LeftMouseUp})
        pMenu->sendEvent(platform::Event::mouseEvent(
            type, {item.x + item.width / 2, item.y + item.height / 2}, 0, 0.0, pMenu, 1));
    EXPECT_FALSE(popUp.isMenuOpen());
    EXPECT_EQ(page().typeOfStatistics(), Stats::kDefinitionsTag);
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell("Name", 0), "Chair");
    EXPECT_EQ(cell("Count", 0), "3");
    page().view()->removeFromSuperview();
    window.reset();

    std::unique_ptr<PropertiesController> colors =
        MakePropertiesController(ModelColorsController::kClassName);
    ASSERT_NE(colors, nullptr);
    window = windowFor(*colors);
    const ModelColorsController::Outlets& c = static_cast<ModelColorsController&>(*colors).outlets();
    options().SetDrawGround(true);
    colors->updateControls();
    ASSERT_NE(c.showGroundCheck->peer(), nullptr);
    const int before = redraws();
    click(*c.showGroundCheck);
    EXPECT_FALSE(options().GetDrawGround());
    EXPECT_FALSE(c.showGroundFromBelowCheck->isEnabled());
    EXPECT_EQ(redraws(), before + 1);
    click(*c.skyColor);
    EXPECT_TRUE(c.skyColor->isActive());
    colors->deactivate();
    EXPECT_FALSE(c.skyColor->isActive());
    colors->view()->removeFromSuperview();
    window.reset();
}

} // namespace
