#include "app/shell/modelrunner.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <system_error>
#include <thread>
#include <utility>

#include "app/colors/korvantacolorpicker.h"
#include "app/documents/documentcontroller.h"
#include "app/documents/droppedpictures.h"
#include "app/documents/korvantadocument.h"
#include "app/documents/modelfilecheck.h"
#include "app/modelwindow/toolpalettecontroller.h"
#include "app/plugins/pluginmanager.h"
#include "app/preferences/macshortcutmanager.h"
#include "app/preferences/soundsplayer.h"
#include "app/printing/printcommand.h"
#include "app/shell/appdelegate.h"
#include "app/shell/applicationclasses.h"
#include "app/shell/firstpicture.h"
#include "app/shell/snapshot.h"
#include "appkit/inspectormanager.h"
#include "appkit/textviewer.h"
#include "engine/core/qxOutput.h"
#include "foundation/CString.h"
#include "foundation/carchive.h"
#include "foundation/msgbox.h"
#include "foundation/ustring.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/definitionlist.h"
#include "model/entity/drawingelement.h"
#include "model/entity/entity.h"
#include "model/materials/materialmanager.h"
#include "model/materials/picturereadscope.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/pagelist.h"
#include "model/undo/versioninfo.h"
#include "platform/application/application.h"
#include "platform/application/backend.h"
#include "platform/application/openrequest.h"
#include "platform/base/defaults.h"
#include "platform/base/heap.h"
#include "platform/base/loadergate.h"
#include "platform/base/pathtext.h"
#include "platform/base/runloop.h"
#include "platform/gl/glcontext.h"
#include "platform/qt/qtbackend.h"
#include "platform/qt/qtinstance.h"
#include "platform/views/window.h"
#include "tools/document/autosavelist.h"
#include "view/document/preferences.h"
#include "view/shaderwarmup.h"

namespace
{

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

// Prints the model's status line and counts.
void Report(const std::string& shown, CKorvantaModel& model, std::ostream& out)
{
    const std::string version = Utf8(model.GetVersion().GetVersionString());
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
    for (const CDroppedPicture& dropped : CPictureReadScope::GetDroppedPictures(&model))
        out << Utf8(dropped.Describe()) << "\n";
}

// The GL driver loads on a thread of its own (the picture's, or the display backend's), held back at
// the loader gate while a model's read starts (platform/base/loadergate.h): the run that reads opens
// the gate when the read tells it that its start is behind it. Where no read tells (a small model, one
// that does not open), the picture opens it once the read is over, and the display backend when it
// first needs the driver.
class LoaderGateOpener final : public CArchiveReadObserver
{
public:
    void OnReadStartBehind() override { platform::OpenLoaderGate(); }
};

// Starts the display backend when there is a display and the user did not ask to stay headless;
// answers whether it started. Without one, or when it cannot connect, the program says so in one
// line and goes on headless.
bool StartDisplay(const std::vector<std::string>& arguments, std::ostream& err)
{
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!platform::wantsDisplayBackend(arguments, display, wayland))
    {
        const bool asked = std::find(arguments.begin(), arguments.end(), "--headless") != arguments.end();
        if (!asked)
            err << "Korvanta: no display; running headless.\n";
        return false;
    }
    // Qt hears none of the program's own arguments: they are not its options.
    static char name[] = "Korvanta";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    std::string reason;
    if (!platform::installQtBackend(argc, argv, &reason))
    {
        err << "Korvanta: " << reason << "; running headless.\n";
        return false;
    }
    return true;
}

// What later starts handed over before this run's launch had finished: opened once it has.
std::vector<std::string>& HandedOverBeforeLaunch()
{
    static std::vector<std::string> files;
    return files;
}

bool LaunchFinished()
{
    const auto* pDelegate =
        dynamic_cast<const KorvantaAppDelegate*>(platform::Application::shared().delegate());
    return pDelegate != nullptr && pDelegate->appDidFinalize();
}

