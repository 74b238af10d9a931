/*
 * Builds the symbol of a section plane for small models and checks its scene tree, its vertices
 * and, in one test, rendered pixels. Two guide points give the component an extent, from which the
 * builder derives a rectangle in the plane and the size of its markers. Symbol runs a fresh
 * builder and returns the root, which Split takes apart by fixed child positions. The pieces are
 * raw pointers into that tree, so the root has to outlive them and a rebuilt symbol must be split
 * again.
 */
#include "render/builders/sectionplanebuilder.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxLineAttr.h"
#include "engine/attrs/qxPolygonAttr.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/korvanta/GeometryShader.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxTransform.h"
#include "geometry/plane.h"
#include "model/components/component.h"
#include "model/components/sectionplane.h"
#include "model/options/renderingoptions.h"
#include "model/topology/constructionpoint.h"
#include "tests/render/pipeline_helpers.h"

namespace korvanta::graphics
{

namespace
{
using P = tavrel::geometry::CPoint3d;
using Qon::Math::qxVec3f;
using tavrel::geometry::CPlane;
using tavrel::utils::CColor;

const CColor kActive(255, 128, 0, 255);
// This colour is searched for in the rendered frame, so it has to differ from the background for
// the gap check to mean anything.
const CColor kInactive(0, 160, 255, 255);

class SectionSymbolTest : public BuilderFrameTest
{
protected:
    void SetUp() override
    {
        BuilderFrameTest::SetUp();
        // A skip or fatal failure in the base leaves only the base function, so it is tested here
        // before options_ is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        options_->SetSectionActiveColor(kActive);
        options_->SetSectionInactiveColor(kInactive);
        // Flags 3 turns on both the symbols, the bit of value 1, and the cuts, the bit of value 2.
        options_->SetSectionDisplayFlags(3);
    }
    // The component's extent: two guide points at opposite corners.
    void Extent(const P& lo, const P& hi)
    {
        m_pModel->GetRootComponent()->AddElement(new CConstructionPoint(lo));
        m_pModel->GetRootComponent()->AddElement(new CConstructionPoint(hi));
    }
    CSectionPlane* Plane(const CPlane& plane)
    {
        auto* section = new CSectionPlane(plane);
        m_pModel->GetRootComponent()->AddElement(section);
        return section;
    }
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> Symbol(CSectionPlane* plane)
    {
        // The builder lives for this call alone, so each symbol reflects the plane and options as
        // they are now. The returned smart pointer keeps the tree alive afterwards.
        SectionPlaneBuilder builder(&build_context_);
        builder.Add(plane);
        return builder.Build();
    }
    // The pieces of one plane's symbol.
    struct Pieces
    {
        Qon::Sg::qxAttrSet* plane;
        Qon::Sg::qxGroup* markers;
        Qon::Attrs::qxGeometryAttr* fill;
        Qon::Attrs::qxGeometryAttr* arrows;
    };
    static Pieces Split(Qon::Sg::qxAttrSet* root)
    {
        Pieces pieces{};
        // The path runs from the root to the plane's set, then the frame transform, whose child 1
        // is the markers and child 2 the fill. The casts check nothing, so a new child order in
        // the builder would make this misread nodes.
        pieces.plane = static_cast<Qon::Sg::qxAttrSet*>(root->getChild(0));
        auto* frame = static_cast<Qon::Sg::qxTransform*>(pieces.plane->getChild(0));
        pieces.markers = static_cast<Qon::Sg::qxGroup*>(frame->getChild(1));
        auto* fillSet = static_cast<Qon::Sg::qxAttrSet*>(frame->getChild(2));
        pieces.fill = GeometryOf(fillSet->getChild(0));
        auto* outlined = static_cast<Qon::Sg::qxAttrSet*>(pieces.markers->getChild(1));
        pieces.arrows = GeometryOf(outlined->getChild(0));
        return pieces;
    }
    static Qon::Attrs::qxGeometryAttr* GeometryOf(Qon::Sg::qxNode* node)
    {
        return static_cast<Qon::Attrs::qxGeometryAttr*>(
            static_cast<Qon::korvanta::GeometryShader*>(node)->getGeometryAttr(0));
    }
    static qxVec3f Vertex(Qon::Attrs::qxGeometryAttr* geometry, unsigned int i)
    {
        qxVec3f p;
        geometry->getVertexArray()->getPosition(i, p);
        return p;
    }
};
} // namespace

TEST_F(SectionSymbolTest, RectangleCoversTheProjectedExtentWithAMarginAndMarkersScaleWithIt)
{
    // The z range drops out, because the extent is projected onto the plane z = 0 and leaves 10 by
    // 6.
    Extent(P(0, 0, -3), P(10, 6, 4));
    CSectionPlane* plane = Plane(CPlane(0, 0, 1, 0));
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> root = Symbol(plane);
    ASSERT_EQ(root->getAttrCount(), 3) << "width, polygon offset and its state";
    ASSERT_EQ(root->getChildCount(), 1);
    Pieces pieces = Split(root.get());
    ASSERT_EQ(pieces.fill->getVertexCount(), 4u);
    // Vertices 0 and 3 are opposite corners, so their difference gives both side lengths.
    qxVec3f lo = Vertex(pieces.fill, 0), hi = Vertex(pieces.fill, 3);
    float w = hi.x - lo.x, h = hi.y - lo.y;
    // 10 by 6 gets (10 + 6) x 0.05 = 0.8 on every side, whichever way the frame's axes run.
    EXPECT_NEAR(std::max(w, h), 11.6f, 1e-4);
    EXPECT_NEAR(std::min(w, h), 7.6f, 1e-4);
    // L = 0.05 x the diagonal; the arrow's apex stands at h + s = L, its foot at h = L / 2.
    const float length = 0.05f * std::sqrt(11.6f * 11.6f + 7.6f * 7.6f);
    // 134.56 + 57.76 = 192.32, whose root is about 13.87, and a twentieth of that is 0.693. The
    // literal guards the formula above.
    EXPECT_NEAR(length, 0.694f, 1e-3);
    // Eight primitives of four vertices each make 32.
    ASSERT_EQ(pieces.arrows->getVertexCount(), 32u);
    EXPECT_NEAR(Vertex(pieces.arrows, 1).z, length, 1e-5) << "apex";
    EXPECT_NEAR(Vertex(pieces.arrows, 2).z, length / 2, 1e-5) << "foot";
    EXPECT_NEAR(Vertex(pieces.arrows, 3).x - Vertex(pieces.arrows, 2).x, length / 2, 1e-5) << "half base";
    EXPECT_EQ(pieces.arrows->_numPrims, 8u);
    EXPECT_EQ(pieces.arrows->getPrimitiveLength(7), 4u);

    // The frame puts the rectangle in the plane: its corners map onto z = 0 of the model.
    auto* frame = static_cast<Qon::Sg::qxTransform*>(pieces.plane->getChild(0));
    qxVec3f corner;
    // lo is in the frame's own coordinates, where z is the height above the plane; the matrix
    // carries it into the model.
    corner.transformPoint(lo, frame->getMatrix());
    EXPECT_NEAR(corner.z, 0, 1e-5);
}

TEST_F(SectionSymbolTest, ColoursAndArrowheadsTellSelectionActivityAndCuts)
{
    Extent(P(0, 0, 0), P(10, 6, 4));
    CSectionPlane* plane = Plane(CPlane(0, 0, 1, -2));
    struct Case
    {
        bool active, selected;
        int flags;
        Qon::Attrs::qxColorAttr* colour;
        bool filledArrows;
    };
    // Selection decides the colour before activity does, but leaves the arrows alone: a selected
    // inactive plane is highlighted and keeps open arrows. Activity counts only while cuts are
    // shown, so with flags 1 an active plane looks inactive.
    const Case cases[] = {
        {false, false, 3, render_context_->GetSectionInactiveColorAttr(), false},
        {true, false, 3, render_context_->GetSectionActiveColorAttr(), true},
        {true, false, 1, render_context_->GetSectionInactiveColorAttr(), false}, // cuts hidden
        {true, true, 3, render_context_->GetHighlightColorAttr(), true},
        {false, true, 3, render_context_->GetHighlightColorAttr(), false},
    };
    for (const Case& c : cases)
    {
        // One plane serves all the cases, so both states are set explicitly and nothing carries
        // over.
        if (c.active)
            plane->Activate();
        else
            plane->Deactivate();
        plane->SetSelectedFlag(c.selected);
        options_->SetSectionDisplayFlags(c.flags);
        Qon::qxSmartPointer<Qon::Sg::qxAttrSet> root = Symbol(plane);
        Pieces pieces = Split(root.get());
        EXPECT_EQ(pieces.plane->getAttr(0), (Qon::Attrs::qxAttr*)c.colour)
            << c.active << c.selected << c.flags;
        ASSERT_EQ(pieces.markers->getChildCount(), c.filledArrows ? 3 : 2);
        auto* outlined = static_cast<Qon::Sg::qxAttrSet*>(pieces.markers->getChild(1));
        auto* mode = static_cast<Qon::Attrs::qxPolygonModeAttr*>(outlined->getAttr(0));
        EXPECT_EQ(mode->_mode, (int)Qon::Gfx::QX_GFX_RENDER_MODE_OUTLINE);
        if (c.filledArrows)
        {
            // Outlined in the foreground colour one pixel wide with the offset off, then filled
            // under the plane's own attributes.
            ASSERT_EQ(outlined->getAttrCount(), 4);
            EXPECT_EQ(outlined->getAttr(1), render_context_->GetStateAttr(kStatePolygonOffset, true).get());
            EXPECT_EQ(outlined->getAttr(2), (Qon::Attrs::qxAttr*)render_context_->GetForegroundColorAttr());
            EXPECT_EQ(outlined->getAttr(3), (Qon::Attrs::qxAttr*)render_context_->GetLineWidthAttr(1).get());
            // The filled pass uses the same shader node as the outline, so both draw the same
            // vertices.
            EXPECT_EQ(pieces.markers->getChild(2), outlined->getChild(0));
        }
        else
        {
            EXPECT_EQ(outlined->getAttrCount(), 2);
        }
    }
}

TEST_F(SectionSymbolTest, HiddenPlanesAreStippledAndTheOutlineBreaksAroundItsMiddle)
{
    // 80 by 60 about the origin: the rectangle reaches 7 beyond on every side.
    Extent(P(-40, -30, 0), P(40, 30, 0));
    CSectionPlane* plane = Plane(CPlane(0, 0, 1, 0));
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> root = Symbol(plane);
    std::vector<unsigned char> image = Frame(root.get());
    ASSERT_FALSE(image.empty());
    Pieces pieces = Split(root.get());
    qxVec3f lo = Vertex(pieces.fill, 0), hi = Vertex(pieces.fill, 3);
    // The margin is (80 + 60) x 0.05 = 7, and 80 + 2 x 7 = 94. This also fixes the frame's x axis
    // along the longer side.
    ASSERT_NEAR(hi.x - lo.x, 94, 1e-3);
    // Along the side at y = -37 (or x = -47, as the frame turns it): solid near the ends, a gap
    // between 0.4125 and 0.4375 of the way.
    auto sideAt = [&](float t)
    {
        qxVec3f p;
        // Vertices 2 and 10 hold the same place in the first and third runs of four, so they are
        // the feet of two arrows. Mixing them moves along one side as t goes from 0 to 1.
        p.lerp(t, Vertex(pieces.arrows, 2), Vertex(pieces.arrows, 10));
        qxVec3f model;
        model.transformPoint(p, static_cast<Qon::Sg::qxTransform*>(pieces.plane->getChild(0))->getMatrix());
        return Project(model);
    };
    // 0.425 is the middle of the gap, and 0.2 lies well outside it.
    qxVec3f solid = sideAt(0.2f), gap = sideAt(0.425f);
    EXPECT_TRUE(ColourNear(image, solid.x, solid.y, kInactive, 1));
    EXPECT_FALSE(ColourNear(image, gap.x, gap.y, kInactive, 0));

    plane->SetHidden(true);
    options_->SetDrawHidden(true);
    root = Symbol(plane);
    // The assignment to root lets go of the first tree, so the pieces are taken again before they
    // are read.
    pieces = Split(root.get());
    ASSERT_EQ(pieces.plane->getAttrCount(), 3);
    EXPECT_EQ(pieces.plane->getAttr(1), render_context_->GetStateAttr(kStateLineStipple, false).get());
    EXPECT_EQ(pieces.plane->getAttr(2),
              (Qon::Attrs::qxAttr*)render_context_->GetLineStippleAttr(0x3333).get());
}

TEST_F(SectionSymbolTest, ShouldBuildRelevanceAndNullArguments)
{
    CSectionPlane* plane = Plane(CPlane(0, 0, 1, 0));
    // The plane was not activated: a symbol does not need an active plane, whereas a cut does.
    EXPECT_TRUE(SectionPlaneBuilder::ShouldBuild(plane, options_));
    // Flags 2 lacks the bit of value 1, so the symbol is off although cuts are on.
    options_->SetSectionDisplayFlags(2);
    EXPECT_FALSE(SectionPlaneBuilder::ShouldBuild(plane, options_));
    options_->SetSectionDisplayFlags(3);
    plane->SetHidden(true);
    EXPECT_FALSE(SectionPlaneBuilder::ShouldBuild(plane, options_));
    for (int code : {1, 25, 43})
    {
        RenderingOptionsChange change{code, options_};
        EXPECT_EQ(SectionPlaneBuilder::IsRelevantChange(&change), code == 25);
    }
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> empty;
    std::string printed = CapturedOutput(
        [&]
        {
            EXPECT_FALSE(SectionPlaneBuilder::IsRelevantChange(nullptr));
            SectionPlaneBuilder builder(&build_context_);
            EXPECT_FALSE(builder.BuildSectionPlane(nullptr));
            // Building with no plane added is reported, yet it still returns a root, one without
            // children.
            empty = builder.Build();
        });
    for (const char* expression : {"notification != NULL", "section_plane", "NumSectionPlanes() > 0"})
        EXPECT_NE(printed.find(std::string("failed assertion `") + expression + "'"), std::string::npos)
            << expression;
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->getChildCount(), 0);
}

TEST_F(SectionSymbolTest, EmptyComponentDegeneratesToTheProjectedOrigin)
{
    // The section plane itself adds nothing to the extent, so both corners fall on one point. The
    // margin (0 + 0) x 0.05 and the marker length are then 0 too.
    CSectionPlane* plane = Plane(CPlane(0, 0, 1, -5));
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> root = Symbol(plane);
    Pieces pieces = Split(root.get());
    qxVec3f lo = Vertex(pieces.fill, 0), hi = Vertex(pieces.fill, 3);
    EXPECT_FLOAT_EQ(lo.x, hi.x);
    EXPECT_FLOAT_EQ(lo.y, hi.y);
    EXPECT_FLOAT_EQ(Vertex(pieces.arrows, 1).z, 0) << "markers of length 0";
}

} // namespace korvanta::graphics
