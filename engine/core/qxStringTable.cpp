/*
 * Appends zero-terminated strings to one growing byte buffer and finds them again by byte
 * position. activate applies the recorded capacities and enters strings already present in the
 * index; append then extends the buffer and the index, and find uses the index when it has slots
 * or scans the buffer when it has none. Positions rather than pointers are kept, so they stay
 * valid when the buffer moves.
 */
#include "engine/core/qxStringTable.h"

#include <cstring>

#include "engine/core/qxDataList.h"
#include "engine/core/qxHashSlots.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Core
{

qxMetaField* qxStringTable::k_capacity = nullptr;
qxMetaField* qxStringTable::k_hashCapacity = nullptr;
qxMetaField* qxStringTable::k_strings = nullptr;
qxMetaField* qxStringTable::k_hashIndex = nullptr;

static const qxVoidFunction qxStringTable_regDependents[] = {&qxCharList::dazRegister,
                                                             &qxIntList::dazRegister, nullptr};
QX_IMPLEMENT_CLASS(qxStringTable, qxObject, &qxStringTable::dazRegisterInitialize, nullptr,
                   qxStringTable_regDependents)

void qxStringTable::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxStringTable, _capacity, qxIntMetaField),
        QX_FIELD(qxStringTable, _hashCapacity, qxIntMetaField),
        QX_FIELD(qxStringTable, _strings, qxObjectRefMetaField),
        QX_FIELD(qxStringTable, _hashIndex, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // The numbers are places in fields: 2 is _strings, 3 is _hashIndex.
    declared.declareReferences(
        {{2, qxCharList::getClassTypeSafe(), true}, {3, qxIntList::getClassTypeSafe(), false}});
    declared.complete();
}

int qxStringTable::hash(const char* text) const
{
    int slots = _hashIndex ? _hashIndex->getCount() : 0;
    if (!text || slots <= 0)
        return 0;
    unsigned int h = 0;
    // Unsigned arithmetic wraps, and the signed char cast gives bytes from 128 up the same value
    // whether plain char is signed or not. For "ab" h becomes 97, then 97 ^ (3104 + 24 + 98) =
    // 3323; with 100 slots the answer is 23.
    for (const char* p = text; *p; ++p)
        h ^= (h << 5) + (h >> 2) + (unsigned int)(int)(signed char)*p;
    return (int)(h % (unsigned int)slots);
}

bool qxStringTable::addHashString(const char* text, int position)
{
    return qxHashSlots::enter(this, _hashIndex, hash(text), position);
}

void qxStringTable::rehash(int hashCapacity)
{
    _hashCapacity = hashCapacity;
    if (!qxHashSlots::readyIndex(this, k_hashIndex, _hashIndex, hashCapacity))
        return;
    int count = getByteCount();
    // Steps over each text and its zero: "ab" and "c" fill five bytes, so 0 and 3 are entered and
    // 5 ends the loop.
    for (int position = 0; position < count;)
    {
        const char* text = bytes() + position;
        if (!addHashString(text, position))
            return;
        position += (int)std::strlen(text) + 1;
    }
}

void qxStringTable::activate()
{
    _strings->setCapacity(_capacity, 1);
    rehash(_hashCapacity);
}

// The counts go with the buffers, so that nothing reads a buffer that is gone.
void qxStringTable::deactivate()
{
    _strings->setCapacity(0, 1);
    _strings->_count = 0;
    if (_hashIndex)
    {
        _hashIndex->setCapacity(0, 4);
        _hashIndex->_count = 0;
    }
}

int qxStringTable::append(const char* text)
{
    if (!text)
        return -1;
    int position = getByteCount();
    int length = (int)std::strlen(text) + 1;
    static_cast<qxDataList*>(_strings)->append(length, text, 1);
    // Without memory the count has not grown by the full length, and the index is left alone.
    if (getByteCount() != position + length)
        return -1;
    if (_hashIndex && _hashIndex->getCount() > 0)
        addHashString(text, position);
    return position;
}

int qxStringTable::appendUnique(const char* text)
{
    int position = find(text);
    return position >= 0 ? position : append(text);
}

int qxStringTable::find(const char* text) const
{
    if (!text)
        return -1;
    int count = getByteCount();
    int n = _hashIndex ? _hashIndex->getCount() : 0;
    if (n > 0)
    {
        // A table shortened by setCount keeps its index: positions past the end are stale.
        return qxHashSlots::find(_hashIndex, hash(text),
                                 [&](int position)
                                 { return position < count && std::strcmp(bytes() + position, text) == 0; });
    }
    // Only starts of strings are compared, so "b" is not found inside "ab".
    for (int position = 0; position < count; position += (int)std::strlen(bytes() + position) + 1)
        if (std::strcmp(bytes() + position, text) == 0)
            return position;
    return -1;
}

const char* qxStringTable::get(int position) const
{
    if (position < 0 || position >= getByteCount() || !_strings->getData())
        return nullptr;
    // A start is 0 or follows a zero byte: with "ab" and "c" stored, 3 is valid and 1 answers
    // null.
    if (position > 0 && bytes()[position - 1] != 0)
        return nullptr;
    return bytes() + position;
}

int qxStringTable::next(int position) const
{
    int count = getByteCount();
    if (position < 0 || !_strings->getData() || position >= count)
        return -1;
    // The search stays below count. With "ab" and "c", next(0) is 3, while next(3) computes 5,
    // which equals count, so -1 ends the walk.
    const void* end = std::memchr(bytes() + position, 0, (size_t)(count - position));
    if (!end)
        return -1;
    int following = (int)(static_cast<const char*>(end) - bytes()) + 1;
    return following < count ? following : -1;
}

int qxStringTable::getCount() const
{
    int n = 0;
    int count = getByteCount();
    for (int i = 0; i < count && _strings->getData(); ++i)
        if (bytes()[i] == 0)
            ++n;
    return n;
}

qxResult qxStringTable::setCount(int n)
{
    if (n <= 0)
        return reset();
    int count = getByteCount();
    int seen = 0;
    for (int i = 0; i < count; ++i)
        if (bytes()[i] == 0 && ++seen == n)
        {
            // Cuts just after the n-th zero, keeping n whole strings; with fewer than n stored,
            // nothing changes and the call fails.
            _strings->_count = i + 1;
            return Qon::kSuccess;
        }
    return Qon::kFailure;
}

qxResult qxStringTable::reset()
{
    // Emptied first, so that rehash finds no string to enter.
    _strings->_count = 0;
    rehash(_hashCapacity);
    return Qon::kSuccess;
}

} // namespace Qon::Core
