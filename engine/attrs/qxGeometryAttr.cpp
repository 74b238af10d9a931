/*
 * Binds vertex data, optional indices and optional strip lengths to an OpenGL context, and draws
 * them. One family, an abstract base with a concrete class, also works on its vertices on the CPU:
 * bounds, transforms, tangents and ray tests. The other kind binds its vertex array to a numbered
 * unit and draws only when its draw flag is set. Both share geometryAttrApply for drawing and
 * getInternalNumVerts for counting, and both describe what to draw by type, primitive count, a
 * vertex or index offset and a number of leading strips to pass over.
 */
#include "engine/attrs/qxGeometryAttr.h"

#include <algorithm>
#include <cmath>

#include "engine/attrs/qxAttrFields.h"
#include "engine/core/qxDataList.h"
#include "engine/gfx/qxCapabilityManager.h"
#include "engine/gfx/qxIndexArray.h"
#include "engine/gfx/qxOglVisualContext.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/math/qxIntersect.h"
#include "engine/math/qxMathList.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::asOgl;
using Gfx::qxIndexArray;
using Gfx::qxOglVisualContext;
using Gfx::qxPrimLengthArray;
using Gfx::qxVertexArray;
using Math::qxMatrix44f;
using Math::qxVec2f;
using Math::qxVec3f;

// Each list names the classes that its attribute's reference fields point at, and ends with a null
// entry.
static const qxVoidFunction qxGeometryAttr_dependents[] = {
    &qxVertexArray::dazRegister, &qxIndexArray::dazRegister, &qxUnsignedIntList::dazRegister,
    &Math::qxVec3fList::dazRegister, nullptr};
static const qxVoidFunction qxGeometryAttr1_5_dependents[] = {&qxPrimLengthArray::dazRegister, nullptr};
static const qxVoidFunction qxGeometryAttr2_dependents[] = {
    &Gfx::qxVertexArray2::dazRegister, &qxIndexArray::dazRegister, &qxPrimLengthArray::dazRegister, nullptr};

QX_IMPLEMENT_ATTRS_ABSTRACT_CLASS(qxGeometryAttr, qxVisualAttribute, &qxGeometryAttr::dazRegisterInitialize,
                                  nullptr, qxGeometryAttr_dependents)
QX_IMPLEMENT_ATTRS_CLASS(qxGeometryAttr1_5, qxGeometryAttr, &qxGeometryAttr1_5::dazRegisterInitialize,
                         nullptr, qxGeometryAttr1_5_dependents)
QX_IMPLEMENT_ATTRS_CLASS(qxGeometryAttr2, qxVisualAttribute, &qxGeometryAttr2::dazRegisterInitialize, nullptr,
                         qxGeometryAttr2_dependents)
QX_IMPLEMENT_ATTR_LIST(qxGeometryAttrList, ::Qon::Core::qxObjectList, qxGeometryAttr)

namespace
{

// Strips and fans vary in length, so they need a length for each primitive; points, lines and
// triangles have a fixed vertex count.
bool isStripType(int type)
{
    return type == Gfx::QX_GFX_DRAW_LINE_STRIP || type == Gfx::QX_GFX_DRAW_TRIANGLE_STRIP ||
           type == Gfx::QX_GFX_DRAW_TRIANGLE_FAN;
}

// A reference field pointing at `target`, counted (the field kind's default).
void declareReference(qxMetaField* field, qxMetaObject* target)
{
    // The cast is unchecked, so the field must have been declared as a qxObjectRefMetaField.
    reinterpret_cast<qxObjectRefMetaField*>(field)->_metaObject = target;
}

// The strip-length array held in `field` of owner, created in the owner's pool when absent and
// grown to at least `count` entries; null when it could not be made.
qxPrimLengthArray* ensureLengths(qxObject* owner, qxMetaField* field, unsigned int count)
{
    auto* ref = reinterpret_cast<qxObjectRefMetaField*>(field);
    // Reads and writes go through the field's metadata, which lets both geometry classes share
    // this helper although their _stripLengths members are unrelated.
    auto* lengths = static_cast<qxPrimLengthArray*>(ref->get(owner));
    if (!lengths)
    {
        lengths = qxPrimLengthArray::_instantiateFromPool(owner->getMemoryPool());
        if (!lengths)
            return nullptr;
        // The field takes its own reference here, so the one from creation has to be dropped
        // afterwards or the array would never be freed.
        ref->set(owner, lengths);
        lengths->release(); // the field holds it now
    }
    // Grows only. Configuring fewer strips later keeps the larger array, so its count can exceed
    // the number of strips in use.
    if (lengths->getCount() < count)
        lengths->configure(count, 32, 0);
    return lengths;
}

// Stores the primitive description shared by both geometry kinds; strip types get a strip-length
// array with room for every strip.
template <class G>
bool configurePrimitiveOf(G* geometry, qxMetaField* lengthsField, Gfx::QX_GFX_DRAW type,
                          unsigned int numPrims, unsigned int offset, unsigned int primOffset)
{
    geometry->_primType = type;
    geometry->_numPrims = numPrims;
    geometry->_offset = offset;
    geometry->_primOffset = primOffset;
    // Other types do not get an array created, and one that is already attached stays attached.
    if (isStripType(type))
        ensureLengths(geometry, lengthsField, numPrims);
    return true;
}

unsigned long long sumOfLengths(const qxPrimLengthArray* lengths, unsigned int first, unsigned int count)
{
    // No array counts as zero vertices, so callers need no null check of their own.
    return lengths ? lengths->sumLengths(first, count) : 0;
}

// Positions of a vertex array, opened for reading from vertex `first` on.
class qxPositionLock
{
public:
    // Ties the lock to a scope, so the early returns in the ray test still unlock. A missing array
    // or a failed lock shows up as a count of zero, and callers can loop without asking whether it
    // worked.
    qxPositionLock(qxVertexArray* vertices, unsigned int first) : _vertices(vertices)
    {
        _info._component = Gfx::QX_GFX_VERTEX_COMPONENT_POSITION;
        _info._first = first;
        _locked = vertices && vertices->lock(&_info) == Qon::kSuccess && _info._data;
    }
    ~qxPositionLock()
    {
        // The second argument is 1 for this read-only use; the functions that change vertices pass
        // 0.
        if (_locked)
            _vertices->unlock(&_info, 1);
    }
    // Counts from the first vertex given to the constructor, not from the start of the array.
    unsigned int count() const { return _locked ? _info._count : 0; }
    const qxVec3f& at(unsigned int i) const
    {
        // Steps in bytes by the stride, because positions may be interleaved with other
        // components. The caller keeps i below count(); nothing is checked here.
        return *reinterpret_cast<const qxVec3f*>(static_cast<const unsigned char*>(_info._data) +
                                                 (size_t)i * _info._stride);
    }

private:
    qxVertexArray* _vertices;
    Gfx::qxComponentEditInfo _info;
    bool _locked = false;
};

} // namespace

