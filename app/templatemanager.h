// Where new documents start from: the default template, remembered in the preferences as a full
// path, else the file the localised data file names "DEFAULT_TEMPLATE" in the localised "Templates"
// resource folder.
#pragma once

#include "foundation/ustring.h"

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
