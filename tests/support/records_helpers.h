// Hand-built archive bytes for the record tests: little-endian scalars, 8-bit strings, class records
// and object tags laid out as the archive format gives them, without any writer of the model.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "foundation/datatypes.h"

namespace kvtest
{

class ByteWriter
{
public:
    ByteWriter& U8(BYTE v)
    {
        m_bytes.push_back(v);
        return *this;
    }
    ByteWriter& U16(WORD v) { return Raw(&v, sizeof(v)); }
    ByteWriter& U32(DWORD v) { return Raw(&v, sizeof(v)); }
    ByteWriter& I32(LONG v) { return Raw(&v, sizeof(v)); }
    ByteWriter& F64(double v) { return Raw(&v, sizeof(v)); }
    ByteWriter& Point(double x, double y, double z) { return F64(x).F64(y).F64(z); }
    // A 13-double transformation: 3 x 3 matrix by rows, translation, scale.
    ByteWriter& Translation(double x, double y, double z)
    {
        const double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (double e : m)
            F64(e);
        return Point(x, y, z).F64(1.0);
    }
    // An 8-bit archive string: one length byte, then the characters.
    ByteWriter& Str(const std::string& s)
    {
        U8(static_cast<BYTE>(s.size()));
        return Raw(s.data(), s.size());
    }
    ByteWriter& Null() { return U16(0x0000); }
    // A new class record (tag 0xFFFF, schema, name length, name) that the object's data follows.
    ByteWriter& NewClass(const std::string& name, WORD schema)
    {
        U16(0xFFFF).U16(schema).U16(static_cast<WORD>(name.size()));
        return Raw(name.data(), name.size());
    }
    // A new object of a class read before (class index with the class bit).
    ByteWriter& OldClass(WORD index) { return U16(static_cast<WORD>(0x8000 | index)); }
    // A reference to an object read before.
    ByteWriter& Ref(WORD index) { return U16(index); }
    ByteWriter& Raw(const void* p, size_t n)
    {
        const auto* b = static_cast<const BYTE*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
        return *this;
    }
    ByteWriter& Append(const std::vector<BYTE>& more)
    {
        m_bytes.insert(m_bytes.end(), more.begin(), more.end());
        return *this;
    }
    const std::vector<BYTE>& Bytes() const { return m_bytes; }

private:
    std::vector<BYTE> m_bytes;
};

} // namespace kvtest

#include "foundation/cobject.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"

namespace kvtest
{

// Writes as file version v does and reads with that version's schema map; both restored afterwards.
class FileVersionScope
{
public:
    explicit FileVersionScope(int version) : m_saved(CVersionInfo::GetFileVersion())
    {
        CVersionInfo::SetFileVersion(version);
        auto* pMap = new CVersionMap;
        if (const CVersionMap* pSource = CVersionMap::GetVersionMap(version))
            for (const auto& [name, schema] : pSource->GetEntries())
                if (CRuntimeClass* pClass = CRuntimeClass::FromName(name.c_str()))
                    pMap->SetClassVersion(pClass, schema);
        CVersionMap::SetCurrentMap(pMap);
    }
    ~FileVersionScope()
    {
        CVersionMap::SetCurrentMap(nullptr);
        CVersionInfo::SetFileVersion(m_saved);
    }
    FileVersionScope(const FileVersionScope&) = delete;
    FileVersionScope& operator=(const FileVersionScope&) = delete;

private:
    int m_saved;
};

// The five file versions a model is written in.
inline constexpr int kFileVersions[] = {KORVANTA3_0, KORVANTA4_0, KORVANTA5_0, KORVANTA6_0, KORVANTA7_0};

} // namespace kvtest
