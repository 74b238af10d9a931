#include <gtest/gtest.h>

#include "model/components/component.h"
#include "model/root/korvantamodel.h"
#include "model/text/dimension.h"
#include "model/text/dimensionlinear.h"
#include "model/text/dimensionradial.h"
#include "tests/support/dimensiontesting.h"
#include "tests/support/exportsink_helpers.h"

namespace
{

class DimensionExport : public DimensionTestBase
{
};

} // namespace

// Every kind of dimension goes to the sink's dimension entry as itself, never to the text entry or the
// geometry entries, even for a sink that takes all geometry; the sink's answer is the dimension's, and a
// sink without a dimension entry lets the export go on.
TEST_F(DimensionExport, HandsTheDimensionItselfToTheDimensionEntry)
{
    CComponent* pRoot = m_pModel->GetRootComponent();
    CDimension* pBase = new CDimension;
    CDimension* pLinear = new CDimensionLinear;
    CDimension* pRadial = new CDimensionRadial;
    const struct
    {
        const char* name;
        CDimension* pDimension;
    } cases[] = {{"dimension", pBase}, {"linear", pLinear}, {"radial", pRadial}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        pRoot->AddElement(c.pDimension);
        for (bool bGoOn : {true, false})
        {
            kvtest::RecordingExportSink sink;
            sink.bAnswer = bGoOn;
            EXPECT_EQ(c.pDimension->ExportGeometry(sink), bGoOn);
            ASSERT_EQ(sink.entries.size(), 1u);
            EXPECT_EQ(sink.entries[0].kind, "dimension");
            EXPECT_EQ(sink.entries[0].pElement, c.pDimension);
        }
        kvtest::FacesOnlyExportSink facesOnly;
        EXPECT_TRUE(c.pDimension->ExportGeometry(facesOnly));
    }
}
