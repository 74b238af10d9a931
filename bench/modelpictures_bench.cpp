// The pictures of a model read within their budget: a model of 24 textures, each an arithmetic-coded
// JPEG of under a kilobyte that declares 4096 x 4096 colour pixels (48 MB decoded), and a model of 8
// one-bit Deflate TIFF textures of about a kilobyte each (8192 x 1024 pixels), loaded from memory
// beside the floor of decoding, once each and held together as the load holds them, the pictures the
// load keeps. Prints the load's time, the MB the model holds decoded (at most the 256 MB budget) and
// the file's KB, and at the end each load's ratio to its floor (min over min of the repetitions;
// target: within 1.2x, every picture decoded once and no more than the budget held). Before timing,
// the load is checked: it keeps at least one picture, no more than the budget, and each picture it
// keeps holds the very pixels a decode of its bytes gives.
// Then the models hostile files are made of, each load checked for the pictures it keeps and names:
// a PNG of 102 bytes whose text chunk declares 2 GB, a 364-byte progressive arithmetic JPEG declaring
// 9000 x 9000, 25 and 100 such JPEGs of 5700 x 5700 without their end marker, 100 one-bit PNGs of
// 2700 x 2700, 25 progressive JPEGs of 1024 x 1024 of a hundred scans each, and a progressive
// arithmetic JPEG of 2512 x 32032, as textures and as screen images; each load's ratio to the 5 s an
// open may take at most (target: well under 1).
// With --write-models DIR it writes those models to DIR instead (hostile-N-textures.kvr and
// hostile-N-screen.kvr, N the kind's place above), for timing the program itself on them, headless and
// in a snapshot.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/checked.h"
#include "foundation/carchive.h"
#include "foundation/cfile.h"
#include "image/fileimage.h"
#include "image/imagerep.h"
#include "model/components/component.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/picturereadscope.h"
#include "model/materials/texture.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelclasses.h"
#include "model/styles/watermarkmanager.h"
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

// The picture a texture's name stands for: "picture" and a letter from 'a' on; -1 for another name.
int PictureIndex(const CString& name, int count)
{
    static const char16_t kPrefix[] = u"picture";
    constexpr int kPrefixLength = static_cast<int>(sizeof kPrefix / sizeof kPrefix[0]) - 1;
    if (name.GetLength() != kPrefixLength + 1)
        return -1;
    for (int i = 0; i < kPrefixLength; ++i)
        if (name[i] != kPrefix[i])
            return -1;
    const int index = name[kPrefixLength] - u'a';
    return index >= 0 && index < count ? index : -1;
}

// Reads the model: false when it does not read; the pictures kept and the bytes they hold decoded.
// With check, also false when a kept picture's pixels are not those its bytes decode to.
bool LoadOnce(const PictureModel& model, int& kept, double& decoded, bool bCheck = false)
{
    Bytes copy = model.file;
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    auto* pModel = new CKorvantaModel;
    kept = 0;
    decoded = 0.0;
    bool bRead = pModel->Load(file);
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
            const tavrel::imageutils::ImageRep& held = *pDib->GetImageRep();
            decoded += held.GetImageSize();
            if (!bCheck)
                continue;
            const int index = PictureIndex(pMaterial->GetName(), static_cast<int>(model.pictures.size()));
            if (index < 0)
            {
                bRead = false;
                continue;
            }
            const kvtest::Pixels& bytes = model.pictures[static_cast<size_t>(index)];
            FileImage source;
            source.SetDataFromHeader(static_cast<uint32_t>(bytes.size()), bytes.data(), -1);
            tavrel::imageutils::ImageRep expected;
            bRead =
                bRead && expected.DecodeFileImage(source) && expected.GetWidth() == held.GetWidth() &&
                expected.GetHeight() == held.GetHeight() &&
                expected.GetBytesPerPixel() == held.GetBytesPerPixel() &&
                std::equal(expected.GetBits(), expected.GetBits() + expected.GetImageSize(), held.GetBits());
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
    if (!LoadOnce(model, kept, decoded, true) || kept == 0 ||
        decoded > static_cast<double>(CPictureReadScope::GetModelBudget()))
    {
        state.SkipWithError("the model did not read with its pictures, each as its bytes decode");
        return;
    }
    kvbench::MarkChecked(state);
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
    state.SetLabel("vs DecodeKept <= 1.2");
}

