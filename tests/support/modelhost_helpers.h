// A model host for tests: thumbnails and texture files through plain functions (none: the default
// answer), in place from its making to its end, when the host before it comes back.
#pragma once

#include "model/root/modelhost.h"

namespace kvtest
{

class FunctionModelHost : public IModelHost
{
public:
    using ThumbnailMaker = CDib* (*)(CMaterial* pMaterial);
    using TextureResolver = bool (*)(CString& path);

    explicit FunctionModelHost(ThumbnailMaker maker = nullptr, TextureResolver resolver = nullptr)
        : m_maker(maker), m_resolver(resolver), m_pPrevious(SetModelHost(this))
    {
    }
    ~FunctionModelHost() override { SetModelHost(m_pPrevious); }
    FunctionModelHost(const FunctionModelHost&) = delete;
    FunctionModelHost& operator=(const FunctionModelHost&) = delete;

    CDib* MakeMaterialThumbnail(CMaterial* pMaterial) override
    {
        return m_maker != nullptr ? m_maker(pMaterial) : nullptr;
    }
    bool ResolveTextureFile(CString& path) override { return m_resolver != nullptr && m_resolver(path); }

    ThumbnailMaker m_maker;
    TextureResolver m_resolver;

private:
    IModelHost* m_pPrevious;
};

} // namespace kvtest
