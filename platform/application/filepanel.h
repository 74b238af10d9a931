// The open and save panels. Headless they answer from a queue that tests fill, else Cancel; the
// display backend installs a presenter that shows the desktop's file dialog. Queued answers are taken
// before any presenter, so tests run the same under both backends.
//
// Whoever answered, a chosen path passes the panel's own rules before OK is answered: an open panel
// answers only existing files (or folders, when it may choose them) of its allowed types, and a save
// panel's name carries its required type (appended when missing, as the desktop's panel does).
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/string.h"

namespace platform
{

class View;
class Window;

// The return codes of a panel's run.
enum : int
{
    kCancelButton = 0,
    kOKButton = 1,
};

// What a presenter shows, taken from the panel's settings.
struct FilePanelRequest
{
    bool open = false; // an open panel, else a save panel
    String title;
    std::filesystem::path directory;           // empty: defaultFilePanelDirectory()
    String nameField;                          // the proposed file name of a save panel
    std::vector<std::string> allowedFileTypes; // extensions without the dot; empty: any
    // The names of allowed types by extension ("kvr": "Korvanta models"): each named type is a filter
    // of its own; the types without a name share one.
    std::map<std::string, String> fileTypeNames;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    // A save panel's own controls shown below the file list (not owned); null for none.
    View* accessoryView = nullptr;
};

struct FilePanelAnswer
{
    FilePanelAnswer() = default;
    FilePanelAnswer(int answerCode, std::vector<std::filesystem::path> answerPaths)
        : code(answerCode), paths(std::move(answerPaths))
    {
    }

    int code = kCancelButton;
    std::vector<std::filesystem::path> paths;
    // Tests: what the user does with the panel's accessory view before answering.
    std::function<void(View* accessoryView)> inAccessory;
};

class FilePanelPresenter
{
public:
    virtual ~FilePanelPresenter() = default;
    // Shows the panel and answers when the user has chosen.
    virtual FilePanelAnswer run(const FilePanelRequest& request) = 0;
    // Shows the panel attached to the window (null: on its own) and returns at once; the completion
    // hears the answer later, from the run loop. By default the modal panel, run when idle.
    virtual void beginSheet(Window* window, const FilePanelRequest& request,
                            std::function<void(FilePanelAnswer)> completion);
};

class SavePanel
{
public:
    SavePanel();
    virtual ~SavePanel() = default;
    SavePanel(const SavePanel&) = delete;
    SavePanel& operator=(const SavePanel&) = delete;

    const String& title() const { return m_request.title; }
    void setTitle(const String& title) { m_request.title = title; }
    const std::filesystem::path& directory() const { return m_request.directory; }
    void setDirectory(const std::filesystem::path& directory) { m_request.directory = directory; }
    const String& nameFieldStringValue() const { return m_request.nameField; }
    void setNameFieldStringValue(const String& name) { m_request.nameField = name; }
    // The one type a saved name must carry ("tif"); empty allows any.
    std::string requiredFileType() const;
    void setRequiredFileType(const std::string& type);
    const std::vector<std::string>& allowedFileTypes() const { return m_request.allowedFileTypes; }
    // Extensions, with or without the leading dot, compared without regard to case.
    void setAllowedFileTypes(const std::vector<std::string>& types);
    // The name the panel shows for an allowed type (its extension as setAllowedFileTypes takes it).
    void setFileTypeName(const std::string& type, const String& name);
    // Shown with the panel below its file list; the panel does not own it.
    View* accessoryView() const { return m_request.accessoryView; }
    void setAccessoryView(View* view) { m_request.accessoryView = view; }

    // Runs the panel modally; kOKButton or kCancelButton.
    int runModal();
    // In the folder with the name proposed (either may be empty: the panel's own).
    int runModalForDirectory(const std::filesystem::path& directory, const String& file);
    // As a sheet on the window; the completion hears the return code from the run loop (not when the
    // panel was destroyed before the sheet ended).
    void beginSheetForDirectory(const std::filesystem::path& directory, const String& file, Window* window,
                                std::function<void(int returnCode)> completion);

    // The chosen path after OK; empty otherwise.
    std::filesystem::path filename() const;

protected:
    // The answer after the panel's rules: Cancel when a path breaks them.
    virtual FilePanelAnswer checked(FilePanelAnswer answer) const;
    int finish(const FilePanelAnswer& answer);
    int run();
    void beginSheet(Window* window, std::function<void(int)> completion);

    FilePanelRequest m_request;
    std::vector<std::filesystem::path> m_chosen;
    // Lets a sheet's end find out whether the panel still exists.
    std::shared_ptr<SavePanel*> m_self = std::make_shared<SavePanel*>(this);
};

class OpenPanel : public SavePanel
{
public:
    OpenPanel();

    bool canChooseFiles() const { return m_request.canChooseFiles; }
    void setCanChooseFiles(bool flag) { m_request.canChooseFiles = flag; }
    bool canChooseDirectories() const { return m_request.canChooseDirectories; }
    void setCanChooseDirectories(bool flag) { m_request.canChooseDirectories = flag; }
    bool allowsMultipleSelection() const { return m_request.allowsMultipleSelection; }
    void setAllowsMultipleSelection(bool flag) { m_request.allowsMultipleSelection = flag; }

    // Runs for the file types (empty: any) in the folder, with the file selected when given.
    int runModalForDirectory(const std::filesystem::path& directory, const String& file,
                             const std::vector<std::string>& types);
    int runModalForTypes(const std::vector<std::string>& types);
    void beginSheetForDirectory(const std::filesystem::path& directory, const String& file,
                                const std::vector<std::string>& types, Window* window,
                                std::function<void(int returnCode)> completion);

    // The chosen paths after OK, in the order chosen; empty otherwise.
    const std::vector<std::filesystem::path>& filenames() const { return m_chosen; }

protected:
    FilePanelAnswer checked(FilePanelAnswer answer) const override;
};

// Where a panel that was given no folder starts: the folder of the last choice made in a panel, else
// the user's documents folder (XDG's user-dirs.dirs), else the home folder.
std::filesystem::path defaultFilePanelDirectory();
// Replaces the presenter (null: the headless one, which answers Cancel) and answers the previous.
std::unique_ptr<FilePanelPresenter> setFilePanelPresenter(std::unique_ptr<FilePanelPresenter> presenter);
// Tests: answers taken in order by the next panels, before any presenter.
void pushFilePanelAnswer(FilePanelAnswer answer);
void clearFilePanelAnswers();
// The request of the last panel run, and how many ran since the start.
const FilePanelRequest& lastFilePanel();
int filePanelCount();

} // namespace platform

using NSSavePanel = platform::SavePanel;
using NSOpenPanel = platform::OpenPanel;