// A later start's request, heard from the socket: taken in the default mode, so not in the middle of an
// alert or a panel the user is answering.
void TakeHandedOverFiles(std::vector<std::string> files)
{
    platform::RunLoop::main().performAfterDelay(0,
                                                [files = std::move(files)]
                                                {
                                                    if (!LaunchFinished())
                                                    {
                                                        auto& pending = HandedOverBeforeLaunch();
                                                        pending.insert(pending.end(), files.begin(),
                                                                       files.end());
                                                        return;
                                                    }
                                                    OpenHandedOverFiles(files);
                                                });
}

std::string Shown(const std::filesystem::path& path)
{
    return platform::shownPathString(path).utf8();
}

} // namespace

void OpenHandedOverFiles(const std::vector<std::string>& files)
{
    platform::Application& application = platform::Application::shared();
    // What the file system says cannot open is said once for all of them, before anything opens: a
    // start may name a thousand files that are not there.
    KorvantaDocumentController& controller = KorvantaDocumentController::shared();
    std::vector<std::string> opening;
    std::vector<ModelFileCheck> unopened;
    for (const std::string& path : files)
    {
        // A file open already brings its window forward, even if it is gone from the disk since.
        if (const ModelFileCheck check = ModelFileCheck::ofFile(path);
            check.opens() || controller.documentForFileName(path) != nullptr)
            opening.push_back(path);
        else
            unopened.push_back(check);
    }
    if (!unopened.empty())
    {
        const ModelFileCheck::Together said = ModelFileCheck::together(unopened);
        if (said.title.IsEmpty())
            AfxMessageBox(static_cast<LPCTSTR>(said.message));
        else
            RunAlertPanel(said.title.GetNSString(), said.message.GetNSString(), NSString(), NSString(),
                          NSString());
    }
    if (!opening.empty())
        application.openFiles(opening);
    else if (platform::Window* pMain = platform::Window::mainWindow(); pMain != nullptr && files.empty())
        pMain->makeKeyAndOrderFront(nullptr);
    application.activate();
}

void ReportDocument(KorvantaDocument& document, std::ostream& out)
{
    const std::string shown =
        document.fileName().empty() ? document.title().utf8() : Shown(document.fileName());
    Report(shown, *document.GetModel(), out);
}

