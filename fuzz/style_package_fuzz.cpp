// Fuzz target of style-package loading: the bytes are a style package (a zip of XML parts and
// pictures) read into a new style, or, after a leading byte 'X', the document part of an otherwise
// sound package, so that the style, value, edge-stroke and screen-image readers are reached past the
// archive's checksums. Loading must answer a style or a refusal: never a crash, a leak, a file outside
// the working folder, or a current persister left behind.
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
#include "model/style.h"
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
    "<dp:thumbnail>doc_thumbnail.png</dp:thumbnail><dp:generator dp:name=\"Style\" dp:version=\"1\"/>"
    "</documentProperties>";
const char kReferences[] = "<references xmlns=\"http://www.korvanta.com/schemas/1.0/references\"/>";

// One model for the whole run, without an undo log: screen images are shared with it and named
// against it.
struct StyleSetup
{
    StyleSetup()
    {
        folder = fs::temp_directory_path() / ("kv_style_package_fuzz_" + std::to_string(::getpid()));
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

void WriteInput(const fs::path& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static StyleSetup setup;
    if (size > kMaxInput)
        return 0;
    const fs::path package = setup.folder / "input.style";
    std::error_code ignored;
    fs::remove(package, ignored);
    if (size > 0 && data[0] == 'X')
    {
        WriteInput(setup.folder / "parts" / "document.xml", data + 1, size - 1);
        tavrel::utils::CZip zip(ustring(package.c_str()), ustring((setup.folder / "parts").c_str()), false);
        zip.AddPath(ustring((setup.folder / "parts").c_str()), true);
        zip.Close();
    }
    else
    {
        WriteInput(package, data, size);
    }
    {
        auto* pStyle = new tavrel::Style;
        pStyle->AddRef();
        if (pStyle->Load(ustring(package.c_str())))
        {
            // What was read must stand a copy and a comparison (not-a-number values never compare
            // equal, so the answer itself proves nothing).
            tavrel::Style copy(*pStyle);
            volatile bool same = copy == *pStyle;
            (void)same;
        }
        pStyle->Release();
    }
    if (tavrel::DocumentPersister::GetCurrent() != nullptr)
        std::abort();
    // Nothing of the package may land beside it.
    for (const auto& entry : fs::directory_iterator(setup.folder))
    {
        const std::string name = entry.path().filename().string();
        if (name != "parts" && name != "input.style" && name != "defaults.conf")
            std::abort();
    }
    return 0;
}
