// GLU's polygon tessellator behind an interface without GL types, so that the model core can
// triangulate faces, openings and outlines without including a GL header. Values (primitives,
// winding rules, errors) are GLU's own. No GL context is needed.
#pragma once

struct GLUtesselator;

namespace platform::glu
{

// What GLU's callbacks report, in its values.
enum : unsigned
{
    kLineLoop = 0x0002,
    kTriangles = 0x0004,
    kTriangleStrip = 0x0005,
    kTriangleFan = 0x0006,
    kErrorCoordinateTooLarge = 100155,
    kErrorNeedCombineCallback = 100156,
    kErrorOutOfMemory = 100902,
};

enum class WindingRule : unsigned
{
    Odd = 100130,
    NonZero = 100131,
    Positive = 100132,
    Negative = 100133,
    AbsGeqTwo = 100134,
};

// Receives a tessellation's output. GLU's output depends on which callbacks are installed (an
// edge-flag callback turns fans and strips into independent triangles; without a combine callback
// an intersection is an error), so the sink names the ones it wants.
class TessellationSink
{
public:
    enum : unsigned
    {
        kBegin = 1,
        kVertex = 2,
        kEnd = 4,
        kEdgeFlag = 8,
        kError = 16,
        kCombine = 32,
        kAll = 63,
    };

    virtual ~TessellationSink() = default;
    virtual unsigned callbacks() const = 0;
    virtual void begin(unsigned primitive) {}
    // The data pointer given with the vertex.
    virtual void vertex(void* data) {}
    virtual void end() {}
    virtual void edgeFlag(bool boundary) {}
    virtual void error(unsigned code) {}
    // A new vertex where edges cross: *out receives the data pointer that stands for it.
    virtual void combine(const double position[3], void* data[4], const float weights[4], void** out) {}
};

class Tessellator
{
public:
    Tessellator();
    ~Tessellator();
    Tessellator(const Tessellator&) = delete;
    Tessellator& operator=(const Tessellator&) = delete;

    // False when GLU could not make a tessellator (out of memory).
    explicit operator bool() const { return _tess != nullptr; }

    // The plane's normal; without one GLU finds it from the corners.
    void setNormal(double x, double y, double z);
    void setWindingRule(WindingRule rule);
    // Installs the sink's callbacks and starts a polygon whose output goes to it.
    void beginPolygon(TessellationSink& sink);
    void beginContour();
    // GLU keeps the coordinates' address until the polygon ends.
    void vertex(double coordinates[3], void* data);
    void endContour();
    void endPolygon();

private:
    GLUtesselator* _tess;
};

} // namespace platform::glu