// ---- Shared drawing and counting rules

void geometryAttrApply(Gfx::qxVisualContext* context, qxIndexArray* indices, qxPrimLengthArray* lengths,
                       Gfx::QX_GFX_DRAW type, unsigned int numPrims, unsigned int offset,
                       unsigned int primOffset)
{
    // The caller must have bound its vertex data already; only indices, lengths and the draw
    // itself are handled here.
    qxOglVisualContext* gl = asOgl(context);
    if (!gl)
        return;
    if (indices)
        gl->qxOglVisualContext::setIndexArray(indices);
    // Without lengths numPrims is the number of points, lines or triangles, and one plain draw
    // covers them.
    if (!lengths)
        gl->qxOglVisualContext::draw(type, numPrims, offset);
    else if (primOffset == 0 && numPrims == 1)
    {
        // One strip: the count of lines or triangles it holds.
        const unsigned int skipped =
            type == Gfx::QX_GFX_DRAW_LINE_STRIP                                                ? 1
            : type == Gfx::QX_GFX_DRAW_TRIANGLE_STRIP || type == Gfx::QX_GFX_DRAW_TRIANGLE_FAN ? 2
                                                                                               : 0;
        // A strip's first vertices only start it: a triangle strip of 6 vertices draws 6 - 2 = 4
        // triangles, and a line strip of 6 draws 5 lines. An empty array gives length 0.
        const unsigned int length = lengths->getCount() > 0 ? lengths->getPrimitiveLength(0) : 0;
        // Drops strips too short to form a primitive, and keeps the unsigned subtraction from
        // wrapping.
        if (length > skipped)
            gl->qxOglVisualContext::draw(type, length - skipped, offset);
    }
    else if (numPrims > 1)
    {
        const int mode = type == Gfx::QX_GFX_DRAW_LINE_STRIP     ? Gfx::QX_GFX_DRAW_MULTIPLE_LINE_STRIPS
                         : type == Gfx::QX_GFX_DRAW_TRIANGLE_FAN ? Gfx::QX_GFX_DRAW_MULTIPLE_TRIANGLE_FANS
                                                                 : Gfx::QX_GFX_DRAW_MULTIPLE_TRIANGLE_STRIPS;
        // drawMultiple is not given the lengths, so they have to be set on the context first.
        gl->qxOglVisualContext::setPrimLengthArray(lengths);
        gl->qxOglVisualContext::drawMultiple(mode, numPrims, offset, primOffset);
    }
    // Clears the index array so that it does not remain set for a later draw that has no indices.
    if (indices)
        gl->qxOglVisualContext::setIndexArray(nullptr);
}

