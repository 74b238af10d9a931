/*
 * Finds the resources folder, reads the string tables for the user's languages and answers lookups
 * of texts and files. The environment gives an ordered list of languages, and each table set holds
 * one table per language in that order, so the first table with the key decides. The default
 * tables are read by load(), at construction and whenever the folder changes; named ones are read
 * on first request and kept until the next load().
 */
#include "platform/base/bundle.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/base/log.h"

namespace fs = std::filesystem;

namespace platform
{

namespace
{

std::string trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// A backslash and the character after it are used up as a pair, so an escaped backslash followed
// by n stays a backslash and an n. Before other characters the backslash is dropped; a single one
// at the end is kept.
std::string unescape(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == '\\' && i + 1 < s.size())
        {
            char c = s[++i];
            out.push_back(c == 'n' ? '\n' : c == 't' ? '\t' : c);
        }
        else
        {
            out.push_back(s[i]);
        }
    }
    return out;
}

// "de_DE.UTF-8" -> "de"; "C" and "POSIX" name no language.
std::string languageOf(const std::string& locale)
{
    std::string lang = locale.substr(0, locale.find_first_of("_.@"));
    if (lang.empty() || lang == "C" || lang == "POSIX")
        return std::string();
    return lang;
}

// The locale of the messages: LC_ALL, else LC_MESSAGES, else LANG.
const char* messagesLocale()
{
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        // A variable set to the empty string counts as unset.
        if (const char* v = std::getenv(var); v && *v)
            return v;
    }
    return nullptr;
}

// LANGUAGE=de_AT:fr:de with LANG=en_US.UTF-8 gives de, fr, en: regions are cut off, repeats and
// entries without a language are skipped, and the closing "en" is added only if not there yet.
std::vector<std::string> preferredLanguages()
{
    std::vector<std::string> langs;
    auto add = [&langs](const std::string& l)
    {
        if (!l.empty() && std::find(langs.begin(), langs.end(), l) == langs.end())
            langs.push_back(l);
    };
    if (const char* language = std::getenv("LANGUAGE"); language && *language)
    {
        std::stringstream list(language);
        std::string item;
        while (std::getline(list, item, ':'))
            add(languageOf(item));
    }
    if (const char* locale = messagesLocale())
        add(languageOf(locale));
    add("en");
    return langs;
}

} // namespace

// Only the first entry of LANGUAGE counts; when it names no language, as "C" does, the messages
// locale is asked instead.
std::string firstPreferredLanguage()
{
    if (const char* language = std::getenv("LANGUAGE"); language && *language)
    {
        std::string first(language);
        first = languageOf(first.substr(0, first.find(':')));
        if (!first.empty())
            return first;
    }
    const char* locale = messagesLocale();
    return locale ? languageOf(locale) : std::string();
}

std::string currentCountryCode()
{
    const char* locale = messagesLocale();
    if (locale == nullptr)
        return std::string();
    std::string text(locale);
    const size_t underscore = text.find('_');
    // An underscore after the dot or the at sign belongs to the encoding or modifier. Without
    // either, find_first_of answers npos, which no position exceeds.
    if (underscore == std::string::npos || underscore > text.find_first_of(".@"))
        return std::string();
    // In "en_US.UTF-8" the underscore is at 2 and the dot at 5, so 5 - 2 - 1 = 2 characters are
    // taken: "US". Without a dot the count is huge and substr stops at the end.
    return text.substr(underscore + 1, text.find_first_of(".@", underscore) - underscore - 1);
}

namespace
{

fs::path findResources()
{
    if (const char* env = std::getenv("KORVANTA_RESOURCES"); env && *env)
        return fs::path(env);
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return fs::path("Resources");
    fs::path dir = exe.parent_path();
    for (const fs::path& candidate : {dir / "Resources", dir.parent_path() / "share" / "korvanta"})
    {
        if (fs::is_directory(candidate, ec))
            return candidate;
    }
    // This folder may not exist; the tables then stay empty and lookups fall back to the default
    // value or the key.
    return dir / "Resources";
}

} // namespace

