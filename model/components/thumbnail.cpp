/*
 * Keeps a camera and a counted preview image, and reads and writes them in the layouts of several
 * file versions. HoldImage is the one place where m_pImage is exchanged, so reference counts stay
 * paired through construction, replacement, loading and destruction. Camera changes are recorded,
 * image changes are not, since the image can be made again. When the image is cleared by SetImage
 * or dropped by an undo swap, a notification is posted after the pointer has changed.
 */
#include "model/components/thumbnail.h"

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "foundation/notificationcenter.h"
#include "model/materials/dib.h"
#include "model/root/modelnotifications.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"

using namespace tavrel::geometry;

IMPLEMENT_SERIAL(CThumbnail, CEntity, VERSIONABLE_SCHEMA | 1)

CThumbnail::CThumbnail() : m_pImage(nullptr)
{
    SetDefaultCamera();
}

namespace
{

// The image is counted like every other holder's: a broken file can make one picture reachable from a
// texture and a thumbnail at once, and whichever goes first must not free it under the other.
void HoldImage(CDib*& pHeld, CDib* pNew)
{
    // The new image is referenced before the old one is released, so passing the image already
    // held cannot free it in between. HoldImage releases whatever pHeld contains, which is why the
    // constructors set m_pImage to null first.
    if (pNew != nullptr)
        pNew->AddReference();
    if (pHeld != nullptr)
        pHeld->Release();
    pHeld = pNew;
}

} // namespace

CThumbnail::CThumbnail(const CCamera& camera, CDib* pImage) : m_camera(camera), m_pImage(nullptr)
{
    HoldImage(m_pImage, pImage);
}

CThumbnail::CThumbnail(const CThumbnail& other)
    : CEntityInherit(other), m_camera(other.m_camera), m_pImage(nullptr)
{
}

CThumbnail::~CThumbnail()
{
    HoldImage(m_pImage, nullptr);
}

void CThumbnail::SwapOwn(CThumbnail& other)
{
    std::swap(m_camera, other.m_camera);
    HoldImage(m_pImage, nullptr);
    // Posted once the image is gone, so an observer calling GetImage gets null.
    CNotificationCenter::GetInstance()->PostNotification(notification::kThumbnailCleared, this);
}

void CThumbnail::SetCamera(const CCamera& camera)
{
    RecordChange(true);
    m_camera = camera;
}

void CThumbnail::SetImage(CDib* pImage)
{
    if (pImage != m_pImage)
        HoldImage(m_pImage, pImage);
    // Also posted when there was no image before; observers must accept a repeated notice.
    if (pImage == nullptr)
        CNotificationCenter::GetInstance()->PostNotification(notification::kThumbnailCleared, this);
}

void CThumbnail::SetDefaultCamera()
{
    // Starting from a fresh camera also resets settings that Set does not take.
    m_camera = CCamera();
    m_camera.Set(CPoint3d(0.0, 0.0, 1.0), CUnitVector3d(0.0, 0.0, 1.0), CUnitVector3d(0.0, 1.0, 0.0), 0.0,
                 0.0, true, 30.0, 1.0);
    m_camera.SetFixedFOV(false);
}

void CThumbnail::Serialize(CArchive& ar)
{
    CEntity::Serialize(ar);
    if (ar.IsStoring())
    {
        // KORVANTA3_0 has the camera's data inline, while the later formats store it as an archive
        // object of its own. The later ones also write null for an image without a picture.
        const int version = CVersionInfo::GetFileVersion();
        if (version == KORVANTA3_0)
        {
            m_camera.Serialize(ar);
            ar.WriteObject(m_pImage);
        }
        else if (version == KORVANTA4_0 || version == KORVANTA5_0 || version == KORVANTA6_0 ||
                 version == KORVANTA7_0)
        {
            ar.WriteObject(&m_camera);
            ar.WriteObject(m_pImage != nullptr && m_pImage->HasImage() ? m_pImage : nullptr);
        }
        else
        {
            KV_ASSERT(0);
        }
        return;
    }
    const UINT nSchema = CVersionMap::GetClassVersion(RUNTIME_CLASS(CThumbnail));
    m_camera.ReadCamera(ar, nSchema == 0);
    // Read into a local because the archive's pointer is not yet counted. If reading throws,
    // m_pImage still holds its old, counted image.
    CDib* pImage = nullptr;
    ar >> pImage;
    // A picture that cannot be decoded is no thumbnail; it is made again when needed.
    if (pImage != nullptr && !pImage->HasImage())
    {
        CDib::DropRead(ar, pImage);
        pImage = nullptr;
    }
    // Takes the reference to the new image, or with null just lets go of the old one.
    HoldImage(m_pImage, pImage);
}

int CThumbnail::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    if (mode != 2 && !m_camera.IsValid())
    {
        AppendToMessageLog(21844u, static_cast<LPCTSTR>(GetEntityDescription(this)));
        return SetValidityStatus(this, 2, pStatuses);
    }
    // Having no image is a normal state. The class is tested before IsValid, because a pointer
    // read from a file may refer to an object of another class.
    if (m_pImage == nullptr)
        return 0;
    if (!m_pImage->IsKindOf(RUNTIME_CLASS(CDib)))
    {
        AppendToMessageLog(21845u, static_cast<LPCTSTR>(GetEntityDescription(this)));
        return SetValidityStatus(this, 3, pStatuses);
    }
    if (!m_pImage->IsValid())
    {
        AppendToMessageLog(21845u, static_cast<LPCTSTR>(GetEntityDescription(this)));
        return SetValidityStatus(this, 2, pStatuses);
    }
    return 0;
}
