#pragma once

#include <vector>

#include "geometry/boundingbox.h"
#include "geometry/point2d.h"

namespace tavrel::geometry
{

// A closed 2D polygon with its bounds; it closes from the last point back to the first.
class CPolygon2d
{
public:
    CPolygon2d() = default;
    CPolygon2d(const CPolygon2d& other) = default;
    CPolygon2d& operator=(const CPolygon2d& other);
    virtual ~CPolygon2d() = default;

    // Empties the points and the bounds; the user value stays.
    void Clear();
    void Reserve(int count);
    void AddPoint(const CPoint2d& p);
    void Reverse();

    int GetCount() const { return static_cast<int>(m_points.size()); }
    const std::vector<CPoint2d>& GetPoints() const { return m_points; }
    const CBoundingBox2d& GetBounds() const { return m_bounds; }
    // An index out of range prints the failed assertion and reads (or writes) a scratch point instead.
    CPoint2d& operator[](int i);
    const CPoint2d& operator[](int i) const;

    void* GetUserData() const { return m_userData; }
    void SetUserData(void* data) { m_userData = data; }

    // 1 inside, 2 on an edge, 4 on a vertex, 8 outside (also outside the tolerance-enlarged bounds).
    int Classify(const CPoint2d& p) const;
    bool Contains(const CPolygon2d& other, bool allowBoundary) const;
    // The same closed polygon with the same orientation, whatever vertex it starts at.
    bool operator==(const CPolygon2d& other) const;
    bool operator!=(const CPolygon2d& other) const { return !(*this == other); }

    std::vector<CPoint2d> m_points;
    CBoundingBox2d m_bounds;
    void* m_userData = nullptr;

private:
    bool IsIndexValid(int i) const;
};

} // namespace tavrel::geometry
