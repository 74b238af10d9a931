// Models holding pictures as a file stores them: a texture and a screen image whose bitmaps carry
// given bytes, undecoded, so that the bytes reach the file as they stand however large or broken the
// picture they describe (the pictures themselves from picturebytes_helpers.h).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/color.h"
#include "image/fileimage.h"
#include "model/components/component.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/picturereadscope.h"
#include "model/materials/texture.h"
#include "model/root/korvantamodel.h"
#include "model/styles/watermark.h"
#include "model/styles/watermarkmanager.h"
#include "model/undo/undomanager.h"
#include "tests/support/picturebytes_helpers.h"

namespace kvtest
{

// A bitmap that stores the bytes without decoding them (a budget of nothing keeps the decoder off).
inline CDib* UndecodedDib(const std::vector<unsigned char>& bytes, uint32_t format)
{
    FileImage file;
    file.data_ = static_cast<unsigned char*>(std::malloc(bytes.size()));
    std::memcpy(file.data_, bytes.data(), bytes.size());
    file.length_ = static_cast<uint32_t>(bytes.size());
    file.format_ = format;
    file.width_ = file.height_ = 1;
    CPictureReadScope nothing(0);
    auto* pDib = new CDib;
    pDib->SetFileImage(&file);
    return pDib;
}

// A textured material "<name>" whose texture, named <name>, holds the bytes, its average colour set.
inline CMaterial* AddTexturedMaterial(CKorvantaModel& model, const char16_t* name,
                                      const std::vector<unsigned char>& bytes, uint32_t format,
                                      const tavrel::utils::CColor& average)
{
    CUndoSuspend suspend(true);
    auto* pMaterial = new CMaterial;
    pMaterial->SetName(name);
    auto* pTexture = new CTexture(name, UndecodedDib(bytes, format), 12.0, 6.0);
    pMaterial->SetTexture(pTexture);
    pMaterial->SetType(kMaterialTexture);
    // After the material's settings, which take the colour from the bitmap (here without a picture).
    pTexture->SetAverageColor(average);
    model.GetRootComponent()->GetMaterialManager()->AddMaterial(pMaterial);
    return pMaterial;
}

// A screen image named <name> whose picture holds the bytes.
inline CWatermark* AddScreenImage(CKorvantaModel& model, const char16_t* name,
                                  const std::vector<unsigned char>& bytes, uint32_t format)
{
    CUndoSuspend suspend(true);
    auto* pWatermark = new CWatermark(name);
    pWatermark->SetDib(UndecodedDib(bytes, format));
    model.GetWatermarkManager()->AddWatermark(pWatermark);
    return pWatermark;
}

} // namespace kvtest
