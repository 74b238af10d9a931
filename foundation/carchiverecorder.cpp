#include "foundation/carchiverecorder.h"

#include <cstring>

#include "foundation/carchive.h"
#include "foundation/cexception.h"

namespace
{
// Placeholders are addresses no object has, spaced like objects of a model; the archive keeps them as
// table entries and keys but never follows them.
constexpr uintptr_t kPlaceholderBase = uintptr_t{1} << 40;
constexpr uintptr_t kPlaceholderStride = 64;

CObject* PlaceholderObject(UINT nNumber)
{
    if (nNumber == 0)
        return nullptr;
    return reinterpret_cast<CObject*>(kPlaceholderBase + kPlaceholderStride * nNumber);
}

template <typename T> const BYTE* StoreValue(CArchive& ar, const BYTE* pData)
{
    T value;
    std::memcpy(&value, pData, sizeof(T));
    ar << value;
    return pData + sizeof(T);
}

template <typename T> DWORD LoadValue(CArchive& ar)
{
    T value;
    ar >> value;
    DWORD dwLow = 0;
    std::memcpy(&dwLow, &value, sizeof(T) < sizeof(DWORD) ? sizeof(T) : sizeof(DWORD));
    return dwLow;
}
} // namespace

void CArchiveRecorder::Clear()
{
    m_ops.clear();
    m_data.clear();
    m_args.clear();
    m_classes.clear();
    m_classNumbers.clear();
    m_placeholders.clear();
    m_nCalls = 0;
}

UINT CArchiveRecorder::Placeholder(const CObject* pOb)
{
    if (pOb == nullptr)
        return 0;
    auto [it, bNew] = m_placeholders.try_emplace(pOb, static_cast<UINT>(m_placeholders.size() + 1));
    return it->second;
}

UINT CArchiveRecorder::KnownPlaceholder(const CObject* pOb) const
{
    auto it = m_placeholders.find(pOb);
    return it != m_placeholders.end() ? it->second : 0;
}

UINT CArchiveRecorder::ClassNumber(const CRuntimeClass* pClassRef)
{
    auto [it, bNew] = m_classNumbers.try_emplace(pClassRef, static_cast<UINT>(m_classes.size()));
    if (bNew)
        m_classes.push_back(pClassRef);
    return it->second;
}

void CArchiveRecorder::NoteScalar(const void* pValue, UINT nSize)
{
    ++m_nCalls;
    Op op = nSize == 1 ? opScalar1 : nSize == 2 ? opScalar2 : nSize == 4 ? opScalar4 : opScalar8;
    if (pValue != nullptr)
    {
        const BYTE* pBytes = static_cast<const BYTE*>(pValue);
        m_data.insert(m_data.end(), pBytes, pBytes + nSize);
    }
    if (!m_ops.empty() && (m_ops.back() & kOpMask) == op && (m_ops.back() >> 4) + 1u < kMaxRun)
    {
        m_ops.back() = static_cast<BYTE>(m_ops.back() + 0x10);
        return;
    }
    AddOp(op);
}

void CArchiveRecorder::NoteBytes(const void* pData, UINT nCount)
{
    ++m_nCalls;
    AddOp(opBytes);
    m_args.push_back(nCount);
    if (pData != nullptr)
    {
        const BYTE* pBytes = static_cast<const BYTE*>(pData);
        m_data.insert(m_data.end(), pBytes, pBytes + nCount);
    }
}

void CArchiveRecorder::NoteWriteObject(const CObject* pOb, const CRuntimeClass* pClassRef)
{
    ++m_nCalls;
    AddOp(opWriteObject);
    m_args.push_back(Placeholder(pOb));
    m_args.push_back(ClassNumber(pClassRef));
}

void CArchiveRecorder::NoteReadObject(const CRuntimeClass* pClassRefRequested, const CObject* pNew)
{
    ++m_nCalls;
    AddOp(opReadObject);
    m_args.push_back(ClassNumber(pClassRefRequested));
    m_args.push_back(Placeholder(pNew));
}

