// Fuzz target of a model file on the program's own road: the input is written to a file that the
// document controller opens as the program opens a file it is given (a document of its own, read
// through CFile and the archive's own buffer, the alert of a file that does not open, the report of
// one that does), with validity checks on, once without and once with every error repaired as the user
// preference asks; a document opened is saved as a copy, which must open again with the same counts;
// then the path forms of the summary readers read it. Nothing may crash, show undefined behaviour,
// leak, hang or exit, and a document opened must be reported. The pictures an open decodes stay within
// the program's own budget, however small the input that declares them, and no open takes more than 8
// seconds. With KV_MODEL_PROGRAM_SEEDS=<folder> it leaves a model of every file version there as seeds,
// and models of several textures and screen images of every kind of picture, and stops.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelwindow/modelwindowregistration.h"
#include "app/shell/modelrunner.h"
#include "foundation/messagelog.h"
#include "fuzz/model_fuzz_support.h"
#include "image/imagerep.h"
#include "model/components/component.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/picturereadscope.h"
#include "model/materials/texture.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelclasses.h"
#include "model/styles/watermark.h"
#include "model/styles/watermarkmanager.h"
#include "model/undo/versionmap.h"
#include "platform/base/bundle.h"
#include "platform/base/runloop.h"
#include "tests/support/picture_helpers.h"
#include "tests/support/summaryreaders_helpers.h"
#include "view/document/preferences.h"

