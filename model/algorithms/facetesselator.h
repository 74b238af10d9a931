// CFaceTesselator: turns a planar face into triangles with the GLU tessellator (through the
// platform, in GLU's values). The loops go in as contours around the face normal under the positive
// winding rule; GLU's output comes back through the virtual callbacks, which derived classes
// implement. An edge-flag callback is always installed, so only independent triangles arrive.
#pragma once

#include <cstddef>
#include <list>

#include "platform/glu/tessellator.h"

class CFace;

// GLU's tessellator breaks down on corners that are not finite numbers: every coordinate of count
// records, stride doubles apart, must be.
bool HasFiniteCoordinates(const double* pRecords, size_t count, size_t stride);

class CFaceTesselator : private platform::glu::TessellationSink
{
public:
    explicit CFaceTesselator(CFace* pFace);
    virtual ~CFaceTesselator();
    CFaceTesselator(const CFaceTesselator&) = delete;
    CFaceTesselator& operator=(const CFaceTesselator&) = delete;

    virtual void Begin(unsigned int type);
    virtual void EdgeFlag(unsigned char flag);
    // A vertex record: the position, followed by its normal when normals were asked for.
    virtual void Vertex(const double* pRecord);
    virtual void End();
    virtual void Error(unsigned int error);
    virtual void Combine(const double position[3], void* records[4], const float weights[4], void** ppOut);
    // Frees what one tessellation allocated; required before the object tessellates again.
    virtual void EndTesselation();
    // The context goes to the enumeration of the openings glued instances cut into the face.
    virtual void Tesselate(void* pContext, bool bIncludeOpenings, bool bNormals);
    // Names the callbacks GLU is to call: all of them.
    virtual void SetCallbacks(platform::glu::Tessellator& tess);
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
    unsigned callbacks() const override { return m_callbacks; }
    void begin(unsigned primitive) override;
    void vertex(void* pRecord) override;
    void end() override;
    void edgeFlag(bool boundary) override;
    void error(unsigned code) override;
    void combine(const double position[3], void* records[4], const float weights[4], void** ppOut) override;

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
    unsigned m_callbacks = 0;
    bool m_bGluError = false;
};
