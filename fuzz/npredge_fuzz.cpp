// Fuzz target of the edge-stroke settings' XML: the bytes are the document part of a package whose
// reference folder holds two stroke pictures (a 100 x 30 grey one and an 8 x 8 one), so that element,
// attribute and image reading are all reached. Reading must give settings or a refusal, never a crash
// or a leak; whatever it read must copy, compare, write and make its preview.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/profile.h"
#include "model/materials/dib.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelclasses.h"
#include "model/styles/npredge.h"
#include "model/undo/undomanager.h"
#include "platform/base/defaults.h"
#include "xml/documentpersister.h"
#include "xml/xercesxmlio.h"
#include "xml/xmlnamespaces.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;
namespace fs = std::filesystem;

// A package being read whose document part is the input.
class FuzzPersister : public tavrel::DocumentPersister
{
public:
    FuzzPersister()
        : DocumentPersister(PartDescriptor(ustring("nprDocument"), tavrel::kDocumentFileName, ustring("npr"),
                                           ustring(korvanta::kNPRNamespace), ustring()))
    {
        m_namespaceConversions = GetKorvantaNamespaceConversionMap();
    }
    void WriteDocument(tavrel::IXMLOutput*) override {}
    bool ReadDocument(tavrel::IXMLInput* in) override
    {
        tavrel::NPREdge* pEdge = new tavrel::NPREdge;
        pEdge->AddRef();
        in->ReadObject(pEdge);
        tavrel::NPREdge copy(*pEdge);
        if (!(copy == *pEdge))
            std::abort();
        copy.GetPreviewImage();
        for (int i = -1; i <= copy.GetStrokeImageCount(); ++i)
            copy.GetStrokeImage(i);
        std::string text = WriteBack(*pEdge);
        pEdge->Release();
        return !text.empty();
    }

private:
    static std::string WriteBack(tavrel::NPREdge& edge)
    {
        std::ostringstream stream;
        tavrel::IXMLOutput* out =
            tavrel::CreateXMLOutput(&stream, ustring("nprEdge"), ustring(korvanta::kNPRNamespace), ustring());
        // No current persister of its own: image elements are skipped, the rest is written.
        edge.WriteXML(*out);
        tavrel::DestroyXMLOutput(out);
        return stream.str();
    }
};

// One model for the whole run, without an undo log, so that pictures can be shared with it.
struct Setup
{
    Setup()
    {
        folder = fs::temp_directory_path() / ("kv_npredge_fuzz_" + std::to_string(::getpid()));
        fs::create_directories(folder / "ref");
        platform::UserDefaults::standard().setFile(folder / "defaults.conf");
        WriteProfileBool(u"Undo", u"Logging", FALSE);
        g_bUndoRecording = false;
        CKorvantaModel::SetActiveModel(new CKorvantaModel);
        SaveGrey(100, 30, "Stroke_0_32_1.png");
        SaveGrey(8, 8, "Stroke_1_32_2.png");
    }
    void SaveGrey(int w, int h, const char* name)
    {
        std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 4));
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = (i % 4 == 3) ? 255 : static_cast<unsigned char>(i * 7);
        CDib dib;
        dib.Create(w, h, 32, pixels.data(), 1.0);
        dib.SaveToFile(CString((folder / "ref" / name).c_str()));
    }
    fs::path folder;
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterModelClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size > kMaxInput)
        return 0;
    FuzzPersister persister;
    const fs::path references(persister.GetReferenceFolder().utf8());
    if (references.empty())
        return 0;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(setup.folder / "ref"))
        fs::copy_file(entry.path(), references / entry.path().filename(), ignored);
    const fs::path document = references.parent_path() / "document.xml";
    {
        std::ofstream out(document, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    tavrel::DocumentPersister* previous = tavrel::DocumentPersister::SetCurrent(&persister);
    persister.ReadDocumentFile(ustring(document.c_str()));
    tavrel::DocumentPersister::SetCurrent(previous);
    return 0;
}
