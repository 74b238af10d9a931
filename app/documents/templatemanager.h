// Where new documents start from: the default template, remembered in the preferences as a full
// path, else the file the localised data file names "DEFAULT_TEMPLATE" in the localised "Templates"
// resource folder.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "foundation/ustring.h"

class CDib;

class CTemplateManager
{
public:
    virtual ~CTemplateManager() = default;

    // The localised "Templates" folder; empty when there is none.
    static ustring GetTemplatesFolder();
    // The stored default when not empty; else the templates folder and the data file's name joined
    // by one slash; empty when that name is empty too.
    static ustring GetDefaultTemplatePath();
    static void SetDefaultTemplate(const ustring& path);
    // A stored empty text counts as none.
    static bool HasDefaultTemplate();
};

// A template file described for a template chooser without loading its model.
struct TemplateDescription
{
    std::string name;                // the file's own name; else the file name without extension
    std::string templateDescription; // empty for a file without document properties
    std::optional<std::string> tags; // absent for a file without document properties
    std::string units;               // the file's units; else the text of string 58037
    std::shared_ptr<CDib> thumbnail; // absent without one
};

// Fills the description; a file that cannot be read gives only the fallbacks. Answers true.
bool LoadTemplateFileAtPath(const std::filesystem::path& path, TemplateDescription& description);
