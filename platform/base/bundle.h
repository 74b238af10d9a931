// The application bundle: its resources folder, localised string tables and named resources.
//
// The resources folder is $KORVANTA_RESOURCES when set, else "Resources" beside the executable
// (the build tree), else "../share/korvanta" from the executable's folder (installed).
// String tables are UTF-8 files "<language>.strings" (lines "key = text"; "#" starts a comment;
// in the text "\n", "\t" and "\\" are escapes). The preferred language comes from LANGUAGE,
// LC_ALL, LC_MESSAGES or LANG; English ("en") is always consulted after it. A named table is the
// files "<table>.<language>.strings" ("Material.en.strings"), read when first asked for.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/string.h"

namespace platform
{

class Bundle
{
public:
    static Bundle& main();
    // A bundle of its own resources folder (a library's beside the program's), known by its identifier.
    Bundle(std::filesystem::path resources, std::string identifier);

    // The localised text for key in the default table; a missing key answers the key itself,
    // unless a non-empty default value is given.
    String localizedString(const String& key, const String& defaultValue = String()) const;
    // The text for key, or nothing when no table holds it.
    std::optional<String> findLocalizedString(const String& key) const;
    // The same in the named table (an empty name: the default table).
    String localizedString(const String& key, const String& defaultValue, const std::string& table) const;
    std::optional<String> findLocalizedString(const String& key, const std::string& table) const;

    const std::filesystem::path& resourcePath() const { return m_resources; }
    const std::string& bundleIdentifier() const { return m_identifier; }
    std::filesystem::path executablePath() const;
    // The folder of the plug-ins that come with the program: "PlugIns" beside the resources folder.
    std::filesystem::path builtInPlugInsPath() const;
    // A resource file by name (and optional extension) in the resources folder, or empty.
    std::filesystem::path pathForResource(const std::string& name, const std::string& extension = "") const;

    // Points the bundle at another resources folder and reloads its tables (tests use a fixture).
    void setResourcePath(const std::filesystem::path& folder);
    // Languages in the order the tables are consulted.
    const std::vector<std::string>& languages() const { return m_languages; }

private:
    Bundle();
    void load();

    std::filesystem::path m_resources;
    std::string m_identifier = "com.korvanta.Korvanta";
    std::vector<std::string> m_languages;
    using Table = std::map<std::u16string, std::u16string>;
    // One table in each language, in the order they are consulted.
    std::vector<Table> loadTable(const std::string& prefix) const;

    std::vector<Table> m_tables;
    mutable std::map<std::string, std::vector<Table>> m_namedTables;
};

// The user's first preferred language ("de" for LANGUAGE=de:fr or LANG=de_DE.UTF-8); empty when the
// environment names none.
std::string firstPreferredLanguage();
// The country of the messages locale ("US" for LANG=en_US.UTF-8); empty when it names none.
std::string currentCountryCode();

// Parses one string table's text into key/text pairs (exposed for the tests).
std::vector<std::pair<String, String>> parseStringTable(const std::string& utf8);

} // namespace platform
