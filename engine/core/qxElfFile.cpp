/*
 * Reads ELF program files into memory-pool tables that the object owns, and turns their symbols
 * into entries of a symbol table or a printed dump. Opening checks the identification bytes, then
 * reads the section headers and their names; symbols wait until loadSymbols or loadSymbolTable
 * asks for them. Records of a 64-bit file are narrowed to the 32-bit form while being read, so
 * lookups and dumps work on one layout. The tables live in the object's own fields, and pointers
 * handed out by the lookups point into them, so these last only until the tables are freed or
 * replaced. Opening again, closing and reloading symbols free earlier tables, while reset only
 * forgets them.
 */
#include "engine/core/qxElfFile.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <limits.h>
#include <link.h>
#include <string>

#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxOutput.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxSymbolTable.h"

namespace Qon::Core
{

QX_IMPLEMENT_CLASS(qxElfFile, qxProgramFile, &qxElfFile::dazRegisterInitialize, nullptr, nullptr)

void qxElfFile::dazRegisterInitialize()
{
    // Order matters here: the code below reaches _header as entry 0 and walks the entries by
    // number.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxElfFile, _header, qxUnsignedCharArrayMetaField),
        QX_FIELD(qxElfFile, _sectionHeaderStringTableSize, qxIntMetaField),
        QX_FIELD(qxElfFile, _sectionHeaderStringTable, qxRawRefMetaField),
        QX_FIELD(qxElfFile, _sectionHeaderCount, qxIntMetaField),
        QX_FIELD(qxElfFile, _sectionHeaders, qxRawRefMetaField),
        QX_FIELD(qxElfFile, _symbolStringTableSize, qxIntMetaField),
        QX_FIELD(qxElfFile, _symbolStringTable, qxRawRefMetaField),
        QX_FIELD(qxElfFile, _symbolCount, qxIntMetaField),
        QX_FIELD(qxElfFile, _symbols, qxRawRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // The header is declared as an array of unsigned char, so its length in bytes, 52, has to be
    // supplied by hand.
    declared.as<qxUnsignedCharArrayMetaField>(0)->_num = (int)sizeof(Elf32_Ehdr);
    // The bound 9 is the length of the fields array and must change with it, or a new field keeps
    // its default persistence.
    for (int k = 0; k < 9; ++k)
        declared.field(k)->_persistent = false;
    declared.complete();
    _Meta->_persistent = false;
}

// The first two are sh_type values, for a symbol table and a string table. The last is the file's
// opening bytes 7F 'E' 'L' 'F' as a little-endian host reads them into a 32-bit integer.
enum
{
    kSymbolTableSection = 2,
    kStringTableSection = 3,
    kElfMagic = 0x464C457F
};

// Overwrites the table pointers without freeing them, so any blocks they hold must already have
// been released through freeTables.
void qxElfFile::clearElfData()
{
    std::memset(&_header, 0, sizeof _header);
    _sectionHeaderStringTableSize = 0;
    _sectionHeaderStringTable = nullptr;
    _sectionHeaderCount = 0;
    _sectionHeaders = nullptr;
    _symbolStringTableSize = 0;
    _symbolStringTable = nullptr;
    _symbolCount = 0;
    _symbols = nullptr;
    _is64Bit = false;
    _sectionStride = 0;
}

// Has to run before open or close on a new object: the constructor gives the table pointers no
// value, and freeTables tests and frees whatever they contain.
void qxElfFile::reset()
{
    qxProgramFile::reset();
    clearElfData();
}

// Returns all four tables to the pool. Clearing the pointers afterwards lets open and close both
// call this, in any order and repeatedly, without freeing a block twice, and makes
// getSectionHeader and getSymbol answer null.
void qxElfFile::freeTables()
{
    qxMemoryPool* pool = getMemoryPool();
    void* tables[] = {_sectionHeaders, _sectionHeaderStringTable, _symbolStringTable, _symbols};
    for (void* table : tables)
        if (table)
            pool->free(table);
    _sectionHeaders = nullptr;
    _sectionHeaderStringTable = nullptr;
    _symbolStringTable = nullptr;
    _symbols = nullptr;
}

qxResult qxElfFile::close()
{
    // The tables go first, while the object is still in its opened state; the base class then
    // closes the file itself.
    freeTables();
    return qxProgramFile::close();
}

const Elf32_Shdr* qxElfFile::getSectionHeader(int index) const
{
    if (!_sectionHeaders || index < 0 || index >= _sectionHeaderCount)
        return nullptr;
    // Steps by the stride and not by sizeof(Elf32_Shdr), because a 32-bit file may use larger
    // entries. With a stride of 48, index 3 lies at byte 144, where plain array indexing would
    // give 120.
    return reinterpret_cast<const Elf32_Shdr*>(static_cast<const char*>(_sectionHeaders) +
                                               (size_t)index * _sectionStride);
}

const Elf32_Sym* qxElfFile::getSymbol(int index) const
{
    if (!_symbols || index < 0 || index >= _symbolCount)
        return nullptr;
    return _symbols + index;
}

// Finds the section of the given type that has n others of that type before it, so n counts from
// 0; -1 means there is none. With section types 1, 2, 3, 3, asking for type 3 with n = 1 answers
// index 3.
int qxElfFile::findSectionHeader(unsigned int type, int n) const
{
    for (int i = 0; i < _sectionHeaderCount; ++i)
        if (getSectionHeader(i)->sh_type == type && n-- == 0)
            return i;
    return -1;
}

// A name inside a string table read from the file, which need not be terminated where it claims.
static const char* tableName(const char* table, int size, unsigned int offset)
{
    // The size is tested for being positive before the cast, since a negative one would turn into
    // a huge unsigned limit and let every offset through.
    if (!table || size <= 0 || offset >= (unsigned int)size)
        return "";
    const char* start = table + offset;
    // Looks for the terminator only in the bytes left after the offset. Without this, a last name
    // lacking its zero byte would be read past the end of the block.
    return std::memchr(start, 0, (size_t)size - offset) ? start : "";
}

const char* qxElfFile::getSectionName(unsigned int offset) const
{
    return tableName(_sectionHeaderStringTable, _sectionHeaderStringTableSize, offset);
}

const char* qxElfFile::getSymbolName(unsigned int offset) const
{
    return tableName(_symbolStringTable, _symbolStringTableSize, offset);
}

// A 64-bit value in a 32-bit record: one that does not fit reads as all ones, which nothing in
// a file can use as an offset or a symbol address.
static uint32_t fit32(uint64_t value)
{
    return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)value;
}

// Frees a block that a failed read may have left allocated.
static void freeBlock(qxMemoryPool* pool, void* block)
{
    if (block)
        pool->free(block);
}

qxResult qxElfFile::open(const char* path)
{
    // Opening again gives up the tables of the file opened before.
    freeTables();
    if (qxProgramFile::open(path) != Qon::kSuccess)
        return Qon::kFailure;
    // Only the 52 bytes of the 32-bit header are read here, whatever the class. That is enough to
    // judge e_ident, which both forms share; open64 reads the longer header again from the start.
    if (getFileLength() < sizeof _header || _file->fread(&_header, (int)sizeof _header, 1) != 1)
        return fail("Error reading: %s\n");
    uint32_t magic;
    std::memcpy(&magic, _header.e_ident, sizeof magic);
    // Only the little-endian forms are read, 32-bit and 64-bit: any other class or byte order
    // would be misread as these layouts.
    if (magic != kElfMagic || (_header.e_ident[4] != 1 && _header.e_ident[4] != 2) || _header.e_ident[5] != 1)
        return fail("Invalid file signature: %s\n");
    if (_header.e_ident[4] == 2)
    {
        if (open64() != Qon::kSuccess)
            return Qon::kFailure;
    }
    else
    {
        if (_header.e_shoff == 0)
            return fail("No section headers in: %s\n");
        // Larger entries are accepted and stepped over by the stride; smaller ones would make
        // getSectionHeader read beyond an entry, and beyond the block for the last one.
        if (_header.e_shnum > 0 && _header.e_shentsize < sizeof(Elf32_Shdr))
            return fail("Error reading: %s\n");
        void* headers = nullptr;
        // The cast makes the product unsigned. Two 16-bit values would otherwise multiply as int
        // and could overflow, while their largest product, 65535 * 65535, still fits an unsigned
        // int.
        if (readBlock(_header.e_shoff, (unsigned int)_header.e_shentsize * _header.e_shnum, &headers) !=
            Qon::kSuccess)
        {
            freeBlock(getMemoryPool(), headers);
            return Qon::kFailure;
        }
        _sectionHeaders = headers;
        _sectionHeaderCount = _header.e_shnum;
        _sectionStride = _header.e_shentsize;
    }
    // Index 0 means that the file has no section-name table. That case, an index out of range or a
    // section of another type doesn't fail the open: the names simply read as empty strings.
    const Elf32_Shdr* names = _header.e_shstrndx != 0 ? getSectionHeader(_header.e_shstrndx) : nullptr;
    if (names && names->sh_type == kStringTableSection)
    {
        void* table = nullptr;
        if (readBlock(names->sh_offset, names->sh_size, &table) != Qon::kSuccess)
        {
            freeBlock(getMemoryPool(), table);
            return Qon::kFailure;
        }
        // The table is stored only after a complete read, so from here on freeTables is
        // responsible for the block.
        _sectionHeaderStringTable = static_cast<char*>(table);
        _sectionHeaderStringTableSize = (int)names->sh_size;
    }
    return Qon::kSuccess;
}

// Reads the 64-bit header and section headers into their 32-bit records.
qxResult qxElfFile::open64()
{
    qxMemoryPool* pool = getMemoryPool();
    void* block = nullptr;
    if (readBlock(0, sizeof(Elf64_Ehdr), &block) != Qon::kSuccess)
    {
        freeBlock(pool, block);
        return Qon::kFailure;
    }
    Elf64_Ehdr wide;
    std::memcpy(&wide, block, sizeof wide);
    // The header is copied out first so that the block can go back at once, and none of the
    // failure returns below has to free it.
    pool->free(block);
    if (wide.e_shoff == 0)
        return fail("No section headers in: %s\n");
    // The section header offset is checked here and not passed through fit32, because the read
    // below depends on its exact value. Entries shorter than Elf64_Shdr are refused since the loop
    // copies a whole record from each.
    if (wide.e_shoff > 0xFFFFFFFFull || (wide.e_shnum > 0 && wide.e_shentsize < sizeof(Elf64_Shdr)))
        return fail("Error reading: %s\n");
    std::memcpy(_header.e_ident, wide.e_ident, sizeof wide.e_ident);
    _header.e_type = wide.e_type;
    _header.e_machine = wide.e_machine;
    _header.e_version = wide.e_version;
    _header.e_entry = fit32(wide.e_entry);
    _header.e_phoff = fit32(wide.e_phoff);
    _header.e_shoff = (uint32_t)wide.e_shoff;
    _header.e_flags = wide.e_flags;
    _header.e_ehsize = wide.e_ehsize;
    _header.e_phentsize = wide.e_phentsize;
    _header.e_phnum = wide.e_phnum;
    // Keeps the file's own entry size, normally 64, although the converted table is packed at 40
    // bytes. Code that walks the table has to use _sectionStride, not this field.
    _header.e_shentsize = wide.e_shentsize;
    _header.e_shnum = wide.e_shnum;
    _header.e_shstrndx = wide.e_shstrndx;
    _is64Bit = true;
    void* raw = nullptr;
    if (readBlock(_header.e_shoff, (unsigned int)wide.e_shentsize * wide.e_shnum, &raw) != Qon::kSuccess)
    {
        freeBlock(pool, raw);
        return Qon::kFailure;
    }
    // Asks for room for at least one record, so a file with no sections doesn't request zero bytes
    // and a null result always means that the allocation failed.
    Elf32_Shdr* headers = reinterpret_cast<Elf32_Shdr*>(
        pool->malloc((unsigned int)sizeof(Elf32_Shdr) * (wide.e_shnum ? wide.e_shnum : 1)));
    if (!headers)
    {
        pool->free(raw);
        return fail("Error reading: %s\n");
    }
    for (int i = 0; i < wide.e_shnum; ++i)
    {
        Elf64_Shdr from;
        // Source entries are e_shentsize bytes apart, which need not suit the alignment of the
        // 64-bit fields, so each is copied into a local record before use.
        std::memcpy(&from, static_cast<const char*>(raw) + (size_t)i * wide.e_shentsize, sizeof from);
        // Offsets and sizes too large for 32 bits become 0xFFFFFFFF here without failing the open;
        // only a later use of that section meets the value.
        headers[i] = {from.sh_name,          from.sh_type,          fit32(from.sh_flags),
                      fit32(from.sh_addr),   fit32(from.sh_offset), fit32(from.sh_size),
                      from.sh_link,          from.sh_info,          fit32(from.sh_addralign),
                      fit32(from.sh_entsize)};
    }
    pool->free(raw);
    _sectionHeaders = headers;
    _sectionHeaderCount = wide.e_shnum;
    _sectionStride = sizeof(Elf32_Shdr);
    return Qon::kSuccess;
}

// Reads `bytes` of 64-bit symbols at `offset` into their 32-bit records.
qxResult qxElfFile::readSymbols64(unsigned int offset, unsigned int bytes)
{
    qxMemoryPool* pool = getMemoryPool();
    void* raw = nullptr;
    if (readBlock(offset, bytes, &raw) != Qon::kSuccess)
    {
        freeBlock(pool, raw);
        return Qon::kFailure;
    }
    // The caller passes a whole number of records, so this division leaves no remainder.
    int count = (int)(bytes / sizeof(Elf64_Sym));
    Elf32_Sym* symbols = reinterpret_cast<Elf32_Sym*>(
        pool->malloc((unsigned int)sizeof(Elf32_Sym) * (unsigned int)(count ? count : 1)));
    if (!symbols)
    {
        pool->free(raw);
        return fail("Error reading: %s\n");
    }
    for (int i = 0; i < count; ++i)
    {
        Elf64_Sym from;
        std::memcpy(&from, static_cast<const char*>(raw) + (size_t)i * sizeof from, sizeof from);
        // Converted member by member because the two layouts order their fields differently:
        // st_info follows st_name directly in the 64-bit record but comes after st_size in the
        // 32-bit one.
        symbols[i] = {from.st_name, fit32(from.st_value), fit32(from.st_size),
                      from.st_info, from.st_other,        from.st_shndx};
    }
    pool->free(raw);
    _symbols = symbols;
    _symbolCount = count;
    return Qon::kSuccess;
}

// Reads the first symbol section and its names. On failure the symbol count is 0 if the old tables
// were already dropped, so loadSymbolTable will try again.
qxResult qxElfFile::loadSymbols()
{
    if (!_file)
        return Qon::kFailure;
    int symbolIndex = findSectionHeader(kSymbolTableSection, 0);
    if (symbolIndex < 0)
        return fail("No symbol section in: %s\n");
    const Elf32_Shdr* symbolSection = getSectionHeader(symbolIndex);
    // The string table is looked for right next to the symbol section, first after it and then
    // before it; sh_link is not consulted. At either end of the table getSectionHeader answers
    // null for the missing neighbour, which counts as no match.
    const Elf32_Shdr* strings = getSectionHeader(symbolIndex + 1);
    if (!strings || strings->sh_type != kStringTableSection)
    {
        strings = getSectionHeader(symbolIndex - 1);
        if (!strings || strings->sh_type != kStringTableSection)
            return fail("Can't find symbol string table in: %s\n");
    }
    // Loading again replaces what an earlier load read.
    qxMemoryPool* pool = getMemoryPool();
    if (_symbolStringTable)
        pool->free(_symbolStringTable);
    if (_symbols)
        pool->free(_symbols);
    _symbolStringTable = nullptr;
    _symbols = nullptr;
    _symbolStringTableSize = _symbolCount = 0;
    unsigned int symbolOffset = symbolSection->sh_offset;
    unsigned int symbolSize = _is64Bit ? (unsigned int)sizeof(Elf64_Sym) : (unsigned int)sizeof(Elf32_Sym);
    // Rounds down to whole records so that a partial one at the end is never read. A section of 70
    // bytes gives 64 bytes, or 4 symbols, in a 32-bit file and 48 bytes, or 2 symbols, in a 64-bit
    // one.
    unsigned int symbolBytes = symbolSection->sh_size / symbolSize * symbolSize;
    void* table = nullptr;
    if (readBlock(strings->sh_offset, strings->sh_size, &table) != Qon::kSuccess)
    {
        if (table)
            getMemoryPool()->free(table);
        return Qon::kFailure;
    }
    // Stored before the symbols are read; if that read fails, the names stay with the object and
    // are freed by the next load, open or close.
    _symbolStringTable = static_cast<char*>(table);
    _symbolStringTableSize = (int)strings->sh_size;
    if (_is64Bit)
        return readSymbols64(symbolOffset, symbolBytes);
    void* symbols = nullptr;
    if (readBlock(symbolOffset, symbolBytes, &symbols) != Qon::kSuccess)
    {
        if (symbols)
            getMemoryPool()->free(symbols);
        return Qon::kFailure;
    }
    _symbols = static_cast<Elf32_Sym*>(symbols);
    _symbolCount = (int)(symbolBytes / sizeof(Elf32_Sym));
    return Qon::kSuccess;
}

// The high four bits of st_info hold the binding and the low four the type. 0x12 passes as global
// (1) and function (2), while a weak function, 0x22, or a local one, 0x02, does not.
static bool isGlobalFunction(const Elf32_Sym* symbol)
{
    return (symbol->st_info >> 4) == 1 && (symbol->st_info & 0xF) == 2;
}

// Fills the given table in two passes over the symbols: the first finds the count and address
// range the table is set up with, the second appends the demangled names. Symbols are read from
// the file only if none are held yet.
qxResult qxElfFile::loadSymbolTable(qxSymbolTable* table, bool functionsOnly)
{
    if (!table)
        return Qon::kFailure;
    if (_symbolCount == 0 && loadSymbols() != Qon::kSuccess)
        return Qon::kFailure;
    if (_symbolCount == 0)
    {
        qxOutput::toStandardOut("No symbols in: %s", getPath());
        qxOutput::flushStandardOut();
        return Qon::kFailure;
    }
    int count = 0;
    unsigned int lowest = 0xFFFFFFFFu;
    unsigned int highest = 0;
    for (int i = 0; i < _symbolCount; ++i)
    {
        const Elf32_Sym* symbol = getSymbol(i);
        // Zero is what undefined symbols carry, and all ones is the mark fit32 leaves. Either
        // would stretch the address range to an end of the 32-bit space.
        if (symbol->st_value == 0 || symbol->st_value == 0xFFFFFFFFu)
            continue;
        if (functionsOnly && !isGlobalFunction(symbol))
            continue;
        ++count;
        if (symbol->st_value < lowest)
            lowest = symbol->st_value;
        if (symbol->st_value > highest)
            highest = symbol->st_value;
    }
    // Without the filter the second pass appends every symbol, including those the first pass
    // skipped, so the capacity must cover them all.
    if (!functionsOnly)
        count = _symbolCount;
    // Still true only if no symbol was counted, as both bounds then hold their starting values;
    // the range becomes 0 to 1024.
    if (lowest > highest)
        lowest = highest = 0;
    table->setCapacity(count);
    table->setHashCapacity(4 * count);
    // Widens the range to 1024-byte boundaries, with the end lying above the highest symbol.
    // Symbols from 0x8049A10 to 0x804B7F4 give 0x8049800 to 0x804B800.
    table->setAddressRange(lowest & ~1023u, (highest & ~1023u) + 1024u);
    table->setLoadBias(loadBias());
    table->activate();
    for (int i = 0; i < _symbolCount; ++i)
    {
        const Elf32_Sym* symbol = getSymbol(i);
        if (functionsOnly && !isGlobalFunction(symbol))
            continue;
        char name[256];
        // With a length of 255 at most 254 characters and the terminator are written; longer names
        // are cut.
        demangle(getSymbolName(symbol->st_name), name, 255, 0);
        table->append(name, symbol->st_value, (int)symbol->st_size, nullptr);
    }
    return Qon::kSuccess;
}

// Where the dynamic linker placed this file when it is the program or a library of this process;
// 0 for any other file.
unsigned long long qxElfFile::loadBias() const
{
    struct Search
    {
        char wanted[PATH_MAX];
        char self[PATH_MAX];
        unsigned long long bias;
        bool found;
    } search{};
    // Both paths are resolved so that links and relative paths to the same file compare equal. If
    // either can't be resolved, the file counts as not loaded.
    if (!realpath(getPath(), search.wanted) || !realpath("/proc/self/exe", search.self))
        return 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data)
        {
            Search* s = static_cast<Search*>(data);
            char module[PATH_MAX];
            // The program itself comes with an empty name.
            const char* name = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : s->self;
            if (realpath(name, module) && std::strcmp(module, s->wanted) == 0)
            {
                // dlpi_addr is the difference between addresses in the file and in memory. With a
                // bias of 0x555555554000, a symbol at 0x1139 lies at 0x555555555139. A program
                // linked to a fixed address has a bias of 0, the same answer as for a file that
                // isn't loaded.
                s->bias = info->dlpi_addr;
                s->found = true;
                // A nonzero result ends the walk over the loaded modules.
                return 1;
            }
            return 0;
        },
        &search);
    return search.found ? search.bias : 0;
}

