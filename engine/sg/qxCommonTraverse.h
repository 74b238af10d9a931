// What rendering a scene graph means, node class by node class: the functions the common traversal
// runs for each node. Each pushes the node's state around its children and pops it on the way back
// whatever they returned; geometry goes to the sorter; switches, time switches and levels of detail
// pick their children; lights and clip planes follow the current matrices.
#pragma once

#include "engine/math/qxMatrix44.h"
#include "engine/sg/qxTraversal.h"

namespace Qon::Sg
{

class qxCommonTraversal;
class qxTransform;

QX_TRAVERSAL_RETURN qxCommonTraverseAttributeSet(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCommonTraverseOverrideAttributeSet(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCommonTraverseTransform(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCommonTraverseTimeTransform(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCommonTraverseBillboard(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCommonTraverseSwitch(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCommonTraverseTimeSwitch(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCommonTraverseLod(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCommonTraverseLightSet(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCommonTraverseLightStateSet(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCommonTraverseClipPlaneSet(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCommonTraverseSegment(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCommonTraverseGeometry(qxTraversal* traversal, Core::qxObject* node);

// Evaluates the transform at the traversal's time and pushes its matrix combined with the top of
// its target stack; answers the pushed matrix, null when nothing was pushed.
Math::qxMatrix44f* combineTransformMatrix(qxTransform* transform, qxCommonTraversal* traversal);
// Walks the transform's children and pops what combineTransformMatrix pushed.
QX_TRAVERSAL_RETURN finishTransformTraversal(Math::qxMatrix44f* matrix, qxTransform* transform,
                                             qxCommonTraversal* traversal);

} // namespace Qon::Sg
