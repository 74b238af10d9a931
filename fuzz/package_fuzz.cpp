// Fuzz target of package loading: the bytes are a material file (".kvm", a zip of XML parts and
// pictures) read into a new material, or, after a leading byte 'X', the document part of an otherwise
// sound package, so that the XML readers are reached past the archive's checksums. Loading must
// answer a material or a refusal: never a crash, a leak, a file outside the working folder, or a
// current persister left behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "common/model/documentpersister.h"
#include "common/model/ziparchive.h"
#include "macapp/cppwrapper/profile.h"
#include "model/korvantamodel.h"
#include "model/material.h"
#include "model/materialpersister.h"
#include "model/undomanager.h"
#include "platform/defaults.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;
namespace fs = std::filesystem;

const char kProperties[] =
    "<documentProperties xmlns=\"http://www.korvanta.com/schemas/1.0/documentproperties\" "
    "xmlns:dp=\"http://www.korvanta.com/schemas/1.0/documentproperties\"><dp:title>T</"
    "dp:title><dp:description/>"
    "<dp:creator/><dp:keywords/><dp:lastModifiedBy/><dp:revision>1</dp:revision>"
    "<dp:created>2020-01-02T03:04:05Z</dp:created><dp:modified>2020-01-02T03:04:05Z</dp:modified>"
    "<dp:thumbnail>doc_thumbnail.png</dp:thumbnail><dp:generator dp:name=\"Material\" dp:version=\"1\"/>"
    "</documentProperties>";
const char kReferences[] = "<references xmlns=\"http://www.korvanta.com/schemas/1.0/references\"/>";

// One model for the whole run, without an undo log, so that pictures can be shared with it.
struct Setup
{
    Setup()
    {
        folder = fs::temp_directory_path() / ("kv_package_fuzz_" + std::to_string(::getpid()));
        fs::create_directories(folder / "parts");
        platform::UserDefaults::standard().setFile(folder / "defaults.conf");
        WriteProfileBool(u"Undo", u"Logging", FALSE);
        g_bUndoRecording = false;
        CKorvantaModel::SetActiveModel(new CKorvantaModel);
        std::ofstream(folder / "parts" / "documentProperties.xml") << kProperties;
        std::ofstream(folder / "parts" / "references.xml") << kReferences;
    }
    fs::path folder;
};

void Write(const fs::path& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size > kMaxInput)
        return 0;
    const fs::path package = setup.folder / "input.kvm";
    std::error_code ignored;
    fs::remove(package, ignored);
    if (size > 0 && data[0] == 'X')
    {
        Write(setup.folder / "parts" / "document.xml", data + 1, size - 1);
        tavrel::utils::CZip zip(ustring(package.c_str()), ustring((setup.folder / "parts").c_str()), false);
        zip.AddPath(ustring((setup.folder / "parts").c_str()), true);
        zip.Close();
    }
    else
    {
        Write(package, data, size);
    }
    CMaterial* pMaterial = LoadMaterialFile(CString(package.c_str()));
    if (pMaterial != nullptr)
        pMaterial->Erase();
    if (tavrel::DocumentPersister::GetCurrent() != nullptr)
        std::abort();
    // Nothing of the package may land beside it.
    for (const auto& entry : fs::directory_iterator(setup.folder))
    {
        const std::string name = entry.path().filename().string();
        if (name != "parts" && name != "input.kvm" && name != "defaults.conf")
            std::abort();
    }
    return 0;
}