unsigned int getInternalNumVerts(unsigned int vertexCount, qxIndexArray* indices, qxPrimLengthArray* lengths,
                                 Gfx::QX_GFX_DRAW type, unsigned int numPrims, unsigned int offset,
                                 unsigned int primOffset)
{
    // Offsets beyond the data count nothing rather than wrapping round to billions.
    if (indices)
    {
        // With indices the answer is the vertices left after the skipped ones, not the number of
        // indices. With 100 vertices, offset 10 and 20 vertices in the strips passed over, it is
        // 70. The sum is made in 64 bits so that it cannot wrap before the comparison.
        const unsigned long long skipped = (unsigned long long)offset + sumOfLengths(lengths, 0, primOffset);
        return skipped >= vertexCount ? 0u : (unsigned int)(vertexCount - skipped);
    }
    switch (type)
    {
    case Gfx::QX_GFX_DRAW_POINTS:
        return numPrims;
    case Gfx::QX_GFX_DRAW_LINES:
        return 2 * numPrims;
    case Gfx::QX_GFX_DRAW_TRIANGLES:
        return 3 * numPrims;
    case Gfx::QX_GFX_DRAW_LINE_STRIP:
    case Gfx::QX_GFX_DRAW_TRIANGLE_STRIP:
    case Gfx::QX_GFX_DRAW_TRIANGLE_FAN:
    {
        unsigned long long total = 0;
        // Stops at the end of the lengths even if numPrims asks for more, and counts nothing when
        // there is no array.
        for (unsigned int s = 0; lengths && s < numPrims && primOffset + s < lengths->getCount(); ++s)
        {
            const unsigned int length = lengths->getPrimitiveLength(primOffset + s);
            // The offset comes off each strip separately: lengths 5 and 4 with offset 1 give 4 + 3
            // = 7. A strip no longer than the offset adds nothing.
            total += length > offset ? length - offset : 0;
        }
        // Saturates instead of cutting off the high bits.
        return (unsigned int)std::min<unsigned long long>(total, 0xFFFFFFFFull);
    }
    default:
        return 0;
    }
}

// Works in place on one three-float component. The caller checks that the format has it and
// supplies the matrix suited to directions.
void transformAndNormalize(Gfx::QX_GFX_VERTEX_COMPONENT component, qxVertexArray* vertices, qxMatrix44f& m)
{
    if (!vertices)
        return;
    Gfx::qxComponentEditInfo info;
    info._component = component;
    if (vertices->lock(&info) != Qon::kSuccess || !info._data)
        return;
    auto* bytes = static_cast<unsigned char*>(info._data);
    for (unsigned int i = 0; i < info._count; ++i)
    {
        auto* v = reinterpret_cast<qxVec3f*>(bytes + (size_t)i * info._stride);
        m.transformVectors(v, v, 1);
        // A vector of almost no length has no usable direction, and dividing by that length would
        // blow up rounding noise, so it stays as transformed.
        if (v->length() > 5e-7f)
            v->normalize();
    }
    // Passes 0 because the vertices were changed.
    vertices->unlock(&info, 0);
}

// Starts from the edge p0 to p1, flattens it into the plane perpendicular to n, and turns it about
// n by an angle taken from the direction of the edge in texture space. The two points must differ,
// and the edge must not be parallel to n, or there is no direction to normalise.
qxVec3f computeTangent(qxVec3f n, qxVec3f p0, qxVec3f p1, qxVec2f uv0, qxVec2f uv1)
{
    qxVec3f e = p1 - p0;
    e.normalize();
    qxVec3f b;
    b.cross(n, e);
    b.normalize();
    qxVec3f t;
    // For a unit n, crossing back gives the part of the edge that is perpendicular to n.
    t.cross(b, n);
    t.normalize();
    qxVec2f d = uv1 - uv0;
    d.normalize();
    // Rounding can leave a normalised component slightly above 1 or below -1, where asin and acos
    // return NaN.
    auto clamp = [](float x) { return std::max(-1.0f, std::min(1.0f, x)); };
    float alpha;
    if (d.x >= 0 && d.y >= 0)
        alpha = std::asin(clamp(d.y));
    else if (d.x < 0 && d.y >= 0)
        alpha = -std::acos(clamp(d.x));
    else if (d.x < 0)
        alpha = -std::asin(clamp(d.y));
    else
        alpha = std::acos(clamp(d.x));
    qxMatrix44f rotation;
    rotation.makeRotationRadians(alpha, n);
    qxVec3f result;
    result.transformVector(t, rotation);
    return result;
}

// ---- qxGeometryAttr

void qxGeometryAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxGeometryAttr, _vertexArray, qxObjectRefMetaField),
        QX_FIELD(qxGeometryAttr, _indexArray, qxObjectRefMetaField),
        QX_FIELD(qxGeometryAttr, _primType, qxEnumMetaField),
        QX_FIELD(qxGeometryAttr, _numPrims, qxUnsignedIntMetaField),
        QX_FIELD(qxGeometryAttr, _offset, qxUnsignedIntMetaField),
        QX_FIELD(qxGeometryAttr, _primLengths, qxObjectRefMetaField),
        QX_FIELD(qxGeometryAttr, _handle, qxIntMetaField),
        QX_FIELD(qxGeometryAttr, _dPds, qxObjectRefMetaField),
        QX_FIELD(qxGeometryAttr, _dPdt, qxObjectRefMetaField),
        QX_FIELD(qxGeometryAttr, _primOffset, qxUnsignedIntMetaField),
    };
    // The positions used below follow the table order. A field inserted in the middle shifts all
    // the later ones.
    qxFieldDeclarations declared(_Meta, fields);
    declareReference(declared.field(0), qxVertexArray::getClassTypeLazy());
    declareReference(declared.field(1), qxIndexArray::getClassTypeLazy());
    qxSetEnumField(declared.field(2), &Gfx::getQX_GFX_DRAWMetaEnum, 0);
    declared.as<qxUnsignedIntMetaField>(3)->setDefault(0u);
    declared.as<qxUnsignedIntMetaField>(4)->setDefault(0u);
    // This base field holds a plain integer list; the concrete class keeps its working lengths in
    // _stripLengths and fills them from here in makeConcrete.
    declareReference(declared.field(5), qxUnsignedIntList::getClassTypeLazy());
    declared.as<qxIntMetaField>(6)->setDefault(0);
    declareReference(declared.field(7), Math::qxVec3fList::getClassTypeLazy());
    declareReference(declared.field(8), Math::qxVec3fList::getClassTypeLazy());
    declared.as<qxUnsignedIntMetaField>(9)->setDefault(0u);
    declared.complete();
    // Asking for the abstract class (or reading it from a scene file) yields the concrete one.
    _Meta->_abstractProxy = &qxGeometryAttr1_5::getClassMetaSafe;
}