int RunApplication(const std::vector<std::string>& given, const RunContext& run, std::ostream& out,
                   std::ostream& err, const HeadlessAction& headless, bool bEndsProcess)
{
    const bool bDisplay = run.bDisplay;
    const bool bOwnOutput = run.hasOwnOutput();
    // A file not named as a model file is not offered to the application, which would refuse the
    // whole list for it: it is named here and the others open.
    std::vector<std::string> paths;
    bool bAllOpened = true;
    for (const std::string& path : given)
    {
        if (const ModelFileCheck named = ModelFileCheck::ofName(path); named.opens())
            paths.push_back(path);
        else
        {
            err << Shown(path) << ": " << named.reason().ToUTF8() << "\n";
            bAllOpened = false;
        }
    }
    // Files were asked for and none can be opened: no untitled document in their place.
    if (!given.empty() && paths.empty())
        return kExitNotLoaded;
    CKorvantaModel::s_bSuspendValidityChecks = !Preferences::GetEnableCheckValidity();
    // The program's output is its report: the render engine's greeting is not part of it.
    Qon::Core::qxOutput::_PrintfForStdOut = false;
    platform::Application& application = platform::Application::shared();
    KorvantaDocumentController& controller = KorvantaDocumentController::shared();
    RegisterApplicationClasses();
    KorvantaAppDelegate delegate;
    application.setDelegate(&delegate);
    // The tool palette comes back when it was shown as the program last ended.
    delegate.setStartupHook("toolPalette", [] { ToolPaletteController::restore(); });
    // So do the inspectors that were open, each where it stood, kept on the screens there are now.
    delegate.setStartupHook("inspectors", [] { appkit::RKInspectorManager::restoreInspectors(); });
    // A run with an output of its own (a picture, a print) draws and ends: it needs no sounds, colour
    // panel or plug-ins, and starts nothing that would run beside it.
    if (!bOwnOutput)
    {
        // The keyboard shortcuts (the user's, else the ones that ship) are read once every menu item is
        // in place, so that they find the commands of the plug-ins' items too, and after the model's
        // first picture: their file is XML, whose library is loaded with the first read, and a key
        // pressed before reads them itself. A run without a display takes no keys: it reads none.
        if (bDisplay)
            delegate.setStartupHook("shortcuts",
                                    [] { firstpicture::PerformAfter([] { GetShortcutManager(); }); });
        // The tool sounds' player is made in the finishing step.
        delegate.setStartupHook("soundPlayer", [] { CreateSoundsPlayer(); });
        // The colour panel's set-up and the model's colour list, in the finishing step.
        SetColorStartupHooks(delegate);
        // Plug-ins load once, in the finishing step: the exporters built in first, then the bundles.
        delegate.setStartupHook("exporters",
                                [] { ExporterPluginManager::pluginManager().loadInternalPlugins(); });
        delegate.setStartupHook("plugins", [] { KvrPluginManager::pluginManager().loadPlugins(); });
    }
    // The documents the run makes are of it: without a display they keep no windows, and what the run
    // reports, draws or prints comes from their models.
    controller.setRunContext(run);
    int headlessStatus = kExitLoaded;
    delegate.setLaunchFinishedAction(
        [&]
        {
            // Each file that did not open has said why (its alert).
            for (const std::string& path : paths)
                bAllOpened = bAllOpened && controller.documentForFileName(path) != nullptr;
            if (bOwnOutput)
            {
                if (headless)
                    headlessStatus = headless(controller.documents());
                application.terminate();
            }
            else if (!bDisplay)
            {
                for (KorvantaDocument* pDocument : controller.documents())
                    ReportDocument(*pDocument, out);
                application.terminate();
            }
            else
            {
                // What a run that did not end normally left in autosave files is offered back.
                controller.offerAutoSaves(true);
                if (std::vector<std::string> handed = std::exchange(HandedOverBeforeLaunch(), {});
                    !handed.empty())
                    OpenHandedOverFiles(handed);
                if (controller.documents().empty())
                    application.terminate();
            }
        });
    controller.setLastDocumentClosedAction(
        [&]
        {
            if (delegate.appDidFinalize())
                application.terminate();
        });
    application.run(paths);
    const int result = application.openReply() == platform::kApplicationReplySuccess && bAllOpened
                           ? kExitLoaded
                           : kExitNotLoaded;
    // The autosaves this run leaves are another start's to offer from now on.
    autosave_list::EndRun();
    // Closing a large model costs as much as a good part of reading it, for memory the system takes
    // back anyway. A run a signal ended goes the usual way, so that the signal ends the process.
    if (bEndsProcess && application.terminationSignal() == 0)
    {
        platform::UserDefaults::standard().flush();
        out.flush();
        err.flush();
        std::fflush(nullptr);
        std::_Exit(bOwnOutput ? headlessStatus : result);
    }
    controller.reset();
    // The palette's window goes while the display backend still runs, and so does the viewer's.
    ToolPaletteController::releaseShared();
    if (appkit::TextViewer* pViewer = appkit::TextViewer::currentInstance();
        bDisplay && pViewer != nullptr && pViewer->isWindowLoaded())
        pViewer->window()->close();
    platform::RunLoop::main().runUntilIdle();
    application.setDelegate(nullptr);
    return bOwnOutput ? headlessStatus : result;
}

