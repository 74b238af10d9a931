// CTextStyle: the model-wide settings new and restyled texts take: the fonts and colours of leader
// texts and of screen texts, the leaders' arrow, line width and type, and whether leader texts hide
// when their plane is seen edge-on. The style holds one reference on each font it points to.
#pragma once

#include "foundation/color.h"
#include "model/entity/entityinherit.h"

class CKorvantaModel;
class CKvFont;

class CTextStyle : public CEntityInherit<CEntity, CTextStyle, KVR_TextStyle>
{
    DECLARE_SERIAL(CTextStyle)
    friend CEntityInherit;

public:
    CTextStyle();
    explicit CTextStyle(CKorvantaModel* pModel);
    // The undo snapshot: shares the fonts without references, no model.
    CTextStyle(const CTextStyle& other);
    CTextStyle& operator=(const CTextStyle&) = delete;
    ~CTextStyle() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;
    CKorvantaModel* GetModel() const override { return m_pModel; }

    virtual void SetArrowType(int type);
    virtual int GetArrowType() const { return m_arrowType; }
    virtual void SetLeaderLineWidth(int width);
    virtual int GetLeaderLineWidth() const { return m_leaderLineWidth; }
    virtual void SetHideOutOfPlane(bool bHide);
    virtual bool GetHideOutOfPlane() const { return m_bHideOutOfPlane; }
    virtual void SetLeaderType(int type);
    virtual int GetLeaderType() const { return m_leaderType; }
    virtual void SetStoredFlag(bool bFlag);
    virtual bool GetStoredFlag() const { return m_bStoredFlag; }
    virtual void SetLeaderTextColor(tavrel::utils::CColor color);
    virtual tavrel::utils::CColor GetLeaderTextColor() const { return m_leaderTextColor; }
    virtual void SetScreenTextColor(tavrel::utils::CColor color);
    virtual tavrel::utils::CColor GetScreenTextColor() const { return m_screenTextColor; }

    void SetLeaderFont(CKvFont* pFont, bool bRecord);
    void SetScreenFont(CKvFont* pFont, bool bRecord);
    // "Lucida Grande" 12 points from the model's font table, as both fonts, not recorded.
    void SetDefaultFont();
    void EnsureFont();
    CKvFont* GetLeaderFont();
    CKvFont* GetScreenFont();
    bool HasLeaderFont() const { return m_pLeaderFont != nullptr; }

private:
    void SwapOwn(CTextStyle& other);

    void AssignFont(CKvFont*& pSlot, CKvFont* pFont, bool bRecord);

    CKorvantaModel* m_pModel;
    CKvFont* m_pLeaderFont;
    CKvFont* m_pScreenFont;
    int m_arrowType;
    int m_leaderLineWidth;
    bool m_bHideOutOfPlane;
    int m_leaderType;
    bool m_bStoredFlag;
    tavrel::utils::CColor m_leaderTextColor;
    tavrel::utils::CColor m_screenTextColor;
};
