/*
 * Runs the open and save panels: settings gathered in a request go out to whoever answers, and the
 * answer is checked before the caller sees a return code. Modal runs and sheets both store a copy
 * of the request, obtain an answer and meet again in finish, which calls the virtual checked of
 * the panel's kind. The queue of answers, the presenter, the last request and the count are one
 * state shared by the panels of the process. The folder of an accepted choice goes to the user
 * defaults, where the next panel without a folder looks first.
 */
#include "platform/application/filepanel.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <optional>

#include "platform/application/application.h"
#include "platform/base/defaults.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/runloop.h"

namespace platform
{

namespace fs = std::filesystem;

namespace
{

struct FilePanelState
{
    std::deque<FilePanelAnswer> answers;
    std::unique_ptr<FilePanelPresenter> presenter;
    FilePanelRequest last;
    int count = 0;
};

// Built on first use, so a presenter can be installed or an answer queued before any panel exists.
// Nothing here locks the state.
FilePanelState& panelState()
{
    static FilePanelState s;
    return s;
}

// A queued answer first, then the presenter of the moment; headless, Cancel.
FilePanelAnswer PresentPanel(const FilePanelRequest& request)
{
    FilePanelState& s = panelState();
    // A program that ends without asking chooses nothing.
    if (Application::shared().isEndingWithoutAsking())
        return FilePanelAnswer{};
    // Taking an answer uses it up, so each queued answer serves one panel. The check for an ending
    // program comes earlier and leaves the queue as it was.
    if (!s.answers.empty())
    {
        FilePanelAnswer answer = std::move(s.answers.front());
        s.answers.pop_front();
        return answer;
    }
    if (s.presenter)
        return s.presenter->run(request);
    return FilePanelAnswer{};
}

// Takes off one leading dot: ".tif" and "tif" both give "tif", and "." gives an empty string.
std::string WithoutDot(const std::string& type)
{
    return !type.empty() && type.front() == '.' ? type.substr(1) : type;
}

// Extensions compare without regard to case: "TIF" is a "tif".
bool HasAllowedType(const fs::path& path, const std::vector<std::string>& types)
{
    if (types.empty())
        return true;
    // Only the last extension counts: "a.tar.gz" is a "gz". A name without an extension fails
    // whenever types are given.
    const std::string extension = WithoutDot(path.extension().string());
    return std::any_of(types.begin(), types.end(),
                       [&extension](const std::string& type)
                       { return !extension.empty() && strcasecmp(extension.c_str(), type.c_str()) == 0; });
}

// The folder the last panel's choice was in, kept for the next start too.
const char kLastFolderKey[] = "NSNavLastRootDirectory";

bool IsFolder(const fs::path& path)
{
    // With the error code a folder that cannot be examined counts as none instead of throwing.
    std::error_code error;
    return !path.empty() && fs::is_directory(path, error);
}

// Where a panel asked for no folder starts: never the program's working folder, which the user did
// not choose and often cannot see.
FilePanelRequest WithFolder(FilePanelRequest request)
{
    if (request.directory.empty())
        request.directory = defaultFilePanelDirectory();
    return request;
}

// Keeps the parent of the first chosen path: "/a/b/x.tif" leaves "/a/b", and choosing the folder
// "/a/b" itself leaves "/a".
void RememberFolder(const std::vector<fs::path>& chosen)
{
    if (chosen.empty())
        return;
    const fs::path folder = chosen.front().parent_path();
    if (IsFolder(folder))
        UserDefaults::standard().setString(kLastFolderKey, folder.string());
}

// The caller sees a plain Cancel without paths; only the log tells a refusal from the user's own
// Cancel.
FilePanelAnswer Refused(const char* why, const fs::path& path)
{
    logLine(std::string("File panel: ") + why + ": " + path.string());
    return FilePanelAnswer{};
}

} // namespace

// The request is captured by value because the caller's may be gone when the loop gets idle.
void FilePanelPresenter::beginSheet(Window* window, const FilePanelRequest& request,
                                    std::function<void(FilePanelAnswer)> completion)
{
    // The presenter of the moment runs it: this one may have been replaced by then.
    RunLoop::main().performWhenIdle([request, completion = std::move(completion)]
                                    { completion(PresentPanel(request)); },
                                    kCommonRunLoopModes);
}

SavePanel::SavePanel()
{
    m_request.open = false;
}

std::string SavePanel::requiredFileType() const
{
    return m_request.allowedFileTypes.empty() ? std::string() : m_request.allowedFileTypes.front();
}

void SavePanel::setRequiredFileType(const std::string& type)
{
    setAllowedFileTypes(type.empty() ? std::vector<std::string>{} : std::vector<std::string>{type});
}

// Entries that are empty once the dot is off are dropped. When none remains the list is empty,
// which allows any type.
void SavePanel::setAllowedFileTypes(const std::vector<std::string>& types)
{
    m_request.allowedFileTypes.clear();
    for (const std::string& type : types)
    {
        std::string bare = WithoutDot(type);
        if (!bare.empty())
            m_request.allowedFileTypes.push_back(std::move(bare));
    }
}

// The map finds its keys by exact spelling, so they are kept in lower case: ".KVR" is stored under
// "kvr".
void SavePanel::setFileTypeName(const std::string& type, const String& name)
{
    std::string bare = WithoutDot(type);
    std::transform(bare.begin(), bare.end(), bare.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!bare.empty())
        m_request.fileTypeNames[bare] = name;
}

FilePanelAnswer SavePanel::checked(FilePanelAnswer answer) const
{
    if (answer.code != kOKButton)
        return FilePanelAnswer{};
    if (answer.paths.size() != 1)
        return Refused("a save panel answers one name", answer.paths.empty() ? fs::path() : answer.paths[0]);
    // Made absolute first, so that a bare name such as "scan.tif" has a parent folder to check.
    // The file itself need not exist.
    std::error_code error;
    fs::path path = fs::absolute(answer.paths[0], error);
    if (error || !path.has_filename())
        return Refused("no file name", answer.paths[0]);
    if (!fs::is_directory(path.parent_path(), error))
        return Refused("no such folder", path);
    if (fs::is_directory(path, error))
        return Refused("a folder is no file name", path);
    // The type is added, never exchanged: with "tif" allowed, "scan.png" becomes "scan.png.tif",
    // while "scan.TIF" stays as it is.
    if (!HasAllowedType(path, m_request.allowedFileTypes))
        path += "." + m_request.allowedFileTypes.front();
    return FilePanelAnswer{kOKButton, {path}};
}

// One path that breaks a rule refuses the whole answer, so a caller never gets part of a
// selection. The allowed types bind files only; a folder passes on canChooseDirectories alone.
FilePanelAnswer OpenPanel::checked(FilePanelAnswer answer) const
{
    if (answer.code != kOKButton)
        return FilePanelAnswer{};
    if (answer.paths.empty())
        return Refused("nothing chosen", fs::path());
    if (answer.paths.size() > 1 && !m_request.allowsMultipleSelection)
        return Refused("one file only", answer.paths[1]);
    std::vector<fs::path> paths;
    for (const fs::path& chosen : answer.paths)
    {
        std::error_code error;
        const fs::path path = fs::absolute(chosen, error);
        const fs::file_status status = fs::status(path, error);
        if (error || !fs::exists(status))
            return Refused("no such file", chosen);
        if (fs::is_directory(status))
        {
            if (!m_request.canChooseDirectories)
                return Refused("folders cannot be chosen", path);
        }
        else if (!m_request.canChooseFiles)
        {
            return Refused("files cannot be chosen", path);
        }
        else if (!HasAllowedType(path, m_request.allowedFileTypes))
        {
            return Refused("not of the allowed types", path);
        }
        paths.push_back(path);
    }
    return FilePanelAnswer{kOKButton, std::move(paths)};
}

int SavePanel::finish(const FilePanelAnswer& answer)
{
    // Runs before the check, so a type changed through the accessory view already applies to this
    // answer.
    if (answer.inAccessory)
        answer.inAccessory(m_request.accessoryView);
    const FilePanelAnswer result = checked(answer);
    m_chosen = result.paths;
    if (result.code == kOKButton)
        RememberFolder(m_chosen);
    return result.code;
}

int SavePanel::run()
{
    m_chosen.clear();
    // The default folder goes into the copy only. The panel's own directory stays empty, and its
    // next run looks the default up afresh.
    const FilePanelRequest current = WithFolder(m_request);
    panelState().last = current;
    ++panelState().count;
    return finish(PresentPanel(current));
}

void SavePanel::beginSheet(Window* window, std::function<void(int)> completion)
{
    m_chosen.clear();
    const FilePanelRequest current = WithFolder(m_request);
    FilePanelState& s = panelState();
    s.last = current;
    ++s.count;
    // The panel may be destroyed while its sheet is up. Its m_self goes with it, so lock then
    // yields null and the completion is not called.
    auto done =
        [self = std::weak_ptr<SavePanel*>(m_self), completion = std::move(completion)](FilePanelAnswer answer)
    {
        std::shared_ptr<SavePanel*> panel = self.lock();
        if (!panel)
        {
            logLine("File panel: the panel was gone when its sheet ended");
            return;
        }
        const int code = (*panel)->finish(answer);
        if (completion)
            completion(code);
    };
    // The answer is taken now, so sheets use up queued answers in the order they begin, but it is
    // delivered from the run loop: the completion never runs inside beginSheet.
    if (!s.answers.empty() || !s.presenter || Application::shared().isEndingWithoutAsking())
    {
        FilePanelAnswer answer = PresentPanel(current);
        RunLoop::main().performWhenIdle(
            [done = std::move(done), answer = std::move(answer)] { done(answer); }, kCommonRunLoopModes);
        return;
    }
    s.presenter->beginSheet(window, current, std::move(done));
}

int SavePanel::runModal()
{
    return run();
}

int SavePanel::runModalForDirectory(const fs::path& directory, const String& file)
{
    if (!directory.empty())
        setDirectory(directory);
    if (!file.empty())
        setNameFieldStringValue(file);
    return run();
}

void SavePanel::beginSheetForDirectory(const fs::path& directory, const String& file, Window* window,
                                       std::function<void(int)> completion)
{
    if (!directory.empty())
        setDirectory(directory);
    if (!file.empty())
        setNameFieldStringValue(file);
    beginSheet(window, std::move(completion));
}

fs::path SavePanel::filename() const
{
    return m_chosen.empty() ? fs::path() : m_chosen.front();
}

OpenPanel::OpenPanel()
{
    m_request.open = true;
}

// Unlike the save panel's version, an empty name or type list is taken too and replaces what an
// earlier run left; only an empty folder keeps the panel's own.
int OpenPanel::runModalForDirectory(const fs::path& directory, const String& file,
                                    const std::vector<std::string>& types)
{
    setAllowedFileTypes(types);
    m_request.nameField = file;
    if (!directory.empty())
        setDirectory(directory);
    return run();
}

int OpenPanel::runModalForTypes(const std::vector<std::string>& types)
{
    return runModalForDirectory(fs::path(), String(), types);
}

void OpenPanel::beginSheetForDirectory(const fs::path& directory, const String& file,
                                       const std::vector<std::string>& types, Window* window,
                                       std::function<void(int)> completion)
{
    setAllowedFileTypes(types);
    m_request.nameField = file;
    if (!directory.empty())
        setDirectory(directory);
    beginSheet(window, std::move(completion));
}

fs::path defaultFilePanelDirectory()
{
    // The remembered folder may have been removed since, so it is tested again before use.
    if (const std::optional<std::string> last = UserDefaults::standard().stringForKey(kLastFolderKey);
        last && IsFolder(*last))
        return *last;
    if (const fs::path documents = documentsDirectory(); IsFolder(documents))
        return documents;
    return homeDirectory();
}

std::unique_ptr<FilePanelPresenter> setFilePanelPresenter(std::unique_ptr<FilePanelPresenter> presenter)
{
    // After the swap the parameter holds the previous presenter, which passes to the caller, who
    // can put it back later.
    std::swap(panelState().presenter, presenter);
    return presenter;
}

// A queued OK still goes through the panel's checks, so an open panel needs paths that exist.
void pushFilePanelAnswer(FilePanelAnswer answer)
{
    panelState().answers.push_back(std::move(answer));
}

void clearFilePanelAnswers()
{
    panelState().answers.clear();
}

// Refers to the shared state itself: the next panel run overwrites what the reference shows.
const FilePanelRequest& lastFilePanel()
{
    return panelState().last;
}

int filePanelCount()
{
    return panelState().count;
}

} // namespace platform
