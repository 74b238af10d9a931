// The pictures of a model read within their budget: a model of 24 textures, each an arithmetic-coded
// JPEG of under a kilobyte that declares 4096 x 4096 colour pixels (48 MB decoded), and a model of 8
// one-bit Deflate TIFF textures of about a kilobyte each (8192 x 1024 pixels), loaded from memory
// beside the floor of decoding, once each, the pictures the load keeps. Prints the load's time, the MB
// the model holds decoded (at most the 256 MB budget) and the file's KB, and at the end each load's
// ratio to its floor (min over min of the repetitions; target: within 1.2x, every picture decoded
// once and no more than the budget held).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "foundation/carchive.h"
#include "foundation/cfile.h"
#include "image/fileimage.h"
#include "image/imagerep.h"
#include "model/components/component.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/texture.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelclasses.h"
#include "model/undo/versioninfo.h"
#include "tests/support/picture_helpers.h"

namespace
{

using Bytes = std::vector<BYTE>;

struct PictureModel
{
    Bytes file;
    std::vector<kvtest::Pixels> pictures;
    uint32_t format = FileImage::kFormatJPEG;
};

PictureModel MakeModel(bool bTiff)
{
    PictureModel made;
    made.format = bTiff ? FileImage::kFormatTIFF : FileImage::kFormatJPEG;
    auto* pModel = new CKorvantaModel;
    const int count = bTiff ? 8 : 24;
    for (int i = 0; i < count; ++i)
    {
        made.pictures.push_back(
            bTiff ? kvtest::OneBitDeflateTiff(8192, 1024 + static_cast<uint32_t>(i))
                  : kvtest::ArithmeticJpeg(4096, 4096, 3, static_cast<unsigned char>(9 * i)));
        const std::u16string name = u"picture" + std::u16string(1, static_cast<char16_t>(u'a' + i));
        kvtest::AddTexturedMaterial(*pModel, name.c_str(), made.pictures.back(), made.format,
                                    tavrel::utils::CColor(1, 2, 3, 255));
    }
    CMemFile file(1024);
    {
        CArchive ar(&file, CArchive::store);
        pModel->Serialize(ar);
        ar.Close();
    }
    made.file.resize(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(made.file.data(), static_cast<UINT>(made.file.size()));
    pModel->Release();
    return made;
}

const PictureModel& Model(bool bTiff)
{
    static std::map<bool, PictureModel> models;
    auto found = models.find(bTiff);
    if (found == models.end())
        found = models.emplace(bTiff, MakeModel(bTiff)).first;
    return found->second;
}

// Reads the model: false when it does not read; the pictures kept and the bytes they hold decoded.
bool LoadOnce(const PictureModel& model, int& kept, double& decoded)
{
    Bytes copy = model.file;
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    auto* pModel = new CKorvantaModel;
    kept = 0;
    decoded = 0.0;
    const bool bRead = pModel->Load(file);
    if (bRead)
    {
        CMaterialManager* pMaterials = pModel->GetRootComponent()->GetMaterialManager();
        for (int i = 0; i < pMaterials->GetCount(); ++i)
        {
            auto* pMaterial = dynamic_cast<CMaterial*>(pMaterials->GetAt(i));
            const CDib* pDib = pMaterial != nullptr && pMaterial->GetTexture() != nullptr
                                   ? pMaterial->GetTexture()->GetDib()
                                   : nullptr;
            if (pDib == nullptr || pDib->GetImageRep() == nullptr)
                continue;
            ++kept;
            decoded += pDib->GetImageRep()->GetImageSize();
        }
    }
    pModel->Release();
    return bRead;
}

std::map<std::string, double> g_best;

void Keep(const std::string& name, double seconds)
{
    auto found = g_best.find(name);
    if (found == g_best.end() || seconds < found->second)
        g_best[name] = seconds;
}

void ModelLoad(benchmark::State& state)
{
    const bool bTiff = state.range(0) != 0;
    const PictureModel& model = Model(bTiff);
    int kept = 0;
    double decoded = 0.0;
    if (!LoadOnce(model, kept, decoded) || kept == 0 ||
        decoded > static_cast<double>(CPictureReadScope::GetModelBudget()))
    {
        state.SkipWithError("the model did not read with its pictures");
        return;
    }
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        LoadOnce(model, kept, decoded);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        Keep(bTiff ? "tiff load" : "jpeg load", took.count());
    }
    state.counters["kept"] = kept;
    state.counters["file KB"] = static_cast<double>(model.file.size()) / 1024.0;
    state.counters["decoded MB"] = decoded / (1024.0 * 1024.0);
}

// The floor: the pictures the load keeps, each decoded once from its bytes.
void DecodeKept(benchmark::State& state)
{
    const bool bTiff = state.range(0) != 0;
    const PictureModel& model = Model(bTiff);
    int kept = 0;
    double decoded = 0.0;
    LoadOnce(model, kept, decoded);
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kept; ++i)
        {
            const kvtest::Pixels& bytes = model.pictures[static_cast<size_t>(i)];
            FileImage file;
            file.SetDataFromHeader(static_cast<uint32_t>(bytes.size()), bytes.data(), -1);
            tavrel::imageutils::ImageRep image;
            benchmark::DoNotOptimize(image.DecodeFileImage(file));
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        Keep(bTiff ? "tiff floor" : "jpeg floor", took.count());
    }
}

BENCHMARK(ModelLoad)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(DecodeKept)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    RegisterModelClasses();
    CVersionInfo::SetFileVersion(KORVANTA7_0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char* kind : {"jpeg", "tiff"})
    {
        const auto load = g_best.find(std::string(kind) + " load");
        const auto floor = g_best.find(std::string(kind) + " floor");
        if (load != g_best.end() && floor != g_best.end() && floor->second > 0.0)
            std::printf("%s textures: load %.1f ms, decoding the kept pictures once %.1f ms: %.2fx\n", kind,
                        load->second * 1e3, floor->second * 1e3, load->second / floor->second);
    }
    return 0;
}
