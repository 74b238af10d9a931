/*
 * Loads each named model file, or the default template when no file is named, into a model of its
 * own and prints what it holds. RunModelFiles drives the loop and hands the model to Report, which
 * sorts out the failures and then adds up faces and edges through CountElements. A failure marks
 * the result but does not end the loop, so the files after it are still read.
 */
#include "app/modelrunner.h"

#include <filesystem>
#include <ostream>

#include "view/document/preferences.h"
#include "foundation/ustring.h"
#include "foundation/CString.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/definitionlist.h"
#include "model/entity/drawingelement.h"
#include "model/entity/entity.h"
#include "model/root/korvantamodel.h"
#include "model/materials/materialmanager.h"
#include "model/scenes/pagelist.h"
#include "model/undo/versioninfo.h"

namespace
{

// One instance runs through the root and the listed definitions, so the numbers are totals. A
// definition's elements count once however often it is placed: a box of 6 faces and 12 edges
// placed three times adds 6 and 12.
struct ContentCounts
{
    int faces = 0;
    int edges = 0;
};

// Faces and edges of the component's own elements.
void CountElements(const CComponent* pComponent, ContentCounts& counts)
{
    for (CDrawingElement* pElement : pComponent->GetElements())
    {
        if (pElement == nullptr)
            continue;
        const int type = pElement->GetEntityType();
        counts.faces += type == KVR_Face;
        counts.edges += type == KVR_Edge;
    }
}

std::string Utf8(const CString& text)
{
    return ustring(static_cast<LPCTSTR>(text)).utf8();
}

// Prints the model's status line and counts; false when it holds no model.
bool Report(const std::string& shown, CKorvantaModel& model, bool bLoaded, std::ostream& out,
            std::ostream& err)
{
    const std::string version = Utf8(model.GetVersion().GetVersionString());
    if (!bLoaded)
    {
        err << shown << ": the file could not be read: it is damaged or incomplete\n";
        return false;
    }
    // A load that answered true can still have met a foreign file or a newer one. Only the status
    // tells, so it is tested before the contents are counted.
    if (model.GetSerializeStatus() == kSerializeNotAModel)
    {
        err << shown << ": not a Korvanta model file\n";
        return false;
    }
    if (model.GetSerializeStatus() == kSerializeNeedsNewer)
    {
        err << shown << ": needs a newer version of Korvanta (file version " << version << ")\n";
        return false;
    }
    ContentCounts counts;
    CComponent* pRoot = model.GetRootComponent();
    CountElements(pRoot, counts);
    const std::vector<CComponentDefinition*> definitions = pRoot->GetDefinitionsInOrder();
    for (const CComponentDefinition* pDefinition : definitions)
        CountElements(pDefinition, counts);
    out << shown << ": status " << model.GetSerializeStatus() << ", file version " << version << "\n";
    out << "faces " << counts.faces << ", edges " << counts.edges << ", components " << definitions.size()
        << ", materials " << pRoot->GetMaterialManager()->GetCount() << ", scenes "
        << model.GetPages()->GetCount() << "\n";
    return true;
}

} // namespace

int RunModelFiles(const std::vector<std::string>& paths, const std::string& templatePath, std::ostream& out,
                  std::ostream& err)
{
    // Models are checked around reading as the preferences ask.
    CKorvantaModel::s_bSuspendValidityChecks = !Preferences::GetEnableCheckValidity();
    int result = 0;
    const bool bTemplate = paths.empty();
    const std::vector<std::string> files = bTemplate ? std::vector<std::string>{templatePath} : paths;
    for (const std::string& path : files)
    {
        // Each way out of the loop body has to release the model, the early continues included.
        auto* pModel = new CKorvantaModel;
        const ustring name(path);
        bool bLoaded = false;
        // A folder fails this test too. The template skips it, since its failed load has a message
        // of its own below.
        if (!bTemplate && !std::filesystem::is_regular_file(path))
        {
            err << path << ": no such file\n";
            result = 1;
            pModel->Release();
            continue;
        }
        if (bTemplate)
        {
            bLoaded = pModel->LoadTemplate(name.c_str());
            if (!bLoaded)
            {
                err << path << ": the default template could not be read\n";
                result = 1;
                pModel->Release();
                continue;
            }
        }
        else
        {
            bLoaded = pModel->LoadFile(name.c_str());
        }
        if (!Report(path, *pModel, bLoaded, out, err))
            result = 1;
        pModel->Release();
    }
    return result;
}

// Links are resolved, so a link to the program still leads to the real folder: /opt/k/bin/run
// gives /opt/k/bin/Templates/default.kvr. If /proc/self/exe cannot be resolved the folder comes
// from argv0, and a null argv0 leaves the relative path Templates/default.kvr.
std::string DefaultTemplatePath(const char* argv0)
{
    std::error_code ec;
    std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec)
        program = argv0 != nullptr ? std::filesystem::path(argv0) : std::filesystem::path();
    return (program.parent_path() / "Templates" / "default.kvr").string();
}