// Copies at most length - 1 characters and terminates; answers the number copied.
static int copyBounded(char* buffer, int length, const char* text, int n)
{
    if (length <= 0)
        return 0;
    // One byte is kept for the terminator: with a length of 8 and 10 characters of text, 7 are
    // copied.
    int copied = n < length - 1 ? n : length - 1;
    if (copied < 0)
        copied = 0;
    std::memcpy(buffer, text, (size_t)copied);
    buffer[copied] = 0;
    return copied;
}

// Writes a readable form of a symbol name, cut to fit and terminated. Names starting with _Z go to
// the C++ runtime; if it refuses one, the name is treated like the rest. A name without "__" is
// copied unchanged, and otherwise the part before "__" is taken as the function, with any Q-style
// class qualifiers put in front.
qxResult qxElfFile::demangle(const char* name, char* buffer, int length, int)
{
    if (!buffer || length <= 0)
        return Qon::kSuccess;
    if (!name)
        name = "";
    // The names of today's C++ compilers; the older forms are taken apart below.
    if (name[0] == '_' && name[1] == 'Z')
    {
        int status = -1;
        char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
        if (status == 0 && readable)
        {
            copyBounded(buffer, length, readable, (int)std::strlen(readable));
            // The runtime allocates this string with malloc, so it goes back through free and not
            // to the memory pool.
            std::free(readable);
            return Qon::kSuccess;
        }
        std::free(readable);
    }
    const char* p = std::strstr(name, "__");
    if (!p)
    {
        copyBounded(buffer, length, name, (int)std::strlen(name));
        return Qon::kSuccess;
    }
    char* out = buffer;
    int left = length;
    const char* q = p + 2;
    // Q and a digit give the number of nested qualifiers, each written as its length and its text.
    // For draw__Q25Scene5Shapei, the 2 is followed by 5Scene and 5Shape, so the result is
    // Scene::Shape::draw; the argument codes after them are ignored.
    if (q[0] == 'Q' && q[1] >= '1' && q[1] <= '9')
    {
        int k = q[1] - '0';
        q += 2;
        for (int i = 0; i < k && std::isdigit((unsigned char)*q); ++i)
        {
            long n = std::strtol(q, const_cast<char**>(&q), 10);
            long available = (long)std::strlen(q);
            // A length claiming more characters than the name still has is cut to what is there,
            // which keeps both the copy and the advance of q inside the string.
            int take = (int)(n < available ? n : available);
            int copied = copyBounded(out, left, q, take);
            out += copied;
            left -= copied;
            // The separator is added only if both colons and the terminator fit, so left stays at
            // least 1 and the final copy can always terminate.
            if (left > 2)
            {
                copyBounded(out, left, "::", 2);
                out += 2;
                left -= 2;
            }
            q += take;
        }
    }
    copyBounded(out, left, name, (int)(p - name));
    return Qon::kSuccess;
}

