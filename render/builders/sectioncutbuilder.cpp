/*
 * Walks a component and the instances inside it, clips the faces that a section plane crosses and
 * gathers the clipped edges as point pairs for one line geometry. Build creates the two lists that
 * the other methods use, so the Process and transform methods must not run before it.
 * ProcessComponent and ProcessInstance call each other down the tree; each push of a plane or a
 * transform is matched by a pop, and Build checks that both stacks end empty. Planes travel down
 * into the coordinates of each definition, while the points found there travel back up through the
 * top matrix.
 */
#include "render/builders/sectioncutbuilder.h"

#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxLineAttr.h"
#include "engine/core/qxResult.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/korvanta/GeometryShader.h"
#include "engine/korvanta/Polytope.h"
#include "engine/math/qxMathList.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/utils/qxUtilsFields.h"
#include "foundation/cexception.h"
#include "geometry/boundingbox.h"
#include "geometry/plane.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/components/component.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/sectionplane.h"
#include "model/entity/entity.h"
#include "model/options/renderingoptions.h"
#include "model/topology/face.h"
#include "render/clipper.h"
#include "render/graphicsutils.h"
#include "render/primitive.h"
#include "render/rendercontext.h"

namespace korvanta::graphics
{

namespace
{
// The section display flag that shows cuts.
constexpr int kCutFlagShowCuts = 2;
// The change code of the section display flags.
constexpr int kCutFlagsChange = 25;
} // namespace

// Changes the plane it is given, so the callers in this file pass a copy and leave the stacked
// plane as it was. The box test and the clipping both use it and so work with the same shifted
// plane.
void OffsetByTolerance(tavrel::geometry::CPlane* plane)
{
    if (!plane)
    {
        KV_ASSERT(plane != NULL);
        return;
    }
    plane->Offset(tavrel::geometry::g_lengthTolerance);
}

SectionCutBuilder::SectionCutBuilder(const BuildContext* build_context) : NodeBuilder(build_context) {}

SectionCutBuilder::~SectionCutBuilder()
{
    vertices_ = static_cast<Qon::Math::qxVec3fList*>(nullptr);
    transform_stack_ = static_cast<Qon::Math::qxMatrix44fList*>(nullptr);
}

CRenderingOptions* SectionCutBuilder::render_options() const
{
    return build_context_ ? build_context_->rendering_options_ : nullptr;
}

// The flags are tested as bits: 2 and 3 show cuts, 1 does not. A null argument is an ordinary no
// here, without an assertion.
bool SectionCutBuilder::IsSectionCutVisible(const CSectionPlane* section_plane,
                                            const CRenderingOptions* render_options)
{
    if (!section_plane || !render_options)
        return false;
    return section_plane->IsActive() && (render_options->GetSectionDisplayFlags() & kCutFlagShowCuts) != 0;
}

bool SectionCutBuilder::IsRelevantChange(const RenderingOptionsChange* notification)
{
    if (!notification)
    {
        KV_ASSERT(notification != NULL);
        return false;
    }
    return notification->code == kCutFlagsChange;
}

// One straddled plane is enough, whichever level it is on. With no planes on the stack the answer
// is false, which ends the walk at a component that has none in force.
bool SectionCutBuilder::IsBoxCut(const tavrel::geometry::CBoundingBox3d& box) const
{
    for (int i = 0; i < section_plane_stack_.GetDepth(); ++i)
    {
        tavrel::geometry::CPlane plane = section_plane_stack_.GetLevel(i).GetPlane();
        OffsetByTolerance(&plane);
        if (plane.Classify(box) == tavrel::geometry::kPlaneStraddles)
            return true;
    }
    return false;
}

bool SectionCutBuilder::IsComponentCut(CComponent* component)
{
    if (!component)
        return false;
    if (component->GetEntityType() == KVR_ComponentDefinition)
    {
        CComponentBehavior* behavior = static_cast<CComponentDefinition*>(component)->GetBehavior();
        // A definition turned towards the camera is drawn turned: cutting it in place would be wrong.
        if (behavior && behavior->GetAlwaysFaceCamera())
            return false;
    }
    // The bounds are in the component's own coordinates; the test works because PushTransform has
    // already moved the planes there.
    return IsBoxCut(component->GetBounds());
}

bool SectionCutBuilder::IsFaceCut(CFace* face)
{
    CRenderingOptions* options = render_options();
    if (!face || !options)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "(face != NULL) && (render_options != NULL)");
        return false;
    }
    // Faces without loops, faces that are not visible and render mode 0 give no cut lines. Passing
    // only means that a plane crosses the bounding box; the clipping may still leave nothing.
    if (face->CountLoops() < 1 || options->GetRenderMode() == 0 || !IsElementVisible(face, options))
        return false;
    return IsBoxCut(face->GetBoundingBox());
}

