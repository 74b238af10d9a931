// The visibility kernel: the pieces of one projected segment that no face item hides, as intervals
// of the distance along its projection. Interval lists are sorted doubles read in pairs.
#pragma once

#include <vector>

#include "geometry/point2d.h"
#include "geometry/point3d.h"

struct HlrItem;
class CHlrItemPool;

// The interval lists one segment's clipping works in, kept from segment to segment so that a print
// of a million segments does not allocate them a million times.
struct CHlrClipScratch
{
    std::vector<double> visible;
    std::vector<double> outside;
    std::vector<double> merged;
    std::vector<double> crossings;
    std::vector<double> overlaps;
};

// W merged with the parts of [t0, t1] of the line P + t D that lie outside the item's outline.
void FaceOutsideIntervals(double t0, double t1, const tavrel::geometry::CPoint2d& origin,
                          const tavrel::geometry::CPoint2d& direction, const HlrItem& item,
                          std::vector<double>& W, CHlrClipScratch& scratch);
// The pieces of the projected segment p0-p1 that none of the first n candidates (1-based item
// numbers) hides, as point pairs from the start of points (grown when too small); answers the number
// of points. Reads the items only, so segments may be clipped side by side, each with its own scratch.
int ClipSegmentAgainstItems(const CHlrItemPool& items, const int* candidates, int n,
                            const tavrel::geometry::CPoint3d& p0, const tavrel::geometry::CPoint3d& p1,
                            CHlrClipScratch& scratch, std::vector<tavrel::geometry::CPoint3d>& points);
// Crossings of the line with the item's closed loop of count sides from side first on, beyond t0,
// appended to A (those before t1), collinear overlaps to B; answers the parity of the crossings.
int LoopCrossings(const tavrel::geometry::CPoint2d& origin, const tavrel::geometry::CPoint2d& direction,
                  double t0, double t1, const HlrItem& item, int first, int count, std::vector<double>& A,
                  std::vector<double>& B);
bool IntersectLines2d(const tavrel::geometry::CPoint2d& P, const tavrel::geometry::CPoint2d& D,
                      const tavrel::geometry::CPoint2d& Q, const tavrel::geometry::CPoint2d& E, double* t,
                      double* u);
// Both lists are sorted in place.
void XorBoundaries(std::vector<double>& A, std::vector<double>& B, std::vector<double>& out);
// The intersection of two interval lists; intervals and gaps shorter than the tolerance vanish. Both
// lists are sorted in place.
void IntersectIntervals(std::vector<double>& W, std::vector<double>& C, std::vector<double>& out);