// Geometry is not read back from a context, so the fields stay unchanged.
void qxGeometryAttr::synchronizeDefault(Gfx::qxVisualContext*) {}

void qxGeometryAttr::reset()
{
    if (_vertexArray)
        _vertexArray->reset();
    // The index array keeps nothing in a context; it has no reset of its own.
}

bool qxGeometryAttr::intersectRay(const Math::qxRay* ray, qxVec3f& point, qxVec3f& normal,
                                  Math::qxRay::ISET_SIDES sides)
{
    // Starts a fresh search and discards which primitive was hit. The concrete class stops at the
    // first hit in drawing order, which need not be the one nearest to the ray's origin.
    int primitive = -1;
    int vertex = -1;
    return intersectRay(ray, point, normal, primitive, vertex, sides, false);
}

unsigned int qxGeometryAttr::getPrimitiveLength(unsigned int index) const
{
    // Reads the stored list and gives 0 past its end; the concrete class overrides this to read
    // _stripLengths.
    return _primLengths && index < (unsigned int)_primLengths->getCount() ? _primLengths->get((int)index) : 0;
}

unsigned int qxGeometryAttr::getVertexCount() const
{
    return _vertexArray ? _vertexArray->getVertexCount() : 0;
}

Gfx::qxVertexFormat qxGeometryAttr::getVertexFormat() const
{
    return _vertexArray ? _vertexArray->getVertexFormat() : Gfx::qxVertexFormat(0);
}

void qxGeometryAttr::setVertexArray(qxVertexArray* vertices)
{
    // Setting through the field handle keeps the reference counted; assigning the pointer directly
    // would bypass that.
    qxSetReference(this, k_vertexArray, vertices);
}

void qxGeometryAttr::configureIndexArray(qxIndexArray* indices)
{
    qxSetReference(this, k_indexArray, indices);
}

void qxGeometryAttr::setPosition(unsigned int i, const qxVec3f& p)
{
    // Without a vertex array the call is ignored, and the index is passed on without a check
    // against the vertex count.
    if (_vertexArray)
        _vertexArray->setPosition(i, p);
}

void qxGeometryAttr::setColor(unsigned int i, const Math::qxVec4f& color)
{
    if (!_vertexArray)
        return;
    // Clamps to 0..1, scales to 0..255 and rounds, then packs red into the lowest byte and alpha
    // into the highest. The colour (1, 0.5, 0, 1) becomes the bytes 255, 128, 0, 255, which is
    // 0xFF0080FF.
    auto byte = [](float c) { return (unsigned int)std::lround(std::max(0.0f, std::min(1.0f, c)) * 255.0f); };
    _vertexArray->setColor(i, byte(color.x) | byte(color.y) << 8 | byte(color.z) << 16 | byte(color.w) << 24);
}

void qxGeometryAttr::setTextureCoord(unsigned int i, unsigned int set, const qxVec2f& uv)
{
    if (_vertexArray)
        _vertexArray->setTextureCoord(i, set, uv);
}

// ---- qxGeometryAttr1_5

void qxGeometryAttr1_5::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxGeometryAttr1_5, _stripLengths, qxObjectRefMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declareReference(declared.field(0), qxPrimLengthArray::getClassTypeLazy());
    declared.complete();
}

void qxGeometryAttr1_5::apply(Gfx::qxVisualContext* ctx)
{
    qxOglVisualContext* gl = asOgl(ctx);
    if (!gl)
        return;
    // Has to come before the draw in geometryAttrApply. The vertex array stays set afterwards,
    // whereas the index array is cleared.
    gl->qxOglVisualContext::setVertexArray(_vertexArray);
    geometryAttrApply(ctx, _indexArray, _stripLengths, (Gfx::QX_GFX_DRAW)_primType, _numPrims, _offset,
                      _primOffset);
}

void qxGeometryAttr1_5::synchronizeDefault(Gfx::qxVisualContext*) {}

qxPrimLengthArray* qxGeometryAttr1_5::ensureStripLengths(unsigned int count)
{
    return ensureLengths(this, k_stripLengths, count);
}