namespace
{

std::filesystem::path g_input;
std::filesystem::path g_copy;

void WriteInput(const uint8_t* data, size_t size)
{
    std::ofstream out(g_input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The report's second line: faces, edges, components, materials, scenes.
std::string Counts(KorvantaDocument& document)
{
    std::ostringstream out;
    ReportDocument(document, out);
    const std::string report = out.str();
    const size_t line = report.find('\n');
    if (line == std::string::npos || line + 1 >= report.size())
        std::abort();
    // The lines after it name the pictures the read left out, which a copy holds without them.
    const size_t end = report.find('\n', line + 1);
    return report.substr(line + 1, end == std::string::npos ? std::string::npos : end - line - 1);
}

// The decoded bytes of the model's textures and screen images, each picture counted once.
uint64_t DecodedPictureBytes(CKorvantaModel& model)
{
    std::vector<const CDib*> seen;
    uint64_t total = 0;
    auto count = [&](const CDib* pDib)
    {
        if (pDib == nullptr || pDib->GetImageRep() == nullptr ||
            std::find(seen.begin(), seen.end(), pDib) != seen.end())
            return;
        seen.push_back(pDib);
        total += static_cast<uint64_t>(pDib->GetImageRep()->GetImageSize());
    };
    CMaterialManager* pMaterials = model.GetRootComponent()->GetMaterialManager();
    for (int i = 0; i < pMaterials->GetCount(); ++i)
        if (auto* pMaterial = dynamic_cast<CMaterial*>(pMaterials->GetAt(i));
            pMaterial != nullptr && pMaterial->GetTexture() != nullptr)
            count(pMaterial->GetTexture()->GetDib());
    if (CWatermarkManager* pScreen = model.GetWatermarkManager())
        for (int i = 0; i < pScreen->GetCount(); ++i)
            if (pScreen->GetAt(i) != nullptr)
                count(pScreen->GetAt(i)->GetDib());
    return total;
}

// An open must keep to the pictures' budget and must not take longer than a few seconds, however its
// pictures are made.
constexpr double kMaxOpenSeconds = 8.0;

KorvantaDocument* OpenInput(KorvantaDocumentController& controller, const std::filesystem::path& path,
                            uint64_t budget)
{
    const auto start = std::chrono::steady_clock::now();
    KorvantaDocument* pDocument = controller.openDocumentWithContentsOfFile(path, false);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (took.count() > kMaxOpenSeconds)
        std::abort();
    if (pDocument != nullptr && DecodedPictureBytes(*pDocument->GetModel()) > budget)
        std::abort();
    return pDocument;
}

void ReadInput()
{
    KorvantaDocumentController& controller = KorvantaDocumentController::shared();
    const uint64_t budget = CPictureReadScope::GetModelBudget();
    for (const bool bRepair : {false, true})
    {
        Preferences::SetEnableCheckValidity(true);
        Preferences::SetAlwaysFixValidityErrors(bRepair);
        CKorvantaModel::s_bSuspendValidityChecks = false;
        if (KorvantaDocument* pDocument = OpenInput(controller, g_input, budget))
        {
            Counts(*pDocument);
            // Save a Copy of what was read, then open the copy: the save road after a damaged load,
            // and a file the program wrote must open again with the same contents. The same contents
            // are the model as written: a file that says it was sound when written gets only the
            // structural check as it loads, and the full check before saving may still repair it.
            std::filesystem::remove(g_copy);
            if (pDocument->writeCopyToFile(g_copy))
            {
                const std::string counts = Counts(*pDocument);
                KorvantaDocument* pCopy = OpenInput(controller, g_copy, budget);
                if (pCopy == nullptr || Counts(*pCopy) != counts)
                    std::abort();
            }
        }
        controller.reset();
        platform::RunLoop::main().runUntilIdle();
        ClearMessageLog();
    }
    kvtest::RunSummaryReaders(CString(g_input.c_str()));
    ClearMessageLog();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterModelClasses();
    kvfuzz::UsePrivatePreferences("model_program_fuzz");
    // The documents are made without the application's start-up: their window's class comes from the
    // model window's own registration.
    RegisterModelWindow();
    // The resources the program finds beside it, so that its alerts say what they say to users; this
    // program lives elsewhere in the build, which names the folder. KORVANTA_RESOURCES wins, as for the
    // program.
    if (const char* resources = std::getenv("KORVANTA_RESOURCES"); resources == nullptr || *resources == 0)
        platform::Bundle::main().setResourcePath(KV_FUZZ_RESOURCES);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kv_model_program_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    g_input = folder / "input.kvr";
    g_copy = folder / "copy.kvr";
    if (const char* seeds = std::getenv("KV_MODEL_PROGRAM_SEEDS"))
    {
        CKorvantaModel::s_bSuspendValidityChecks = false;
        auto* pSource = new CKorvantaModel;
        kvfuzz::FillSeedModel(*pSource);
        for (int version : {KORVANTA3_0, KORVANTA4_0, KORVANTA5_0, KORVANTA6_0, KORVANTA7_0})
        {
            const std::vector<uint8_t> bytes = kvfuzz::WriteSeed(*pSource, version);
            std::ofstream out(std::filesystem::path(seeds) / ("seed_" + std::to_string(version) + ".kvr"),
                              std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
        pSource->Release();
        // Two and three textures and screen images of each kind of picture: a progressive arithmetic
        // JPEG, a PNG with text and other chunks, a one-bit TIFF in strips.
        const std::vector<std::pair<kvtest::Pixels, uint32_t>> pictures = {
            {kvtest::ProgressiveJpegOfScans(64, 48, 1), FileImage::kFormatJPEG},
            {kvtest::PngWithChunk("tEXt", {'T', 'i', 't', 'l', 'e', 0, 's', 'e', 'e', 'd'}),
             FileImage::kFormatPNG},
            {kvtest::OneBitDeflateTiff(64, 16), FileImage::kFormatTIFF}};
        for (int count : {2, 3})
        {
            auto* pPictures = new CKorvantaModel;
            for (int i = 0; i < count; ++i)
            {
                const auto& [bytes, format] = pictures[static_cast<size_t>(i) % pictures.size()];
                const std::u16string name(1, static_cast<char16_t>(u'a' + i));
                kvtest::AddTexturedMaterial(*pPictures, (u"texture " + name).c_str(), bytes, format,
                                            tavrel::utils::CColor(1, 2, 3, 255));
                kvtest::AddScreenImage(*pPictures, (u"screen " + name).c_str(), bytes, format);
            }
            const std::vector<uint8_t> bytes = kvfuzz::WriteSeed(*pPictures, KORVANTA7_0);
            std::ofstream out(std::filesystem::path(seeds) /
                                  ("seed_pictures_" + std::to_string(count) + ".kvr"),
                              std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            pPictures->Release();
        }
        std::filesystem::remove_all(folder);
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
    WriteInput(data, size);
    ReadInput();
    return 0;
}
