#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/transformation.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/topology/polyline3d.h"
#include "tests/support/component_helpers.h"
#include "tests/support/exportsink_helpers.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{

class Polyline3dExport : public kvtest::ComponentViewTest
{
public:
    CPolyline3d* Line(CComponent* pIn, const std::vector<CPoint3d>& points)
    {
        CUndoSuspend suspend(true);
        auto* pLine = new CPolyline3d;
        for (const CPoint3d& p : points)
            pLine->AddPoint(p);
        pIn->AddElement(pLine);
        return pLine;
    }
};

void ExpectPoints(const std::vector<CPoint3d>& actual, const std::vector<CPoint3d>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_LT(actual[i].Distance(expected[i]), 1e-12) << "point " << i;
}

} // namespace

// The polyline hands the sink its own points as they are now: moved by a transformation when one was
// applied to it, and in the definition's terms inside a placed component, whose placements the sink
// keeps track of itself.
TEST_F(Polyline3dExport, HandsItsOwnPointsInItsOwnComponentsTerms)
{
    const std::vector<CPoint3d> corners{{0, 0, 0}, {1, 0, 0}, {1, 2, 3}};
    CLayer* pLayer = Root()->GetLayerManager()->AddLayer(u"Lines");

    CPolyline3d* pPlain = Line(Root(), corners);
    CPolyline3d* pMoved = Line(Root(), corners);
    // A quarter turn about z, then 5 along x.
    pMoved->Transform(
        CTransformation::Translation(CVector3d(5, 0, 0)) *
        CTransformation::Rotation(CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1), std::numbers::pi / 2));
    CComponentDefinition* pDefinition = Definition(u"Rail");
    CPolyline3d* pInside = Line(pDefinition, corners);
    Place(pDefinition, Root(), Move(10, 0, 0));
    Place(pDefinition, Root(), Move(0, 10, 0));
    CPolyline3d* pSingle = Line(Root(), {{4, 4, 4}});

    const struct
    {
        const char* name;
        CPolyline3d* pLine;
        std::vector<CPoint3d> expected;
    } cases[] = {
        {"plain", pPlain, corners},
        {"transformed", pMoved, {{5, 0, 0}, {5, 1, 0}, {3, 1, 3}}},
        {"inside a placed definition", pInside, corners},
        {"one point", pSingle, {{4, 4, 4}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.pLine->SetLayer(pLayer);
        kvtest::RecordingExportSink sink;
        EXPECT_TRUE(c.pLine->ExportGeometry(sink));
        ASSERT_EQ(sink.entries.size(), 1u);
        EXPECT_EQ(sink.entries[0].kind, "polyline");
        ExpectPoints(sink.entries[0].points, c.expected);
        EXPECT_EQ(sink.entries[0].pLayer, pLayer);
    }
    // Without a layer of its own, the model's default layer.
    kvtest::RecordingExportSink sink;
    EXPECT_TRUE(Line(Root(), corners)->ExportGeometry(sink));
    ASSERT_EQ(sink.entries.size(), 1u);
    EXPECT_EQ(sink.entries[0].pLayer, Root()->GetLayerManager()->GetDefaultLayer());
}

// The colour is the sink's override when it has one, else the polyline's own, else the sink's default.
TEST_F(Polyline3dExport, ColourComesFromTheOverrideTheMaterialOrTheSinksDefault)
{
    const CColor own(10, 20, 30, 255), override(200, 0, 0, 255), fallback(0, 0, 90, 255);
    CPolyline3d* pColoured = Line(Root(), {{0, 0, 0}, {1, 0, 0}});
    pColoured->SetMaterial(Material(own));
    CPolyline3d* pPlain = Line(Root(), {{0, 0, 0}, {1, 0, 0}});

    const struct
    {
        CPolyline3d* pLine;
        CColor override;
        CColor fallback;
        CColor expected;
    } cases[] = {
        {pColoured, CColor(), fallback, own},   {pColoured, override, fallback, override},
        {pPlain, CColor(), fallback, fallback}, {pPlain, override, CColor(), override},
        {pPlain, CColor(), CColor(), CColor()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(&c - cases);
        kvtest::RecordingExportSink sink;
        sink.colourOverride = c.override;
        sink.defaultColour = c.fallback;
        EXPECT_TRUE(c.pLine->ExportGeometry(sink));
        ASSERT_EQ(sink.entries.size(), 1u);
        EXPECT_EQ(sink.entries[0].colour, c.expected);
    }
}

// A sink that takes no edges (as one that knows only faces) gets nothing; whatever the sink answers or
// does with the points it was handed, the export goes on and the polyline keeps its points.
TEST_F(Polyline3dExport, TheSinksRefusalsAndAnswersLeaveTheWalkAndThePolylineAlone)
{
    const std::vector<CPoint3d> corners{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    CPolyline3d* pLine = Line(Root(), corners);

    kvtest::FacesOnlyExportSink facesOnly;
    EXPECT_TRUE(pLine->ExportGeometry(facesOnly));

    kvtest::RecordingExportSink refusing;
    refusing.bWantsEdges = false;
    EXPECT_TRUE(pLine->ExportGeometry(refusing));
    EXPECT_TRUE(refusing.entries.empty());

    kvtest::RecordingExportSink stopping;
    stopping.bAnswer = false;
    stopping.bSpoilPoints = true;
    EXPECT_TRUE(pLine->ExportGeometry(stopping));
    EXPECT_TRUE(pLine->ExportGeometry(stopping));
    ASSERT_EQ(stopping.entries.size(), 2u);
    ExpectPoints(stopping.entries[1].points, corners);
    ExpectPoints(pLine->GetPoints(), corners);
}