bool qxGeometryAttr1_5::configurePrimitive(Gfx::QX_GFX_DRAW type, unsigned int numPrims, unsigned int offset,
                                           unsigned int primOffset)
{
    return configurePrimitiveOf(this, k_stripLengths, type, numPrims, offset, primOffset);
}

void qxGeometryAttr1_5::setPrimitiveLength(unsigned int index, unsigned int length)
{
    // For the largest index, index + 1 would wrap to 0 and the array would not be grown.
    if (index == 0xFFFFFFFFu)
        return;
    // Writing past the end extends the array, so lengths can be set in any order.
    if (qxPrimLengthArray* lengths = ensureStripLengths(index + 1))
        lengths->setPrimitiveLength(index, length);
}

unsigned int qxGeometryAttr1_5::getPrimitiveLength(unsigned int index) const
{
    // Overrides the base version so that lengths come from the array that is actually drawn with.
    return _stripLengths && index < _stripLengths->getCount() ? _stripLengths->getPrimitiveLength(index) : 0;
}

qxSmartPointer<qxPrimLengthArray> qxGeometryAttr1_5::getPrimLengthArray() const
{
    // Hands out the array itself, not a copy, so changes made through the pointer affect this
    // geometry. Null when no lengths exist.
    return qxSmartPointer<qxPrimLengthArray>(_stripLengths);
}

unsigned int qxGeometryAttr1_5::getNumVerts() const
{
    return getInternalNumVerts(getVertexCount(), _indexArray, _stripLengths, (Gfx::QX_GFX_DRAW)_primType,
                               _numPrims, _offset, _primOffset);
}

int qxGeometryAttr1_5::configureVertexArray(const Gfx::qxVertexFormat& format, unsigned int vertexCount,
                                            unsigned int flags, Gfx::qxVisualContext* context)
{
    // Creates the array on first use and afterwards reconfigures the same one, so anyone else
    // holding it sees the new layout.
    if (!_vertexArray)
    {
        qxVertexArray* created = qxVertexArray::_instantiateFromPool(getMemoryPool());
        // Zero means failure, the same reading that setComponentList applies to configure's
        // result.
        if (!created)
            return 0;
        setVertexArray(created);
        // setVertexArray took a reference of its own, so the one from creation is given up here.
        created->release();
    }
    return _vertexArray->configure(format, vertexCount, flags, context);
}

unsigned int qxGeometryAttr1_5::firstDrawnVertex() const
{
    // With offset 4, strip lengths 5, 3 and 6 and _primOffset 2, the first drawn vertex is 4 + 5 +
    // 3 = 12. computeBound also uses the result as a position in the index array.
    const unsigned long long first =
        (unsigned long long)_offset + sumOfLengths(_stripLengths, 0, _primOffset);
    // Saturates, so an oversized sum lies past the data instead of wrapping to a low,
    // valid-looking vertex.
    return (unsigned int)std::min<unsigned long long>(first, 0xFFFFFFFFull);
}

void qxGeometryAttr1_5::computeBound(qxVec3f* min, qxVec3f* max)
{
    // Starts with an inverted box so that the first point replaces both ends. If no point is
    // visited the box is returned inverted, with min at 1e20 and max at -1e20, and callers can
    // recognise an empty bound by that.
    qxVec3f lo(1e20f, 1e20f, 1e20f);
    qxVec3f hi(-1e20f, -1e20f, -1e20f);
    auto extend = [&](const qxVec3f& p)
    {
        for (int k = 0; k < 3; ++k)
        {
            if (p[k] < lo[k])
                lo[k] = p[k];
            if (p[k] > hi[k])
                hi[k] = p[k];
        }
    };
    const unsigned int first = firstDrawnVertex();
    // Takes every vertex from the first drawn one to the end of the array, whatever _numPrims
    // says, so the box may be larger than what is drawn.
    if (_primLengths || !_indexArray)
    {
        qxPositionLock positions(_vertexArray, first);
        for (unsigned int i = 0; i < positions.count(); ++i)
            extend(positions.at(i));
    }
    else
    {
        // Number of index entries to read, with _numPrims taken as lines or triangles: a strip of
        // 4 triangles reads 4 + 2 = 6. Kept in 64 bits because 3 * _numPrims can exceed 32.
        unsigned long long n = 0;
        switch (_primType)
        {
        case Gfx::QX_GFX_DRAW_POINTS:
            n = _numPrims;
            break;
        case Gfx::QX_GFX_DRAW_LINES:
            n = 2ull * _numPrims;
            break;
        case Gfx::QX_GFX_DRAW_LINE_STRIP:
            n = _numPrims + 1ull;
            break;
        case Gfx::QX_GFX_DRAW_TRIANGLES:
            n = 3ull * _numPrims;
            break;
        case Gfx::QX_GFX_DRAW_TRIANGLE_STRIP:
        case Gfx::QX_GFX_DRAW_TRIANGLE_FAN:
            n = _numPrims + 2ull;
            break;
        default:
            n = 0;
        }
        // Index values name vertices of the whole array; indices and vertices beyond the arrays
        // are skipped.
        qxPositionLock positions(_vertexArray, 0);
        for (unsigned long long k = 0; k < n; ++k)
        {
            const unsigned long long at = first + k;
            if (at >= _indexArray->getCount())
                break;
            const unsigned int v = _indexArray->getIndex((unsigned int)at);
            if (v < positions.count())
                extend(positions.at(v));
        }
    }
    // Either pointer may be null when the caller wants only one corner.
    if (min)
        *min = lo;
    if (max)
        *max = hi;
}