// ---- Dumps

namespace
{

struct qxValueName
{
    unsigned int value;
    const char* name;
};

// Answers the name of the first entry with exactly this value, or an empty string. The range marks
// in the tables are no exception: section type 0x70000001 prints as empty although it lies above
// SHT_LOPROC.
template <size_t N> const char* lookup(const qxValueName (&table)[N], unsigned int value)
{
    for (const qxValueName& entry : table)
        if (entry.value == value)
            return entry.name;
    return "";
}

const qxValueName classLookup[] = {{0, "ELFCLASSNONE"}, {1, "ELFCLASS32"}, {2, "ELFCLASS64"}};
const qxValueName dataLookup[] = {{0, "ELFDATANONE"}, {1, "ELFDATA2LSB"}, {2, "ELFDATA2MSB"}};
const qxValueName typeLookup[] = {{0, "ET_NONE"}, {1, "ET_REL"},         {2, "ET_EXEC"},       {3, "ET_DYN"},
                                  {4, "ET_CORE"}, {0xFF00, "ET_LOPROC"}, {0xFFFF, "ET_HIPROC"}};
const qxValueName machineLookup[] = {{0, "ET_NONE"}, {1, "EM_M32"},  {2, "EM_SPARC"},
                                     {3, "EM_386"},  {4, "EM_68K"},  {5, "EM_88K"},
                                     {7, "EM_860"},  {8, "EM_MIPS"}, {10, "EM_MIPS_RS4_BE"}};
const qxValueName sectionTypeLookup[] = {{0, "SHT_NULL"},
                                         {1, "SHT_PROGBITS"},
                                         {2, "SHT_SYMTAB"},
                                         {3, "SHT_STRTAB"},
                                         {4, "SHT_RELA"},
                                         {5, "SHT_HASH"},
                                         {6, "SHT_DYNAMIC"},
                                         {7, "SHT_NOTE"},
                                         {8, "SHT_NOBITS"},
                                         {9, "SHT_REL"},
                                         {10, "SHT_SHLIB"},
                                         {11, "SHT_DYNSYM"},
                                         {0x70000000, "SHT_LOPROC"},
                                         {0x7FFFFFFF, "SHT_HIPROC"},
                                         {0x80000000, "SHT_LOUSER"},
                                         {0xFFFFFFFF, "SHT_HIUSER"}};
const qxValueName sectionFlagsLookup[] = {
    {1, "SHF_WRITE"}, {2, "SHF_ALLOC"}, {4, "SHF_EXECINSTR"}, {0xF0000000, "SHF_MASKPROC"}};
const qxValueName symbolBindingLookup[] = {
    {0, "STB_LOCAL"}, {1, "STB_GLOBAL"}, {2, "STB_WEAK"}, {13, "STB_LOPROC"}, {15, "STB_HIPROC"}};
const qxValueName symbolTypeLookup[] = {{0, "STT_NOTYPE"},  {1, "STT_OBJECT"}, {2, "STT_FUNC"},
                                        {3, "STT_SECTION"}, {4, "STT_FILE"},   {13, "STT_LOPROC"},
                                        {15, "STT_HIPROC"}};

// A line without arguments is printed as text: a '%' in it is no conversion.
template <class... A> void line(const char* format, A... args)
{
    if constexpr (sizeof...(A) == 0)
        qxOutput::toStandardOut("%s", format);
    else
        qxOutput::toStandardOut(format, args...);
    qxOutput::flushStandardOut();
}

void hexLine(const char* name, unsigned int value)
{
    // The colon is joined to the name before padding, so it sits directly after the name and the
    // values still line up.
    std::string label = std::string(name) + ":";
    line("        %-16s0x%08x\n", label.c_str(), value);
}

} // namespace

