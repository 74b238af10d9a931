#pragma once

#include "engine/core/qxDataList.h"
#include "engine/core/qxStringTable.h"

namespace Qon::Core
{

// Maps code addresses to symbol names, sizes and source files. Each symbol is four words of
// _symbols: name position in _symbolNames (-1 none), address, size (signed), source-file position
// in _sourceFileNames (-1 none). A symbol covers its address up to and including address + size.
// The address index splits the range from _lowAddress into slots of _hashIncrement bytes.
class qxSymbolTable : public qxObject
{
    QX_DECLARE_CLASS(qxSymbolTable)
public:
    qxSymbolTable() {}

    virtual int getCount() const;
    virtual qxResult setCount(int n);
    virtual qxResult get(int index, char* name, int nameLength, unsigned int* address, int* size, char* file,
                         int fileLength) const;
    virtual int find(unsigned int address) const;
    virtual qxResult find(unsigned int address, char* name, int nameLength, unsigned int* start, int* size,
                          char* file, int fileLength, int* line) const;
    virtual int appendUnique(const char* name, unsigned int address, int size, const char* sourceFile);
    virtual int append(const char* name, unsigned int address, int size, const char* sourceFile);
    virtual int hash(unsigned int address) const;
    virtual bool addHashSymbol(unsigned int address, int size, int record);
    virtual void rehash(int slots);

    void setCapacity(int n) { _capacity = n; }
    int getCapacity() const { return _capacity; }
    void setHashCapacity(int n) { _hashCapacity = n; }
    int getHashCapacity() const { return _hashCapacity; }
    unsigned int getLowAddress() const { return _lowAddress; }
    unsigned int getHighAddress() const { return _highAddress; }
    unsigned int getHashIncrement() const { return _hashIncrement; }
    void setAddressRange(unsigned int low, unsigned int high);
    void activate();
    void deactivate();
    bool isActive() const { return _capacity != 0; }
    qxResult reset() { return setCount(0); }
    // Where the addresses of the table lie in this process (0: where the file linked them), for
    // the symbols of a program loaded at another address. Not stored: it holds for this run only.
    void setLoadBias(unsigned long long bias) { _loadBias = bias; }
    unsigned long long getLoadBias() const { return _loadBias; }

    static void dazRegisterInitialize();
    static inline qxMetaField* k_capacity = nullptr;
    static inline qxMetaField* k_hashCapacity = nullptr;
    static inline qxMetaField* k_lowAddress = nullptr;
    static inline qxMetaField* k_highAddress = nullptr;
    static inline qxMetaField* k_hashIncrement = nullptr;
    static inline qxMetaField* k_symbols = nullptr;
    static inline qxMetaField* k_hashIndex = nullptr;
    static inline qxMetaField* k_symbolNames = nullptr;
    static inline qxMetaField* k_sourceFileNames = nullptr;

    int _capacity;
    int _hashCapacity;
    unsigned int _lowAddress;
    unsigned int _highAddress;
    unsigned int _hashIncrement;
    qxUnsignedIntList* _symbols;
    qxIntList* _hashIndex;
    qxStringTable* _symbolNames;
    qxStringTable* _sourceFileNames;

private:
    unsigned long long _loadBias = 0;

    const unsigned int* record(int i) const { return _symbols->getArray() + 4 * (size_t)i; }
    bool covers(int i, unsigned int address) const;
    int slotCount() const { return _hashIndex ? _hashIndex->getCount() : 0; }
    void computeIncrement();
};

} // namespace Qon::Core
