/*
 * Draws a group of edges as plain lines by wrapping one traversal of the group in a few pushed
 * attributes. Shade tests visibility, lets the helpers append colour and stipple to the group's
 * own attribute list, adds a width for highlighted groups, then pushes the list, writes the
 * segments, traverses the group and pops. The list is only scratch space for that one call: it is
 * expected empty on entry and is emptied again before Shade returns. A highlight overrides the
 * display options for visibility and the colour mode for colour.
 */
#include "render/shaders/edgegroupshadersimple.h"

#include "render/builders/edgebuilder.h"

#include "engine/attrs/qxAttrList.h"
#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxLineAttr.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "engine/korvanta/FrameInfo.h"
#include "engine/korvanta/ModelNodes.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxCommonTraversal.h"
#include "foundation/cexception.h"
#include "model/entity/layer.h"
#include "model/materials/material.h"
#include "model/options/renderingoptions.h"
#include "render/attributefactory.h"
#include "render/builders/edgebuilder.h"
#include "render/shaders/shaderhelper.h"

namespace korvanta::graphics
{

using Qon::korvanta::EdgeProperty;
using Qon::korvanta::FrameInfo;

namespace
{
constexpr int kHighlightWidth = 2;
}

EdgeGroupShaderSimple::EdgeGroupShaderSimple(AttributeFactory* attr_factory) : attr_factory_(attr_factory)
{
    KV_ASSERT(attr_factory != NULL);
}

Qon::Sg::QX_TRAVERSAL_RETURN EdgeGroupShaderSimple::Shade(Qon::korvanta::EdgeGroup* edge_group,
                                                          Qon::Sg::qxCommonTraversal* traversal)
{
    // Bad input asserts but still returns CONTINUE, so the traversal goes on past this group.
    if (!edge_group || !traversal)
    {
        KV_ASSERT((edge_group != NULL) && (traversal != NULL));
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    }
    const EdgeProperty& key = edge_group->_edgeProperty;
    if (!IsVisible(key, traversal))
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    Qon::Attrs::qxNonRefCountedAttrList* attr_list = edge_group->_attrList;
    if (!attr_list)
    {
        KV_ASSERT(attr_list != NULL);
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    }
    // The loops below push and pop the list from index 0, so an entry left from elsewhere would be
    // applied to these edges and then removed with the rest.
    KV_ASSERT(attr_list->getCount() == 0);
    Qon::Sg::qxAttrStackManager* stack_mgr = traversal->getAttrStackManager();
    // With no stack or factory the group is still drawn, under whatever attributes are already in
    // force; nothing was pushed, so nothing is popped.
    if (!stack_mgr || !attr_factory_)
    {
        EdgeBuilder::WriteSegments(edge_group);
        return Qon::Sg::qxTraverseGroup(traversal, edge_group);
    }

    AddColorAttr(key, traversal, attr_list);
    AddStippleAttrs(key, traversal, attr_list);
    if (key.highlighted)
    {
        if (Qon::Attrs::qxAttr* width = attr_factory_->GetLineWidth(kHighlightWidth))
            attr_list->append(width);
    }
    // Taken once, after the last append, so that pushes and pops match. A highlighted hidden group
    // has up to four entries (colour, pattern, stipple state, width), pushed 0 to 3 and popped 3
    // to 0.
    int count = attr_list->getCount();
    for (int i = 0; i < count; ++i)
        stack_mgr->fastPushAttr(attr_list->get(i));
    EdgeBuilder::WriteSegments(edge_group);
    Qon::Sg::QX_TRAVERSAL_RETURN result = Qon::Sg::qxTraverseGroup(traversal, edge_group);
    // Pops run in reverse, as a stack needs, and before the list is cleared, because they read the
    // attributes from it.
    for (int i = count - 1; i >= 0; --i)
        stack_mgr->fastPopAttr(attr_list->get(i));
    attr_list->remove(0, count);
    return result;
}

bool EdgeGroupShaderSimple::IsVisible(const EdgeProperty& key, Qon::Sg::qxCommonTraversal* traversal)
{
    // Tested before the options are fetched, so a highlighted group passes even with edge display
    // off, or when it is soft and hidden lines are not drawn.
    if (key.highlighted)
        return true;
    CRenderingOptions* render_options = GetFrameRenderOptions(traversal);
    if (!render_options)
        return false;
    if (render_options->GetEdgeDisplayMode() == 0)
        return false;
    if (key.soft && !render_options->GetDrawHidden())
        return false;
    return IsEdgeVisible(traversal, key);
}

void EdgeGroupShaderSimple::AddColorAttr(const EdgeProperty& key, Qon::Sg::qxCommonTraversal* traversal,
                                         Qon::Attrs::qxNonRefCountedAttrList* list)
{
    CRenderingOptions* render_options = GetFrameRenderOptions(traversal);
    if (!render_options)
        return;
    if (!list || !attr_factory_)
        return;
    Qon::Attrs::qxColorAttr* color_attr = nullptr;
    if (key.highlighted)
    {
        color_attr = attr_factory_->GetColor(kColorHighlight);
    }
    else
    {
        // Modes 1 and 2 share the foreground colour. Mode 0 takes the edge's material colour, or
        // the foreground if there is no material. Any other mode asserts and appends nothing.
        int mode = render_options->GetEdgeColorMode();
        if (mode == 1 || mode == 2)
        {
            color_attr = attr_factory_->GetColor(kColorForeground);
        }
        else if (mode != 0)
        {
            KV_ASSERT(false);
            return;
        }
        else
        {
            Qon::korvanta::MaterialAttr* material_attr = GetEdgeMaterialAttr(key, traversal, attr_factory_);
            color_attr = material_attr ? material_attr->_color : attr_factory_->GetColor(kColorForeground);
        }
    }
    if (!color_attr)
    {
        KV_ASSERT(color_attr != NULL);
        return;
    }
    list->append(color_attr);
}

void EdgeGroupShaderSimple::AddStippleAttrs(const EdgeProperty& key,
                                            Qon::Sg::qxCommonTraversal* /*traversal*/,
                                            Qon::Attrs::qxNonRefCountedAttrList* list)
{
    // Hidden wins over soft: a group with both flags is dotted, not dashed. With neither, the
    // value stays -1 and no stipple attribute is added.
    int stipple = -1;
    if (key.hidden)
        stipple = kLineStippleDotted;
    else if (key.soft)
        stipple = kLineStippleDashed;
    if (stipple < 0 || !list || !attr_factory_)
        return;
    if (Qon::Attrs::qxAttr* pattern = attr_factory_->GetLineStipple(stipple))
        list->append(pattern);
    if (Qon::Attrs::qxAttr* state = attr_factory_->GetState(kStateLineStipple, true))
        list->append(state);
}

// Follows the order of AddColorAttr, highlight first and then the mode, but yields an index. Null
// options count as mode 0 and give -1, which callers must check before looking up a colour.
int EdgeGroupShaderSimple::GetColorIndex(const EdgeProperty& key, CRenderingOptions* options)
{
    if (key.highlighted)
        return kColorHighlight;
    int mode = options ? options->GetEdgeColorMode() : 0;
    if (mode == 0)
        return -1;
    if (mode == 1 || mode == 2)
        return kColorForeground;
    KV_ASSERT(false);
    return kColorForeground;
}

} // namespace korvanta::graphics
