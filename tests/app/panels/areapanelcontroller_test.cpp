// The shared area panel: the current document's area by the calculation mode, in the model's units;
// a negative area empties it; without a document it keeps what it shows.
#include "app/panels/areapanelcontroller.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "foundation/unitsoptions.h"
#include "model/entity/selectionset.h"
#include "model/root/korvantamodel.h"
#include "platform/views/textfield.h"
#include "platform/views/window.h"
#include "tests/support/document_helpers.h"

namespace
{

class AreaPanelTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        m_pDocument = std::make_unique<KorvantaDocument>();
        m_pDocument->GetDoc()->Activate();
        BuildIn(m_pDocument->GetModel());
        CUnitsOptions::SetLengthFormat(0);
        CUnitsOptions::SetLengthUnit(0);
    }
    void TearDown() override
    {
        m_pDocument.reset();
        kvtest::DocumentTest::TearDown();
    }
    std::string Shown() const
    {
        return AreaPanelController::sharedInstance().areaField()->stringValue().utf8();
    }

    std::unique_ptr<KorvantaDocument> m_pDocument;
};

// The document's command: the shared panel shows, takes the menu's mode and asks for the area.
TEST_F(AreaPanelTest, TheAreaOfTheModeInTheModelsUnits)
{
    CFace* pFace = Face({P(0, 0, 0), P(12, 0, 0), P(12, 12, 0), P(0, 12, 0)});
    m_pDocument->GetModel()->GetSelectionSet().Clear(true);
    m_pDocument->GetModel()->GetSelectionSet().Add(pFace, true);
    const struct
    {
        int mode;
        const char* shown;
    } rows[] = {{0, "144 Inches ²"}, {1, "144 Inches ²"}, {7, "0 Inches ²"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.mode);
        m_pDocument->computeFaceArea(row.mode);
        EXPECT_TRUE(AreaPanelController::sharedInstance().window()->isVisible());
        EXPECT_EQ(AreaPanelController::sharedInstance().areaCalculationMode(), row.mode);
        EXPECT_EQ(Shown(), row.shown);
    }
    // 144 square inches under decimal feet: one square foot.
    CUnitsOptions::SetLengthUnit(1);
    AreaPanelController::showArea(144.0);
    EXPECT_EQ(Shown(), "1 Feet ²");
    AreaPanelController::showArea(-1.0);
    EXPECT_EQ(Shown(), "");

    // No current document: what is shown stays.
    AreaPanelController::showArea(288.0);
    CKorvantaModel::SetActiveModel(nullptr);
    AreaPanelController::sharedInstance().setAreaCalculationMode(0);
    AreaPanelController::sharedInstance().updateArea();
    EXPECT_EQ(Shown(), "2 Feet ²");
    AreaPanelController::sharedInstance().window()->orderOut(nullptr);
}

} // namespace
