#include "model/materials/materialnames.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "model/materials/material.h"
#include "model/undo/undomanager.h"
#include "tests/support/supportfolders_helpers.h"

// Bracketed names of the built-in materials are shown through the "Material" table, the text between
// the brackets when the table has none; other names as they are.
TEST(MaterialNamesTest, BracketedNamesGoThroughTheMaterialTable)
{
    kvtest::SupportFoldersScope scope(std::filesystem::temp_directory_path() /
                                      ("kv_materialnames_" + std::to_string(::getpid())));
    kvtest::WriteTextFile(scope.Folder() / "resources" / "Material.en.strings", "Brick = Ziegel\n");
    // The default table's text is not the material's.
    kvtest::WriteTextFile(scope.Folder() / "resources" / "en.strings", "Stone = Default table\n");
    platform::Bundle::main().setResourcePath(scope.Folder() / "resources");
    struct Case
    {
        const char16_t* name;
        const char16_t* shown;
    };
    const Case cases[] = {
        {u"[Brick]", u"Ziegel"}, {u"[Stone]", u"Stone"}, {u"[", u"["}, {u"[]", u""}, {u"", u""},
        {u"Brick", u"Brick"},    {u"[Brick", u"[Brick"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(LocalizedMaterialName(CString(c.name)), CString(c.shown)) << CString(c.name).ToUTF8();
        EXPECT_EQ(LocalizedMaterialName(c.name), CString(c.shown)) << CString(c.name).ToUTF8();
    }
    CUndoSuspend suspend;
    CMaterial brick;
    brick.SetName(u"[Brick]");
    EXPECT_EQ(LocalizedMaterialDisplayName(&brick), CString(u"Ziegel"));
    EXPECT_EQ(LocalizedMaterialDisplayName(nullptr), CString());
}