// Rewrites the vertex array in place, so other holders of the same array see the moved vertices,
// and repeated calls accumulate.
void qxGeometryAttr1_5::transform(const qxMatrix44f& m)
{
    if (!_vertexArray)
        return;
    const Gfx::qxVertexFormat format = _vertexArray->getVertexFormat();
    if (format.hasPositions())
    {
        Gfx::qxComponentEditInfo info;
        info._component = Gfx::QX_GFX_VERTEX_COMPONENT_POSITION;
        // Positions ahead of the first drawn vertex are left alone.
        info._first = firstDrawnVertex();
        if (_vertexArray->lock(&info) == Qon::kSuccess && info._data)
        {
            auto* bytes = static_cast<unsigned char*>(info._data);
            // Tightly packed positions go through in one call. With any other stride, other data
            // lies between them, so each position is transformed by itself.
            if (info._stride == sizeof(qxVec3f))
                m.transformPoints(reinterpret_cast<qxVec3f*>(bytes), reinterpret_cast<qxVec3f*>(bytes),
                                  (int)info._count);
            else
                for (unsigned int i = 0; i < info._count; ++i)
                {
                    auto* p = reinterpret_cast<qxVec3f*>(bytes + (size_t)i * info._stride);
                    m.transformPoints(p, p, 1);
                }
            _vertexArray->unlock(&info, 0);
        }
    }
    // Normals need the inverse transpose to stay perpendicular to their surface. Under a scale of
    // 2 along x, positions stretch by 2 while a normal's x part shrinks by half, and normalising
    // then restores its length. The matrix has to be invertible.
    qxMatrix44f n;
    n.invert(m);
    n.transpose();
    if (format.hasNormals())
        transformAndNormalize(Gfx::QX_GFX_VERTEX_COMPONENT_NORMAL, _vertexArray, n);
    if (format.hasBinormals())
        transformAndNormalize(Gfx::QX_GFX_VERTEX_COMPONENT_BINORMAL, _vertexArray, n);
    if (format.hasTangents())
        transformAndNormalize(Gfx::QX_GFX_VERTEX_COMPONENT_TANGENT, _vertexArray, n);
}

// formatBit and component must name the same component; any component other than the tangent is
// written as a binormal.
qxResult qxGeometryAttr1_5::setComponentList(Math::qxVec3fList* list, unsigned int formatBit, int component)
{
    // A list longer than the vertex count is refused before anything changes. A shorter one is
    // accepted, and the vertices beyond it are not written.
    if (!_vertexArray || !list || (unsigned int)list->getCount() > _vertexArray->getVertexCount())
        return Qon::kFailure;
    const unsigned int format = _vertexArray->getVertexFormat();
    // Adds room for the component when the format lacks it, keeping the vertex count and flags.
    if ((format & formatBit) == 0 &&
        !_vertexArray->configure(format | formatBit, _vertexArray->getVertexCount(), _vertexArray->getFlags(),
                                 nullptr))
        return Qon::kFailure;
    for (int i = 0; i < list->getCount(); ++i)
    {
        if (component == Gfx::QX_GFX_VERTEX_COMPONENT_TANGENT)
            _vertexArray->setTangent((unsigned int)i, list->get(i));
        else
            _vertexArray->setBinormal((unsigned int)i, list->get(i));
    }
    return Qon::kSuccess;
}

qxResult qxGeometryAttr1_5::setTangents(Math::qxVec3fList* tangents)
{
    return setComponentList(tangents, Gfx::qxVertexFormat::kTangents, Gfx::QX_GFX_VERTEX_COMPONENT_TANGENT);
}

qxResult qxGeometryAttr1_5::setBinormals(Math::qxVec3fList* binormals)
{
    return setComponentList(binormals, Gfx::qxVertexFormat::kBinormals,
                            Gfx::QX_GFX_VERTEX_COMPONENT_BINORMAL);
}

// Moves tangents and binormals that were loaded as separate lists into the vertex array: _dPds
// becomes the tangents and _dPdt the binormals.
void qxGeometryAttr1_5::postFileRead()
{
    qxGeometryAttr::postFileRead();
    if (!_dPds && !_dPdt)
        return;
    if (_vertexArray)
    {
        unsigned int format = _vertexArray->getVertexFormat();
        // The format is made to match the lists in both directions. If only _dPds was loaded, the
        // tangent bit is set and the binormal bit is cleared.
        format = _dPdt ? format | Gfx::qxVertexFormat::kBinormals : format & ~Gfx::qxVertexFormat::kBinormals;
        format = _dPds ? format | Gfx::qxVertexFormat::kTangents : format & ~Gfx::qxVertexFormat::kTangents;
        _vertexArray->configure(format, _vertexArray->getVertexCount(), _vertexArray->getFlags(), nullptr);
    }
    auto move = [this](qxMetaField* field, Math::qxVec3fList* list, bool tangents)
    {
        if (!list)
            return;
        // The smaller count limits the copy. Without a vertex array getVertexCount gives 0, so the
        // loop never touches the null pointer.
        const unsigned int n = std::min<unsigned int>((unsigned int)list->getCount(), getVertexCount());
        for (unsigned int i = 0; i < n; ++i)
        {
            if (tangents)
                _vertexArray->setTangent(i, list->get((int)i));
            else
                _vertexArray->setBinormal(i, list->get((int)i));
        }
        // Drops the list once copied, so the data is held in one place and a second call finds
        // nothing to move.
        qxSetReference(this, field, nullptr);
    };
    move(k_dPdt, _dPdt, false);
    move(k_dPds, _dPds, true);
}

