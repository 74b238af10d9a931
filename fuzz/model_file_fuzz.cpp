// Fuzz target of whole model files: any bytes must load into the model or leave a reset model with
// LoadFile's answer, and the summary readers must answer a result code, never with a crash, undefined
// behaviour, a leak or an exit. Validity checks run around reading as they do for users. With
// KV_MODEL_FILE_SEEDS=<folder> it leaves a model of every file version there, and cuts of each, as
// seeds and stops.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/carchive.h"
#include "foundation/cfile.h"
#include "foundation/messagelog.h"
#include "foundation/profile.h"
#include "fuzz/model_fuzz_support.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/entity/layermanager.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/texture.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelclasses.h"
#include "model/root/modelmetadata.h"
#include "model/scenes/backgroundimage.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewpage.h"
#include "model/styles/kvrstyle.h"
#include "model/styles/kvrstylemanager.h"
#include "model/topology/constructionpoint.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"
#include "platform/base/defaults.h"

namespace
{

using Bytes = std::vector<uint8_t>;

void ReadInput(const uint8_t* data, size_t size)
{
    Bytes copy(data, data + size);
    {
        // Each input reads into a new model, which then comes apart again.
        auto* pModel = new CKorvantaModel;
        CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
        pModel->Load(file);
        pModel->Release();
    }
    {
        CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
        CArchive ar(&file, CArchive::load);
        try
        {
            delete CKorvantaModel::ReadFileMetadata(ar);
        }
        catch (CException* e)
        {
            e->Delete();
        }
        catch (const tavrel::utils::CConversionError&)
        {
        }
    }
    {
        CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
        CArchive ar(&file, CArchive::load);
        CDib* pPreview = nullptr;
        CString name, description, tags, units;
        try
        {
            CKorvantaModel::ReadFileSummary(ar, pPreview, name, description, tags, units);
        }
        catch (CException* e)
        {
            e->Delete();
        }
        catch (const tavrel::utils::CConversionError&)
        {
        }
        delete pPreview;
    }
    CVersionMap::SetCurrentMap(nullptr);
    ClearMessageLog();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterModelClasses();
    kvfuzz::UsePrivatePreferences("model_file_fuzz");
    CKorvantaModel::s_bSuspendValidityChecks = false;
    // Every way a file can end is met from the seeds: each seed cut at every 61st length (mutation
    // finds the lengths between), written beside it. Read as the first inputs of a run, not here.
    if (const char* folder = std::getenv("KV_MODEL_FILE_SEEDS"))
    {
        auto* pSource = new CKorvantaModel;
        kvfuzz::FillSeedModel(*pSource);
        std::vector<Bytes> seeds;
        for (int version : {KORVANTA3_0, KORVANTA4_0, KORVANTA5_0, KORVANTA6_0, KORVANTA7_0})
            seeds.push_back(kvfuzz::WriteSeed(*pSource, version));
        pSource->Release();
        auto write = [folder](const std::string& name, const uint8_t* bytes, size_t size)
        {
            std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
        };
        for (size_t i = 0; i < seeds.size(); ++i)
        {
            const std::string version = std::to_string(3000 + 1000 * i);
            write("seed_" + version + ".kvr", seeds[i].data(), seeds[i].size());
            for (size_t n = 0; n < seeds[i].size(); n += 61)
                write("seed_" + version + "_cut_" + std::to_string(n) + ".kvr", seeds[i].data(), n);
        }
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Past the reader's 256 KB buffer, so that it is refilled partway through a model.
    constexpr size_t kMaxInput = 1024 * 1024;
    if (size > kMaxInput)
        return 0;
    ReadInput(data, size);
    return 0;
}
