// The GL textures of the edge-stroke settings: made from the stroke images, picked by stroke length
// and released.
#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

#include "model/materials/dib.h"
#include "model/styles/npredge.h"

namespace tavrel
{

void NPREdge::CreateTextures()
{
    if (m_pTextures != nullptr)
        return;
    const int count = TextureCount();
    if (count == 0)
        return;
    m_pTextures = new GLuint[static_cast<size_t>(count)]();
    m_textureCount = count;
    glEnable(GL_TEXTURE_2D);
    glGenTextures(count, m_pTextures);
    for (int i = 0; i < count; ++i)
    {
        const CDib* pImage = m_images[static_cast<size_t>(i)];
        glBindTexture(GL_TEXTURE_2D, m_pTextures[i]);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pImage->GetWidth(), pImage->GetHeight(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, pImage->GetPixelData());
    }
}

GLuint NPREdge::GetStrokeTexture(double screenLength, unsigned index) const
{
    if (m_pTextures == nullptr || m_numProtos < 1)
        return 0;
    size_t best = 0;
    long bestDistance = 0;
    bool found = false;
    for (size_t j = 0; j < m_lengths.size(); ++j)
    {
        // Truncated toward zero before the absolute value; a later length wins only when nearer.
        const double difference = screenLength - m_lengths[j];
        if (!(std::fabs(difference) < 1e15))
            continue;
        const long distance = std::labs(static_cast<long>(difference));
        if (!found || distance < bestDistance)
        {
            found = true;
            best = j;
            bestDistance = distance;
        }
    }
    const size_t protos = static_cast<size_t>(m_numProtos);
    const size_t i = index % protos + protos * best;
    // Lengths or prototypes changed after the textures were made.
    return i < static_cast<size_t>(m_textureCount) ? m_pTextures[i] : 0;
}

void NPREdge::ReleaseTextures()
{
    if (m_pTextures == nullptr)
        return;
    glDeleteTextures(m_textureCount, m_pTextures);
    delete[] m_pTextures;
    m_pTextures = nullptr;
    m_textureCount = 0;
}

} // namespace tavrel