// Prints the header as it is held in memory. For a 64-bit file the class line still says
// ELFCLASS64, but an entry point that didn't fit 32 bits shows as 0xffffffff.
void qxElfFile::dumpHeader()
{
    const unsigned char* id = _header.e_ident;
    line("    ELF header:\n");
    line("        e_ident[EI_NIDENT]:\n");
    line("            EI_MAG0:    0x%2x\n", id[0]);
    line("            EI_MAG1:    '%c'\n", id[1]);
    line("            EI_MAG2:    '%c'\n", id[2]);
    line("            EI_MAG3:    '%c'\n", id[3]);
    line("            EI_CLASS:   %s\n", lookup(classLookup, id[4]));
    line("            EI_DATA:    %s\n", lookup(dataLookup, id[5]));
    line("            EI_VERSION: %d\n", id[6]);
    line("            EI_PAD:\n");
    line("        e_type:\t        %s\n", lookup(typeLookup, _header.e_type));
    line("        e_machine:      %s\n", lookup(machineLookup, _header.e_machine));
    line("        e_version:      %d\n", (int)_header.e_version);
    hexLine("e_entry", _header.e_entry);
    hexLine("e_phoff", _header.e_phoff);
    hexLine("e_shoff", _header.e_shoff);
    hexLine("e_flags", _header.e_flags);
    hexLine("e_ehsize", _header.e_ehsize);
    hexLine("e_phentsize", _header.e_phentsize);
    hexLine("e_phnum", _header.e_phnum);
    hexLine("e_shentsize", _header.e_shentsize);
    hexLine("e_shnum", _header.e_shnum);
    hexLine("e_shstrndx", _header.e_shstrndx);
    line("\n");
}

