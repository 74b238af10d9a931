// Turning images into OpenGL textures: one rule gives every picture power-of-two sides within the
// maximum texture size (a preference, limited by what OpenGL reports), and one routine uploads it.
#pragma once

#include <GL/gl.h>

namespace tavrel::imageutils
{
class ImageRep;
}

// The cached maximum texture edge, computed on first use (needs a current context for the GL limit).
int GetMaxTextureSize();
// Writes the preference, posts "Max texture size changed" and makes the next query compute again.
void SetMaxTextureSize(int size);
// Around off-screen rendering: the cache is 1024 until popped.
void PushMaxTextureSize(int& saved);
void PopMaxTextureSize(int saved);

// Replaces the sides by their GL size; true when either changed.
bool ComputeGLTextureSize(int& width, int& height);
bool NeedsGLResize(const tavrel::imageutils::ImageRep* pImage);
void ResizeForGL(tavrel::imageutils::ImageRep* pImage);
GLenum GetGLFormat(const tavrel::imageutils::ImageRep* pImage);
GLint GetGLInternalFormat(const tavrel::imageutils::ImageRep* pImage);
// A new texture name (the caller's) holding the image at its GL size, left bound; 0 for NULL. A
// one-pixel-high image becomes a 1D texture. With bOpaque a grey or colour image makes a texture with
// alpha, all opaque, as the image made 32-bit first would.
GLuint CreateGLTextureFromImage(const tavrel::imageutils::ImageRep* pImage, bool bMipmap,
                                bool bOpaque = false);
