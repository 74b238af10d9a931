// CThumbnail: the preview image a component definition keeps of itself, with the camera it was or
// will be made from. The image is dropped whenever the definition's contents change and whenever undo
// or redo exchanges the thumbnail's state; "Thumbnail Cleared" announces it.
#pragma once

#include "model/entity/entityinherit.h"
#include "model/scenes/camera.h"

class CDib;

class CThumbnail : public CEntityInherit<CEntity, CThumbnail, KVR_Thumbnail>
{
    DECLARE_SERIAL(CThumbnail)
    friend CEntityInherit;

public:
    CThumbnail();
    // Holds a reference to the image (one nobody held is freed with the thumbnail).
    CThumbnail(const CCamera& camera, CDib* pImage);
    CThumbnail& operator=(const CThumbnail&) = delete;
    ~CThumbnail() override;

    void Serialize(CArchive& ar) override;

    const CCamera& GetCamera() const { return m_camera; }
    // Recorded.
    void SetCamera(const CCamera& camera);
    CDib* GetImage() const { return m_pImage; }
    // Holds a reference to the image, releasing the old one; null posts "Thumbnail Cleared". Not recorded.
    void SetImage(CDib* pImage);
    // Looking up along +z from (0, 0, 1), perspective, field of view 30.
    void SetDefaultCamera();

protected:
    // The undo snapshot: the camera, no image.
    CThumbnail(const CThumbnail& other);

private:
    // Exchanges the cameras and drops this thumbnail's image.
    void SwapOwn(CThumbnail& other);
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    CCamera m_camera;
    CDib* m_pImage;
};
