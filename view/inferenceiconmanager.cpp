/*
 * Keeps one texture name per icon slot and fills the whole table on the first GetIcon call, which
 * hands each entry of the name table to LoadIcon. Later calls only read the table, so the context
 * must be current for that first call as well as for ReleaseTextures. A slot whose image could not
 * be loaded stays 0.
 */
#include "view/inferenceiconmanager.h"

#include "foundation/cexception.h"
#include "image/imagerep.h"

using tavrel::imageutils::ImageRep;

namespace
{

const char* const kIconNames[InferenceIconManager::kIconCount] = {
    "inf_onpoint_16x16",         "inf_midpoint_16x16",     "inf_onedge_16x16",    "inf_centerpoint_16x16",
    "inf_origin_16x16",          "inf_intersection_16x16", "inf_onface_16x16",    "inf_frompoint_16x16",
    "inf_grponpoint_16x16",      "inf_grpmidpoint_16x16",  "inf_grponedge_16x16", "inf_grpcenterpoint_16x16",
    "inf_grpintersection_16x16", "inf_grponface_16x16"};

} // namespace

InferenceIconManager::InferenceIconManager() : icon_textures_(), loaded_(false), icon_size_(16) {}

const char* InferenceIconManager::GetIconName(int slot)
{
    return slot >= 0 && slot < kIconCount ? kIconNames[slot] : nullptr;
}

GLuint InferenceIconManager::GetIcon(int slot)
{
    if (!loaded_)
    {
        for (int i = 0; i < kIconCount; ++i)
            LoadIcon(ustring(kIconNames[i]), i);
        // Set even when some images failed to load, so a missing image is not tried again on later
        // calls.
        loaded_ = true;
    }
    return icon_textures_[slot];
}

void InferenceIconManager::LoadIcon(const ustring& imageName, int slot)
{
    ImageRep image;
    if (!image.LoadNamedImage(imageName))
        return;
    if (image.GetWidth() != 16)
        AfxAssertFailedLine(__FILE__, __LINE__, "image.width() == 16");
    if (image.GetHeight() != 16)
        AfxAssertFailedLine(__FILE__, __LINE__, "image.height() == 16");
    glEnable(GL_TEXTURE_2D);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // A linear minifying filter needs no mipmaps; under OpenGL's default filter this single-level
    // texture would be incomplete and would not be applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, image.GetWidth(), image.GetHeight(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.GetPixelData());
    glDisable(GL_TEXTURE_2D);
    icon_textures_[slot] = name;
}

void InferenceIconManager::ReleaseTextures()
{
    if (!loaded_)
        return;
    // Slots that never loaded hold 0, which glDeleteTextures ignores, so the whole table can be
    // passed.
    glDeleteTextures(kIconCount, icon_textures_);
    for (GLuint& name : icon_textures_)
        name = 0;
}