// The floor: the pictures the load keeps, each decoded once from its bytes and held until all are, as
// the load holds them, then let go as the load's model lets them go. Decoded and let go one by one,
// every picture after the first would reuse the pages of the one before, already present, where the
// load must make fresh pages present for each.
void DecodeKept(benchmark::State& state)
{
    const bool bTiff = state.range(0) != 0;
    const PictureModel& model = Model(bTiff);
    int kept = 0;
    double decoded = 0.0;
    if (!LoadOnce(model, kept, decoded) || kept == 0 || kept > static_cast<int>(model.pictures.size()))
    {
        state.SkipWithError("the model did not read with its pictures");
        return;
    }
    for (int i = 0; i < kept; ++i)
    {
        const kvtest::Pixels& bytes = model.pictures[static_cast<size_t>(i)];
        FileImage file;
        file.SetDataFromHeader(static_cast<uint32_t>(bytes.size()), bytes.data(), -1);
        tavrel::imageutils::ImageRep image;
        if (!image.DecodeFileImage(file))
        {
            state.SkipWithError("a picture's bytes do not decode");
            return;
        }
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        {
            std::vector<std::unique_ptr<tavrel::imageutils::ImageRep>> held;
            for (int i = 0; i < kept; ++i)
            {
                const kvtest::Pixels& bytes = model.pictures[static_cast<size_t>(i)];
                FileImage file;
                file.SetDataFromHeader(static_cast<uint32_t>(bytes.size()), bytes.data(), -1);
                held.push_back(std::make_unique<tavrel::imageutils::ImageRep>());
                benchmark::DoNotOptimize(held.back()->DecodeFileImage(file));
            }
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        Keep(bTiff ? "tiff floor" : "jpeg floor", took.count());
    }
}

BENCHMARK(ModelLoad)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(DecodeKept)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(9);

// The hostile kinds: the bytes of each picture, how many, and how many of them the load keeps.
struct HostileKind
{
    const char* name;
    kvtest::Pixels bytes;
    uint32_t format;
    int count;
    int kept;
};

const std::vector<HostileKind>& HostileKinds()
{
    static const std::vector<HostileKind> kinds = []
    {
        const kvtest::Pixels text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'};
        const kvtest::Pixels cut = kvtest::WithoutEndMarker(kvtest::ProgressiveJpegOfScans(5700, 5700, 0));
        return std::vector<HostileKind>{
            {"PNG chunk of 2 GB", kvtest::PngDeclaringChunk("tEXt", 0x7ffffff0, text), FileImage::kFormatPNG,
             1, 0},
            {"JPEG 9000 x 9000", kvtest::ProgressiveJpegOfScans(9000, 9000, 0), FileImage::kFormatJPEG, 1, 0},
            {"25 JPEGs without end", cut, FileImage::kFormatJPEG, 25, 0},
            {"100 JPEGs without end", cut, FileImage::kFormatJPEG, 100, 0},
            {"100 one-bit PNGs", kvtest::GreyPng(2700, 2700, 1), FileImage::kFormatPNG, 100, 36},
            // Each takes some 150 M samples of work in its hundred scans: the model's 2 G allow 14.
            {"25 JPEGs of 100 scans", kvtest::ProgressiveJpegOfScans(1024, 1024, 9), FileImage::kFormatJPEG,
             25, 14},
            // Its 241 MB decoded fit the budget, its coefficients beside them do not.
            {"JPEG 2512 x 32032", kvtest::ProgressiveJpegOfScans(2512, 32032, 0), FileImage::kFormatJPEG, 1,
             0},
        };
    }();
    return kinds;
}

Bytes HostileModel(const HostileKind& kind, bool bScreenImages)
{
    auto* pModel = new CKorvantaModel;
    for (int i = 0; i < kind.count; ++i)
    {
        const std::u16string name = u"picture" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                                    std::u16string(1, static_cast<char16_t>(u'a' + i / 26));
        if (bScreenImages)
            kvtest::AddScreenImage(*pModel, name.c_str(), kind.bytes, kind.format);
        else
            kvtest::AddTexturedMaterial(*pModel, name.c_str(), kind.bytes, kind.format,
                                        tavrel::utils::CColor(1, 2, 3, 255));
    }
    CMemFile file(1024);
    {
        CArchive ar(&file, CArchive::store);
        pModel->Serialize(ar);
        ar.Close();
    }
    Bytes bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    pModel->Release();
    return bytes;
}

// Loads the model: whether it read with the pictures kept and named as the kind says.
bool LoadHostile(const Bytes& bytes, const HostileKind& kind, bool bScreenImages)
{
    Bytes copy = bytes;
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    auto* pModel = new CKorvantaModel;
    bool bAsSaid = pModel->Load(file);
    int kept = 0;
    if (bScreenImages)
    {
        CWatermarkManager* pScreen = pModel->GetWatermarkManager();
        for (int i = 0; i < pScreen->GetCount(); ++i)
            kept += pScreen->GetAt(i) != nullptr && pScreen->GetAt(i)->GetDib() != nullptr ? 1 : 0;
    }
    else
    {
        CMaterialManager* pMaterials = pModel->GetRootComponent()->GetMaterialManager();
        for (int i = 0; i < pMaterials->GetCount(); ++i)
            if (auto* pMaterial = dynamic_cast<CMaterial*>(pMaterials->GetAt(i)))
                kept += pMaterial->GetTexture() != nullptr && pMaterial->GetTexture()->GetDib() != nullptr
                            ? 1
                            : 0;
    }
    bAsSaid =
        bAsSaid && kept == kind.kept &&
        CPictureReadScope::GetDroppedPictures(pModel).size() == static_cast<size_t>(kind.count - kind.kept);
    pModel->Release();
    return bAsSaid;
}

void HostileLoad(benchmark::State& state)
{
    const HostileKind& kind = HostileKinds()[static_cast<size_t>(state.range(0))];
    const bool bScreenImages = state.range(1) != 0;
    const Bytes bytes = HostileModel(kind, bScreenImages);
    const std::string name = std::string(kind.name) + (bScreenImages ? ", screen images" : ", textures");
    state.SetLabel(name);
    if (!LoadHostile(bytes, kind, bScreenImages))
    {
        state.SkipWithError("the model did not keep and name its pictures as it should");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        LoadHostile(bytes, kind, bScreenImages);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        Keep(name, took.count());
    }
    state.counters["file KB"] = static_cast<double>(bytes.size()) / 1024.0;
}

BENCHMARK(HostileLoad)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 6, 1), {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);

