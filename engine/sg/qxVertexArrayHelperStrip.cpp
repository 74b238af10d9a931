// The helper's greedy triangle stripper: each strip starts at a triangle with the fewest available
// neighbours and steps to the cheapest neighbour, the cost being the neighbour's count of available
// neighbours plus three tie-breaking penalties. Turns against the strip's alternation cost a
// repeated vertex.
#include <vector>

#include "engine/sg/qxVertexArrayHelper.h"
#include "engine/sg/qxVertexArrayHelperSupport.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using namespace Qon::Sg::VertexArrayHelper;
using Attrs::qxGeometryAttr;
using Gfx::qxIndexArray;

// The table serves 0 to 7, which covers the strip loop's arguments of 0 to 5. Other values take
// the slower path, whose added 3 keeps negative input in range: -1 gives 2.
int MOD3(int i)
{
    static const int table[8] = {0, 1, 2, 0, 1, 2, 0, 1};
    return i >= 0 && i < 8 ? table[i] : ((i % 3) + 3) % 3;
}

namespace
{
// nbr[e] is the triangle across the edge from v[e] to v[(e + 1) % 3], or -1. prev and next chain
// the triangle into the bucket numbered by degree. available is 1 while the triangle waits for a
// strip, and stays 0 for degenerate ones.
struct Triangle
{
    int nbr[3] = {-1, -1, -1};
    int prev = -1;
    int next = -1;
    unsigned int v[3] = {0, 0, 0};
    int degree = 0;
    int available = 0;

    int edgeTowards(int other) const
    {
        for (int e = 0; e < 3; ++e)
            if (nbr[e] == other)
                return e;
        return -1;
    }
};

// triangles keeps every non-degenerate triangle at the vertex, while uses falls as those triangles
// are placed in strips.
struct Vertex
{
    std::vector<int> triangles;
    unsigned short uses = 0;
};

// Four doubly linked lists, one per degree from 0 to 3, threaded through the triangles themselves.
// A triangle's degree must not change while it is linked, because unlink finds the list head
// through it.
class Stripper
{
public:
    explicit Stripper(std::vector<Triangle>& t) : tris(t) {}

    void push(int t)
    {
        Triangle& r = tris[t];
        int& head = heads[r.degree];
        r.prev = -1;
        r.next = head;
        if (head >= 0)
            tris[head].prev = t;
        head = t;
    }
    void unlink(int t)
    {
        Triangle& r = tris[t];
        // A triangle that is in no list has no links and is no head, so unlinking it does nothing.
        if (r.prev >= 0)
            tris[r.prev].next = r.next;
        else if (heads[r.degree] == t)
            heads[r.degree] = r.next;
        if (r.next >= 0)
            tris[r.next].prev = r.prev;
        r.prev = r.next = -1;
    }
    int first() const
    {
        for (int d = 0; d < 4; ++d)
            if (heads[d] >= 0)
                return heads[d];
        return -1;
    }

    std::vector<Triangle>& tris;
    int heads[4] = {-1, -1, -1, -1};
};
} // namespace