Qon::qxSmartPointer<Qon::Sg::qxAttrSet> SectionCutBuilder::Build(const CSectionPlane* section_plane)
{
    transform_stack_.adopt(Qon::Math::qxMatrix44fList::_instantiateFromPool(nullptr));
    vertices_.adopt(Qon::Math::qxVec3fList::_instantiateFromPool(nullptr));
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> result;
    if (!section_plane)
        return result;
    // The argument only supplies the component to start from; the plane that cuts is the one this
    // component reports as active.
    ProcessComponent(static_cast<CComponent*>(section_plane->GetParentComponent()));
    KV_ASSERT(section_plane_stack_.IsEmpty());
    if (transform_stack_->getCount() != 0)
        AfxAssertFailedLine(__FILE__, __LINE__, "transform_stack_->isEmpty()");
    // Points were appended in pairs, so the count is even: 6 points make 3 segments.
    const int n = vertices_->getCount();
    if (n == 0)
        return result;

    result.adopt(Qon::Sg::qxAttrSet::_instantiateFromPool(nullptr));
    if (RenderContext* render_context = build_context_ ? build_context_->render_context_ : nullptr)
    {
        result->appendAttr(render_context->GetSectionDefaultCutColorAttr());
        result->appendAttr(render_context->GetSectionCutWidthAttr());
    }
    Qon::qxSmartPointer<Qon::Attrs::qxGeometryAttr> geometry = CreatePositionGeometry((unsigned int)n);
    Qon::qxSmartPointer<Qon::Math::qxAABox> bound;
    bound.adopt(Qon::Math::qxAABox::_instantiateFromPool(nullptr));
    for (int i = 0; i < n; ++i)
        SetBoundedPosition(geometry.get(), (unsigned int)i, vertices_->get(i), bound.get());
    vertices_->resizeAndSetCount(0, (int)sizeof(Qon::Math::qxVec3f));
    geometry->configurePrimitive(Qon::Gfx::QX_GFX_DRAW_LINES, (unsigned int)(n / 2), 0, 0);
    Qon::qxSmartPointer<Qon::korvanta::GeometryShader> node;
    node.adopt(Qon::korvanta::GeometryShader::_instantiateFromPool(nullptr));
    node->addGeometryAttr(geometry.get());
    Qon::Utils::qxSetReference(node.get(), Qon::Sg::qxNode::k_bound, bound.get());
    result->appendChild(node.get());
    return result;
}

