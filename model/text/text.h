// CText: the model's text entity. A screen text sits at a fixed fraction of the view and faces the
// viewer; a leader text hangs at the end of a leader from a point attached to geometry, which it follows
// through every edit.
#pragma once

#include "geometry/boundingbox.h"
#include "geometry/point2d.h"
#include "geometry/unitvector3d.h"
#include "geometry/vector3d.h"
#include "model/entity/drawingelement.h"
#include "model/entity/drawlayer.h"
#include "model/entity/entityinherit.h"
#include "model/entity/pointref.h"

class CKvFont;
class CTextStyle;
class IModelView;
class IPickHelper;
class ISketchView;
class IGLTextCache;

enum ETextLeaderType
{
    kALeaderNone = 0,
    kALeaderView = 1,
    kALeaderPushpin = 2
};

enum ETextArrowType
{
    kAArrowNone = 0,
    kAArrowSlash = 1,
    kAArrowDot = 2,
    kAArrowClosed = 3,
    kAArrowOpen = 4
};

class CText : public CEntityInherit<CDrawingElement, CText, KVR_Text>
{
    DECLARE_SERIAL(CText)
    friend CEntityInherit;

public:
    CText();
    CText(const CString& text, double x, double y);
    CText(const CString& text, int leaderType, const CPointRef& pointRef,
          const tavrel::geometry::CVector3d& leader, bool bFrontSide);
    CText& operator=(const CText&) = delete;
    ~CText() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;
    bool CollectRelatedEntities(CEntitySet& set) override;
    void Transform(const tavrel::geometry::CTransformation& transform) override;
    void OnReferencedEntityChanged(CEntity* pEntity, int kind, void* data) override;
    void AddBackReferences() override;
    void RemoveBackReferences() override;
    void OnRemovedFromComponent() override;
    void InvalidateTextCache() override;
    KV_DRAW_LAYER bool GetPickDepth(IPickHelper& pick, double& dNear, double& dFar) override;

    virtual bool ReferencesEntity(const CEntity* pEntity) const;
    virtual void CollectReferencedEntities(CEntitySet& set) const;
    virtual void ReplaceReferencedEntity(CEntity* pFrom, CEntity* pTo);
    // The attachment names the component controller uses.
    bool IsAttachedTo(const CEntity* pEntity) const { return ReferencesEntity(pEntity); }
    void CollectAttachedEntities(CEntitySet& set) const { CollectReferencedEntities(set); }
    void ReplaceAttachedEntity(CEntity* pFrom, CEntity* pTo) { ReplaceReferencedEntity(pFrom, pTo); }
    virtual bool ValidateReferences(bool bFix);
    virtual void SetText(const char16_t* pszText);
    virtual CString GetText() const { return m_text; }
    virtual void SetFont(CKvFont* pFont, bool bRecord);
    virtual CKvFont* GetFont() const { return m_pFont; }
    virtual CKvFont* GetDrawFont() const;
    virtual void SetPlaneNormal(const tavrel::geometry::CUnitVector3d& normal);
    const tavrel::geometry::CUnitVector3d& GetPlaneNormal() const { return m_planeNormal; }
    virtual void SetArrowType(int type);
    virtual int GetArrowType() const { return m_arrowType; }
    virtual void SetLeaderLineWidth(int width);
    virtual int GetLeaderLineWidth() const { return m_leaderLineWidth; }
    virtual void SetHideOutOfPlane(bool bHide);
    virtual bool GetHideOutOfPlane() const { return m_bHideOutOfPlane; }
    virtual int GetLeaderType() const { return m_leaderType; }
    virtual void SetLeaderType(int type);
    virtual bool HasLeader() const { return m_leaderType != kALeaderNone; }
    virtual void SetLeaderShown(bool bShown);
    virtual bool IsLeaderShown() const { return m_bLeaderShown; }
    virtual void SetPointRef(bool bFrontSide, const CPointRef& pointRef);
    virtual tavrel::geometry::CPoint3d GetPoint();
    virtual void SetLeaderVector(const tavrel::geometry::CVector3d& vector);
    virtual void SetScreenPosition(double x, double y);

    const tavrel::geometry::CVector3d& GetLeaderVector() const { return m_leaderVector; }
    double GetX() const { return m_x; }
    double GetY() const { return m_y; }
    bool IsFrontSide() const { return m_bFrontSide; }
    bool IsToScreenText() const { return m_bToScreenText; }
    int GetTextSide() const { return m_textSide; }
    const CPointRef& GetPointRef() const { return m_pointRef; }
    CPointRef& PointRef() { return m_pointRef; }

