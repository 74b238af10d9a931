/*
 * Keeps vertices interleaved in one memory block whose layout is derived from a format code, and
 * gives typed access to each component. An array can also be a view of another one with its
 * normals turned round: it then holds a counted reference to the source and no vertices, until
 * ownVertices makes a real copy. Getters for the other components and for normals read through the
 * view, while writes, configure, raw data access and saving turn it into a copy first. Changes to
 * the vertices are paired with a call to commit.
 */
#include "engine/gfx/qxVertexArray.h"

#include <algorithm>
#include <cstring>

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxArrayBuffers.h"
#include "engine/gfx/qxGfxMemory.h"
#include "engine/gfx/qxGfxRegister.h"

namespace Qon::Gfx
{

// qxVertexArray2 derives from qxVertexArray and adds no declared fields, hence its null
// initializer.
QX_IMPLEMENT_GFX_CLASS(qxVertexArray, Core::qxObject, &qxVertexArray::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_GFX_CLASS(qxVertexArray2, qxVertexArray, nullptr, nullptr, nullptr)

void qxVertexArray::dazRegisterInitialize()
{
    using namespace Core;
    // The mirror source is not among the declared fields, so a view has to become a copy before it
    // is written to a file.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxVertexArray, _format, qxUnsignedIntMetaField),
        QX_FIELD(qxVertexArray, _count, qxUnsignedIntMetaField),
        QX_FIELD(qxVertexArray, _flags, qxUnsignedIntMetaField),
        QX_FIELD(qxVertexArray, _data, qxMemoryRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    qxGfxDeclareByteBlock(declared.field(3));
    declared.complete();
}

// ---- Layout

qxVertexLayout::qxVertexLayout(qxVertexFormat f) : format(f)
{
    // Hands out the next free offset and moves the stride on, or gives -1 for an absent component.
    // Positions, packed normals and colors land at 0, 12 and 16 with a stride of 20. The order of
    // the calls below is therefore the memory order, and changing it changes how existing blocks
    // are read.
    auto take = [this](bool present, int bytes)
    {
        if (!present)
            return -1;
        int at = stride;
        stride += bytes;
        return at;
    };
    position = take(f.hasPositions(), 12);
    normal = take(f.hasNormals(), f.hasPackedNormals() ? 4 : 12);
    color = take(f.hasColors(), 4);
    blendWeights = take(f.getBlendWeightCount() > 0, 4 * (int)f.getBlendWeightCount());
    // Blend indices are bytes; the next component starts on a 4-byte boundary.
    blendIndices = take(f.getBlendIndexCount() > 0, ((int)f.getBlendIndexCount() + 3) & ~3);
    texCoords = take(f.getTextureCoordSetCount() > 0,
                     4 * (int)(f.getTextureCoordSize() * f.getTextureCoordSetCount()));
    extra = take(f.getExtraCount() > 0, 4 * (int)f.getExtraCount());
    binormal = take(f.hasBinormals(), 12);
    tangent = take(f.hasTangents(), 12);
}

// Gives the byte offset within a vertex, or -1 when the format lacks the component. Repeated
// components check set first, because adding to a missing component's -1 would look like a real
// offset. Single components ignore set.
int qxVertexLayout::offsetOf(int component, unsigned int set) const
{
    switch (component)
    {
    case QX_GFX_VERTEX_COMPONENT_POSITION:
        return position;
    case QX_GFX_VERTEX_COMPONENT_NORMAL:
        return normal;
    case QX_GFX_VERTEX_COMPONENT_COLOR:
        return color;
    // With texture coordinates at 16 and two floats per set, set 1 is at 16 + 4 * 2 = 24.
    case QX_GFX_VERTEX_COMPONENT_TEXCOORD:
        return set < format.getTextureCoordSetCount()
                   ? texCoords + 4 * (int)(format.getTextureCoordSize() * set)
                   : -1;
    case QX_GFX_VERTEX_COMPONENT_BLEND_WEIGHT:
        return set < format.getBlendWeightCount() ? blendWeights + 4 * (int)set : -1;
    case QX_GFX_VERTEX_COMPONENT_BLEND_INDEX:
        return set < format.getBlendIndexCount() ? blendIndices + (int)set : -1;
    case QX_GFX_VERTEX_COMPONENT_EXTRA:
        return extra;
    case QX_GFX_VERTEX_COMPONENT_BINORMAL:
        return binormal;
    case QX_GFX_VERTEX_COMPONENT_TANGENT:
        return tangent;
    }
    return -1;
}

// Single components count as 1 even if the format lacks them, so loops over sets visit them once
// and leave it to offsetOf to tell whether they exist.
unsigned int qxVertexLayout::setCount(int component, qxVertexFormat format)
{
    switch (component)
    {
    case QX_GFX_VERTEX_COMPONENT_TEXCOORD:
        return format.getTextureCoordSetCount();
    case QX_GFX_VERTEX_COMPONENT_BLEND_WEIGHT:
        return format.getBlendWeightCount();
    case QX_GFX_VERTEX_COMPONENT_BLEND_INDEX:
        return format.getBlendIndexCount();
    }
    return 1;
}

// Bytes of one set of a component. The extra values are the exception: they count as one element,
// however many there are. Callers compare these sizes before copying bytes between formats.
int qxVertexLayout::elementSize(int component, qxVertexFormat format)
{
    switch (component)
    {
    case QX_GFX_VERTEX_COMPONENT_NORMAL:
        return format.hasPackedNormals() ? 4 : 12;
    case QX_GFX_VERTEX_COMPONENT_POSITION:
    case QX_GFX_VERTEX_COMPONENT_BINORMAL:
    case QX_GFX_VERTEX_COMPONENT_TANGENT:
        return 12;
    case QX_GFX_VERTEX_COMPONENT_COLOR:
    case QX_GFX_VERTEX_COMPONENT_BLEND_WEIGHT:
        return 4;
    case QX_GFX_VERTEX_COMPONENT_TEXCOORD:
        return 4 * (int)format.getTextureCoordSize();
    case QX_GFX_VERTEX_COMPONENT_BLEND_INDEX:
        return 1;
    case QX_GFX_VERTEX_COMPONENT_EXTRA:
        return 4 * (int)format.getExtraCount();
    }
    return 0;
}

// ---- Packed normals

bool qxNormalPacksExactly(const float normal[3])
{
    // These three values become 0, 127 and -127 and unpack to the same floats. Other values are
    // reported as inexact, even where the rounding error would be small.
    for (int k = 0; k < 3; ++k)
        if (normal[k] != 0.0f && normal[k] != 1.0f && normal[k] != -1.0f)
            return false;
    return true;
}

void qxPackNormal(const float normal[3], unsigned char packed[4])
{
    for (int k = 0; k < 3; ++k)
    {
        // Rounded to the nearest step; not-a-number packs as 0.
        const float scaled = std::clamp(normal[k] * 127.0f, -127.0f, 127.0f);
        // The cast cuts towards zero, so half a step is added away from zero first: 0.5 gives
        // 63.5, then 64, and unpacks to about 0.504. The extremes reach 127.5 and are cut to 127,
        // which fits the byte.
        const auto c =
            (signed char)(scaled == scaled ? (scaled < 0.0f ? scaled - 0.5f : scaled + 0.5f) : 0.0f);
        std::memcpy(packed + k, &c, 1);
    }
    packed[3] = 0;
}

void qxUnpackNormal(const unsigned char packed[4], float normal[3])
{
    for (int k = 0; k < 3; ++k)
    {
        signed char c;
        std::memcpy(&c, packed + k, 1);
        // A byte of -128 would give slightly less than -1, so it is held at -1.
        normal[k] = std::max(-1.0f, (float)c / 127.0f);
    }
}

namespace
{
// One vertex's normal moved between layouts of either kind.
void moveNormal(const unsigned char* from, bool fromPacked, unsigned char* to, bool toPacked)
{
    // Goes through floats even from packed to packed. The bytes come back unchanged except -128,
    // which returns as -127.
    float n[3];
    if (fromPacked)
        qxUnpackNormal(from, n);
    else
        std::memcpy(n, from, sizeof n);
    if (toPacked)
        qxPackNormal(n, to);
    else
        std::memcpy(to, n, sizeof n);
}
} // namespace

// ---- The array

void qxVertexArray::postFileRead()
{
    Core::qxObject::postFileRead();
    // The count and the data are read as separate fields and may disagree, so the count is cut to
    // the whole vertices held: a stride of 20 and 100 bytes allow 5, even if the file says 8. A
    // missing block or a stride of 0 gives 0.
    const unsigned long long stride = (unsigned long long)getStride();
    const Core::qxMemory* block = static_cast<Core::qxMemoryRefMetaField*>(k_data)->get(this);
    const unsigned long long held = block && stride ? block->getSize() / stride : 0;
    if (_count > held)
        _count = (unsigned int)held;
}

void qxVertexArray::preWrite()
{
    // Has to come before the base class's part, since a view has no vertices in its fields yet.
    ownVertices();
    Core::qxObject::preWrite();
}

void qxVertexArray::userDestruct()
{
    // Gives back the counted reference to the source, which the field system does not know about.
    endMirror();
    qxReleaseArrayBuffers(_buffers);
    Core::qxObject::userDestruct();
}

void qxVertexArray::userCopyDeep(const Core::qxObject* source)
{
    // A view held from before would hide the copied vertices, because reads go to the source while
    // it is set.
    endMirror();
    Core::qxObject::userCopyDeep(source);
    copyView(source);
    commit();
}

void qxVertexArray::userCopyShallow(const Core::qxObject* source)
{
    endMirror();
    Core::qxObject::userCopyShallow(source);
    copyView(source);
    commit();
}

void qxVertexArray::copyView(const Core::qxObject* source)
{
    // The fields copied hold no vertices where the source is a view: the copy makes them.
    const auto* view = static_cast<const qxVertexArray*>(source);
    if (view && view->_mirrorSource)
    {
        // Views the same source for a moment, then copies from it at once, so the result holds its
        // own vertices with the normals already turned.
        mirrorNormalsOf(view->_mirrorSource);
        ownVertices();
    }
}

void qxVertexArray::mirrorNormalsOf(qxVertexArray* source)
{
    // A view of itself would send element and getNormal round in circles.
    if (source == this)
        return;
    // Counted before the old source is released: if both are the same object, releasing first
    // could destroy it.
    if (source)
        source->ref();
    endMirror();
    qxGfxResizeBlock(this, k_data, 0, 0);
    _mirrorSource = source;
    // These are a snapshot that lets the view answer for its format and count; ownVertices takes
    // them afresh from the source. A null source leaves an empty array.
    _format = source ? source->_format : 0;
    _count = source ? source->_count : 0;
    _flags = source ? source->_flags : 0;
    commit();
}

const qxVertexArray* qxVertexArray::getNormalMirrorSource() const
{
    return _mirrorSource;
}

void qxVertexArray::endMirror() const
{
    if (qxVertexArray* source = _mirrorSource)
    {
        // Cleared before the release, so code that runs because of it no longer finds a view here.
        _mirrorSource = nullptr;
        source->release();
    }
}

void qxVertexArray::ownVertices() const
{
    const qxVertexArray* source = _mirrorSource;
    if (!source)
        return;
    // Const readers come here too. The values they see stay the same; what changes is where they
    // are stored.
    auto* self = const_cast<qxVertexArray*>(this);
    // The source as it is now, which may have changed since the view was made (and made its own
    // copy first where it is a view as well).
    const unsigned char* from = source->getData();
    // Taken after getData, which may have made the source its own copy and so updated its format
    // and count.
    const qxVertexLayout layout{qxVertexFormat(source->_format)};
    const unsigned long long bytes = (unsigned long long)source->_count * (unsigned long long)layout.stride;
    self->_format = source->_format;
    self->_flags = source->_flags;
    // Failure leaves an empty array, and the view ends all the same, so later calls do not try the
    // copy again.
    if (!from || !qxGfxResizeBlock(self, k_data, 0, bytes, false))
    {
        self->_count = 0;
        endMirror();
        self->commit();
        return;
    }
    self->_count = source->_count;
    // Fetched with qxGfxBlock because getData would call back into this method while _mirrorSource
    // is still set.
    unsigned char* to = qxGfxBlock(self, k_data);
    std::memcpy(to, from, (size_t)bytes);
    // Packed normals are signed bytes, so they can be negated in place without unpacking. Values
    // made by qxPackNormal lie within -127 to 127, where the negation is exact.
    if (layout.normal >= 0 && layout.format.hasPackedNormals())
    {
        for (unsigned int v = 0; v < _count; ++v)
        {
            unsigned char* at = to + (size_t)v * (size_t)layout.stride + layout.normal;
            for (int k = 0; k < 3; ++k)
            {
                signed char c;
                std::memcpy(&c, at + k, 1);
                c = (signed char)-c;
                std::memcpy(at + k, &c, 1);
            }
        }
    }
    else if (layout.normal >= 0)
    {
        for (unsigned int v = 0; v < _count; ++v)
        {
            float n[3];
            unsigned char* at = to + (size_t)v * (size_t)layout.stride + layout.normal;
            std::memcpy(n, at, sizeof n);
            n[0] = -n[0];
            n[1] = -n[1];
            n[2] = -n[2];
            std::memcpy(at, n, sizeof n);
        }
    }
    // The source is released only now, because the bytes copied above belong to it.
    endMirror();
    self->commit();
}

void qxVertexArray::reset()
{
    // The vertices stay in the block; what goes is the array buffers.
    qxReleaseArrayBuffers(_buffers);
}

int qxVertexArray::configure(unsigned int format, unsigned int count, unsigned int flags, qxVisualContext*)
{
    // Configure keeps existing vertices, so a view needs real ones before they can be resized or
    // moved.
    ownVertices();
    const qxVertexLayout oldLayout{qxVertexFormat(_format)}, newLayout{qxVertexFormat(format)};
    // Worked out in 64 bits so the limit check sees the true size: 200,000,000 vertices of 32
    // bytes are 6.4 billion, which would wrap in 32 bits.
    const unsigned long long newBytes = (unsigned long long)count * (unsigned long long)newLayout.stride;
    if (newBytes > kMaxGfxBlockBytes)
        return 0;
    const unsigned long long oldBytes = (unsigned long long)_count * (unsigned long long)oldLayout.stride;
    // In the same format no component changes its place within a vertex, so resizing is enough,
    // and a failure leaves format and count alone.
    if (format == _format)
    {
        if (!qxGfxResizeBlock(this, k_data, oldBytes, newBytes))
            return 0;
    }
    else
    {
        // Move each shared component into the new layout.
        unsigned char* old = getData();
        unsigned char* kept = nullptr;
        if (old && oldBytes)
        {
            // The block is emptied before it is sized for the new layout, so the old vertices have
            // to wait in a copy. Without old vertices kept stays null and the loop below is
            // skipped.
            kept = new unsigned char[(size_t)oldBytes];
            std::memcpy(kept, old, (size_t)oldBytes);
        }
        if (!qxGfxResizeBlock(this, k_data, 0, 0) || !qxGfxResizeBlock(this, k_data, 0, newBytes))
        {
            delete[] kept;
            // The old block is gone by now, so the count must not promise vertices.
            _count = 0;
            return 0;
        }
        unsigned char* fresh = getData();
        // Growing from 4 to 10 vertices moves 4, and shrinking from 10 to 4 moves 4 as well.
        const unsigned int common = std::min(count, _count);
        for (int component = 0; kept && component <= QX_GFX_VERTEX_COMPONENT_TANGENT; ++component)
        {
            // Sets are counted in the new format. Going from two texture coordinate sets to one
            // drops the second; going the other way, the old layout answers -1 for the second and
            // it is skipped.
            for (unsigned int set = 0; set < qxVertexLayout::setCount(component, qxVertexFormat(format));
                 ++set)
            {
                int from = oldLayout.offsetOf(component, set), to = newLayout.offsetOf(component, set);
                // Normals are handled apart because packed and float ones differ in size and have
                // to be converted, where a byte copy would not do.
                if (from >= 0 && to >= 0 && component == QX_GFX_VERTEX_COMPONENT_NORMAL)
                {
                    for (unsigned int v = 0; v < common; ++v)
                        moveNormal(
                            kept + (size_t)v * oldLayout.stride + from, oldLayout.format.hasPackedNormals(),
                            fresh + (size_t)v * newLayout.stride + to, newLayout.format.hasPackedNormals());
                    continue;
                }
                // A component whose element size changed is not carried over, for example texture
                // coordinates going from two floats to three.
                if (from < 0 || to < 0 ||
                    qxVertexLayout::elementSize(component, qxVertexFormat(format)) !=
                        qxVertexLayout::elementSize(component, qxVertexFormat(_format)))
                    continue;
                const int size = qxVertexLayout::elementSize(component, qxVertexFormat(format));
                for (unsigned int v = 0; v < common; ++v)
                    std::memcpy(fresh + (size_t)v * newLayout.stride + to,
                                kept + (size_t)v * oldLayout.stride + from, (size_t)size);
            }
        }
        delete[] kept;
    }
    // Set after the move, which still needs the old _format and _count.
    _format = format;
    _count = count;
    _flags = flags;
    commit();
    return 1;
}

// For callers about to write every vertex: the old contents are dropped, so nothing is moved
// between layouts and a view is ended without copying its source.
int qxVertexArray::configureForWriting(unsigned int format, unsigned int count, unsigned int flags)
{
    endMirror();
    const unsigned long long bytes =
        (unsigned long long)count * (unsigned long long)qxVertexLayout(qxVertexFormat(format)).stride;
    if (bytes > kMaxGfxBlockBytes)
        return 0;
    if (!qxGfxResizeBlock(this, k_data, 0, 0) || !qxGfxResizeBlock(this, k_data, 0, bytes, false))
    {
        // The first resize may already have emptied the block, so the old count no longer holds.
        _count = 0;
        return 0;
    }
    _format = format;
    _count = count;
    _flags = flags;
    commit();
    return 1;
}

int qxVertexArray::getStride() const
{
    return qxVertexLayout(qxVertexFormat(_format)).stride;
}

const unsigned char* qxVertexArray::getData() const
{
    // Raw access exposes normals as stored, so a view must first have its own turned ones. The
    // pointer is good until the block is next resized.
    ownVertices();
    return qxGfxBlock(this, k_data);
}

unsigned char* qxVertexArray::getData()
{
    ownVertices();
    return qxGfxBlock(this, k_data);
}

unsigned char* qxVertexArray::element(unsigned int i, int component, unsigned int set) const
{
    // A view reads every component but the normals from its source; everything else makes its copy.
    if (_mirrorSource && component != QX_GFX_VERTEX_COMPONENT_NORMAL)
        return _mirrorSource->element(i, component, set);
    ownVertices();
    // Checked after ownVertices, which can change _count.
    if (i >= _count)
        return nullptr;
    qxVertexLayout layout{qxVertexFormat(_format)};
    int offset = layout.offsetOf(component, set);
    unsigned char* data = qxGfxBlock(this, k_data);
    if (offset < 0 || !data)
        return nullptr;
    // With a stride of 20, the normal at offset 12 of vertex 3 is at byte 72.
    return data + (size_t)i * layout.stride + offset;
}

unsigned char* qxVertexArray::written(unsigned int i, int component, unsigned int set)
{
    // Without its own copy, element would hand back the source's bytes and the setter would change
    // the source.
    ownVertices();
    commit();
    return element(i, component, set);
}

namespace
{
// A null address means a missing vertex or component, so the setters quietly do nothing and the
// getters return false.
template <class T> void put(unsigned char* at, const T& value)
{
    if (at)
        std::memcpy(at, &value, sizeof value);
}
template <class T> bool get(const unsigned char* at, T& value)
{
    if (!at)
        return false;
    std::memcpy(&value, at, sizeof value);
    return true;
}
} // namespace

void qxVertexArray::setPosition(unsigned int i, const Math::qxVec3f& p)
{
    put(written(i, QX_GFX_VERTEX_COMPONENT_POSITION, 0), p);
}
bool qxVertexArray::getPosition(unsigned int i, Math::qxVec3f& p) const
{
    return get(element(i, QX_GFX_VERTEX_COMPONENT_POSITION, 0), p);
}
void qxVertexArray::setNormal(unsigned int i, const Math::qxVec3f& n)
{
    // Converts by the stored kind, so callers pass float normals either way.
    unsigned char* at = written(i, QX_GFX_VERTEX_COMPONENT_NORMAL, 0);
    if (at && qxVertexFormat(_format).hasPackedNormals())
        moveNormal(reinterpret_cast<const unsigned char*>(&n), false, at, true);
    else
        put(at, n);
}
bool qxVertexArray::getNormal(unsigned int i, Math::qxVec3f& n) const
{
    // Turned on reading, so the view follows later changes to the source. A view of a view turns
    // twice and shows the original direction.
    if (_mirrorSource)
    {
        Math::qxVec3f shown;
        if (!_mirrorSource->getNormal(i, shown))
            return false;
        n = Math::qxVec3f(-shown.x, -shown.y, -shown.z);
        return true;
    }
    const unsigned char* at = element(i, QX_GFX_VERTEX_COMPONENT_NORMAL, 0);
    if (at && qxVertexFormat(_format).hasPackedNormals())
    {
        moveNormal(at, true, reinterpret_cast<unsigned char*>(&n), false);
        return true;
    }
    return get(at, n);
}
void qxVertexArray::setColor(unsigned int i, unsigned int packed)
{
    put(written(i, QX_GFX_VERTEX_COMPONENT_COLOR, 0), packed);
}
bool qxVertexArray::getColor(unsigned int i, unsigned int& packed) const
{
    return get(element(i, QX_GFX_VERTEX_COMPONENT_COLOR, 0), packed);
}
void qxVertexArray::setTextureCoord(unsigned int i, unsigned int set, const Math::qxVec2f& uv)
{
    put(written(i, QX_GFX_VERTEX_COMPONENT_TEXCOORD, set), uv);
}
bool qxVertexArray::getTextureCoord(unsigned int i, unsigned int set, Math::qxVec2f& uv) const
{
    return get(element(i, QX_GFX_VERTEX_COMPONENT_TEXCOORD, set), uv);
}
void qxVertexArray::setTextureCoord4(unsigned int i, unsigned int set, const Math::qxVec4f& stq)
{
    // Copies just as many of the four floats as the format has per set.
    if (unsigned char* at = written(i, QX_GFX_VERTEX_COMPONENT_TEXCOORD, set))
        std::memcpy(at, &stq, sizeof(float) * qxVertexFormat(_format).getTextureCoordSize());
}
bool qxVertexArray::getTextureCoord4(unsigned int i, unsigned int set, Math::qxVec4f& stq) const
{
    const unsigned char* at = element(i, QX_GFX_VERTEX_COMPONENT_TEXCOORD, set);
    if (!at)
        return false;
    // Fills what the format does not store: (0.5, 0.25) in a two-float set is read as (0.5, 0.25,
    // 0, 1).
    stq = Math::qxVec4f(0.0f, 0.0f, 0.0f, 1.0f);
    std::memcpy(&stq, at, sizeof(float) * qxVertexFormat(_format).getTextureCoordSize());
    return true;
}
void qxVertexArray::setBlendWeight(unsigned int i, unsigned int j, float w)
{
    put(written(i, QX_GFX_VERTEX_COMPONENT_BLEND_WEIGHT, j), w);
}
bool qxVertexArray::getBlendWeight(unsigned int i, unsigned int j, float& w) const
{
    return get(element(i, QX_GFX_VERTEX_COMPONENT_BLEND_WEIGHT, j), w);
}
void qxVertexArray::setBlendIndex(unsigned int i, unsigned int j, unsigned char index)
{
    put(written(i, QX_GFX_VERTEX_COMPONENT_BLEND_INDEX, j), index);
}
bool qxVertexArray::getBlendIndex(unsigned int i, unsigned int j, unsigned char& index) const
{
    return get(element(i, QX_GFX_VERTEX_COMPONENT_BLEND_INDEX, j), index);
}
void qxVertexArray::setExtra(unsigned int i, const float* values)
{
    // The caller's buffer must hold as many floats as the format has extra values, since they are
    // copied in one go.
    unsigned char* at = written(i, QX_GFX_VERTEX_COMPONENT_EXTRA, 0);
    if (at && values)
        std::memcpy(at, values, 4 * qxVertexFormat(_format).getExtraCount());
}
bool qxVertexArray::getExtra(unsigned int i, float* values) const
{
    const unsigned char* at = element(i, QX_GFX_VERTEX_COMPONENT_EXTRA, 0);
    if (!at || !values)
        return false;
    std::memcpy(values, at, 4 * qxVertexFormat(_format).getExtraCount());
    return true;
}
void qxVertexArray::setBinormal(unsigned int i, const Math::qxVec3f& b)
{
    put(written(i, QX_GFX_VERTEX_COMPONENT_BINORMAL, 0), b);
}
bool qxVertexArray::getBinormal(unsigned int i, Math::qxVec3f& b) const
{
    return get(element(i, QX_GFX_VERTEX_COMPONENT_BINORMAL, 0), b);
}
void qxVertexArray::setTangent(unsigned int i, const Math::qxVec3f& t)
{
    put(written(i, QX_GFX_VERTEX_COMPONENT_TANGENT, 0), t);
}
bool qxVertexArray::getTangent(unsigned int i, Math::qxVec3f& t) const
{
    return get(element(i, QX_GFX_VERTEX_COMPONENT_TANGENT, 0), t);
}

qxResult qxVertexArray::lock(qxComponentEditInfo* info)
{
    ownVertices();
    if (!info || info->_first >= _count)
        return Qon::kFailure;
    // The caller gets raw memory and expects floats, so packed normals are unpacked for good
    // before the edit. This changes the stride and the block, which is why the address and stride
    // are taken afterwards.
    if (info->_component == QX_GFX_VERTEX_COMPONENT_NORMAL && qxVertexFormat(_format).hasPackedNormals() &&
        !configure(_format & ~qxVertexFormat::kPackedNormals, _count, _flags, nullptr))
        return Qon::kFailure;
    unsigned char* at = element(info->_first, info->_component, info->_set);
    if (!at)
        return Qon::kFailure;
    const unsigned int left = _count - info->_first;
    // A count of 0 means up to the end. With 10 vertices and first 4, both 0 and 9 become 6.
    if (info->_count == 0 || info->_count > left)
        info->_count = left;
    info->_data = at;
    info->_stride = (unsigned int)getStride();
    return Qon::kSuccess;
}

void qxVertexArray::unlock(qxComponentEditInfo* info, int readOnly)
{
    if (!info)
        return;
    // The edit pointer is cleared, and commit is left out for a read-only edit, which changed
    // nothing.
    info->_data = nullptr;
    if (!readOnly)
        commit();
}

void qxVertexArray::copyVertex(qxVertexArray* dst, unsigned int dstIndex, const qxVertexArray* src,
                               unsigned int srcIndex, const qxVertexFormat& format)
{
    if (!dst || !src)
        return;
    // The format argument chooses which components to copy. Those missing in either array are
    // skipped, so the destination keeps its own values there.
    for (int component = 0; component <= QX_GFX_VERTEX_COMPONENT_TANGENT; ++component)
    {
        for (unsigned int set = 0; set < qxVertexLayout::setCount(component, format); ++set)
        {
            if (qxVertexLayout(format).offsetOf(component, set) < 0)
                continue;
            if (component == QX_GFX_VERTEX_COMPONENT_NORMAL)
            {
                // Read and written as floats, so the two arrays may store normals differently and
                // a view gives its turned ones.
                Math::qxVec3f n;
                if (src->getNormal(srcIndex, n) && dst->element(dstIndex, component, set))
                    dst->setNormal(dstIndex, n);
                continue;
            }
            const int size = qxVertexLayout::elementSize(component, format);
            // The size must agree in all three formats, or the byte copy would run into a
            // neighbouring component.
            if (size != qxVertexLayout::elementSize(component, dst->getVertexFormat()) ||
                size != qxVertexLayout::elementSize(component, src->getVertexFormat()))
                continue;
            // The destination comes first because written may make a view copy its source, which
            // can move blocks; an address in the other array taken earlier could be stale by then.
            unsigned char* to = dst->written(dstIndex, component, set);
            const unsigned char* from = src->element(srcIndex, component, set);
            if (to && from)
                std::memcpy(to, from, (size_t)size);
        }
    }
}

const unsigned char* qxVertexArray2::findVertexData(int kind, unsigned int set) const
{
    // Kinds are the component codes plus one, so a kind of 0 matches no component.
    const int component = kind - 1;
    if (component < QX_GFX_VERTEX_COMPONENT_POSITION || component > QX_GFX_VERTEX_COMPONENT_TANGENT ||
        _count == 0 || !getData())
        return nullptr;
    // The repeated components count their elements in the format; the single ones have set 0 only.
    if (set >= qxVertexLayout::setCount(component, getVertexFormat()))
        return nullptr;
    // Points at the component in the first vertex; the following ones are getStride bytes apart.
    const int offset = qxVertexLayout(getVertexFormat()).offsetOf(component, set);
    return offset < 0 ? nullptr : getData() + offset;
}

} // namespace Qon::Gfx
