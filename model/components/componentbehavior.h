// CComponentBehavior: how the instances of a definition behave when placed and drawn: gluing to faces
// and of which kind, cutting an opening into the face glued to, turning towards the camera and casting
// shadows as if facing the sun. Every definition owns one; the model root owns one for the model
// placed into another model as a component.
#pragma once

#include "model/entity/entityinherit.h"

class CComponentBehavior : public CEntityInherit<CEntity, CComponentBehavior, KVR_ComponentBehavior>
{
    DECLARE_SERIAL(CComponentBehavior)
    friend CEntityInherit;

public:
    // The model root passes itself; definitions pass null.
    explicit CComponentBehavior(CKorvantaModel* pModel = nullptr);
    CComponentBehavior(const CComponentBehavior& other);
    CComponentBehavior& operator=(const CComponentBehavior&) = delete;
    ~CComponentBehavior() override;

    void Serialize(CArchive& ar) override;
    CKorvantaModel* GetModel() const override;

    // Each setter records the change and stores only a different value.
    bool GetAlign() const { return m_bAlign; }
    void SetAlign(bool bAlign);
    int GetAlignmentType() const { return m_alignmentType; }
    void SetAlignmentType(int type);
    bool GetCutOpening() const { return m_bCutOpening; }
    void SetCutOpening(bool bCut);
    bool GetAlwaysFaceCamera() const { return m_bAlwaysFaceCamera; }
    void SetAlwaysFaceCamera(bool bFace);
    bool GetShadowsFaceSun() const { return m_bShadowsFaceSun; }
    void SetShadowsFaceSun(bool bFace);
    int GetSettingWord() const { return m_settingWord; }
    void Reset();
    // The setting word travels without a record of its own.
    void CopyFrom(const CComponentBehavior& other);

    bool m_bAlign;
    int m_alignmentType;
    bool m_bCutOpening;
    int m_settingWord;
    bool m_bAlwaysFaceCamera;
    bool m_bShadowsFaceSun;
    CKorvantaModel* m_pModel;

private:
    void SwapOwn(CComponentBehavior& other);
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    template <typename T> void Change(T& field, T value);
};