void qxVertexArrayHelper::strip(qxGeometryAttr* in, qxSmartPointer<qxGeometryAttr>& out)
{
    // The input is the answer until a complete strip set exists, so every early return hands back
    // the original attribute.
    out = in;
    if (!in || in->_numPrims == 0 || !in->_vertexArray || in->_vertexArray->getVertexCount() == 0)
        return;
    qxIndexArray* indices = in->_indexArray;
    if (in->_primType != Gfx::QX_GFX_DRAW_TRIANGLES || !indices)
        return;
    const unsigned int indexCount = indices->getCount();
    if (3ull * in->_numPrims > indexCount)
        return;
    const int n = (int)in->_numPrims;

    // Vertex records are addressed by vertex number but sized by the index count: a larger number
    // is refused rather than read past them.
    std::vector<Triangle> tris(n);
    std::vector<Vertex> vertices(indexCount);
    for (int t = 0; t < n; ++t)
        for (int k = 0; k < 3; ++k)
        {
            tris[t].v[k] = indices->getIndex(3u * (unsigned int)t + (unsigned int)k);
            if (tris[t].v[k] >= indexCount)
                return;
        }
    for (int t = 0; t < n; ++t)
    {
        Triangle& r = tris[t];
        // Triangles with a repeated vertex get no adjacency and enter no bucket, so they are
        // absent from the result.
        if (r.v[0] == r.v[1] || r.v[1] == r.v[2] || r.v[0] == r.v[2])
            continue;
        r.available = 1;
        for (unsigned int k : r.v)
        {
            vertices[k].triangles.push_back(t);
            ++vertices[k].uses;
        }
    }

    // Adjacency: each edge pairs with the first unpaired opposite edge met.
    for (int t = 0; t < n; ++t)
    {
        Triangle& r = tris[t];
        if (!r.available)
            continue;
        for (int e = 0; e < 3; ++e)
        {
            // This edge was paired when the neighbour had its turn; only the count is still due.
            if (r.nbr[e] != -1)
            {
                ++r.degree;
                continue;
            }
            const unsigned int a = r.v[e], b = r.v[(e + 1) % 3];
            for (int u : vertices[a].triangles)
            {
                if (u == t || !tris[u].available)
                    continue;
                Triangle& o = tris[u];
                int f = 0;
                // The neighbour must run the edge the opposite way, which means both have the same
                // winding. For (0, 1, 2) and (2, 1, 3), edge 1 of the first meets edge 0 of the
                // second. A third triangle on the same edge finds no free partner and stays
                // unconnected there.
                for (; f < 3; ++f)
                    if (o.v[(f + 1) % 3] == a && o.v[f] == b && o.nbr[f] == -1)
                        break;
                if (f < 3)
                {
                    o.nbr[f] = t;
                    r.nbr[e] = u;
                    ++r.degree;
                    break;
                }
            }
        }
    }

    Stripper buckets(tris);
    for (int t = 0; t < n; ++t)
        if (tris[t].available)
            buckets.push(t);

    // The last element is always the strip being built; the empty one left at the end is skipped
    // when indices are written.
    std::vector<std::vector<int>> strips(1);
    int T = -1, P = -1, count = 0, w = 0;
    for (;;)
    {
        if (T < 0)
        {
            T = buckets.first();
            if (T < 0)
                break;
            count = 0;
        }
        Triangle& cur = tris[T];
        cur.available = 0;
        // Unlinking comes before the degree is cleared, as it needs the old degree to find the
        // bucket.
        buckets.unlink(T);
        cur.degree = 0;

        float A[3] = {0, 0, 0}, B[3] = {0, 0, 0};
        int S[3] = {0, 0, 0};
        if (P >= 0)
        {
            const int e = cur.edgeTowards(P);
            if (e >= 0)
            {
                const int e1 = (e + 1) % 3, e2 = (e + 2) % 3;
                const unsigned int ua = vertices[cur.v[e]].uses, ub = vertices[cur.v[e1]].uses;
                const int dp = tris[P].degree;
                // Without a neighbour across e1 there is no degree to compare: taken as 0.
                const int dn = cur.nbr[e1] >= 0 ? tris[cur.nbr[e1]].degree : 0;
                // Crossing e1 leaves vertex v[e] behind and crossing e2 leaves v[e1]. The penalty
                // falls on the side that drops the vertex with fewer remaining uses: with ua = 1
                // and ub = 3, e1 costs 1 and e2 nothing. A tie charges both.
                A[e1] = ua <= ub ? 1.0f : 0.0f;
                A[e2] = ua >= ub ? 1.0f : 0.0f;
                B[e1] = dp <= dn ? 1.0f : 0.0f;
                B[e2] = dp < dn ? 1.0f : 0.0f;
            }
            // s is the exit that should keep the alternation without a repeated vertex. For the
            // second triangle of a strip entered through edge 0, count is 1 and w is 0, so s = 2.
            const int s = MOD3(e + w + (count % 2) + 1);
            for (int c = 0; c < 3; ++c)
                if (cur.nbr[c] >= 0 && cur.nbr[c] != P)
                    S[c] = c != s ? 1 : 0;
        }
        int chosen = -1;
        float best = 10.0f;
        for (int c = 0; c < 3; ++c)
        {
            const int N = cur.nbr[c];
            if (N < 0 || !tris[N].available || N == P)
                continue;
            Triangle& nb = tris[N];
            int degree = 0;
            // Stored degrees fall behind as neighbours are placed, so they are recounted here, and
            // the triangle changes bucket if the number differs.
            for (int k = 0; k < 3; ++k)
                degree += nb.nbr[k] >= 0 && tris[nb.nbr[k]].available;
            if (degree != nb.degree)
            {
                buckets.unlink(N);
                nb.degree = degree;
                buckets.push(N);
            }
            const float cost = (float)degree + B[c] + A[c] + (float)S[c];
            // A cost is at most 3 + 1 + 1 + 1 = 6, so any candidate beats the initial 10. The
            // strict comparison lets the lower edge number win ties.
            if (cost < best)
            {
                best = cost;
                chosen = c;
            }
        }
        if (chosen >= 0)
            w = S[chosen];
        strips.back().push_back(T);
        ++count;
        for (unsigned int k : cur.v)
            --vertices[k].uses;
        P = T;
        if (chosen >= 0)
            T = cur.nbr[chosen];
        else
        {
            strips.emplace_back();
            P = -1;
            T = -1;
        }
    }

    std::vector<unsigned int> out16;
    std::vector<unsigned int> lengths;
    for (const std::vector<int>& s : strips)
    {
        if (s.empty())
            continue;
        const size_t before = out16.size();
        const int m = (int)s.size();
        if (m == 1)
        {
            const Triangle& t0 = tris[s[0]];
            out16.insert(out16.end(), {t0.v[0], t0.v[1], t0.v[2]});
        }
        else
        {
            const Triangle& t0 = tris[s[0]];
            const int M = t0.edgeTowards(s[1]);
            // The first triangle is rotated, not reversed, so that it ends on the edge shared with
            // the second. For (0, 1, 2) and (2, 1, 3), M is 1: the strip starts 0 1 2, and the
            // final push adds 3.
            out16.insert(out16.end(), {t0.v[(M + 2) % 3], t0.v[M], t0.v[(M + 1) % 3]});
            int prev = s[0], cur = s[1], parity = 1, swap = 0;
            for (int i = 2; i < m; ++i)
            {
                const int next = s[i];
                const Triangle& c = tris[cur];
                const int l = c.edgeTowards(prev);
                if (c.nbr[(l + 1) % 3] == next)
                {
                    // swap records whether an odd number of repeats has been written. Leaving over
                    // the side that does not fit the current parity needs one more repeat, which
                    // adds an empty triangle and flips the winding of what follows.
                    if (swap != parity % 2)
                    {
                        out16.push_back(c.v[(l + 1) % 3]);
                        swap ^= 1;
                    }
                }
                else if (swap != 1 - parity % 2)
                {
                    out16.push_back(c.v[l]);
                    swap ^= 1;
                }
                out16.push_back(c.v[(l + 2) % 3]);
                ++parity;
                prev = cur;
                cur = next;
            }
            const Triangle& c = tris[cur];
            out16.push_back(c.v[(c.edgeTowards(prev) + 2) % 3]);
        }
        // Repeated vertices count towards the strip's length.
        lengths.push_back((unsigned int)(out16.size() - before));
    }

    auto stripped = newGeometryAttr();
    const unsigned int total = (unsigned int)out16.size();
    auto result = newIndexArray(total, 0, total > 0xFFFEu ? qxIndexArray::k32Bit : qxIndexArray::k16Bit);
    if (!stripped || !result)
        return;
    // The strips use the input's vertex array itself; only the indices are new.
    stripped->setVertexArray(in->_vertexArray);
    stripped->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLE_STRIP, (unsigned int)lengths.size(), 0, 0);
    stripped->configureIndexArray(result);
    for (unsigned int k = 0; k < lengths.size(); ++k)
        stripped->setPrimitiveLength(k, lengths[k]);
    for (unsigned int i = 0; i < total; ++i)
        result->setIndex(i, out16[i]);
    in->_vertexArray->commit();
    out = stripped;
}

} // namespace Qon::Sg