void SectionCutBuilder::ProcessComponent(CComponent* component)
{
    if (!component)
        return;
    CRenderingOptions* options = render_options();
    CSectionPlane* section_plane = component->GetActiveSectionPlane(options);
    if (section_plane)
    {
        // The plane goes on the stack before the cut test, so it counts for this component and for
        // everything below it.
        section_plane_stack_.Push(section_plane, false);
        if (!IsSectionCutVisible(section_plane, options))
            KV_ASSERT((section_plane == NULL) || IsSectionCutVisible(section_plane, render_options()));
    }
    if (!IsComponentCut(component))
    {
        // The early exit must also pop, or the plane would go on cutting the sibling components
        // visited next.
        if (section_plane)
            section_plane_stack_.Pop(false);
        return;
    }

    std::vector<CFace*> faces;
    std::vector<CComponentInstance*> instances;
    for (CDrawingElement* element : component->GetElements())
    {
        if (!element)
            continue;
        switch (element->GetEntityType())
        {
        case KVR_Face:
            if (IsFaceCut(static_cast<CFace*>(element)))
                faces.push_back(static_cast<CFace*>(element));
            break;
        case KVR_Group:
        case KVR_ComponentInstance:
            // Groups are cast to CComponentInstance too, so both kinds go through ProcessInstance.
            // One that is not visible is left out with all it holds.
            if (IsElementVisible(element, options))
                instances.push_back(static_cast<CComponentInstance*>(element));
            break;
        default:
            break;
        }
    }

    // A polytope holds 32 planes; levels deeper than that keep cutting with the first 32.
    Qon::korvanta::Polytope polytope;
    for (int i = 0;
         i < section_plane_stack_.GetDepth() && polytope.NumPlanes() < Qon::korvanta::Polytope::kMaxPlanes;
         ++i)
    {
        tavrel::geometry::CPlane plane = section_plane_stack_.GetLevel(i).GetPlane();
        OffsetByTolerance(&plane);
        polytope.AddPlane(plane.A(), plane.B(), plane.C(), plane.D());
    }

    Primitive primitive;
    std::vector<PrimitiveVertex> kept;
    for (CFace* face : faces)
    {
        primitive.clear();
        kept.clear();
        if (polytope.NumPlanes() == 0)
            break;
        ClipFace(polytope, face, &primitive);
        if (primitive.size() == 0)
            continue;
        const std::vector<PrimitiveVertex>& corners = primitive.vertices();
        for (PrimitiveEdgeIterator edges(&primitive); !edges.Done(); edges.Next())
        {
            const int i = edges.First(), j = edges.Second();
            // An unknown primitive kind walks past its last vertex; that edge does not exist.
            if (j < 0 || j >= (int)corners.size())
                continue;
            // Plane 0 comes from level 0, pushed by the component Build started with. Clipping
            // against several planes can leave edges on each of them; the edges of nested planes
            // and the face's own outline are dropped here unless they lie on plane 0 as well.
            if (IsSegmentOnPlane(polytope, corners[(size_t)i], corners[(size_t)j], 0))
            {
                kept.push_back(corners[(size_t)i]);
                kept.push_back(corners[(size_t)j]);
            }
        }
        // The starting component has no matrix on the stack, and its points are already in the
        // result's coordinates.
        const bool transformed = transform_stack_->getCount() != 0;
        for (const PrimitiveVertex& vertex : kept)
        {
            Qon::Math::qxVec3f point = vertex.position;
            if (transformed)
                point.transformPoint(vertex.position,
                                     transform_stack_->get(transform_stack_->getCount() - 1));
            vertices_->append(point);
        }
    }

    // Instances are entered while this component's plane is still stacked, so that it cuts them
    // too; the pop has to stay after this loop.
    for (CComponentInstance* instance : instances)
        ProcessInstance(instance);
    if (section_plane)
        section_plane_stack_.Pop(false);
}

void SectionCutBuilder::ProcessInstance(CComponentInstance* instance)
{
    if (!instance)
        return;
    PushTransform(instance->GetTransform());
    ProcessComponent(instance->GetDefinition());
    PopTransform();
}

// The product of the instance's matrix and the top one goes on the stack, so the top entry alone
// leads from the innermost definition to the starting component. With instance B inside A the top
// is B times A, and a point need not be taken through each level.
void SectionCutBuilder::PushTransform(const tavrel::geometry::CTransformation& transform)
{
    section_plane_stack_.Transform(transform);
    Qon::Math::qxMatrix44f matrix;
    ToMatrix44f(transform, matrix);
    if (transform_stack_->getCount() != 0)
        matrix.multiply(matrix, transform_stack_->get(transform_stack_->getCount() - 1));
    transform_stack_->append(matrix);
}

// Undoes one PushTransform on both stacks; they have to change together, or planes and points
// would be in different coordinates.
void SectionCutBuilder::PopTransform()
{
    section_plane_stack_.PopTransform();
    if (transform_stack_->getCount() != 0)
        transform_stack_->remove(transform_stack_->getCount() - 1);
}

} // namespace korvanta::graphics
