// The model window's document actions: saving a copy, inserting a component, document setup.
#include "app/modelwindow/korvantacontroller.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/actions/applicationselectors.h"
#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/printing/documentsetupcontroller.h"
#include "platform/application/filepanel.h"
#include "platform/base/pathtext.h"

namespace
{

const char kModelFileType[] = "kvr";
const char kComponentsFolder[] = "Components";
const std::u16string kCopySuffix = u" copy";
// The highest number a copy's name takes before the search gives up.
constexpr int kHighestCopyNumber = 999;

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

std::u16string CopyCandidate(const std::u16string& stem, int n)
{
    if (n == 1)
        return stem + kCopySuffix + u".kvr";
    const std::string number = std::to_string(n);
    return stem + kCopySuffix + u" " + std::u16string(number.begin(), number.end()) + u".kvr";
}

bool FileExists(const std::u16string& path)
{
    std::error_code error;
    return std::filesystem::exists(platform::pathFromUnits(path), error);
}

// The name proposed for a copy of the file: "<name> copy.kvr", else " copy 2.kvr" and on, the first
// not taken; a name that already reads "<name> copy <n>" goes on from its own number.
std::filesystem::path ProposeCopyName(const std::filesystem::path& path)
{
    if (path.empty())
        return {};
    std::filesystem::path withoutExtension = path;
    withoutExtension.replace_extension();
    const std::u16string base = platform::pathString(withoutExtension).units();
    std::u16string stem = base;
    int n = 1;
    const long last = static_cast<long>(base.size()) - 1;

    bool bLookForSuffix = false;
    long p = last;
    if (last == 5)
        bLookForSuffix = true;
    else if (last > 5)
    {
        const long limit = last - 5;
        long i = last;
        long count = 0;
        while (count < limit && IsDigit(base[i]))
        {
            --i;
            ++count;
        }
        if (count == 0)
            bLookForSuffix = true;
        else if (count < limit && base[i] == u' ')
        {
            // Saturated: any number above the highest counts the same, and a long run of digits must
            // not overflow.
            n = 0;
            for (long k = i + 1; k <= last; ++k)
                n = n > kHighestCopyNumber ? n : n * 10 + (base[k] - u'0');
            p = i - 1;
            bLookForSuffix = true;
        }
    }
    if (bLookForSuffix)
    {
        if (p >= 4 && base.compare(p - 4, kCopySuffix.size(), kCopySuffix) == 0)
        {
            stem = base.substr(0, p - 4);
            if (n == 0)
                n = 1;
            if (n > kHighestCopyNumber)
                return platform::pathFromUnits(CopyCandidate(stem, 1));
        }
        else
            n = 1;
    }
    std::u16string candidate = CopyCandidate(stem, n);
    while (FileExists(candidate) && n < kHighestCopyNumber)
        candidate = CopyCandidate(stem, ++n);
    if (FileExists(candidate))
        candidate = CopyCandidate(stem, 1);
    return platform::pathFromUnits(candidate);
}

// The end of a sheet may come after its window's controller has gone.
bool IsLiveController(const KorvantaController* pController)
{
    for (platform::Document* pDocument : platform::DocumentController::shared().documents())
        for (platform::WindowController* pOther : pDocument->windowControllers())
            if (pOther == pController)
                return true;
    return false;
}

} // namespace

void KorvantaController::addFileActions(platform::ActionTable& table)
{
    using C = KorvantaController;
    table[selector::kSaveCopy] = platform::Action<&C::saveCopy>;
    table[selector::kInsertComponent] = platform::Action<&C::insertComponent>;
    table[selector::kRunDocumentSetup] = platform::Action<&C::runDocumentSetup>;
    table[selector::kSaveAsTemplate] = platform::Action<&C::saveAsTemplate>;
}

void KorvantaController::saveCopy(void*)
{
    KorvantaDocument* pDocument = korvantaDocument();
    const std::filesystem::path path = pDocument != nullptr ? pDocument->fileName() : std::filesystem::path();
    const std::filesystem::path proposal = ProposeCopyName(path);
    auto panel = std::make_shared<platform::SavePanel>();
    panel->setRequiredFileType(kModelFileType);
    // The panel says what it saves: not the document itself, which keeps its file.
    panel->setTitle(platform::String(u"Save a Copy"));
    // The sheet keeps the panel until it ends.
    panel->beginSheetForDirectory(path.parent_path(), platform::pathString(proposal.filename()), window(),
                                  [this, panel](int returnCode)
                                  {
                                      if (IsLiveController(this))
                                          doSaveCopy(panel.get(), returnCode, nullptr);
                                  });
}

void KorvantaController::doSaveCopy(platform::SavePanel* panel, int code, void*)
{
    KorvantaDocument* pDocument = korvantaDocument();
    if (code != platform::kOKButton || panel == nullptr || pDocument == nullptr || panel->filename().empty())
        return;
    // The document stays with its own file, where autosave and the next save go; its edits are not in
    // that file yet, so it stays edited and closing it still asks.
    pDocument->writeCopyToFile(panel->filename());
}

void KorvantaController::insertComponent(void*)
{
    if (getDocument() == nullptr)
        return;
    auto panel = std::make_shared<platform::OpenPanel>();
    panel->beginSheetForDirectory(GetDefaultFolder(kComponentsFolder), platform::String(), {kModelFileType},
                                  window(),
                                  [this, panel](int returnCode)
                                  {
                                      if (IsLiveController(this))
                                          doInsertComponent(panel.get(), returnCode, nullptr);
                                  });
}

void KorvantaController::doInsertComponent(platform::OpenPanel*, int, void*)
{
    // What inserting the chosen component does is not settled yet: the sheet only chooses.
}

void KorvantaController::runDocumentSetup(void* sender)
{
    // The document asks for setup on its way to printing; a menu item does not.
    const bool bContinuePrinting = sender != nullptr && sender == static_cast<void*>(korvantaDocument());
    std::make_shared<DocumentSetupController>(this, bContinuePrinting)->run();
}

void KorvantaController::saveAsTemplate(void*) {}