void CArchiveRecorder::NoteWriteClass(const CRuntimeClass* pClassRef)
{
    ++m_nCalls;
    AddOp(opWriteClass);
    m_args.push_back(ClassNumber(pClassRef));
}

void CArchiveRecorder::NoteReadClass(const CRuntimeClass* pClassRefRequested, bool bSchema, bool bObTag)
{
    ++m_nCalls;
    AddOp(opReadClass);
    m_args.push_back(ClassNumber(pClassRefRequested));
    m_args.push_back((bSchema ? 1u : 0u) | (bObTag ? 2u : 0u));
}

void CArchiveRecorder::NoteMapObject(const CObject* pOb)
{
    ++m_nCalls;
    AddOp(opMapObject);
    m_args.push_back(Placeholder(pOb));
}

void CArchiveRecorder::NoteForgetObject(const CObject* pOb)
{
    ++m_nCalls;
    AddOp(opForgetObject);
    m_args.push_back(KnownPlaceholder(pOb));
}

void CArchiveRecorder::NoteBytesLeft()
{
    ++m_nCalls;
    AddOp(opBytesLeft);
}

DWORD CArchiveRecorder::Replay(CArchive& ar) const
{
    const bool bStoring = ar.IsStoring();
    const BYTE* pData = m_data.data();
    const UINT* pArg = m_args.data();
    std::vector<BYTE> scratch;
    DWORD dwSum = 0;
    for (BYTE byOp : m_ops)
    {
        const UINT nRun = (byOp >> 4) + 1u;
        switch (static_cast<Op>(byOp & kOpMask))
        {
        case opScalar1:
            for (UINT i = 0; i < nRun; ++i)
                if (bStoring)
                    pData = StoreValue<BYTE>(ar, pData);
                else
                    dwSum += LoadValue<BYTE>(ar);
            break;
        case opScalar2:
            for (UINT i = 0; i < nRun; ++i)
                if (bStoring)
                    pData = StoreValue<WORD>(ar, pData);
                else
                    dwSum += LoadValue<WORD>(ar);
            break;
        case opScalar4:
            for (UINT i = 0; i < nRun; ++i)
                if (bStoring)
                    pData = StoreValue<DWORD>(ar, pData);
                else
                    dwSum += LoadValue<DWORD>(ar);
            break;
        case opScalar8:
            for (UINT i = 0; i < nRun; ++i)
                if (bStoring)
                    pData = StoreValue<double>(ar, pData);
                else
                    dwSum += LoadValue<double>(ar);
            break;
        case opBytes:
        {
            const UINT nCount = *pArg++;
            if (bStoring)
            {
                ar.Write(pData, nCount);
                pData += nCount;
            }
            else
            {
                if (scratch.size() < nCount)
                    scratch.resize(nCount);
                if (ar.Read(scratch.data(), nCount) != nCount)
                    AfxThrowArchiveException(CArchiveException::endOfFile);
            }
            break;
        }
        case opWriteObject:
        {
            const CObject* pOb = PlaceholderObject(pArg[0]);
            ar.WriteObjectFraming(pOb, m_classes[pArg[1]]);
            pArg += 2;
            break;
        }
        case opReadObject:
            ar.ReadObjectFraming(m_classes[pArg[0]], PlaceholderObject(pArg[1]));
            pArg += 2;
            break;
        case opWriteClass:
            ar.WriteClass(m_classes[*pArg++]);
            break;
        case opReadClass:
        {
            UINT nSchema = 0;
            DWORD obTag = 0;
            const UINT nFlags = pArg[1];
            ar.ReadClass(m_classes[pArg[0]], (nFlags & 1) != 0 ? &nSchema : nullptr,
                         (nFlags & 2) != 0 ? &obTag : nullptr);
            pArg += 2;
            break;
        }
        case opMapObject:
            ar.MapObject(PlaceholderObject(*pArg++));
            break;
        case opForgetObject:
            ar.ForgetObject(PlaceholderObject(*pArg++));
            break;
        case opBytesLeft:
            dwSum += static_cast<DWORD>(ar.GetBytesLeft());
            break;
        }
    }
    return dwSum;
}
