// The enumerator and visitor interfaces through which topology is walked: enumerators are made with
// new by the owner's Enum operation and deleted by the caller; visitors are small stack objects whose
// visit answers whether the walk goes on.
#pragma once

class CEdge;
class CEdgeUse;
class CFace;
class CLoop;
class CVertex;

namespace tavrel::geometry
{
class CPoint3d;
}

template <class T> class CTopologyEnum
{
public:
    virtual ~CTopologyEnum() = default;
    virtual void Reset() {}
    // The next element in out and true; false at the end (out then as the class says).
    virtual bool Next(T*&) { return false; }
};

// The empty vertex enumerator is itself useful: loops without edge uses hand it out.
class CEnumVertex : public CTopologyEnum<CVertex>
{
};
class CEnumEdge : public CTopologyEnum<CEdge>
{
};
class CEnumLoop : public CTopologyEnum<CLoop>
{
};
class CEnumFace : public CTopologyEnum<CFace>
{
};

class CEnumEdgeUse : public CTopologyEnum<CEdgeUse>
{
public:
    using CTopologyEnum<CEdgeUse>::Next;
    // Backwards walking exists only where the class says so; elsewhere a false flag is reported.
    virtual bool Next(CEdgeUse*& out, bool bTraverseForward);
};

class CPointProc
{
public:
    virtual ~CPointProc() = default;
    virtual bool Visit(const tavrel::geometry::CPoint3d& point) = 0;
};

class CEdgeUseProc
{
public:
    virtual ~CEdgeUseProc() = default;
    virtual bool Visit(CEdgeUse* pEdgeUse) = 0;
};

class CEdgeProc
{
public:
    virtual ~CEdgeProc() = default;
    virtual bool Visit(CEdge* pEdge) = 0;
};
