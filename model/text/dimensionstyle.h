// CDimensionStyle: the model-wide settings of dimensions: the text font, line width, arrow and colours,
// whether the text lies in the dimension's plane and stays readable, where it stands, the override
// colour of dimensions not attached at every end, and the hiding of edge-on or small dimensions. The
// style holds one reference on its font.
#pragma once

#include "foundation/color.h"
#include "model/entity/entityinherit.h"

class CKorvantaModel;
class CKvFont;

class CDimensionStyle : public CEntityInherit<CEntity, CDimensionStyle, KVR_DimensionStyle>
{
    DECLARE_SERIAL(CDimensionStyle)
    friend CEntityInherit;

public:
    CDimensionStyle();
    explicit CDimensionStyle(CKorvantaModel* pModel);
    // The undo snapshot: shares the font without a reference, no model.
    CDimensionStyle(const CDimensionStyle& other);
    CDimensionStyle& operator=(const CDimensionStyle&) = delete;
    ~CDimensionStyle() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;
    CKorvantaModel* GetModel() const override { return m_pModel; }

    // "Lucida Grande" 12 points from the font table of the style's model, else the active model's.
    void SetDefaultFont();
    CKvFont* GetFont();
    bool HasFont() const { return m_pFont != nullptr; }
    // Also releases the text caches of the active model's elements, which drew with the old font.
    void SetFont(CKvFont* pFont, bool bRecord);

    int GetTextCacheKind() const { return m_textCacheKind; }
    bool GetTextAligned() const { return m_bTextAligned; }
    void SetTextAligned(bool bAligned);
    bool GetKeepTextReadable() const { return m_bKeepTextReadable; }
    void SetKeepTextReadable(bool bKeep);
    int GetSetting1() const { return m_setting1; }
    int GetSetting2() const { return m_setting2; }
    void SetSetting2(int value);
    int GetLineWidth() const { return m_lineWidth; }
    void SetLineWidth(int width);
    int GetArrowType() const { return m_arrowType; }
    void SetArrowType(int type);
    int GetSetting3() const { return m_setting3; }
    void SetSetting3(int value);
    bool GetShowNonAssociative() const { return m_bShowNonAssociative; }
    void SetShowNonAssociative(bool bShow);
    tavrel::utils::CColor GetOverrideColor() const { return m_overrideColor; }
    void SetOverrideColor(tavrel::utils::CColor color);
    bool GetShowPrefix() const { return m_bShowPrefix; }
    void SetShowPrefix(bool bShow);
    bool GetHideOutOfPlane() const { return m_bHideOutOfPlane; }
    void SetHideOutOfPlane(bool bHide);
    double GetOutOfPlaneTolerance() const { return m_outOfPlaneTolerance; }
    bool GetHideSmall() const { return m_bHideSmall; }
    void SetHideSmall(bool bHide);
    double GetSmallSize() const { return m_smallSize; }
    void SetSmallSize(double size);
    tavrel::utils::CColor GetColor() const { return m_color; }
    void SetColor(tavrel::utils::CColor color);
    tavrel::utils::CColor GetExtraColor() const { return m_extraColor; }
    void SetExtraColor(tavrel::utils::CColor color);
    int GetTextPosition() const { return m_textPosition; }
    void SetTextPosition(int position);

    static double GetMinOutOfPlaneTolerance();
    static double GetMaxOutOfPlaneTolerance();

private:
    void SwapOwn(CDimensionStyle& other);
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    CKorvantaModel* m_pModel;
    CKvFont* m_pFont;
    int m_textCacheKind;
    bool m_bTextAligned;
    bool m_bKeepTextReadable;
    int m_setting1;
    int m_setting2;
    int m_lineWidth;
    int m_arrowType;
    int m_setting3;
    bool m_bShowNonAssociative;
    tavrel::utils::CColor m_overrideColor;
    bool m_bShowPrefix;
    bool m_bHideOutOfPlane;
    double m_outOfPlaneTolerance;
    bool m_bHideSmall;
    double m_smallSize;
    tavrel::utils::CColor m_color;
    tavrel::utils::CColor m_extraColor;
    int m_textPosition;
};
