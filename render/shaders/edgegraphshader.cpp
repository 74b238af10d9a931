/*
 * Tests an edge graph's parent component once and walks the graph's children only if it passes, so
 * a refused component's edge groups are not visited from here.
 */
#include "render/shaders/edgegraphshader.h"

#include "engine/korvanta/ModelNodes.h"
#include "engine/sg/qxCommonTraversal.h"
#include "foundation/cexception.h"
#include "render/shaders/shaderhelper.h"

namespace korvanta::graphics
{

Qon::Sg::QX_TRAVERSAL_RETURN EdgeGraphShader::Shade(Qon::korvanta::EdgeGraph* edge_graph,
                                                    Qon::Sg::qxCommonTraversal* traversal)
{
    if (!edge_graph || !traversal)
    {
        KV_ASSERT((edge_graph != NULL) && (traversal != NULL));
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    }
    if (ShouldDrawComponent(edge_graph->_parentComponent, 1, traversal))
        return Qon::Sg::qxTraverseGroup(traversal, edge_graph);
    // A refusal skips this graph alone: the traversal is told to continue, as for a null argument.
    return Qon::Sg::QX_TRAVERSAL_CONTINUE;
}

} // namespace korvanta::graphics
