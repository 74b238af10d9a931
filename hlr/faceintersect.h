// Face intersection lines: where two face items pass through each other without a model edge along
// the crossing, the segments along which they meet, raised a little towards the viewer so that the
// two faces they lie on do not hide them.
#pragma once

#include <vector>

#include "geometry/point3d.h"

struct HlrItem;

// Whether the two items share a side (the same two ends, either way round) and are both one convex
// loop on the page: their planes then meet along that side, and the items have nothing else in common.
bool MeetOnlyAtASharedSide(const HlrItem& I, const HlrItem& J);
// 1 when every point lies above the item's plane (towards the viewer), -1 when every point lies on or
// below it, 0 when mixed; 1 for no points.
int ClassifyAgainstPlane(const HlrItem& item, const tavrel::geometry::CPoint3d* points, int n);
// Whether the item lies so far to one side of the plane of the other (of a depth that varies along the
// page) that its plane meets that one nowhere within a few tolerances of its outline: the two then have
// no crossing line, whatever the snapping near their outlines.
bool LiesClearOfPlane(const HlrItem& plane, const HlrItem& item);
// Whether the parts of the two items near the page line where their planes have the same depth lie
// apart along it (or one has none), farther than the snapping of the crossing test reaches: the two
// then have no crossing line, though each may pass through or touch the other's plane.
bool MeetApartAlongTheirLine(const HlrItem& I, const HlrItem& J);
// 0 when the two projected polygons lie on opposite sides of the page line where their planes have
// equal depth (or of one polygon's side when their depth gradients are parallel), else 1.
int AreSeparatedInProjection(const HlrItem& I, const std::vector<tavrel::geometry::CPoint3d>& polygonI,
                             const HlrItem& J, const std::vector<tavrel::geometry::CPoint3d>& polygonJ);
// Adds the crossings of the horizontal through the point with the item's loop of n sides from side
// first on to counts: left of it, on it, right of it.
void ClassifyPointInLoop(const tavrel::geometry::CPoint3d& p, const HlrItem& item, int first, int n,
                         int counts[3]);
// Inside or on the item's outline (all loops).
bool IsPointInOrOnItem(const tavrel::geometry::CPoint3d& p, const HlrItem& item);
// Sorts by parameter carrying the points, keeps a point only when its parameter exceeds the last
// kept one by more than the tolerance; answers the count kept.
int SortAndMergeLinePoints(tavrel::geometry::CPoint3d* points, double* parameters, int n);
