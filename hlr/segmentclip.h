// The visibility kernel: the pieces of one projected segment that no face item hides, as intervals
// of the distance along its projection. Interval lists are sorted doubles read in pairs.
#pragma once

#include <vector>

#include "geometry/point2d.h"

struct HlrItem;

// W merged with the parts of [t0, t1] of the line P + t D that lie outside the item's outline.
void FaceOutsideIntervals(double t0, double t1, const tavrel::geometry::CPoint2d& origin,
                          const tavrel::geometry::CPoint2d& direction, const HlrItem& item,
                          std::vector<double>& W);
// Crossings of the line with one closed loop beyond t0 appended to A (those before t1), collinear
// overlaps to B; answers the parity of the crossings.
int LoopCrossings(const tavrel::geometry::CPoint2d& origin, const tavrel::geometry::CPoint2d& direction,
                  double t0, double t1, const double* segments, int count, std::vector<double>& A,
                  std::vector<double>& B);
bool IntersectLines2d(const tavrel::geometry::CPoint2d& P, const tavrel::geometry::CPoint2d& D,
                      const tavrel::geometry::CPoint2d& Q, const tavrel::geometry::CPoint2d& E, double* t,
                      double* u);
void XorBoundaries(std::vector<double> A, std::vector<double> B, std::vector<double>& out);
// The intersection of two interval lists; intervals and gaps shorter than the tolerance vanish.
void IntersectIntervals(std::vector<double> W, std::vector<double> C, std::vector<double>& out);
