// ModelFileCheck: what a path is to the program as a model file, and why it cannot open when it cannot.
// The one place that decides it: the command line, the application's open-file events, the document
// controller (the open panel's types, the type a file opens as) and the document's read all ask here,
// and each shows the answer its own way (a line on the error stream, an alert, a file skipped).
//
// A path is asked at three moments: by its name before anything is offered to the application, by
// the file system before the file is read, and by what the read made of it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/CString.h"

class CKorvantaModel;

// The first three open; the others do not, each for the reason it names.
enum class ModelFileKind
{
    Model,           // a model file (by its name: a ".kvr" file; by the file system: one that may be read)
    OlderVersion,    // a model of an older major file version: it opens, and its document may warn
    Package,         // a ".kvrkmz" package: the importers read it into a new document
    NotNamedAsModel, // "not a Korvanta model file: its name does not end in .kvr"
    Missing,         // "no such file"
    Folder,          // "is a directory"
    Unreadable,      // "cannot be read: " and the system's reason
    NotRegularFile,  // "not a regular file" (a pipe, a device)
    Empty,           // "empty file"
    NotAModel,       // string 10009
    Damaged,         // string 20174
    NeedsNewer,      // string 10024, with our file version and the file's
};

class ModelFileCheck
{
public:
    // By the name alone, as the desktop knows files, whatever the case: ".kvr" a model, ".kvrkmz" a
    // package, anything else not named as a model file. A package is the importers' to read: nothing
    // here looks at its file.
    static ModelFileCheck ofName(const std::filesystem::path& path);
    // What the file system says before a model file is read: Model when it may be read. Asked first so
    // that a folder, an unreadable or an empty file is not called damaged, and so that nothing but a
    // regular file (never a pipe that would block) is opened.
    static ModelFileCheck ofFile(const std::filesystem::path& path);
    // What a read of the path into the model made of it (bLoaded: the read's answer): Model or
    // OlderVersion when the model was read whole. A file that names classes we do not know is of a
    // newer version only when its version is newer than ours; otherwise it is damaged, and no newer
    // version would read it either.
    static ModelFileCheck ofRead(LPCTSTR path, const CKorvantaModel& model, bool bLoaded);

    // The types the open panel offers: model files and packages.
    static const std::vector<std::string>& openPanelTypes();
    // The name the open panel's filter shows for each of them, in their order.
    static const std::vector<CString>& openPanelTypeNames();

    ModelFileKind kind() const { return m_kind; }
    // Model, OlderVersion or Package.
    bool opens() const;
    // Why it does not open, in the user's words; empty when it opens.
    const CString& reason() const { return m_reason; }
    // "<path>: <reason>", as an alert says it.
    CString message() const;

    // Files that do not open, said at once (a later start may hand over a thousand): one file as its
    // own alert says it (an empty title), more as how many in the title and the first few files'
    // messages, then how many more, in the message.
    struct Together
    {
        CString title;
        CString message;
    };
    static Together together(const std::vector<ModelFileCheck>& unopened);

private:
    ModelFileCheck(const CString& path, ModelFileKind kind, const CString& reason = CString());

    CString m_path;
    ModelFileKind m_kind;
    CString m_reason;
};
