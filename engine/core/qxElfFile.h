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

// Reader of 32-bit ELF program files: headers, section names and the symbol section.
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
    // A name from the section-name or symbol-name table; "" for an offset outside it.
    const char* getSectionName(unsigned int offset) const;
    const char* getSymbolName(unsigned int offset) const;

    static void dazRegisterInitialize();
    static qxMetaField* k_header;
    static qxMetaField* k_sectionHeaderStringTableSize;
    static qxMetaField* k_sectionHeaderStringTable;
    static qxMetaField* k_sectionHeaderCount;
    static qxMetaField* k_sectionHeaders;
    static qxMetaField* k_symbolStringTableSize;
    static qxMetaField* k_symbolStringTable;
    static qxMetaField* k_symbolCount;
    static qxMetaField* k_symbols;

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
};

} // namespace Qon::Core