std::vector<std::pair<String, String>> parseStringTable(const std::string& utf8)
{
    std::vector<std::pair<String, String>> entries;
    std::stringstream in(utf8);
    std::string line;
    bool first = true;
    while (std::getline(in, line))
    {
        // Left in place, the byte order mark would become part of the first line's key.
        if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        first = false;
        std::string t = trim(line);
        if (t.empty() || t[0] == '#')
            continue;
        // The first equals sign splits the line, escaped or not, so a key cannot contain one,
        // while the text may.
        size_t eq = t.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = trim(t.substr(0, eq));
        std::string text = t.substr(eq + 1);
        // One space after the equals sign is layout; further ones belong to the text. Blanks at
        // the end of the line are already trimmed away.
        if (!text.empty() && text[0] == ' ')
            text.erase(0, 1);
        if (key.empty())
            continue;
        entries.emplace_back(String::fromUTF8(unescape(key)), String::fromUTF8(unescape(text)));
    }
    return entries;
}

Bundle::Bundle()
{
    m_resources = findResources();
    load();
}

Bundle::Bundle(fs::path resources, std::string identifier)
    : m_resources(std::move(resources)), m_identifier(std::move(identifier))
{
    load();
}

Bundle& Bundle::main()
{
    static Bundle bundle;
    return bundle;
}

void Bundle::setResourcePath(const fs::path& folder)
{
    m_resources = folder;
    load();
}

std::vector<Bundle::Table> Bundle::loadTable(const std::string& prefix) const
{
    std::vector<Table> tables;
    for (const std::string& lang : m_languages)
    {
        Table table;
        std::ifstream file(m_resources / (prefix + lang + ".strings"), std::ios::binary);
        if (file)
        {
            std::stringstream bytes;
            bytes << file.rdbuf();
            // emplace keeps the entry already there, so of two lines with the same key the first
            // wins.
            for (auto& [key, text] : parseStringTable(bytes.str()))
                table.emplace(key.units(), text.units());
        }
        // A language without a file still gets its empty table, which keeps the tables in step
        // with m_languages.
        tables.push_back(std::move(table));
    }
    return tables;
}

void Bundle::load()
{
    // The languages come first because loadTable walks them. The named tables are dropped so that
    // they are read again from the present folder.
    m_languages = preferredLanguages();
    m_tables = loadTable(std::string());
    m_namedTables.clear();
}

std::optional<String> Bundle::findLocalizedString(const String& key) const
{
    for (const auto& table : m_tables)
    {
        auto it = table.find(key.units());
        if (it != table.end())
            return String(it->second);
    }
    return std::nullopt;
}

std::optional<String> Bundle::findLocalizedString(const String& key, const std::string& table) const
{
    if (table.empty())
        return findLocalizedString(key);
    // A table name is the first part of a file name, never a path.
    if (table.find('/') != std::string::npos || table == "." || table == "..")
        return std::nullopt;
    auto found = m_namedTables.find(table);
    // A table without files is remembered as well, as a row of empty tables, so the disk is not
    // asked again before the next load().
    if (found == m_namedTables.end())
        found = m_namedTables.emplace(table, loadTable(table + ".")).first;
    for (const auto& texts : found->second)
    {
        auto it = texts.find(key.units());
        if (it != texts.end())
            return String(it->second);
    }
    return std::nullopt;
}

String Bundle::localizedString(const String& key, const String& defaultValue, const std::string& table) const
{
    // An empty text in a table ("key =") counts as found and is returned as it is.
    if (std::optional<String> text = findLocalizedString(key, table))
        return *text;
    return defaultValue.empty() ? key : defaultValue;
}

String Bundle::localizedString(const String& key, const String& defaultValue) const
{
    if (std::optional<String> text = findLocalizedString(key))
        return *text;
    return defaultValue.empty() ? key : defaultValue;
}

fs::path Bundle::executablePath() const
{
    std::error_code ec;
    // On failure the error goes into ec and the path comes back empty.
    return fs::read_symlink("/proc/self/exe", ec);
}

fs::path Bundle::builtInPlugInsPath() const
{
    // "a/Resources/" names the same folder as "a/Resources".
    const fs::path resources = m_resources.has_filename() ? m_resources : m_resources.parent_path();
    return resources.parent_path() / "PlugIns";
}

fs::path Bundle::pathForResource(const std::string& name, const std::string& extension) const
{
    // Two dots in a row are refused anywhere in the name, so "a..b" finds nothing either.
    if (name.empty() || name.find("..") != std::string::npos)
        return fs::path();
    fs::path p = m_resources / (extension.empty() ? name : name + "." + extension);
    std::error_code ec;
    return fs::is_regular_file(p, ec) ? p : fs::path();
}

} // namespace platform
