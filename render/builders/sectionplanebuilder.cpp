/*
 * Builds the symbol of each added section plane: a rectangle around the component's projection
 * onto the plane, with a broken outline, a fill and arrows at its corners. Build sets what all
 * symbols share, and BuildSectionPlane works out the rectangle and hands its corners to the
 * outline, marker and fill methods. Those write coordinates in the plane's own frame, with z along
 * the normal, and one transform above them carries the result into the component. Build does not
 * ask ShouldBuild, so a caller that wants hidden planes left out has to ask before Add.
 */
#include "render/builders/sectionplanebuilder.h"

#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxPolygonAttr.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/korvanta/GeometryShader.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxTransform.h"
#include "engine/utils/qxUtilsFields.h"
#include "foundation/cexception.h"
#include "geometry/boundingbox.h"
#include "geometry/plane.h"
#include "geometry/point2d.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/components/component.h"
#include "model/components/sectionplane.h"
#include "model/options/renderingoptions.h"
#include "render/builders/constructionlinebuilder.h"
#include "render/graphicsutils.h"
#include "render/rendercontext.h"

namespace korvanta::graphics
{

using Qon::Math::qxVec3f;

namespace
{
// Separate bits of one flag value: 1 shows the plane symbols only, 2 the cuts only and 3 both.
constexpr int kSymbolFlagShowPlanes = 1;
constexpr int kSymbolFlagShowCuts = 2;
constexpr int kSymbolFlagsChange = 25;
constexpr int kSymbolLineWidth = 2;
constexpr int kActiveArrowOutlineWidth = 1;
constexpr float kSymbolPolygonOffset = 3.0f;
constexpr double kSymbolMargin = 0.1;
// A share of the widened rectangle's diagonal: the height of stub and arrowhead together.
constexpr double kMarkerLength = 0.05;
constexpr float kArrowShare = 0.5f;
// Where each side of the outline breaks, from either end: five solid runs with gaps between.
constexpr float kBreaks[4] = {0.4125f, 0.4375f, 0.4625f, 0.4875f};

template <class T> Qon::qxSmartPointer<T> NewSymbolNode()
{
    Qon::qxSmartPointer<T> node;
    node.adopt(T::_instantiateFromPool(nullptr));
    return node;
}

// A geometry node with an explicit bound that the writers of its one geometry extend.
struct BoundedGeometry
{
    Qon::qxSmartPointer<Qon::korvanta::GeometryShader> node = NewSymbolNode<Qon::korvanta::GeometryShader>();
    Qon::qxSmartPointer<Qon::Math::qxAABox> bound = NewSymbolNode<Qon::Math::qxAABox>();
    Qon::qxSmartPointer<Qon::Attrs::qxGeometryAttr> geometry;

