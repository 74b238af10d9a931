// Hidden-line items: one planar face polygon each in print space, held by the run's chunked pool, with
// the pen polyline of its boundary, its shaded colour, and the companion-carrying sorts the hider and
// the face intersection pass use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/color.h"
#include "geometry/point3d.h"
#include "geometry/unitvector3d.h"
#include "geometry/vector3d.h"

class ISketchView;

// Item boxes start empty: minima at the largest float, maxima at its negative.
inline constexpr double kHlrEmptyMin = 3.4028234663852886e38;

struct HlrItem
{
    // Plane a x + b y + c z + d = 0 with unit normal.
    double a, b, c, d;
    double xmin, xmax;
    double ymin, ymax;
    double zmin, zmax;
    // The sides' ends, read through ItemSideStart and ItemSideEnd. An item of one loop whose every side
    // ends where the next starts keeps only its corners (three doubles each, side k from corner k to
    // the next, the last back to the first): most faces are such, and a large print holds hundreds of
    // thousands. Any other keeps six doubles per segment (start x, y, z, end x, y, z), loops one
    // after another.
    double* segments;
    int32_t segmentCount;
    // Segment count of each loop; null when the item is one loop of segmentCount segments.
    int32_t* loopSizes;
    int32_t loopCount;
    unsigned char straddles;
    // Whether segments holds corners rather than both ends of every side.
    unsigned char corners;
    tavrel::utils::CColor colour;
};

// Where side k (0 <= k < segmentCount) starts and ends: three doubles, x, y, z.
inline const double* ItemSideStart(const HlrItem& item, int k)
{
    return item.segments + (item.corners != 0 ? 3 : 6) * static_cast<ptrdiff_t>(k);
}
inline const double* ItemSideEnd(const HlrItem& item, int k)
{
    if (item.corners == 0)
        return item.segments + 6 * static_cast<ptrdiff_t>(k) + 3;
    return k + 1 < item.segmentCount ? item.segments + 3 * static_cast<ptrdiff_t>(k + 1) : item.segments;
}
// Side k's ends side by side (start x, y, z, end x, y, z), for readers of both at once.
struct HlrSide
{
    double v[6];
};
inline HlrSide ItemSide(const HlrItem& item, int k)
{
    const double* s = ItemSideStart(item, k);
    const double* e = ItemSideEnd(item, k);
    return HlrSide{{s[0], s[1], s[2], e[0], e[1], e[2]}};
}

// An empty box (minima at the largest float, maxima at its negative), no arrays, straddle 0.
void InitHlrItem(HlrItem& item);
// Copies the segments (six doubles each) and loop sizes into arrays the item owns, keeping only the
// corners where they make one closed loop, and sets its box from the starts.
void SetHlrItemSegments(HlrItem& item, const double* segments, int segmentCount, const int32_t* loopSizes,
                        int loopCount);

// The items of one run in chunks of 128 slots, so an item never moves once made.
class CHlrItemPool
{
public:
    static constexpr int kChunkSize = 128;
    static constexpr int kChunkTableStep = 7;

    CHlrItemPool() = default;
    ~CHlrItemPool() { Release(); }
    CHlrItemPool(const CHlrItemPool&) = delete;
    CHlrItemPool& operator=(const CHlrItemPool&) = delete;

    // The slot of a 0-based index among the kept items and the prepared slot after them; null
    // for any other index.
    HlrItem* GetItem(int index) const;
    // Makes sure the slot after the last kept item exists and answers it, initialised.
    HlrItem* PrepareSlot();
    // Makes sure the count slots from the one after the last kept item exist, for work that fills
    // them side by side; each is initialised by whoever fills it.
    void ReserveSlots(int count);
    // Any slot made, kept or not; null beyond them.
    HlrItem* GetSlot(int index) const;
    // Counts the prepared slot as an item.
    void KeepItem() { ++m_count; }
    int GetCount() const { return m_count; }
    int GetChunkTableCapacity() const { return m_capacity; }
    // Frees every item's arrays, the chunks and the table.
    void Release();

private:
    // The slot of the index, its chunk and the table made where missing.
    HlrItem* MakeSlot(int index);

    HlrItem** m_pChunks = nullptr;
    int m_capacity = 0;
    int m_count = 0;
};

// The item's boundary as points with one pen byte each (1 starts a run, 0 continues); answers the
// number of points written. The buffers hold at least 2 × segmentCount entries.
int GetItemPolyline(const HlrItem& item, tavrel::geometry::CPoint3d* points, unsigned char* penBytes);
// The number of points GetItemPolyline writes for the item.
int CountItemPolylinePoints(const HlrItem& item);

// How bright lit and unlit sides are: the sun's "Light" and "Dark" percentages when the sun shades
// (sun used for all shading, or shadows displayed), else the fixed 0.8 and 0.4.
struct HlrShadeLevels
{
    double light = 0.8;
    double dark = 0.4;

    static HlrShadeLevels FromShadowSettings(bool bSunShades, double lightPercent, double darkPercent);
    // The levels of the view's shadow settings; the fixed ones when it has none.
    static HlrShadeLevels FromView(ISketchView* pView);
};

// Sets the item's colour from the side colour as lit from the light direction, for the side of the
// normal that faces the viewer.
void ShadeItem(HlrItem& item, const HlrShadeLevels& levels, tavrel::utils::CColor sideColour,
               const tavrel::geometry::CUnitVector3d& normal, const tavrel::geometry::CVector3d& light);
// The same with the levels the view's shadow settings give; the light is the run's shading light.
void ShadeItem(HlrItem& item, ISketchView* pView, tavrel::utils::CColor sideColour,
               const tavrel::geometry::CUnitVector3d& normal, const tavrel::geometry::CVector3d& light);

// Ascending in place, not stable, companions moved with their keys; no recursion.
void SortDoublesWithIndex(double* keys, int n, int* companion);
void SortIntsWithIndex(int* keys, int n, int* companion);
void SortDoublesWithPoints(double* keys, int n, tavrel::geometry::CPoint3d* points);
