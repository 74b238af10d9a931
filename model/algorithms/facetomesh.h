// CFaceToMesh: one planar face as triangles of a polygon mesh, with per-point texture coordinates for
// either side and smoothed normals when the mesh asks for them. CFaceUVMapping is a face side's UV
// mapping: model points into the plane's frame, then (x, y, 1) to the homogeneous (u, v, q).
#pragma once

#include <cstddef>
#include <vector>

#include "geometry/matrix3x3.h"
#include "geometry/plane.h"
#include "geometry/point2d.h"
#include "geometry/transformation.h"
#include "model/algorithms/facetesselator.h"

class CExportTextureTable;
class CMaterial;
class CTexture;
namespace tavrel::geometry
{
class CPolygonMesh;
}

class CFaceUVMapping
{
public:
    CFaceUVMapping();

    void ComputeMappings(CFace* pFace, bool bFront, bool bBack, CMaterial* pFallback);
    // The mapping of an export: a side whose texture is a distorted record of the table maps onto
    // the unit square of that record's picture; an untextured side takes record nDefault's scale.
    void SetupMappings(CFace* pFace, bool bFront, bool bBack, const CExportTextureTable* pTable,
                       int nDefault);

    tavrel::geometry::CTransformation GetTransform(bool bFront) const;
    tavrel::geometry::CMatrix3x3 GetMatrix(bool bFront) const;
    tavrel::geometry::CPoint3d GetUVQ(bool bFront, const tavrel::geometry::CPoint3d& point) const;
    tavrel::geometry::CPoint3d GetUVQ(bool bFront, const tavrel::geometry::CPoint2d& planePoint) const;
    tavrel::geometry::CPoint2d GetUV(bool bFront, const tavrel::geometry::CPoint3d& point) const;
    tavrel::geometry::CPoint2d GetUV(bool bFront, const tavrel::geometry::CPoint2d& planePoint) const;
    // The plane through the homogeneous images of the plane's points (computed once per side).
    const tavrel::geometry::CPlane& GetUVQPlane(bool bFront);
    tavrel::geometry::CPoint3d UVToUVQ(bool bFront, const tavrel::geometry::CPoint2d& uv);
    // The plane-frame point (z 0) whose texture coordinates are uv.
    tavrel::geometry::CPoint3d UVToPlanePoint(bool bFront, const tavrel::geometry::CPoint2d& uv);

    tavrel::geometry::CTransformation m_frontTransform;
    tavrel::geometry::CTransformation m_backTransform;
    tavrel::geometry::CMatrix3x3 m_frontMatrix;
    tavrel::geometry::CMatrix3x3 m_backMatrix;
    tavrel::geometry::CPlane m_frontUVQPlane;
    tavrel::geometry::CPlane m_backUVQPlane;
};

// Model space to the frame of the side's plane (or of its projection direction).
tavrel::geometry::CTransformation GetPlaneTransform(CFace* pFace, bool bFront);
// From the plane to the texture's coordinates (the inverse of the side's placement), followed by
// the texture's scale.
tavrel::geometry::CMatrix3x3 GetUVMatrix(CFace* pFace, bool bFront, CMaterial* pFallback);
tavrel::geometry::CMatrix3x3 GetTextureScaleMatrix(const CTexture* pTexture);

class CFaceToMesh : public CFaceTesselator
{
public:
    // The face's own placement, without a fallback material.
    CFaceToMesh(CFace* pFace, tavrel::geometry::CPolygonMesh* pMesh);
    CFaceToMesh(CFace* pFace, tavrel::geometry::CPolygonMesh* pMesh, const CFaceUVMapping& mapping);
    CFaceToMesh(CFace* pFace, tavrel::geometry::CPolygonMesh* pMesh, CMaterial* pMaterial);
    // Texture coordinates that refer to the table's exported pictures.
    CFaceToMesh(CFace* pFace, tavrel::geometry::CPolygonMesh* pMesh, const CExportTextureTable* pTable,
                int nDefault);
    ~CFaceToMesh() override;

    void Begin(unsigned int type) override;
    void EdgeFlag(unsigned char flag) override;
    void Vertex(const double* pRecord) override;
    void End() override;
    void PrepareVertices(bool bNormals) override;

    const CFaceUVMapping& GetMapping() const { return m_mapping; }

private:
    void ReserveMesh();
    tavrel::geometry::CUnitVector3d PointNormal(const tavrel::geometry::CPoint3d& p) const;
    // The slot of a record of the face's own loops, null for another record (a crossing's, an
    // opening's).
    int* RecordPoint(const double* pRecord);

    tavrel::geometry::CPolygonMesh* m_pMesh;
    int m_nTriangleVertices;
    int m_triangle[3];
    bool m_bEdgeFlag;
    CFaceUVMapping m_mapping;
    // The mesh point each record of the face's loops became at its first vertex, 0 before. GLU gives
    // a corner once for each of its triangles, and finding the equal point searches the whole mesh;
    // the answer cannot change while only this face adds points. Inline for the faces most models
    // hold, so that a face costs no allocation for it.
    static constexpr size_t kInlineRecords = 64;
    int m_inlineRecordPoints[kInlineRecords];
    std::vector<int> m_moreRecordPoints;
    int* m_pRecordPoints = nullptr;
    size_t m_nRecords = 0;
};
