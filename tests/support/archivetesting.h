// Writing into and reading from memory archives in the model tests.
#pragma once

#include <cstring>
#include <functional>
#include <vector>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/cfile.h"

namespace kvtest
{

using Bytes = std::vector<BYTE>;

// Whatever the callback writes comes back as a plain byte vector. If it writes nothing, the vector
// is empty.
inline Bytes Store(const std::function<void(CArchive&)>& write)
{
    CMemFile file(1024);
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        // Closing flushes the archive's buffer into the file, so the length taken below counts all
        // that was written.
        ar.Close();
    }
    Bytes bytes(static_cast<size_t>(file.GetLength()));
    // Writing left the position at the end, where Read would find nothing.
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// The bytes are taken by value, so the file's buffer outlives both the archive and the file.
inline void Load(Bytes bytes, const std::function<void(CArchive&)>& read)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    read(ar);
}

// True when reading throws an archive exception (the exception is deleted).
inline bool LoadFails(Bytes bytes, const std::function<void(CArchive&)>& read)
{
    try
    {
        Load(std::move(bytes), read);
    }
    catch (CArchiveException* e)
    {
        e->Delete();
        return true;
    }
    return false;
}

// Copies the value as it lies in memory: on a little-endian machine the 16-bit value 0x0102 gives
// 02 01.
template <class T> Bytes LittleEndian(T value)
{
    Bytes b(sizeof(T));
    std::memcpy(b.data(), &value, sizeof(T));
    return b;
}

inline void Append(Bytes& to, const Bytes& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

} // namespace kvtest