void qxGeometryAttr1_5::makeConcrete(qxMetaObject* storedAs)
{
    qxGeometryAttr::makeConcrete(storedAs);
    // Converts only objects stored as the abstract class that carry the plain length list; others
    // keep the strip lengths they have.
    if (storedAs != qxGeometryAttr::getClassMeta() || !_primLengths)
        return;
    // Clearing the field first makes ensureStripLengths build a new array instead of writing into
    // the one referenced before.
    qxSetReference(this, k_stripLengths, nullptr);
    const unsigned int n = (unsigned int)_primLengths->getCount();
    // Sizes the array once, so the calls in the loop find enough room and do not grow it step by
    // step.
    ensureStripLengths(n);
    // The base class call is essential: the override would read _stripLengths, the very array
    // being filled. _primLengths stays set, and computeBound tests it.
    for (unsigned int i = 0; i < n; ++i)
        setPrimitiveLength(i, qxGeometryAttr::getPrimitiveLength(i));
}

bool qxGeometryAttr1_5::intersectRay(const Math::qxRay* ray, qxVec3f& point, qxVec3f& normal, int& primitive,
                                     int& vertex, Math::qxRay::ISET_SIDES sides, bool resume)
{
    // primitive and vertex are both input and output. To find the next hit, pass back the values
    // from the last one with resume set; a -1 in either restarts the search.
    if (!resume || primitive == -1 || vertex == -1)
        primitive = vertex = -1;
    if (!ray)
        return false;
    const unsigned int first = firstDrawnVertex();
    qxPositionLock positions(_vertexArray, first);
    // Corner c of the walk: a vertex counted from the first drawn one, or the index at position c.
    auto corner = [&](unsigned long long c, qxVec3f& p)
    {
        unsigned long long v = c;
        if (_indexArray)
        {
            if (c >= _indexArray->getCount())
                return false;
            const unsigned long long named = _indexArray->getIndex((unsigned int)c);
            // Positions are locked from the first drawn vertex on, so a lower index has no entry,
            // and the subtraction would wrap. With first 10, index 12 becomes entry 2.
            if (named < first)
                return false;
            v = named - first;
        }
        if (v >= positions.count())
            return false;
        p = positions.at((unsigned int)v);
        return true;
    };
    auto hits = [&](unsigned long long a, unsigned long long b, unsigned long long c)
    {
        qxVec3f pa, pb, pc;
        // A triangle with any corner outside the arrays counts as a miss, and the search goes on.
        if (!corner(a, pa) || !corner(b, pb) || !corner(c, pc))
            return false;
        return Math::qxIntersect::intersectRay(ray, pa, pb, pc, point, normal, sides) >= 0.0f;
    };

    if (_primType == Gfx::QX_GFX_DRAW_TRIANGLES)
    {
        int t = 0;
        for (; (unsigned int)t < _numPrims; ++t)
        {
            const unsigned long long base = 3ull * (unsigned int)t;
            // Passes over everything up to the last hit. Resuming after triangle 4 tests triangle
            // 5 next, at corners 15, 16 and 17.
            if (t > primitive && hits(base, base + 1, base + 2))
            {
                primitive = t;
                vertex = 3 * t;
                return true;
            }
        }
        // After a miss primitive equals the number of triangles, beyond the last valid one.
        primitive = t;
        return false;
    }
    if (_primType == Gfx::QX_GFX_DRAW_TRIANGLE_STRIP)
    {
        // Sum of the lengths of the strips already walked, which is where the current strip
        // begins.
        unsigned long long before = 0;
        int s = 0;
        int v = 0;
        for (; (unsigned int)s < _numPrims; ++s)
        {
            const unsigned int length = getPrimitiveLength((unsigned int)s);
            // The third vertex is the first to complete a triangle, so strips shorter than 3 are
            // passed over. v names the vertex that closes the triangle.
            for (v = 2; (unsigned int)v < length; ++v)
            {
                // Skips earlier strips and, within the strip of the last hit, everything up to and
                // including that hit.
                if (s < primitive || (s == primitive && v <= vertex))
                    continue;
                const unsigned long long b = before + (unsigned int)v;
                // Every second triangle in a strip runs the other way round, so its last two
                // corners are swapped to keep the facing consistent for the sides test. At v = 2
                // the corners are 0, 1, 2 and at v = 3 they are 1, 3, 2.
                const bool hit = (v % 2 == 0) ? hits(b - 2, b - 1, b) : hits(b - 2, b, b - 1);
                if (hit)
                {
                    primitive = s;
                    vertex = v;
                    return true;
                }
            }
            // Runs for skipped strips too, otherwise a resumed search would start at the wrong
            // corner.
            before += length;
        }
        // Leaves primitive at _numPrims after a miss, so resuming from there skips every strip.
        primitive = s;
        vertex = v;
        return false;
    }
    // Points, lines and fans are not tested; they report no hit, with both positions at zero.
    primitive = 0;
    vertex = 0;
    return false;
}