    void ApplyStyle(CTextStyle* pStyle);
    // operation is unused; relation: 1 moved with everything it uses, 2 given alone, 3 given with it.
    void Transform(const tavrel::geometry::CTransformation& transform, int operation, int relation);
    void DetachOutside(const CEntitySet& set, bool bMarkOnly);
    void OnInstanceExploded(CComponentInstance* pInstance, const CMapPtrToPtr* pMap);
    void SetToScreenText(bool bToScreen);
    void SetLeaderTypeRaw(int type);
    // A text marked to become a screen text stays where the view shows its attached point, as
    // fractions of the viewport, and lets go of the point.
    KV_DRAW_LAYER void BecomeScreenTextInView(ISketchView* pView);

    // ---- drawing, picking and bounds through a view
    KV_DRAW_LAYER void Draw(IModelView* pView) override;
    void AddBounds(tavrel::geometry::CBoundingBox3d& box) override;
    void AddTransformedBounds(const tavrel::geometry::CTransformation& transform,
                              tavrel::geometry::CBoundingBox3d& box) override;
    KV_DRAW_LAYER bool IsVisible(IModelView* pView) override;
    KV_DRAW_LAYER int Pick(IPickHelper& pick) override;
    KV_DRAW_LAYER bool ExportGeometry(IGeometryExportSink& sink) override;
    // Leader texts only: the text's box at its anchor, the anchor, the attached point and the leader end.
    KV_DRAW_LAYER tavrel::geometry::CBoundingBox3d GetExtents(IModelView* pView);
    // The attached point (and the leader end) lie in the viewport and nothing drawn covers the point.
    KV_DRAW_LAYER bool IsUnoccluded(IModelView* pView);
    KV_DRAW_LAYER tavrel::geometry::CPoint3d GetLeaderEndPoint(IModelView* pView);
    // The window pixel of a screen text's position.
    KV_DRAW_LAYER void GetScreenPosition(IModelView* pView, int& x, int& y);
    KV_DRAW_LAYER tavrel::geometry::CVector3d GetModelLeaderVector(IModelView* pView);
    KV_DRAW_LAYER tavrel::geometry::CVector3d GetViewLeaderVector(IModelView* pView);
    // (x, y) along the camera's right and up axes, in the view's current local coordinates.
    KV_DRAW_LAYER tavrel::geometry::CVector3d ViewToModelVector(IModelView* pView,
                                                                const tavrel::geometry::CVector3d& vector);
    // The model vector from the attached point seen on the plane through it facing the camera, as (x, y, 0).
    KV_DRAW_LAYER tavrel::geometry::CVector3d ModelToViewVector(IModelView* pView,
                                                                const tavrel::geometry::CVector3d& vector);
    // The attached point, the leader end, the end of the leader's shoulder and the text's anchor, with
    // the alignment and justification the text is drawn with.
    KV_DRAW_LAYER void ComputeLeaderPoints(IModelView* pView, tavrel::geometry::CPoint3d points[4],
                                           int& alignment, int& justification);
    KV_DRAW_LAYER tavrel::geometry::CPoint3d GetTextAnchor(IModelView* pView);
    KV_DRAW_LAYER tavrel::geometry::CPoint3d ScreenToAttachPlane(IModelView* pView,
                                                                 const tavrel::geometry::CPoint2d& window);
    KV_DRAW_LAYER tavrel::geometry::CVector3d
    ScreenOffsetToModelVector(IModelView* pView, const tavrel::geometry::CVector3d& offset);

protected:
    CText(const CText& other);

private:
    // The leader with its arrow and the text, as the view is set up for them.
    KV_DRAW_LAYER void DrawParts(IModelView* pView, bool bDimmed);
    // The text caches, which the drawing layer keeps for the text in each GL context that drew it.
    KV_DRAW_LAYER void ClearTextCache();
    KV_DRAW_LAYER void DeleteTextCache();
    // The parts of editing and bounding that need the active view's camera, asked only with a view.
    KV_DRAW_LAYER void ChangeLeaderTypeInView(ISketchView* pView, int type);
    KV_DRAW_LAYER void KeepTextSideInView(ISketchView* pView);
    KV_DRAW_LAYER void AddExtentsInView(ISketchView* pView, tavrel::geometry::CBoundingBox3d& box);
    KV_DRAW_LAYER void AddTransformedExtentsInView(ISketchView* pView,
                                                   const tavrel::geometry::CTransformation& transform,
                                                   tavrel::geometry::CBoundingBox3d& box);

private:
    void SwapOwn(CText& other);
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    CString m_text;
    double m_x;
    double m_y;
    CPointRef m_pointRef;
    tavrel::geometry::CVector3d m_leaderVector;
    bool m_bFrontSide;
    tavrel::geometry::CUnitVector3d m_planeNormal;
    bool m_bToScreenText;
    CKvFont* m_pFont;
    int m_arrowType;
    int m_leaderLineWidth;
    bool m_bHideOutOfPlane;
    bool m_bLeaderShown;
    int m_leaderType;
    int m_textSide;
};