int RunSnapshot(const SnapshotRequest& request, std::ostream& out, std::ostream& err, bool bEndsProcess)
{
    // The OpenGL driver loads on a thread of its own while the model is read, once the read's start
    // is behind it (LoaderGateOpener): the picture needs both, and neither waits for the other. The
    // first context waits for the display's opening if it is still under way. A large model's read
    // leaves the thread time to draw ahead what the picture will draw (view/shaderwarmup.h); the
    // picture starts once it has stopped, and no run ends with the thread still in the driver.
    struct DisplayOpening
    {
        explicit DisplayOpening(bool bWarmUp) : warmUp(bWarmUp)
        {
            // Without a thread the first context opens the display itself.
            try
            {
                thread = std::thread(
                    [this]
                    {
                        platform::WaitAtLoaderGate();
                        if (platform::gl::displayAvailable(nullptr) && warmUp)
                            WarmUpPictureShaders(readDone);
                    });
            }
            catch (const std::system_error&)
            {
            }
        }
        // Cleared when no picture will be drawn after all.
        std::atomic<bool> warmUp;
        // Set once the model is read: the picture's own draws are near, and a warm-up still under way
        // then only competes with them (measured: a warm-up that ran late made the picture slower).
        std::atomic<bool> readDone{false};
        std::thread thread;
        void Finish()
        {
            platform::OpenLoaderGate();
            if (thread.joinable())
                thread.join();
        }
        ~DisplayOpening() { Finish(); }
    };
    std::error_code sizeError;
    const std::uintmax_t modelBytes = std::filesystem::file_size(request.model, sizeError);
    DisplayOpening displayOpening(!sizeError && WorthWarmingUpPictureShaders(modelBytes));
    LoaderGateOpener gateOpener;
    // The picture is drawn on a view of its own: the document needs no window.
    return RunApplication(
        {request.model}, RunContext{false, RunContext::Output::Snapshot, &gateOpener}, out, err,
        [&](const std::vector<KorvantaDocument*>& documents)
        {
            // The process may end as soon as this returns.
            struct FinishedOnReturn
            {
                DisplayOpening& opening;
                ~FinishedOnReturn() { opening.Finish(); }
            } finished{displayOpening};
            displayOpening.readDone = true;
            if (documents.empty())
                displayOpening.warmUp = false;
            platform::OpenLoaderGate();
            // The model's alert has said why it did not open.
            if (documents.empty())
                return static_cast<int>(kExitNotLoaded);
            // What the window would have said of an older file is said all the same.
            documents.front()->showVersionWarning();
            ShowDroppedPictures(*documents.front());
            // The warm-up stops at its next draw: its context and the driver's memory for it go before
            // the picture's first tile, rather than stay beside every tile's.
            displayOpening.Finish();
            // The read's freed blocks go back before the tiles' memory comes.
            ReturnFreedHeapPages();
            return WriteSnapshot(*documents.front(), request, out, err);
        },
        bEndsProcess);
}

int RunPrint(const PrintRequest& request, bool bDisplay, std::ostream& out, std::ostream& err,
             bool bEndsProcess)
{
    // With a display the backend's driver load waits for the read.
    LoaderGateOpener gateOpener;
    return RunApplication(
        {request.model}, RunContext{bDisplay, RunContext::Output::Print, bDisplay ? &gateOpener : nullptr},
        out, err,
        [&](const std::vector<KorvantaDocument*>& documents)
        {
            // The model's alert has said why it did not open.
            if (documents.empty())
                return static_cast<int>(kExitNotLoaded);
            // The read's freed blocks go back before the page's work allocates.
            ReturnFreedHeapPages();
            return PrintDocumentToFile(documents.front()->printJob(), request, out, err);
        },
        bEndsProcess);
}

