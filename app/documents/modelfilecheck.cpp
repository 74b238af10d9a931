/*
 * Turns a path, or the outcome of a read, into one verdict: a kind and, when the file does not
 * open, the text shown to the user. Three factories each answer for their own moment and share no
 * state, so a caller runs them in turn: the name, then the file system, then the finished read.
 * All build the result through the private constructor, with the path in its shown form. The
 * accessors only read that fixed result, and together() folds several refusals into one alert.
 */
#include "app/documents/modelfilecheck.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "foundation/filepath.h"
#include "model/root/korvantamodel.h"
#include "model/undo/versioninfo.h"

namespace
{

constexpr UINT kNotAModelMessage = 10009;
constexpr UINT kNewerVersionMessage = 10024;
constexpr UINT kDamagedMessage = 20174;

const char kModelExtension[] = "kvr";
const char kPackageExtension[] = "kvrkmz";

CString MessageText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// "cannot be read: permission denied": the system's reason, as the rest of the line, in lower case.
CString CannotBeRead(const std::error_code& error)
{
    std::string message = error.message();
    if (!message.empty())
        message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[0])));
    return CString(("cannot be read: " + message).c_str());
}

} // namespace

ModelFileCheck::ModelFileCheck(const CString& path, ModelFileKind kind, const CString& reason)
    : m_path(path), m_kind(kind), m_reason(reason)
{
}

// Decides on the extension alone, without touching the disk: "Plan.KVR" gives ".KVR", then "KVR",
// then "kvr", a Model. The whole extension is compared, so "kvrkmz" does not pass as "kvr". A file
// named just ".kvr" has no extension for std::filesystem and is refused.
ModelFileCheck ModelFileCheck::ofName(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    // std::tolower is undefined for negative values other than EOF, hence the unsigned char
    // parameter.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == kModelExtension)
        return ModelFileCheck(ShownPath(path), ModelFileKind::Model);
    if (extension == kPackageExtension)
        return ModelFileCheck(ShownPath(path), ModelFileKind::Package);
    return ModelFileCheck(ShownPath(path), ModelFileKind::NotNamedAsModel,
                          CString(u"not a Korvanta model file: its name does not end in .kvr"));
}

ModelFileCheck ModelFileCheck::ofFile(const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    const CString text = ShownPath(path);
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // Tested before the error code, because a missing path can set that too and would then be
    // reported as unreadable. The status follows symbolic links, so a link is judged by its
    // target.
    if (status.type() == fs::file_type::not_found)
        return ModelFileCheck(text, ModelFileKind::Missing, CString(u"no such file"));
    if (status.type() == fs::file_type::directory)
        return ModelFileCheck(text, ModelFileKind::Folder, CString(u"is a directory"));
    if (error)
        return ModelFileCheck(text, ModelFileKind::Unreadable, CannotBeRead(error));
    // Comes after the error test: a failed status has no regular type either and would lose its
    // reason here. It must stay ahead of fopen, which can block on a pipe.
    if (status.type() != fs::file_type::regular)
        return ModelFileCheck(text, ModelFileKind::NotRegularFile, CString(u"not a regular file"));
    std::FILE* pFile = std::fopen(path.c_str(), "rb");
    if (pFile == nullptr)
        return ModelFileCheck(text, ModelFileKind::Unreadable,
                              CannotBeRead(std::error_code(errno, std::generic_category())));
    const bool bEmpty = std::fgetc(pFile) == EOF;
    std::fclose(pFile);
    if (bEmpty)
        return ModelFileCheck(text, ModelFileKind::Empty, CString(u"empty file"));
    return ModelFileCheck(text, ModelFileKind::Model);
}

ModelFileCheck ModelFileCheck::ofRead(LPCTSTR path, const CKorvantaModel& model, bool bLoaded)
{
    const CVersionInfo& version = model.GetVersion();
    // Both signs of success are needed: a status of read with bLoaded false falls through the
    // later tests and ends as Damaged.
    if (bLoaded && model.GetSerializeStatus() == kSerializeRead)
    {
        // The read leaves the file version at the current one: its major version is ours.
        const int64_t ours = static_cast<int64_t>(CVersionInfo::GetFileVersion() / 1000) * 1000000;
        // Only the major version counts: with a file version of 21012, ours becomes 21 * 1000000 =
        // 21000000, so a model at 20999999 is OlderVersion and one at 21000000 is Model.
        return ModelFileCheck(ShownPath(path), version.GetVersionNumber() < ours ? ModelFileKind::OlderVersion
                                                                                 : ModelFileKind::Model);
    }
    if (model.GetSerializeStatus() == kSerializeNotAModel)
        return ModelFileCheck(ShownPath(path), ModelFileKind::NotAModel, MessageText(kNotAModelMessage));
    if (model.GetSerializeStatus() == kSerializeNeedsNewer &&
        version.GetVersionNumber() > CVersionInfo().GetVersionNumber())
    {
        const CString ours = CVersionInfo().GetVersionString();
        const CString theirs = version.GetVersionString();
        CString text;
        text.FormatMessage(kNewerVersionMessage, static_cast<LPCTSTR>(ours), static_cast<LPCTSTR>(theirs));
        return ModelFileCheck(ShownPath(path), ModelFileKind::NeedsNewer, text);
    }
    return ModelFileCheck(ShownPath(path), ModelFileKind::Damaged, MessageText(kDamagedMessage));
}

const std::vector<std::string>& ModelFileCheck::openPanelTypes()
{
    static const std::vector<std::string> types = {kModelExtension, kPackageExtension};
    return types;
}

const std::vector<CString>& ModelFileCheck::openPanelTypeNames()
{
    static const std::vector<CString> names = {CString(u"Korvanta models"), CString(u"Korvanta KMZ")};
    return names;
}

bool ModelFileCheck::opens() const
{
    return m_kind == ModelFileKind::Model || m_kind == ModelFileKind::OlderVersion ||
           m_kind == ModelFileKind::Package;
}

CString ModelFileCheck::message() const
{
    return m_path + CString(u": ") + m_reason;
}

ModelFileCheck::Together ModelFileCheck::together(const std::vector<ModelFileCheck>& unopened)
{
    // As many as an alert shows without growing past the screen.
    constexpr size_t kNamed = 5;
    Together said;
    if (unopened.size() == 1)
        said.message = unopened.front().message();
    if (unopened.size() < 2)
        return said;
    said.title = CString((std::to_string(unopened.size()) + " files could not be opened.").c_str());
    // Seven files give the title "7 files could not be opened.", five lines and "and 2 more.";
    // exactly five give no closing line. The line break goes before each message but the first, so
    // the text does not end in an empty line.
    for (size_t i = 0; i < unopened.size() && i < kNamed; ++i)
        said.message += (i == 0 ? CString() : CString(u"\n")) + unopened[i].message();
    if (unopened.size() > kNamed)
        said.message += CString(("\nand " + std::to_string(unopened.size() - kNamed) + " more.").c_str());
    return said;
}