// Writes every hostile model to the folder: false when one could not be written.
bool WriteHostileModels(const std::string& folder)
{
    bool bWritten = true;
    for (size_t i = 0; i < HostileKinds().size(); ++i)
        for (const bool bScreenImages : {false, true})
        {
            const std::string path =
                folder + "/hostile-" + std::to_string(i) + (bScreenImages ? "-screen.kvr" : "-textures.kvr");
            const Bytes bytes = HostileModel(HostileKinds()[i], bScreenImages);
            FILE* pFile = std::fopen(path.c_str(), "wb");
            const bool bDone =
                pFile != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
            if (pFile == nullptr || std::fclose(pFile) != 0 || !bDone)
            {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                bWritten = false;
                continue;
            }
            std::printf("%s: %s, %s\n", path.c_str(), HostileKinds()[i].name,
                        bScreenImages ? "screen images" : "textures");
        }
    return bWritten;
}

} // namespace

int main(int argc, char** argv)
{
    RegisterModelClasses();
    CVersionInfo::SetFileVersion(KORVANTA7_0);
    if (argc == 3 && std::string(argv[1]) == "--write-models")
        return WriteHostileModels(argv[2]) ? 0 : 1;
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
    for (const HostileKind& kind : HostileKinds())
        for (const char* holder : {", textures", ", screen images"})
        {
            const auto load = g_best.find(std::string(kind.name) + holder);
            if (load != g_best.end())
                std::printf("%s%s: load %.1f ms, %.3f of the 5 s an open may take\n", kind.name, holder,
                            load->second * 1e3, load->second / 5.0);
        }
    return 0;
}