void qxElfFile::dumpSectionHeaders()
{
    line("    Section headers:  %d (0x%x)\n", _sectionHeaderCount, (unsigned int)_sectionHeaderCount);
    for (int i = 0; i < _sectionHeaderCount; ++i)
        dumpSectionHeader(i, getSectionHeader(i));
}

void qxElfFile::dumpSectionHeader(int index, const Elf32_Shdr* header)
{
    if (!header)
        return;
    std::string flags;
    for (const qxValueName& entry : sectionFlagsLookup)
        if ((header->sh_flags & entry.value) == entry.value)
            flags += (flags.empty() ? "" : ", ") + std::string(entry.name);
    line("    Section header [%d]:\n", index);
    line("        sh_name:         0x%08x \"%s\"\n", header->sh_name, getSectionName(header->sh_name));
    line("        sh_type:         %s\n", lookup(sectionTypeLookup, header->sh_type));
    line("        sh_flags:        0x%08x (%s)\n", header->sh_flags, flags.c_str());
    hexLine("sh_addr", header->sh_addr);
    hexLine("sh_offset", header->sh_offset);
    hexLine("sh_size", header->sh_size);
    hexLine("sh_link", header->sh_link);
    hexLine("sh_info", header->sh_info);
    hexLine("sh_addralign", header->sh_addralign);
    hexLine("sh_entsize", header->sh_entsize);
    line("\n");
}

