/*
 * Maps addresses to symbols, each kept as four words in _symbols: name position, address, size and
 * file position, with the texts in two string tables. append writes the record and enters its
 * number in a hash index keyed by address; find starts at the slot of the address asked for and
 * tests candidates with covers, or scans all records when there are no slots. The address range
 * and slot count together fix how many addresses share a slot.
 */
#include "engine/core/qxSymbolTable.h"

#include <cstring>

#include "engine/core/qxDataList.h"
#include "engine/core/qxHashSlots.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxStringTable.h"

namespace Qon::Core
{

qxMetaField* qxSymbolTable::k_capacity = nullptr;
qxMetaField* qxSymbolTable::k_hashCapacity = nullptr;
qxMetaField* qxSymbolTable::k_lowAddress = nullptr;
qxMetaField* qxSymbolTable::k_highAddress = nullptr;
qxMetaField* qxSymbolTable::k_hashIncrement = nullptr;
qxMetaField* qxSymbolTable::k_symbols = nullptr;
qxMetaField* qxSymbolTable::k_hashIndex = nullptr;
qxMetaField* qxSymbolTable::k_symbolNames = nullptr;
qxMetaField* qxSymbolTable::k_sourceFileNames = nullptr;

static const qxVoidFunction qxSymbolTable_regDependents[] = {
    &qxUnsignedIntList::dazRegister, &qxIntList::dazRegister, &qxStringTable::dazRegister, nullptr};
QX_IMPLEMENT_CLASS(qxSymbolTable, qxObject, &qxSymbolTable::dazRegisterInitialize, nullptr,
                   qxSymbolTable_regDependents)

void qxSymbolTable::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxSymbolTable, _capacity, qxIntMetaField),
        QX_FIELD(qxSymbolTable, _hashCapacity, qxIntMetaField),
        QX_FIELD(qxSymbolTable, _lowAddress, qxUnsignedIntMetaField),
        QX_FIELD(qxSymbolTable, _highAddress, qxUnsignedIntMetaField),
        QX_FIELD(qxSymbolTable, _hashIncrement, qxUnsignedIntMetaField),
        QX_FIELD(qxSymbolTable, _symbols, qxObjectRefMetaField),
        QX_FIELD(qxSymbolTable, _hashIndex, qxObjectRefMetaField),
        QX_FIELD(qxSymbolTable, _symbolNames, qxObjectRefMetaField),
        QX_FIELD(qxSymbolTable, _sourceFileNames, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxUnsignedIntMetaField>(3)->setDefault(0xFFFFFFFFu);
    declared.as<qxUnsignedIntMetaField>(4)->setDefault(1u);
    declared.declareReferences({{5, qxUnsignedIntList::getClassTypeSafe(), true},
                                {6, qxIntList::getClassTypeSafe(), true},
                                {7, qxStringTable::getClassTypeSafe(), true},
                                {8, qxStringTable::getClassTypeSafe(), true}});
    declared.complete();
}

void qxSymbolTable::computeIncrement()
{
    if (_hashCapacity == 0)
    {
        _hashIncrement = 1;
        return;
    }
    unsigned int range = _highAddress - _lowAddress;
    unsigned int slots = (unsigned int)_hashCapacity;
    // Rounded up so that the slots span the range: 1000 addresses in 16 slots give 62 remainder 8,
    // hence 63 per slot.
    _hashIncrement = range / slots + (range % slots ? 1u : 0u);
}

void qxSymbolTable::setAddressRange(unsigned int low, unsigned int high)
{
    _lowAddress = low;
    _highAddress = high;
    // Symbols already in the index stay in their old slots, so the range has to be set before they
    // are entered, or rehash called afterwards.
    computeIncrement();
}

void qxSymbolTable::activate()
{
    _symbols->setCapacity(4 * _capacity, 4);
    rehash(_hashCapacity);
    // These only record sizes, so they must come before the name table's activate.
    _symbolNames->setCapacity(4 * _capacity);
    _symbolNames->setHashCapacity(_capacity);
    _symbolNames->activate();
    _sourceFileNames->setCapacity(4096);
    _sourceFileNames->setHashCapacity(256);
    _sourceFileNames->activate();
}

void qxSymbolTable::deactivate()
{
    _symbols->setCapacity(0, 4);
    _symbols->_count = 0;
    _hashIndex->setCapacity(0, 4);
    _hashIndex->_count = 0;
    _symbolNames->deactivate();
    _sourceFileNames->deactivate();
}

int qxSymbolTable::getCount() const
{
    return _symbols->getCount() / 4;
}

qxResult qxSymbolTable::setCount(int n)
{
    if (n < 0)
        return Qon::kFailure;
    _symbols->resizeAndSetCount(4 * n, 4);
    return _symbols->getCount() == 4 * n ? Qon::kSuccess : Qon::kFailure;
}

static void copyText(char* buffer, int length, const char* text)
{
    if (!buffer || length <= 0)
        return;
    std::strncpy(buffer, text ? text : "", (size_t)length);
}

