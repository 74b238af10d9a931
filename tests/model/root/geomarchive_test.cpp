/*
 * Checks how the geometry types and the colour type pass through an archive, byte for byte in both
 * directions. Store turns a writing lambda into bytes and Load runs a reading lambda over bytes,
 * while Doubles builds expected output and crafted input. Input that no writer here produced shows
 * what reading works out for itself, such as unit length or an arc's absent axis. Several targets
 * hold a different value before the read, so a read that changes nothing is noticed.
 */
#include "model/root/geomarchive.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/archivetesting.h"

using namespace kvtest;
using namespace tavrel::geometry;
using tavrel::utils::CColor;

namespace
{

// Lays the values end to end with no count or padding: three values give the 24 bytes of a point.
Bytes Doubles(std::initializer_list<double> values)
{
    Bytes b;
    for (double d : values)
        Append(b, LittleEndian(d));
    return b;
}

} // namespace

TEST(GeomArchive, ValuesHaveTheirFixedSizesAndOrder)
{
    CTransformation t = CTransformation::Translation(CVector3d(1, 2, 3));
    CArc3d arc(CPoint3d(1, 2, 3), CVector3d(2, 0, 0), CUnitVector3d(0, 0, 1), 0.5, 1.5);
    struct Case
    {
        const char* name;
        std::function<void(CArchive&)> write;
        size_t size;
    };
    // Each size is a number of 8-byte doubles, except the colour's four single bytes. A
    // transformation takes 13 (13 * 8 = 104) and an arc 14 (112); a change in any size would shift
    // whatever follows it in a file.
    const Case cases[] = {
        {"point", [](CArchive& ar) { ar << CPoint3d(1, 2, 3); }, 24},
        {"vector", [](CArchive& ar) { ar << CVector3d(1, 2, 3); }, 24},
        {"unit vector", [](CArchive& ar) { ar << CUnitVector3d(1, 0, 0); }, 24},
        {"plane", [](CArchive& ar) { ar << CPlane(0, 0, 1, 2); }, 32},
        {"matrix", [](CArchive& ar) { ar << CMatrix3x3(); }, 72},
        {"transformation", [&](CArchive& ar) { ar << t; }, 104},
        {"ray", [](CArchive& ar) { ar << CRay3d(CPoint3d(), CUnitVector3d(1, 0, 0)); }, 48},
        {"line", [](CArchive& ar) { ar << CLine3d(); }, 64},
        {"arc", [&](CArchive& ar) { SerializeArc3d(ar, arc, false); }, 112},
        {"colour", [](CArchive& ar) { ar << CColor(1, 2, 3, 4); }, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Store(c.write).size(), c.size) << c.name;

    EXPECT_EQ(Store([](CArchive& ar) { ar << CPoint3d(1, 2, 3); }), Doubles({1, 2, 3}));
    // The nine matrix values come first, then the translation, then a closing 1.
    EXPECT_EQ(Store([&](CArchive& ar) { ar << t; }), Doubles({1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3, 1}));
    // Centre, normal, x axis, the two angles, then the y axis, which is the normal crossed with
    // the x axis: (0, 0, 1) x (2, 0, 0) = (0, 2, 0).
    EXPECT_EQ(Store([&](CArchive& ar) { SerializeArc3d(ar, arc, false); }),
              Doubles({1, 2, 3, 0, 0, 1, 2, 0, 0, 0.5, 1.5, 0, 2, 0}));
}

TEST(GeomArchive, ReadingNormalisesDirectionsAndPlanes)
{
    CUnitVector3d u(1, 0, 0);
    // A zero vector has no length to divide by and must come back as zero, neither NaN nor the old
    // (1, 0, 0).
    Load(Doubles({0, 0, 0}), [&](CArchive& ar) { ar >> u; });
    EXPECT_EQ(u.m_x, 0);
    EXPECT_EQ(u.m_y, 0);
    EXPECT_EQ(u.m_z, 0);
    // The length is 5, so 3 and 4 become 0.6 and 0.8.
    Load(Doubles({0, 3, 4}), [&](CArchive& ar) { ar >> u; });
    EXPECT_DOUBLE_EQ(u.m_y, 0.6);
    EXPECT_DOUBLE_EQ(u.m_z, 0.8);

    CPlane plane;
    // The distance is scaled along with the normal: dividing by the length 2 turns (0, 0, 2, 4)
    // into (0, 0, 1, 2), the same plane.
    Load(Doubles({0, 0, 2, 4}), [&](CArchive& ar) { ar >> plane; });
    EXPECT_EQ(plane.m_c, 1);
    EXPECT_EQ(plane.m_d, 2);

    CRay3d ray;
    Load(Doubles({1, 2, 3, 0, 0, 5}), [&](CArchive& ar) { ar >> ray; });
    EXPECT_EQ(ray.m_origin, CPoint3d(1, 2, 3));
    EXPECT_EQ(ray.m_direction.m_z, 1);
}

// The stored doubles hold no flags, so reading must derive them from the values. The same target
// takes both reads: the first has to set the identity flag and the second has to clear it again.
TEST(GeomArchive, TransformationsGetTheirFlagsBack)
{
    CTransformation identity;
    CTransformation read = CTransformation::Translation(CVector3d(5, 5, 5));
    Load(Store([&](CArchive& ar) { ar << identity; }), [&](CArchive& ar) { ar >> read; });
    EXPECT_TRUE(read.IsIdentity());
    EXPECT_TRUE(read.m_bIsIdentity);

    CTransformation rotation = CTransformation::Rotation(CPoint3d(1, 0, 0), CUnitVector3d(0, 0, 1), 0.3);
    Load(Store([&](CArchive& ar) { ar << rotation; }), [&](CArchive& ar) { ar >> read; });
    EXPECT_FALSE(read.m_bIsIdentity);
    EXPECT_TRUE(read.IsOrthonormal());
    EXPECT_TRUE(read == rotation);
}

TEST(GeomArchive, LinesKeepTheirRangeAndUnboundedEnds)
{
    CLine3d infinite;
    // Starts out bounded, so the read has to replace both ends with the stored limits of 1e30
    // either way.
    CLine3d read(CPoint3d(0, 0, 0), CPoint3d(1, 0, 0));
    Load(Store([&](CArchive& ar) { ar << infinite; }), [&](CArchive& ar) { ar >> read; });
    EXPECT_FALSE(read.HasStart());
    EXPECT_FALSE(read.HasEnd());
    EXPECT_EQ(read.m_tmin, -1e30);
    EXPECT_EQ(read.m_tmax, 1e30);

    CLine3d segment(CPoint3d(1, 2, 3), CPoint3d(1, 2, 7));
    Load(Store([&](CArchive& ar) { ar << segment; }), [&](CArchive& ar) { ar >> read; });
    EXPECT_EQ(read.m_origin, segment.m_origin);
    EXPECT_TRUE(read.m_direction == segment.m_direction);
    EXPECT_EQ(read.m_tmin, segment.m_tmin);
    EXPECT_EQ(read.m_tmax, segment.m_tmax);
}

TEST(GeomArchive, ArcsInTheLongAndTheShortForm)
{
    CArc3d mirrored(CPoint3d(1, 2, 3), CVector3d(2, 0, 0), CUnitVector3d(0, 0, 1), 0.25, 2.0);
    // Points against normal x x axis, so only a y axis taken from the bytes can give it back.
    mirrored.m_yAxis = CVector3d(0, -2, 0);
    const Bytes bytes = Store([&](CArchive& ar) { SerializeArc3d(ar, mirrored, false); });

    CArc3d longForm, shortForm;
    Load(bytes, [&](CArchive& ar) { SerializeArc3d(ar, longForm, true); });
    EXPECT_EQ(longForm.m_yAxis, CVector3d(0, -2, 0));
    EXPECT_DOUBLE_EQ(longForm.m_radius, 2);
    EXPECT_EQ(longForm.m_startAngle, 0.25);
    EXPECT_EQ(longForm.m_endAngle, 2.0);
    // The plane is not stored but follows from normal and centre: with normal (0, 0, 1) through z
    // = 3, d is -3.
    EXPECT_NEAR(longForm.m_plane.m_d, -3, 1e-12);

    // The short form lacks the last three doubles. Read with the flag false, the y axis is rebuilt
    // from the normal and the x axis as (0, 2, 0), and the mirroring is lost.
    Bytes shortBytes(bytes.begin(), bytes.end() - 24);
    Load(shortBytes, [&](CArchive& ar) { SerializeArc3d(ar, shortForm, false); });
    EXPECT_EQ(shortForm.m_yAxis, CVector3d(0, 2, 0));
    EXPECT_EQ(shortForm.m_centre, CPoint3d(1, 2, 3));
}

TEST(GeomArchive, ColoursAreFourBytesRedFirst)
{
    CColor c(0x11, 0x22, 0x33, 0x44);
    const Bytes bytes = Store([&](CArchive& ar) { ar << c; });
    EXPECT_EQ(bytes, (Bytes{0x11, 0x22, 0x33, 0x44}));
    CColor read;
    Load(bytes, [&](CArchive& ar) { ar >> read; });
    EXPECT_EQ(read.GetRGBA(), c.GetRGBA());
}

// Both inputs stop partway through a value: 3 of 13 doubles, and 3 of 4 bytes.
TEST(GeomArchive, ShortDataThrowsTheEndOfFileException)
{
    CTransformation t;
    EXPECT_TRUE(LoadFails(Doubles({1, 0, 0}), [&](CArchive& ar) { ar >> t; }));
    CColor c;
    EXPECT_TRUE(LoadFails(Bytes{1, 2, 3}, [&](CArchive& ar) { ar >> c; }));
}
