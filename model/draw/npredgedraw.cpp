// The GL textures of the edge-stroke settings: made from the stroke images, kept for the settings in
// each GL context, picked by stroke length and released.
#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "model/draw/globjecttable.h"
#include "model/materials/dib.h"
#include "model/styles/npredge.h"

namespace tavrel
{

void NPREdge::CreateTextures()
{
    CGLObjectTable& table = CGLObjectTable::Get();
    if (table.GetNameCount(this, CGLObjectTable::kTextures) != 0)
        return;
    const int count = TextureCount();
    if (count == 0)
        return;
    std::vector<GLuint> names(static_cast<size_t>(count));
    glEnable(GL_TEXTURE_2D);
    glGenTextures(count, names.data());
    for (int i = 0; i < count; ++i)
    {
        const CDib* pImage = m_images[static_cast<size_t>(i)];
        glBindTexture(GL_TEXTURE_2D, names[static_cast<size_t>(i)]);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pImage->GetWidth(), pImage->GetHeight(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, pImage->GetPixelData());
    }
    table.KeepNames(this, CGLObjectTable::kTextures, std::move(names));
}

bool NPREdge::HasTextures() const
{
    return CGLObjectTable::Get().GetNameCount(this, CGLObjectTable::kTextures) != 0;
}

GLuint NPREdge::GetStrokeTexture(double screenLength, unsigned index) const
{
    if (m_numProtos < 1)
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
    // 0 also past the textures made, when lengths or prototypes changed after they were.
    return CGLObjectTable::Get().GetName(this, CGLObjectTable::kTextures, i);
}

void NPREdge::ReleaseTextures()
{
    CGLObjectTable::Get().Release(this, CGLObjectTable::kTextures);
}

} // namespace tavrel
