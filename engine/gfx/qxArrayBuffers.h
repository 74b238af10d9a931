// What OpenGL contexts keep of the vertex arrays they draw. Each array a context draws gets a buffer
// object there, filled again only when the array changes, so a frame of unchanged geometry sends no
// vertices. The buffer is welded when drawn a second time unchanged (an array drawn once, or
// changing for every draw, is only copied): vertices equal in every byte are kept once and
// plain draws go through an index, so the software rasteriser shades a vertex that neighbouring
// triangles share once per hit in its vertex cache instead of once per corner. What is drawn stays
// the same: the same triangles in the same order, from the same vertex values.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace Qon::Gfx
{

// One per context: where arrays leave the buffer names they no longer need, for the context to
// delete when it is current (an array goes at any time, from any thread). Closed with the context,
// whose buffers then go with it.
class qxBufferOwner
{
public:
    void retire(unsigned int vertexBuffer, unsigned int indexBuffer, unsigned int elementBuffer);
    std::vector<unsigned int> takeRetired();
    void close();
    bool isOpen();

private:
    std::mutex _mutex;
    bool _open = true;
    std::vector<unsigned int> _retired;
};

// One array's buffers in one context.
struct qxArrayBinding
{
    std::shared_ptr<qxBufferOwner> owner;
    unsigned int vertexBuffer = 0;
    unsigned int indexBuffer = 0; // the weld's index; 0 when the buffer holds the vertices as they are
    // What the buffer was filled from: the array's revision, block, vertex count and format.
    unsigned int revision = 0;
    const unsigned char* data = nullptr;
    unsigned int count = 0;
    unsigned int format = 0;
    bool filled = false;
    // The index arrays (none for a draw without one) that drew the vertices since the record was
    // filled, the filling draw's first, each with the end of its last draw. A draw through other
    // indices is another geometry's first draw, not a second one: the styles of a group's edges draw
    // their lines through the vertices they share. Nor is a draw through the same indices from past
    // where their last one ended: it goes on through them, as a picture's tile draws only runs of a
    // geometry's indices.
    struct Drawn
    {
        const void* indices = nullptr;
        unsigned long long end = 0;
    };
    std::vector<Drawn> drawnThrough;
    bool inBuffer = false;        // the buffer holds these vertices, welded or as they are
    unsigned int weldedCount = 0; // distinct vertices in the buffer when welded
    // The index array last drawn from the buffer, copied into a buffer of its own: the revision of
    // that copy (0 for none).
    unsigned int elementBuffer = 0;
    unsigned long long elementsRevision = 0;
    // For an array drawn through its own indices and welded: each vertex's number in the buffer, which
    // the copy of the indices goes through (vertices of neighbouring faces that are the same in every
    // byte, a grid's corners, are then shaded once).
    std::vector<unsigned int> welding;
};

// Hung on a vertex array (qxVertexArray::_buffers) by the contexts that draw it.
struct qxArrayBuffers
{
    std::vector<qxArrayBinding> bindings;
};

// Gives back what contexts hold for an array's vertices and empties the record; each context
// deletes the buffers the next time it draws.
void qxReleaseArrayBuffers(qxArrayBuffers*& buffers);

// Welds `count` vertices of `stride` bytes (a multiple of 4): `unique` receives each distinct
// vertex once, in the order of first use, and `index` for every vertex the number of its copy in
// `unique`. Vertices are the same when all their bytes are. Answers the number of distinct vertices.
unsigned int qxWeldVertices(const unsigned char* data, unsigned int count, int stride,
                            std::vector<unsigned char>* unique, std::vector<unsigned int>* index);

} // namespace Qon::Gfx