qxResult qxSymbolTable::get(int index, char* name, int nameLength, unsigned int* address, int* size,
                            char* file, int fileLength) const
{
    if (index < 0 || index >= getCount())
    {
        copyText(name, nameLength, "");
        copyText(file, fileLength, "");
        if (address)
            *address = 0;
        if (size)
            *size = 0;
        return Qon::kFailure;
    }
    const unsigned int* r = record(index);
    // A symbol without a name or file holds -1 there, for which the string table answers null and
    // copyText gives an empty text.
    copyText(name, nameLength, _symbolNames->get((int)r[0]));
    copyText(file, fileLength, _sourceFileNames->get((int)r[3]));
    if (address)
        *address = r[1];
    if (size)
        *size = (int)r[2];
    return Qon::kSuccess;
}

bool qxSymbolTable::covers(int i, unsigned int address) const
{
    // Also turns away numbers left in the index after setCount shortened the table.
    if (i < 0 || i >= getCount())
        return false;
    const unsigned int* r = record(i);
    unsigned int start = r[1];
    // Size 0 counts as 1 and the end is included: a symbol at 100 with size 10 covers 100 to 110.
    // Testing address >= start first keeps the unsigned difference from wrapping.
    unsigned int extent = r[2] == 0 ? 1u : r[2];
    return address >= start && address - start <= extent;
}

int qxSymbolTable::hash(unsigned int address) const
{
    if (_hashCapacity == 0 || _hashIncrement == 0)
        return 0;
    // With low 0, 64 addresses per slot and 16 slots, 250 goes to slot 3; addresses past the range
    // wrap round by the remainder.
    return (int)(((address - _lowAddress) / _hashIncrement) % (unsigned int)_hashCapacity);
}

int qxSymbolTable::find(unsigned int address) const
{
    int n = slotCount();
    if (n <= 0)
    {
        for (int i = 0; i < getCount(); ++i)
            if (covers(i, address))
                return i;
        return -1;
    }
    const int* slots = _hashIndex->getArray();
    int start = hash(address) % n;
    bool sawEmpty = false;
    int found = qxHashSlots::find(
        _hashIndex, start, [&](int r) { return covers(r, address); }, &sawEmpty);
    if (found >= 0 || !sawEmpty)
        return found;
    // A symbol entered before a longer one can sit in the run of slots just before the start.
    int s = start - 1;
    // An address inside a symbol can hash past the slot of the symbol's start. With 64 addresses
    // per slot from 0, a symbol at 100 of size 200 is in slot 1, while 250 starts at 3; if 3 and 2
    // are empty, the walk reaches 1 and finds it. It stops at the first gap below that run and
    // does not wrap.
    while (s >= 0 && slots[s] == -1)
        --s;
    for (; s >= 0 && slots[s] != -1; --s)
        if (covers(slots[s], address))
            return slots[s];
    return -1;
}

qxResult qxSymbolTable::find(unsigned int address, char* name, int nameLength, unsigned int* start, int* size,
                             char* file, int fileLength, int* line) const
{
    // Records hold no line number, so this is 0 even on success. A miss leaves the other outputs
    // untouched, unlike get.
    if (line)
        *line = 0;
    int index = find(address);
    if (index < 0)
        return Qon::kFailure;
    return get(index, name, nameLength, start, size, file, fileLength);
}

int qxSymbolTable::append(const char* name, unsigned int address, int size, const char* sourceFile)
{
    int namePosition = name && *name ? _symbolNames->appendUnique(name) : -1;
    int filePosition = sourceFile && *sourceFile ? _sourceFileNames->appendUnique(sourceFile) : -1;
    int index = getCount();
    unsigned int words[4] = {(unsigned int)namePosition, address, (unsigned int)size,
                             (unsigned int)filePosition};
    _symbols->qxDataList::append(4, words, 4);
    if (getCount() != index + 1)
        return -1;
    addHashSymbol(address, size, index);
    return index;
}

int qxSymbolTable::appendUnique(const char* name, unsigned int address, int size, const char* sourceFile)
{
    // Uniqueness goes by address: when an existing symbol covers it, that record's index is
    // returned and name, size and file are ignored.
    int index = find(address);
    return index >= 0 ? index : append(name, address, size, sourceFile);
}

bool qxSymbolTable::addHashSymbol(unsigned int address, int, int recordNumber)
{
    int n = slotCount();
    // Having no index counts as success; otherwise entry and find reduce the hash by the same n
    // and start at the same slot.
    return n <= 0 || qxHashSlots::enter(this, _hashIndex, hash(address) % n, recordNumber);
}

void qxSymbolTable::rehash(int slots)
{
    if (slots < 0)
        slots = 0;
    _hashCapacity = slots;
    _hashIndex->resizeAndSetCount(slots, 4);
    if (_hashIndex->getCount() != slots)
    {
        // No memory for the index: lookups fall back to a scan.
        _hashIndex->_count = 0;
        _hashCapacity = 0;
    }
    // -1 marks an empty slot, as record numbers start at 0. The clearing and the new increment
    // must come before the loop, since entering a symbol uses both.
    _hashIndex->setAll(-1);
    computeIncrement();
    int count = getCount();
    for (int i = 0; i < count; ++i)
        if (!addHashSymbol(record(i)[1], (int)record(i)[2], i))
            return;
}

} // namespace Qon::Core
