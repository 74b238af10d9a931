// CFaceTextureCoords: how the textures of a face are placed, for its front and its back side. Each
// side has a homogeneous texture matrix with its inverse, an optional projection direction and a list
// of point pairs; flags say which apply. A face holds at most one such attribute.
#pragma once

#include <vector>

#include "geometry/matrix3x3.h"
#include "geometry/point2d.h"
#include "geometry/unitvector3d.h"
#include "model/entity/attribute.h"
#include "model/entity/entityinherit.h"

class CFace;
namespace tavrel::geometry
{
class CPlane;
}

struct CTexturePointPair
{
    tavrel::geometry::CPoint2d first;
    tavrel::geometry::CPoint2d second;

    bool IsValid() const { return first.IsValid() && second.IsValid(); }
};

CArchive& operator<<(CArchive& ar, const CTexturePointPair& pair);
CArchive& operator>>(CArchive& ar, CTexturePointPair& pair);

class CFaceTextureSide
{
public:
    enum EFlags : DWORD
    {
        kTexturePlaced = 0x1,
        kTextureProjected = 0x2
    };

    CFaceTextureSide();

    bool IsEmpty() const;
    bool IsValid() const;
    bool operator==(const CFaceTextureSide& other) const;
    bool operator!=(const CFaceTextureSide& other) const { return !(*this == other); }

    void SetMatrix(const tavrel::geometry::CMatrix3x3& matrix, bool bPlaced);
    void ResetMatrix();
    void ClearProjection();
    void Reset();
    void ClearPointPairs() { m_pointPairs.clear(); }
    // Carries the placement along with the face when it moves (plane: the face's plane before).
    void Transform(const tavrel::geometry::CTransformation& transform, const tavrel::geometry::CPlane& plane);

    DWORD m_flags;
    // Takes the texture's own coordinates (model lengths, before its size makes them repeats) to
    // the plane's frame, as a placed or exploded image puts them; the inverse finds the texture
    // coordinates of a point of the plane.
    tavrel::geometry::CMatrix3x3 m_matrix;
    tavrel::geometry::CMatrix3x3 m_inverse;
    tavrel::geometry::CUnitVector3d m_projection;
    std::vector<CTexturePointPair> m_pointPairs;
};

class CFaceTextureCoords : public CEntityInherit<CAttribute, CFaceTextureCoords, KVR_FaceTextureCoords>
{
    DECLARE_SERIAL(CFaceTextureCoords)
    friend CEntityInherit;

public:
    CFaceTextureCoords();
    CFaceTextureCoords(const CFaceTextureCoords& other);
    CFaceTextureCoords& operator=(const CFaceTextureCoords&) = delete;
    ~CFaceTextureCoords() override;

    void Serialize(CArchive& ar) override;
    // A copy for another entity: the point pairs stay behind.
    CAttribute* CloneAttribute() const override;

    static CFaceTextureCoords* Find(const CEntity* pEntity);
    static void SetSide(CEntity* pEntity, bool bFront, const CFaceTextureSide* pSide);
    static void ClearSide(CEntity* pEntity, bool bFront);

    const CFaceTextureSide& GetSide(bool bFront) const { return bFront ? m_front : m_back; }
    const CFaceTextureSide& GetFront() const { return m_front; }
    const CFaceTextureSide& GetBack() const { return m_back; }

    void SetFrontMatrix(const tavrel::geometry::CMatrix3x3& matrix) { SetMatrix(m_front, matrix); }
    void SetBackMatrix(const tavrel::geometry::CMatrix3x3& matrix) { SetMatrix(m_back, matrix); }
    // 0 when nothing changed (an empty side, or the identity), 1 otherwise.
    int MultiplyFrontMatrix(const tavrel::geometry::CMatrix3x3& matrix)
    {
        return MultiplyMatrix(m_front, matrix);
    }
    int MultiplyBackMatrix(const tavrel::geometry::CMatrix3x3& matrix)
    {
        return MultiplyMatrix(m_back, matrix);
    }
    void SetFrontProjection(const tavrel::geometry::CUnitVector3d& direction, bool bProjected)
    {
        SetProjection(m_front, direction, bProjected);
    }
    void SetBackProjection(const tavrel::geometry::CUnitVector3d& direction, bool bProjected)
    {
        SetProjection(m_back, direction, bProjected);
    }
    void SetFrontSide(const CFaceTextureSide& side) { SetSideRecord(m_front, side); }
    void SetBackSide(const CFaceTextureSide& side) { SetSideRecord(m_back, side); }
    void SetFrontPointPairs(const std::vector<CTexturePointPair>& pairs) { SetPointPairs(m_front, pairs); }
    void SetBackPointPairs(const std::vector<CTexturePointPair>& pairs) { SetPointPairs(m_back, pairs); }
    void ClearFrontPointPairs() { SetPointPairs(m_front, {}); }
    void ClearBackPointPairs() { SetPointPairs(m_back, {}); }
    void ClearFront() { ResetSide(m_front); }
    void ClearBack() { ResetSide(m_back); }
    void SwapFrontAndBack();

    bool IsSideEmpty(bool bFront) const { return GetSide(bFront).IsEmpty(); }
    bool IsEmpty() const { return m_front.IsEmpty() && m_back.IsEmpty(); }
    CFace* GetFace() const;
    void TransformSides(const tavrel::geometry::CTransformation& transform,
                        const tavrel::geometry::CPlane& plane);

private:
    void SwapOwn(CFaceTextureCoords& other);
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    void SetMatrix(CFaceTextureSide& side, const tavrel::geometry::CMatrix3x3& matrix);
    int MultiplyMatrix(CFaceTextureSide& side, const tavrel::geometry::CMatrix3x3& matrix);
    void SetProjection(CFaceTextureSide& side, const tavrel::geometry::CUnitVector3d& direction,
                       bool bProjected);
    void SetSideRecord(CFaceTextureSide& side, const CFaceTextureSide& value);
    void SetPointPairs(CFaceTextureSide& side, const std::vector<CTexturePointPair>& pairs);
    void ResetSide(CFaceTextureSide& side);

    CFaceTextureSide m_front;
    CFaceTextureSide m_back;
};