int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                   bool bOwnsProcess)
{
    static const char kUsage[] =
        "usage: Korvanta [options] [model.kvr ...]\n"
        "       Korvanta --snapshot out.png [--size WxH] model.kvr\n"
        "       Korvanta --print out.pdf [--vector | --raster [--ppi N]] model.kvr\n"
        "Opens each model file (.kvr, .kvrkmz) as a document; without a file, a new document from\n"
        "the default template. With a display each shows its window and the program ends when the\n"
        "last one closes (a Korvanta already running on the display opens them instead, and this\n"
        "start ends); headless it prints each document's file version and what it holds (faces,\n"
        "edges, components, materials and scenes) and ends.\n"
        "\n"
        "  -h, --help          print this help and exit\n"
        "  --version           print the program's version and exit\n"
        "  --headless          do not connect to the display, even when there is one\n"
        "  --snapshot out.png  without the display, write the picture the model's window would show\n"
        "                      at the model's saved camera to out.png, print its size and exit;\n"
        "                      the drawing axes, which off-screen pictures leave out, are not\n"
        "                      drawn, and a picture larger than the window draws its lines,\n"
        "                      marks and texts as much larger\n"
        "  --size WxH          the picture's size in pixels, each side 1 to 8192 (default 800x600)\n"
        "  --print out.pdf     print the model's window to out.pdf as its print command does (the\n"
        "                      document's print settings, the print panel answered Print), print\n"
        "                      its page count and exit; with a display the window shows meanwhile\n"
        "  --vector            print a hidden-line drawing of lines and text\n"
        "  --raster            print a picture rendered at the print resolution\n"
        "  --ppi N             the picture's resolution in pixels per inch, 72 to 600; --vector,\n"
        "                      --raster and --ppi stay the print panel's choices for later prints\n"
        "  --                  end of the options: every later argument is a file\n"
        "\n"
        "Exit status: 0 when every file opened; 1 when a file did not open (the error stream names\n"
        "it and says why: not a model file, damaged, empty, missing, unreadable or a folder) or the\n"
        "picture or PDF file cannot be written; 2 for a wrong command line; 3 when the display went\n"
        "away while the program ran (each edited model's changes are then in its autosave).\n";
    static const char kUsageHint[] =
        "usage: Korvanta [options] [model.kvr ...] (Korvanta --help tells more)\n";
    std::vector<std::string> paths;
    bool bOptions = true;
    bool bHelp = false;
    bool bVersion = false;
    bool bHeadless = false;
    bool bSnapshot = false;
    bool bSize = false;
    SnapshotRequest snapshot;
    bool bPrint = false;
    bool bVector = false;
    bool bRaster = false;
    bool bPpi = false;
    int ppi = 0;
    PrintRequest print;
    auto usageError = [&](const std::string& what)
    {
        err << "Korvanta: " << what << "\n" << kUsageHint;
        return kExitUsage;
    };
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        if (!bOptions || argument.size() < 2 || argument[0] != '-')
            paths.push_back(argument);
        else if (argument == "--snapshot" || argument == "--size")
        {
            if (i + 1 >= arguments.size())
                return usageError(argument + " needs a value");
            const std::string& value = arguments[++i];
            if (argument == "--snapshot")
            {
                if (bSnapshot || value.empty())
                    return usageError(bSnapshot ? "--snapshot given twice" : "--snapshot needs a file name");
                bSnapshot = true;
                snapshot.output = value;
            }
            else if (bSize || !ParseSnapshotSize(value, snapshot.width, snapshot.height))
                return usageError(bSize ? "--size given twice"
                                        : "--size " + value + ": not WIDTHxHEIGHT with each side 1 to 8192");
            else
                bSize = true;
        }
        else if (argument == "--print" || argument == "--ppi")
        {
            if (i + 1 >= arguments.size())
                return usageError(argument + " needs a value");
            const std::string& value = arguments[++i];
            if (argument == "--print")
            {
                if (bPrint || value.empty())
                    return usageError(bPrint ? "--print given twice" : "--print needs a file name");
                bPrint = true;
                print.output = value;
            }
            else if (bPpi || !ParsePixelsPerInch(value, ppi))
                return usageError(bPpi ? "--ppi given twice"
                                       : "--ppi " + value + ": not a whole number from 72 to 600");
            else
                bPpi = true;
        }
        else if (argument == "--vector")
            bVector = true;
        else if (argument == "--raster")
            bRaster = true;
        else if (argument == "--")
            bOptions = false;
        else if (argument == "-h" || argument == "--help")
            bHelp = true;
        else if (argument == "--version")
            bVersion = true;
        else if (argument == "--headless")
            bHeadless = true;
        else
        {
            return usageError("unknown option " + argument);
        }
    }
    if (bHelp)
    {
        out << kUsage;
        return kExitLoaded;
    }
    if (bVersion)
    {
        out << "Korvanta " << Utf8(CVersionInfo().GetVersionString()) << "\n";
        return kExitLoaded;
    }
    if (bSize && !bSnapshot)
        return usageError("--size goes with --snapshot");
    if ((bVector || bRaster || bPpi) && !bPrint)
        return usageError(std::string(bVector   ? "--vector"
                                      : bRaster ? "--raster"
                                                : "--ppi") +
                          " goes with --print");
    if (bVector && (bRaster || bPpi))
        return usageError(std::string("--vector and ") + (bRaster ? "--raster" : "--ppi") +
                          " do not go together");
    if (bPrint && bSnapshot)
        return usageError("--print and --snapshot do not go together");
    if (bPrint)
    {
        if (paths.size() != 1)
            return usageError("--print takes one model file");
        print.model = paths.front();
        if (bVector || bRaster)
            print.vectorMode = bVector;
        if (bPpi)
            print.pixelsPerInch = ppi;
        std::vector<std::string> options;
        if (bHeadless)
            options.push_back("--headless");
        const bool bDisplay = StartDisplay(options, err);
        // Without a display nothing is left to take down once the PDF is written: the process ends as a
        // snapshot's does. With one, the backend's windows go the usual way.
        const int result = RunPrint(print, bDisplay, out, err, bOwnsProcess && !bDisplay);
        if (bDisplay)
            platform::uninstallQtBackend();
        return result;
    }
    if (bSnapshot)
    {
        if (paths.size() != 1)
            return usageError("--snapshot takes one model file");
        snapshot.model = paths.front();
        // The picture is made without the display, whatever the environment offers.
        return RunSnapshot(snapshot, out, err, bOwnsProcess);
    }
    std::vector<std::string> options;
    if (bHeadless)
        options.push_back("--headless");
    const bool bDisplay = StartDisplay(options, err);
    // With a display the program runs once per user and display: a Korvanta already running there
    // opens the files, and this start ends.
    if (bDisplay)
    {
        // The running program works in another folder: it is given absolute paths.
        std::vector<std::string> files;
        std::string notNamed;
        for (const std::string& path : paths)
        {
            std::error_code error;
            const std::filesystem::path absolute = std::filesystem::absolute(path, error);
            const std::string normal = absolute.lexically_normal().string();
            if (const ModelFileCheck named = ModelFileCheck::ofName(path); !named.opens())
                notNamed += Shown(path) + ": " + named.reason().ToUTF8() + "\n";
            // Longer than the system opens (and than a request carries): the system says why.
            else if (!error && normal.size() > platform::kMaxOpenRequestPath)
                notNamed += ModelFileCheck::ofFile(normal).message().ToUTF8() + "\n";
            else if (!error)
                files.push_back(normal);
        }
        std::string why;
        switch (paths.empty() || !files.empty() ? platform::handOverOrListen(files, TakeHandedOverFiles, &why)
                                                : platform::ProgramInstance::Alone)
        {
        case platform::ProgramInstance::HandedOver:
            err << notNamed;
            platform::uninstallQtBackend();
            return notNamed.empty() ? kExitLoaded : kExitNotLoaded;
        case platform::ProgramInstance::Refused:
            err << notNamed << "Korvanta: " << why << ".\n";
            platform::uninstallQtBackend();
            return kExitNotLoaded;
        case platform::ProgramInstance::Alone:
            if (!why.empty())
                err << "Korvanta: " << why << "; later starts run a program of their own.\n";
            break;
        case platform::ProgramInstance::Listening:
            break;
        }
    }
    // With a display the backend's driver load waits for the first read; the windows need it only
    // once their models are read.
    LoaderGateOpener gateOpener;
    // A headless open reports and ends: like a snapshot, it need not take its models apart.
    const int result = RunApplication(
        paths, RunContext{bDisplay, RunContext::Output::Documents, bDisplay ? &gateOpener : nullptr}, out,
        err, {}, bOwnsProcess && !bDisplay);
    if (bDisplay)
    {
        platform::stopListeningForOpenRequests();
        platform::uninstallQtBackend();
    }
    HandedOverBeforeLaunch().clear();
    return result;
}
