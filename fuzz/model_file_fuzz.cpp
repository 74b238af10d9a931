// Fuzz target of whole model files: any bytes must load into the model or leave a reset model with
// LoadFile's answer, and the summary readers must answer a result code, never with a crash, undefined
// behaviour, a leak or an exit. Validity checks run around reading as they do for users. At start it
// writes a model of every file version and reads every truncation of each, so that each way a file can
// end is met before mutation begins (a sample of them when replayed by the test build); with
// KV_MODEL_FILE_SEEDS=<folder> it also leaves those files there as seeds and stops.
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
    kvfuzz::UsePrivatePreferences("model_file_fuzz");
    CKorvantaModel::s_bSuspendValidityChecks = false;
    auto* pSource = new CKorvantaModel;
    kvfuzz::FillSeedModel(*pSource);
    std::vector<Bytes> seeds;
    for (int version : {KORVANTA3_0, KORVANTA4_0, KORVANTA5_0, KORVANTA6_0, KORVANTA7_0})
        seeds.push_back(kvfuzz::WriteSeed(*pSource, version));
    pSource->Release();
    if (const char* folder = std::getenv("KV_MODEL_FILE_SEEDS"))
    {
        for (size_t i = 0; i < seeds.size(); ++i)
        {
            std::ofstream out(std::filesystem::path(folder) /
                                  ("seed_" + std::to_string(3000 + 1000 * i) + ".kvr"),
                              std::ios::binary);
            out.write(reinterpret_cast<const char*>(seeds[i].data()),
                      static_cast<std::streamsize>(seeds[i].size()));
        }
        std::exit(0);
    }
    // Replayed by the test build, one length in 61 of each seed: every length would take minutes under
    // its sanitizers, and the model tests cut files at many lengths already.
    const size_t step = std::getenv("KV_FUZZ_REPLAY") != nullptr ? 61 : 1;
    size_t truncations = 0;
    for (const Bytes& seed : seeds)
        for (size_t n = 0; n < seed.size(); n += step, ++truncations)
            ReadInput(seed.data(), n);
    std::fprintf(stderr, "model_file_fuzz: read %zu truncations of %zu seeds\n", truncations, seeds.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kMaxInput = 256 * 1024;
    if (size > kMaxInput)
        return 0;
    ReadInput(data, size);
    return 0;
}
