// CFaceTesselator: turns a planar face into triangles with the GLU tessellator. The loops go in as
// contours around the face normal under the positive winding rule; GLU's output comes back through
// the virtual callbacks, which derived classes implement. An edge-flag callback is always installed,
// so only independent triangles arrive.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstddef>
#include <list>

class CFace;

// GLU's tessellator breaks down on corners that are not finite numbers: every coordinate of count
// records, stride doubles apart, must be.
bool HasFiniteCoordinates(const double* pRecords, size_t count, size_t stride);

class CFaceTesselator
{
public:
    explicit CFaceTesselator(CFace* pFace);
    virtual ~CFaceTesselator();
    CFaceTesselator(const CFaceTesselator&) = delete;
    CFaceTesselator& operator=(const CFaceTesselator&) = delete;

    virtual void Begin(GLenum type);
    virtual void EdgeFlag(GLboolean flag);
    // A vertex record: the position, followed by its normal when normals were asked for.
    virtual void Vertex(const double* pRecord);
    virtual void End();
    virtual void Error(GLenum error);
    virtual void Combine(const GLdouble position[3], void* records[4], const GLfloat weights[4],
                         void** ppOut);
    // Frees what one tessellation allocated; required before the object tessellates again.
    virtual void EndTesselation();
    // The context goes to the enumeration of the openings glued instances cut into the face.
    virtual void Tesselate(void* pContext, bool bIncludeOpenings, bool bNormals);
    virtual void SetCallbacks(GLUtesselator* pTess);
    virtual void Normal(const double* pNormal);
    virtual void PrepareVertices(bool bNormals);

    CFace* GetFace() const { return m_pFace; }
    void SetFace(CFace* pFace) { m_pFace = pFace; }
    int CountLoops() const { return m_nLoops; }
    const int* GetLoopCounts() const { return m_pLoopCounts; }
    bool UsesInlineCounts() const { return m_pLoopCounts == m_loopCounts; }
    bool HasVertexData() const { return m_pVertexData != nullptr; }
    int CountCombinedVertices() const { return static_cast<int>(m_combinedVertices.size()); }
    bool HasNormals() const { return m_bNormals; }

protected:
    int RecordSize() const { return m_bNormals ? 6 : 3; }
    // Frees the vertex records, loop counts and combined records; the face stays.
    void ReleaseVertices();

    CFace* m_pFace;
    int m_nLoops;
    int m_loopCounts[4];
    int* m_pLoopCounts;
    double* m_pVertexData;
    bool m_bNormals;
    std::list<double*> m_combinedVertices;
};
