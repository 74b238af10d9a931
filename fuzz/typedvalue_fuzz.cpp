// Fuzz target of the typed-value reader: any bytes must give values or a CException, never a crash, a
// leak, deep recursion or an unbounded allocation. Every value read without geometry writes back to
// bytes that read back to the same bytes (geometry is renormalised when read, so its last bits may move).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/cfile.h"
#include "foundation/typedvalue.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;

std::vector<BYTE> Write(const tavrel::utils::CTypedValue& value)
{
    CMemFile file(1024);
    {
        CArchive ar(&file, CArchive::store);
        ar << value;
        ar.Close();
    }
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

void CheckRoundTrip(const tavrel::utils::CTypedValue& value)
{
    std::vector<BYTE> first = Write(value);
    CMemFile file(first.data(), static_cast<UINT>(first.size()));
    CArchive ar(&file, CArchive::load);
    tavrel::utils::CTypedValue again;
    ar >> again;
    if (Write(again) != first)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > kMaxInput)
        return 0;
    std::vector<BYTE> bytes(data, data + size);
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete);
    try
    {
        for (int i = 0; i < 16; ++i)
        {
            tavrel::utils::CTypedValue value;
            ar >> value;
            if (!value.ContainsGeometry())
                CheckRoundTrip(value);
        }
    }
    catch (CException* e)
    {
        e->Delete();
    }
    return 0;
}
