/*
 * Declares a string table whose buffer and index are both lists: the capacity setters record
 * sizes, activate applies them, and append answers a position that get and next accept.
 */
#pragma once

#include "engine/core/qxDataList.h"

namespace Qon::Core
{

// Strings stored end to end in one character buffer, each named by the byte position where it
// starts, with an optional open-addressing hash index of positions.
class qxStringTable : public qxObject
{
    QX_DECLARE_CLASS(qxStringTable)
public:
    qxStringTable() {}

    // append, rehash and find share this slot choice, so an override changes entry and lookup
    // alike; an index filled earlier needs a rehash.
    virtual int hash(const char* text) const;
    virtual bool addHashString(const char* text, int position);
    virtual void rehash(int hashCapacity);

    void setCapacity(int bytes) { _capacity = bytes; }
    int getCapacity() const { return _capacity; }
    void setHashCapacity(int slots) { _hashCapacity = slots; }
    int getHashCapacity() const { return _hashCapacity; }
    void activate();
    void deactivate();
    bool isActive() const { return _strings && _strings->getCapacity() > 0; }
    int append(const char* text);
    int appendUnique(const char* text);
    int find(const char* text) const;
    const char* get(int position) const;
    int next(int position) const;
    int getCount() const;
    // Counts strings, not bytes, and can only shorten the table.
    qxResult setCount(int n);
    qxResult reset();
    int getByteCount() const { return _strings ? _strings->getCount() : 0; }

    static void dazRegisterInitialize();
    static inline qxMetaField* k_capacity = nullptr;
    static inline qxMetaField* k_hashCapacity = nullptr;
    static inline qxMetaField* k_strings = nullptr;
    static inline qxMetaField* k_hashIndex = nullptr;

    // Requested sizes in bytes and slots; the lists hold the real ones.
    int _capacity;
    int _hashCapacity;
    qxCharList* _strings;
    qxIntList* _hashIndex;

private:
    // Reads through _strings without a null test, unlike getByteCount.
    const char* bytes() const { return static_cast<const char*>(_strings->getData()); }
};

} // namespace Qon::Core