    // The count here is of vertices, the one given to Close is of primitives: the outline has 40
    // and 20.
    explicit BoundedGeometry(unsigned int count) : geometry(CreatePositionGeometry(count))
    {
        Qon::Utils::qxSetReference(node.get(), Qon::Sg::qxNode::k_bound, bound.get());
    }
    // The node holds the same geometry object, so strip lengths can still be set after closing,
    // and have to be, since the primitives are only configured here.
    Qon::qxSmartPointer<Qon::korvanta::GeometryShader> Close(Qon::Gfx::QX_GFX_DRAW type, unsigned int count)
    {
        geometry->configurePrimitive(type, count, 0, 0);
        node->addGeometryAttr(geometry.get());
        return node;
    }
};
} // namespace

SectionPlaneBuilder::SectionPlaneBuilder(const BuildContext* build_context) : NodeBuilder(build_context) {}

SectionPlaneBuilder::~SectionPlaneBuilder() = default;

bool SectionPlaneBuilder::ShouldBuild(const CSectionPlane* section_plane,
                                      const CRenderingOptions* render_options)
{
    if (!section_plane || !render_options)
        return false;
    return IsElementVisible(const_cast<CSectionPlane*>(section_plane),
                            const_cast<CRenderingOptions*>(render_options)) &&
           (render_options->GetSectionDisplayFlags() & kSymbolFlagShowPlanes) != 0;
}

bool SectionPlaneBuilder::IsRelevantChange(const RenderingOptionsChange* notification)
{
    if (!notification)
    {
        KV_ASSERT(notification != NULL);
        return false;
    }
    return notification->code == kSymbolFlagsChange;
}

// An active plane counts here only while cuts are shown; with the cut flag off it is drawn like an
// inactive one.
bool SectionPlaneBuilder::IsActiveWithCuts(const CSectionPlane* section_plane,
                                           const CRenderingOptions* render_options)
{
    return section_plane && render_options && section_plane->IsActive() &&
           (render_options->GetSectionDisplayFlags() & kSymbolFlagShowCuts) != 0;
}

// Keeps the bare pointer, null included, so the plane must stay alive until Build. A null one is
// reported by BuildSectionPlane and adds nothing.
void SectionPlaneBuilder::Add(const CSectionPlane* section_plane)
{
    planes.push_back(section_plane);
}

// Calling it with no planes trips the assertion but still gives a root without children. The list
// is not emptied, so another call builds every symbol again.
Qon::qxSmartPointer<Qon::Sg::qxAttrSet> SectionPlaneBuilder::Build()
{
    KV_ASSERT(NumSectionPlanes() > 0);
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> root = NewSymbolNode<Qon::Sg::qxAttrSet>();
    if (RenderContext* context = render_context())
    {
        context->AddLineWidthAttr(kSymbolLineWidth, root.get());
        context->AddPolygonOffsetAttr(kSymbolPolygonOffset, kSymbolPolygonOffset, root.get());
        context->AddStateAttr(kStatePolygonOffset, false, root.get());
    }
    for (const CSectionPlane* plane : planes)
        if (Qon::qxSmartPointer<Qon::Sg::qxAttrSet> symbol = BuildSectionPlane(plane))
            root->appendChild(symbol.get());
    return root;
}

Qon::qxSmartPointer<Qon::Sg::qxAttrSet>
SectionPlaneBuilder::BuildSectionPlane(const CSectionPlane* section_plane)
{
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> set;
    if (!section_plane)
    {
        KV_ASSERT(section_plane);
        return set;
    }
    set = NewSymbolNode<Qon::Sg::qxAttrSet>();
    const bool active = IsActiveWithCuts(section_plane, render_options());
    if (RenderContext* context = render_context())
    {
        // Selection wins over the active state in the colour; the active flag still decides how
        // the arrows are drawn.
        Qon::Attrs::qxColorAttr* color = section_plane->IsSelected() ? context->GetHighlightColorAttr()
                                         : active                    ? context->GetSectionActiveColorAttr()
                                                                     : context->GetSectionInactiveColorAttr();
        set->appendAttr(color);
        if (section_plane->IsHiddenFlag())
        {
            context->AddStateAttr(kStateLineStipple, false, set.get());
            context->AddLineStippleAttr(ConstructionLineBuilder::kHiddenStipple, set.get());
        }
    }

    const tavrel::geometry::CPlane& plane = section_plane->GetPlane();
    // Built from a point and the normal, the frame puts the plane at z = 0, which lets the parts
    // be laid out in x and y.
    const tavrel::geometry::CTransformation frame(plane.GetPoint(), plane.GetNormal());
    Qon::qxSmartPointer<Qon::Sg::qxTransform> transform = NewSymbolNode<Qon::Sg::qxTransform>();
    Qon::Math::qxMatrix44f matrix;
    frame.GetMatrix(&matrix[0]);
    transform->setMatrix(&matrix);
    set->appendChild(transform.get());

    tavrel::geometry::CBoundingBox3d bounds;
    if (auto* component = static_cast<CComponent*>(section_plane->GetParentComponent()))
        bounds = component->GetBounds();
    else
        bounds.SetEmpty();
    // With nothing to enclose, the origin stands in, and the rectangle shrinks to the one point
    // where it projects; margin and markers are then zero too.
    if (bounds.IsEmpty())
        bounds.Add(tavrel::geometry::CPoint3d(0, 0, 0));
    const tavrel::geometry::CTransformation to_frame = frame.GetInverse();
    tavrel::geometry::CBoundingBox2d rect;
    for (int i = 0; i < 8; ++i)
    {
        // Projecting before the change of frame makes z zero, as the assertion checks, so x and y
        // alone describe the rectangle.
        tavrel::geometry::CPoint3d corner = to_frame * plane.ProjectPoint(bounds.GetCorner(i));
        KV_ASSERT(tavrel::geometry::IsZero(corner.Z()));
        rect.Add(tavrel::geometry::CPoint2d(corner.X(), corner.Y()));
    }
    // References into rect: widening the ranges below also widens the diagonal that sets the
    // marker size.
    tavrel::geometry::CRange& xs = rect.m_range[0];
    tavrel::geometry::CRange& ys = rect.m_range[1];
    const double dx = xs.GetMax() > xs.GetMin() ? xs.GetMax() - xs.GetMin() : 0.0;
    const double dy = ys.GetMax() > ys.GetMin() ? ys.GetMax() - ys.GetMin() : 0.0;
    // For sides of 10 and 6 the margin is 16 * 0.5 * 0.1 = 0.8. It is the same on all sides, so a
    // rectangle flat in one direction still gets some breadth.
    const double margin = (dx + dy) * 0.5 * kSymbolMargin;
    for (tavrel::geometry::CRange* range : {&xs, &ys})
        if (!range->IsEmpty())
            *range = tavrel::geometry::CRange(range->GetMin() - margin, range->GetMax() + margin);
    const float x0 = (float)xs.GetMin(), y0 = (float)ys.GetMin(), x1 = (float)xs.GetMax(),
                y1 = (float)ys.GetMax();
    // A widened rectangle of 40 by 30 has a diagonal of 50, so length is 2.5, and s and h are 1.25
    // each.
    const float length = (float)(rect.GetDiagonal() * kMarkerLength);
    const float s = length * kArrowShare;
    const float h = length - s;

    transform->appendChild(BuildOutline(x0, y0, x1, y1).get());
    transform->appendChild(BuildCornerMarkers(x0, y0, x1, y1, h, s, active).get());
    transform->appendChild(BuildFill(x0, y0, x1, y1).get());
    return set;
}

Qon::qxSmartPointer<Qon::korvanta::GeometryShader> SectionPlaneBuilder::BuildOutline(float x0, float y0,
                                                                                     float x1, float y1)
{
    BoundedGeometry outline(40);
    AddBrokenEdge(0, x0, y0, x1, y0, outline.geometry.get(), outline.bound.get());
    AddBrokenEdge(10, x1, y0, x1, y1, outline.geometry.get(), outline.bound.get());
    AddBrokenEdge(20, x1, y1, x0, y1, outline.geometry.get(), outline.bound.get());
    AddBrokenEdge(30, x0, y1, x0, y0, outline.geometry.get(), outline.bound.get());
    return outline.Close(Qon::Gfx::QX_GFX_DRAW_LINES, 20);
}

// Writes ten vertices from first on, which pair up as five segments. On a side from 0 to 1 they
// are 0 to 0.4125, 0.4375 to 0.4625, 0.4875 to 0.5125, 0.5375 to 0.5625 and 0.5875 to 1.
void SectionPlaneBuilder::AddBrokenEdge(unsigned int first, float ax, float ay, float bx, float by,
                                        Qon::Attrs::qxGeometryAttr* geometry, Qon::Math::qxAABox* bound)
{
    const qxVec3f a(ax, ay, 0), b(bx, by, 0);
    unsigned int i = first;
    SetBoundedPosition(geometry, i++, a, bound);
    qxVec3f p;
    // The inner points lie between the ends, so only the ends need to extend the bound.
    for (float t : kBreaks)
        geometry->setPosition(i++, p.lerp(t, a, b));
    // Takes the breaks in reverse, measured from the far end, so the vertices keep running from a
    // to b.
    for (int k = 3; k >= 0; --k)
        geometry->setPosition(i++, p.lerp(kBreaks[k], b, a));
    SetBoundedPosition(geometry, i, b, bound);
}

Qon::qxSmartPointer<Qon::Sg::qxGroup>
SectionPlaneBuilder::BuildCornerMarkers(float x0, float y0, float x1, float y1, float h, float s, bool active)
{
    Qon::qxSmartPointer<Qon::Sg::qxGroup> group = NewSymbolNode<Qon::Sg::qxGroup>();
    group->appendChild(BuildCornerStubs(x0, y0, x1, y1, h).get());
    // The outlined arrows sit in a set of their own, so that the outline mode and its attributes
    // do not reach the stubs.
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> outlined = NewSymbolNode<Qon::Sg::qxAttrSet>();
    Qon::qxSmartPointer<Qon::Attrs::qxPolygonModeAttr> mode = NewSymbolNode<Qon::Attrs::qxPolygonModeAttr>();
    mode->setMode(Qon::Gfx::QX_GFX_RENDER_MODE_OUTLINE);
    outlined->appendAttr(mode.get());
    RenderContext* context = render_context();
    if (context)
        context->AddStateAttr(kStatePolygonOffset, true, outlined.get());
    Qon::qxSmartPointer<Qon::korvanta::GeometryShader> arrows = BuildCornerArrows(x0, y0, x1, y1, h, s);
    // Only an active plane's arrow outlines take the foreground colour and the thinner width; the
    // others keep the symbol's colour and width.
    if (active && context)
    {
        outlined->appendAttr(context->GetForegroundColorAttr());
        context->AddLineWidthAttr(kActiveArrowOutlineWidth, outlined.get());
    }
    outlined->appendChild(arrows.get());
    group->appendChild(outlined.get());
    // The active plane's arrowheads also draw filled, in its colour with the polygon offset on.
    if (active)
        group->appendChild(arrows.get());
    return group;
}

Qon::qxSmartPointer<Qon::korvanta::GeometryShader>
SectionPlaneBuilder::BuildCornerStubs(float x0, float y0, float x1, float y1, float h)
{
    BoundedGeometry stubs(8);
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (unsigned int i = 0; i < 4; ++i)
        AddCornerStub(2 * i, corners[i][0], corners[i][1], h, stubs.geometry.get(), stubs.bound.get());
    return stubs.Close(Qon::Gfx::QX_GFX_DRAW_LINES, 4);
}

// The stub rises from the plane along its normal and ends at h, where the arrowhead begins.
void SectionPlaneBuilder::AddCornerStub(unsigned int first, float x, float y, float h,
                                        Qon::Attrs::qxGeometryAttr* geometry, Qon::Math::qxAABox* bound)
{
    SetBoundedPosition(geometry, first, qxVec3f(x, y, 0), bound);
    SetBoundedPosition(geometry, first + 1, qxVec3f(x, y, h), bound);
}

Qon::qxSmartPointer<Qon::korvanta::GeometryShader>
SectionPlaneBuilder::BuildCornerArrows(float x0, float y0, float x1, float y1, float h, float s)
{
    BoundedGeometry arrows(32);
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (unsigned int i = 0; i < 4; ++i)
        AddArrow(8 * i, corners[i][0], corners[i][1], h, s, arrows.geometry.get(), arrows.bound.get());
    Qon::qxSmartPointer<Qon::korvanta::GeometryShader> node =
        arrows.Close(Qon::Gfx::QX_GFX_DRAW_TRIANGLE_STRIP, 8);
    for (unsigned int strip = 0; strip < 8; ++strip)
        arrows.geometry->setPrimitiveLength(strip, 4);
    return node;
}

// Two upright triangles crossed at right angles, one along x and one along y. For x = y = 0, z = 1
// and s = 1 the first strip is (-1,0,1), (0,0,2), (0,0,1), (1,0,1): its two triangles share the
// edge from tip to base centre, and together have base 2 and height 1.
void SectionPlaneBuilder::AddArrow(unsigned int first, float x, float y, float z, float s,
                                   Qon::Attrs::qxGeometryAttr* geometry, Qon::Math::qxAABox* bound)
{
    const qxVec3f points[8] = {{x - s, y, z}, {x, y, z + s}, {x, y, z}, {x + s, y, z},
                               {x, y - s, z}, {x, y, z + s}, {x, y, z}, {x, y + s, z}};
    for (unsigned int i = 0; i < 8; ++i)
        SetBoundedPosition(geometry, first + i, points[i], bound);
}

// The fill colour comes from the options alone, so selection and the active state do not change
// it. Without options no colour is set here and the symbol's own applies.
Qon::qxSmartPointer<Qon::Sg::qxAttrSet> SectionPlaneBuilder::BuildFill(float x0, float y0, float x1, float y1)
{
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> set = NewSymbolNode<Qon::Sg::qxAttrSet>();
    RenderContext* context = render_context();
    CRenderingOptions* options = render_options();
    if (context)
    {
        if (options)
            context->AddColorAttr(options->GetSectionFillColor(), set.get());
        context->AddStateAttr(kStateBlend, false, set.get());
        context->AddStateAttr(kStateDepthWrite, true, set.get());
    }
    BoundedGeometry fill(4);
    // The corners go in zigzag order: the strip's triangles 0-1-2 and 1-2-3 then cover the
    // rectangle, which the order around the edge would not do.
    SetBoundedPosition(fill.geometry.get(), 0, qxVec3f(x0, y0, 0), fill.bound.get());
    SetBoundedPosition(fill.geometry.get(), 1, qxVec3f(x1, y0, 0), fill.bound.get());
    SetBoundedPosition(fill.geometry.get(), 2, qxVec3f(x0, y1, 0), fill.bound.get());
    SetBoundedPosition(fill.geometry.get(), 3, qxVec3f(x1, y1, 0), fill.bound.get());
    Qon::qxSmartPointer<Qon::korvanta::GeometryShader> node =
        fill.Close(Qon::Gfx::QX_GFX_DRAW_TRIANGLE_STRIP, 1);
    fill.geometry->setPrimitiveLength(0, 4);
    set->appendChild(node.get());
    return set;
}

} // namespace korvanta::graphics
