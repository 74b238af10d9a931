// Fuzz target of the archive reader: any bytes must give objects or a CException, never a crash, a leak
// or an unbounded allocation. The first byte picks the buffering (the memory file's own memory, or a
// small buffer of the archive's own) and whether strings and counts are read between objects.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/cfile.h"
#include "tests/foundation/archive_classes.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;

void ReadAll(CArchive& ar, bool bMixed)
{
    for (int i = 0; i < 64; ++i)
    {
        if (bMixed)
        {
            CString str;
            ar >> str;
            DWORD nCount = ar.ReadCount();
            (void)nCount;
        }
        ar.ReadObject(nullptr);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterArchiveTestClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > kMaxInput)
        return 0;
    const uint8_t mode = data[0];
    std::vector<BYTE> bytes(data + 1, data + size);
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    BYTE buffer[128];
    CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete, 128, (mode & 1) ? buffer : nullptr);
    try
    {
        ReadAll(ar, (mode & 2) != 0);
    }
    catch (CException* e)
    {
        e->Delete();
    }
    DeleteLoadedObjects(ar);
    return 0;
}
