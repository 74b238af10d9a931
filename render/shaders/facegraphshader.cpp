/*
 * Shade puts the attributes shared by a component's faces on the face graph's own list, pushes
 * them on the traversal's stacks, visits the children, then pops them. That list is working space,
 * expected empty on entry, so nothing is appended until every early return has been passed. The
 * attributes come from the factory given to the constructor, which is held as a plain pointer and
 * must outlive the shader's use of it.
 */
#include "render/shaders/facegraphshader.h"

#include "engine/attrs/qxAlphaAttr.h"
#include "engine/attrs/qxAttrList.h"
#include "engine/attrs/qxBlendAttr.h"
#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxCullFaceAttr.h"
#include "engine/attrs/qxDepthAttr.h"
#include "engine/attrs/qxMaterialAttr.h"
#include "engine/attrs/qxPolygonAttr.h"
#include "engine/attrs/qxStencilAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/korvanta/ModelNodes.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxCommonTraversal.h"
#include "foundation/cexception.h"
#include "render/attributefactory.h"
#include "render/shaders/shaderhelper.h"
#include "viewapi/imodelview.h"

namespace korvanta::graphics
{

namespace
{
// Faces lie behind the edges drawn on them.
constexpr int kFacePolygonOffset = 3;
} // namespace

FaceGraphShader::FaceGraphShader(AttributeFactory* attr_factory) : attr_factory_(attr_factory)
{
    KV_ASSERT(attr_factory != NULL);
}

Qon::Sg::QX_TRAVERSAL_RETURN FaceGraphShader::Shade(Qon::korvanta::FaceGraph* face_graph,
                                                    Qon::Sg::qxCommonTraversal* traversal)
{
    if (!face_graph || !traversal)
    {
        KV_ASSERT((face_graph != NULL) && (traversal != NULL));
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    }
    // Children are reached only through qxTraverseGroup below, so returning here leaves this
    // graph's faces undrawn.
    if (!ShouldShade(face_graph, traversal))
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    Qon::Attrs::qxNonRefCountedAttrList* attr_list = face_graph->_attrList;
    if (!attr_list)
    {
        KV_ASSERT(attr_list != NULL);
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    }
    KV_ASSERT(attr_list->getCount() == 0);
    Qon::Sg::qxAttrStackManager* stack_mgr = traversal->getAttrStackManager();
    // With no stacks to push on, the children are still visited, under whatever state is already
    // in force.
    if (!stack_mgr)
        return Qon::Sg::qxTraverseGroup(traversal, face_graph);
    // Marks where this call's entries begin: from an empty list, first is 0 and the entries land
    // at 0 (lighting), 1 (offset switch) and 2 (offset amount) if the factory supplies all three.
    const int first = attr_list->getCount();
    AddLighting(attr_list);
    AddPolygonOffset(attr_list);
    const int count = PushAttrList(stack_mgr, attr_list, first);
    Qon::Sg::QX_TRAVERSAL_RETURN result = Qon::Sg::qxTraverseGroup(traversal, face_graph);
    // The pop takes the same first and count as the push, and must wait until the children have
    // been drawn.
    PopAttrList(stack_mgr, attr_list, first, count);
    return result;
}

bool FaceGraphShader::ShouldShade(Qon::korvanta::FaceGraph* face_graph, Qon::Sg::qxCommonTraversal* traversal)
{
    return face_graph && ShouldDrawComponent(face_graph->_parentComponent, LOD_FACES, traversal);
}

void FaceGraphShader::AddLighting(Qon::Attrs::qxNonRefCountedAttrList* list)
{
    if (!list || !attr_factory_)
        return;
    // A null from the factory is skipped, so lighting then stays as inherited.
    if (Qon::Attrs::qxAttr* lighting = attr_factory_->GetState(kStateLighting, true))
        list->append(lighting);
}

void FaceGraphShader::AddPolygonOffset(Qon::Attrs::qxNonRefCountedAttrList* list)
{
    if (!list || !attr_factory_)
        return;
    // The switch and the amount are separate attributes, and either is appended without the other.
    if (Qon::Attrs::qxAttr* state = attr_factory_->GetState(kStatePolygonOffset, true))
        list->append(state);
    if (Qon::Attrs::qxAttr* offset = attr_factory_->GetPolygonOffset(kFacePolygonOffset))
        list->append(offset);
}

} // namespace korvanta::graphics