void qxElfFile::dumpSymbols()
{
    line("    Symbols:  %d (0x%x)\n", _symbolCount, (unsigned int)_symbolCount);
    for (int i = 0; i < _symbolCount; ++i)
        dumpSymbol(i, getSymbol(i));
}

void qxElfFile::dumpSymbol(int index, const Elf32_Sym* symbol)
{
    if (!symbol)
        return;
    // st_shndx can hold a reserved number instead of a section index, such as 0xFFF1 for an
    // absolute symbol. Beyond the section count this gives null, and the section name prints as
    // empty.
    const Elf32_Shdr* section = getSectionHeader(symbol->st_shndx);
    line("    Symbol [%d]:\n", index);
    line("        st_name:         0x%08x \"%s\"\n", symbol->st_name, getSymbolName(symbol->st_name));
    hexLine("st_value", symbol->st_value);
    hexLine("st_size", symbol->st_size);
    hexLine("st_info", symbol->st_info);
    line("            bind:            %s\n", lookup(symbolBindingLookup, symbol->st_info >> 4));
    line("            type:            %s\n", lookup(symbolTypeLookup, symbol->st_info & 0xF));
    hexLine("st_other", symbol->st_other);
    line("        st_shndx:        0x%08x \"%s\"\n", (unsigned int)symbol->st_shndx,
         section ? getSectionName(section->sh_name) : "");
    line("\n");
}

} // namespace Qon::Core
