// Byte blocks held by memory-reference fields of the graphics objects (pixels, vertices, indices).
#pragma once

namespace Qon::Core
{
class qxObject;
class qxMetaField;
} // namespace Qon::Core

namespace Qon::Gfx
{

// Largest block a graphics object allocates: sizes come from callers and files, never trusted.
constexpr unsigned long long kMaxGfxBlockBytes = 1ull << 30;

// Gives the byte-block field `field` of `obj` a block of newBytes (from obj's pool), keeping the
// first min(oldBytes, newBytes) bytes and zeroing the rest (left as they come when the caller writes
// them all itself: zeroing a large block touches every page of it once more); the old block is
// freed. newBytes 0 frees the block. False, with the old block kept, when the size is too large or
// memory runs out.
bool qxGfxResizeBlock(Core::qxObject* obj, Core::qxMetaField* field, unsigned long long oldBytes,
                      unsigned long long newBytes, bool zeroRest = true);

// The block of a byte-block field, or null.
unsigned char* qxGfxBlock(const Core::qxObject* obj, Core::qxMetaField* field);

// Declares a byte-block field: elements are unsigned chars, freed with the object.
void qxGfxDeclareByteBlock(Core::qxMetaField* field);

} // namespace Qon::Gfx