// ---- qxGeometryAttr2

void qxGeometryAttr2::dazRegisterInitialize()
{
    // This class derives from qxVisualAttribute and not from qxGeometryAttr, so it declares the
    // shared primitive fields itself.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxGeometryAttr2, _vertexArray, qxObjectRefMetaField),
        QX_FIELD(qxGeometryAttr2, _indexArray, qxObjectRefMetaField),
        QX_FIELD(qxGeometryAttr2, _stripLengths, qxObjectRefMetaField),
        QX_FIELD(qxGeometryAttr2, _primType, qxEnumMetaField),
        QX_FIELD(qxGeometryAttr2, _numPrims, qxUnsignedIntMetaField),
        QX_FIELD(qxGeometryAttr2, _offset, qxUnsignedIntMetaField),
        QX_FIELD(qxGeometryAttr2, _unitID, qxUnsignedIntMetaField),
        QX_FIELD(qxGeometryAttr2, _drawState, qxBoolMetaField),
        QX_FIELD(qxGeometryAttr2, _primOffset, qxUnsignedIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declareReference(declared.field(0), Gfx::qxVertexArray2::getClassTypeLazy());
    declareReference(declared.field(1), qxIndexArray::getClassTypeLazy());
    declareReference(declared.field(2), qxPrimLengthArray::getClassTypeLazy());
    qxSetEnumField(declared.field(3), &Gfx::getQX_GFX_DRAWMetaEnum, 0);
    // The unsigned fields _numPrims, _offset, _unitID and _primOffset; position 7 between them is
    // the draw flag.
    for (int k : {4, 5, 6, 8})
        declared.as<qxUnsignedIntMetaField>(k)->setDefault(0u);
    // Draws by default, so a single attribute works without further setup.
    declared.as<qxBoolMetaField>(7)->setDefault(true);
    declared.complete();
}

void qxGeometryAttr2::apply(Gfx::qxVisualContext* ctx)
{
    if (!ctx)
        return;
    // Binding happens even when _drawState is off. Several attributes can thus fill different
    // units, with only the last one set to draw.
    ctx->setVertexArray2(_vertexArray, (int)_unitID);
    if (_drawState)
        geometryAttrApply(ctx, _indexArray, _stripLengths, (Gfx::QX_GFX_DRAW)_primType, _numPrims, _offset,
                          _primOffset);
}

void qxGeometryAttr2::synchronizeDefault(Gfx::qxVisualContext*) {}

void qxGeometryAttr2::reset()
{
    if (_vertexArray)
        _vertexArray->reset();
}

int qxGeometryAttr2::getUnitCount(Gfx::qxCapabilityManager* capabilities)
{
    // Without a capability manager to ask, one unit is assumed.
    return capabilities ? capabilities->getIntegerCapability(Gfx::QX_GFX_CAPABILITY_VERTEX_DATA_UNITS) : 1;
}

void qxGeometryAttr2::setVertexArray(qxSmartPointer<Gfx::qxVertexArray2> vertices)
{
    // The field takes its own reference, so the array outlives the smart pointer passed in.
    qxSetReference(this, k_vertexArray, vertices.get());
}

void qxGeometryAttr2::setPrimLengthArray(qxSmartPointer<qxPrimLengthArray> lengths)
{
    // Replaces the whole array; a later configurePrimitive with a strip type may grow it in place.
    qxSetReference(this, k_stripLengths, lengths.get());
}

qxSmartPointer<qxPrimLengthArray> qxGeometryAttr2::getPrimLengthArray() const
{
    return qxSmartPointer<qxPrimLengthArray>(_stripLengths);
}

void qxGeometryAttr2::configureIndexArray(qxIndexArray* indices)
{
    qxSetReference(this, k_indexArray, indices);
}

bool qxGeometryAttr2::configurePrimitive(Gfx::QX_GFX_DRAW type, unsigned int numPrims, unsigned int offset,
                                         unsigned int primOffset)
{
    return configurePrimitiveOf(this, k_stripLengths, type, numPrims, offset, primOffset);
}

unsigned int qxGeometryAttr2::getVertexCount() const
{
    // Gives 0 without a vertex array, which makes the indexed count in getNumVerts 0 as well.
    return _vertexArray ? _vertexArray->getVertexCount(0) : 0;
}

unsigned int qxGeometryAttr2::getNumVerts() const
{
    return getInternalNumVerts(getVertexCount(), _indexArray, _stripLengths, (Gfx::QX_GFX_DRAW)_primType,
                               _numPrims, _offset, _primOffset);
}

} // namespace Qon::Attrs
