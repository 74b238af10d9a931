// The OpenGL textures of the fourteen 16 x 16 inference icons of one view's context, loaded from the
// application's images the first time one is asked for.
#pragma once

#include <GL/gl.h>

#include "foundation/ustring.h"

struct InferenceIconManager
{
    static constexpr int kIconCount = 14;

    InferenceIconManager();

    // The texture of the slot (0..13), loading every icon on first use; needs the context current.
    GLuint GetIcon(int slot);
    // Leaves the slot's name unchanged when the image cannot be loaded.
    void LoadIcon(const ustring& imageName, int slot);
    // Deletes the textures; the manager is not used afterwards.
    void ReleaseTextures();

    static const char* GetIconName(int slot);

    GLuint icon_textures_[kIconCount];
    bool loaded_;
    int icon_size_;
};
