#pragma once

#include <cstdint>

#include "engine/core/qxProgramFile.h"

namespace Qon::Core
{

// The 32-bit ELF records, used in the host's byte order.
struct Elf32_Ehdr
{
    unsigned char e_ident[16];
    uint16_t e_type;
    uint16_t e_machine;
    uint32_t e_version;
    uint32_t e_entry;
    uint32_t e_phoff;
    uint32_t e_shoff;
    uint32_t e_flags;
    uint16_t e_ehsize;
    uint16_t e_phentsize;
    uint16_t e_phnum;
    uint16_t e_shentsize;
    uint16_t e_shnum;
    uint16_t e_shstrndx;
};
static_assert(sizeof(Elf32_Ehdr) == 52, "ELF32 header is 52 bytes");

struct Elf32_Shdr
{
    uint32_t sh_name;
    uint32_t sh_type;
    uint32_t sh_flags;
    uint32_t sh_addr;
    uint32_t sh_offset;
    uint32_t sh_size;
    uint32_t sh_link;
    uint32_t sh_info;
    uint32_t sh_addralign;
    uint32_t sh_entsize;
};
static_assert(sizeof(Elf32_Shdr) == 40, "ELF32 section header is 40 bytes");

struct Elf32_Sym
{
    uint32_t st_name;
    uint32_t st_value;
    uint32_t st_size;
    unsigned char st_info;
    unsigned char st_other;
    uint16_t st_shndx;
};
static_assert(sizeof(Elf32_Sym) == 16, "ELF32 symbol is 16 bytes");

// The 64-bit ELF records as the file holds them; they are read into the 32-bit records above.
struct Elf64_Ehdr
{
    unsigned char e_ident[16];
    uint16_t e_type;
    uint16_t e_machine;
    uint32_t e_version;
    uint64_t e_entry;
    uint64_t e_phoff;
    uint64_t e_shoff;
    uint32_t e_flags;
    uint16_t e_ehsize;
    uint16_t e_phentsize;
    uint16_t e_phnum;
    uint16_t e_shentsize;
    uint16_t e_shnum;
    uint16_t e_shstrndx;
};
static_assert(sizeof(Elf64_Ehdr) == 64, "ELF64 header is 64 bytes");

struct Elf64_Shdr
{
    uint32_t sh_name;
    uint32_t sh_type;
    uint64_t sh_flags;
    uint64_t sh_addr;
    uint64_t sh_offset;
    uint64_t sh_size;
    uint32_t sh_link;
    uint32_t sh_info;
    uint64_t sh_addralign;
    uint64_t sh_entsize;
};
static_assert(sizeof(Elf64_Shdr) == 64, "ELF64 section header is 64 bytes");

struct Elf64_Sym
{
    uint32_t st_name;
    unsigned char st_info;
    unsigned char st_other;
    uint16_t st_shndx;
    uint64_t st_value;
    uint64_t st_size;
};
static_assert(sizeof(Elf64_Sym) == 24, "ELF64 symbol is 24 bytes");

// Reader of ELF program files, 32-bit and 64-bit little-endian: headers, section names and the
// symbol section. A 64-bit file's records are held in the 32-bit form: its section offsets and
// sizes must fit 32 bits, and a symbol value or size that does not fit reads as 0xFFFFFFFF.
// Symbols of a program or library loaded in this process are placed where it was loaded.
class qxElfFile : public qxProgramFile
{
    QX_DECLARE_CLASS(qxElfFile)
public:
    qxElfFile() {}

    void reset() override;
    qxResult open(const char* path) override;
    qxResult close() override;
    qxResult loadSymbols() override;
    qxResult loadSymbolTable(qxSymbolTable* table, bool functionsOnly) override;
    qxResult demangle(const char* name, char* buffer, int length, int unused) override;
    void dumpHeader() override;
    void dumpSectionHeaders() override;
    void dumpSymbols() override;

    const Elf32_Shdr* getSectionHeader(int index) const;
    const Elf32_Sym* getSymbol(int index) const;
    int findSectionHeader(unsigned int type, int n) const;
    void dumpSectionHeader(int index, const Elf32_Shdr* header);
    void dumpSymbol(int index, const Elf32_Sym* symbol);
    const Elf32_Ehdr& getHeader() const { return _header; }
    int getSectionHeaderCount() const { return _sectionHeaderCount; }
    int getSymbolCount() const { return _symbolCount; }
    bool is64Bit() const { return _is64Bit; }
    // A name from the section-name or symbol-name table; "" for an offset outside it.
    const char* getSectionName(unsigned int offset) const;
    const char* getSymbolName(unsigned int offset) const;

    static void dazRegisterInitialize();
    static inline qxMetaField* k_header = nullptr;
    static inline qxMetaField* k_sectionHeaderStringTableSize = nullptr;
    static inline qxMetaField* k_sectionHeaderStringTable = nullptr;
    static inline qxMetaField* k_sectionHeaderCount = nullptr;
    static inline qxMetaField* k_sectionHeaders = nullptr;
    static inline qxMetaField* k_symbolStringTableSize = nullptr;
    static inline qxMetaField* k_symbolStringTable = nullptr;
    static inline qxMetaField* k_symbolCount = nullptr;
    static inline qxMetaField* k_symbols = nullptr;

    Elf32_Ehdr _header;
    int _sectionHeaderStringTableSize;
    char* _sectionHeaderStringTable;
    int _sectionHeaderCount;
    void* _sectionHeaders;
    int _symbolStringTableSize;
    char* _symbolStringTable;
    int _symbolCount;
    Elf32_Sym* _symbols;

private:
    void clearElfData();
    void freeTables();
    qxResult open64();
    qxResult readSymbols64(unsigned int offset, unsigned int bytes);
    unsigned long long loadBias() const;

    bool _is64Bit = false;
    // Bytes from one section header to the next in _sectionHeaders.
    unsigned int _sectionStride = 0;
};

} // namespace Qon::Core
