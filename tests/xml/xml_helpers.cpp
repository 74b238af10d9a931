/*
 * Builds XML documents in memory, reads them back, and provides scratch folders that clean up
 * after themselves. Write and Reader wrap the library's create and destroy calls, so a test
 * neither frees a reader nor forgets to finish a writer.
 */
#include "tests/xml/xml_helpers.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

namespace xmltest
{

std::string Write(const char* rootName, const char* namespaceURI,
                  const std::function<void(tavrel::IXMLOutput&)>& fill)
{
    std::ostringstream stream;
    tavrel::IXMLOutput* output =
        tavrel::CreateXMLOutput(&stream, ustring(rootName), ustring(namespaceURI), ustring());
    EXPECT_NE(output, nullptr);
    if (!output)
        return std::string();
    // The fill callback must leave the writer alive, because it is destroyed here. The bytes are
    // taken only afterwards, since destroying the writer completes the document.
    fill(*output);
    tavrel::DestroyXMLOutput(output);
    return stream.str();
}

Reader::Reader(const std::string& bytes)
    : m_input(tavrel::CreateXMLInputFromMemory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                               static_cast<unsigned int>(bytes.size())))
{
}

Reader::~Reader()
{
    tavrel::DestroyXMLInput(m_input);
}

tavrel::IXMLError* Reader::errors() const
{
    // The error interface is reached by a cast from the input object, so the result is null if
    // that object does not implement it.
    return dynamic_cast<tavrel::IXMLError*>(m_input);
}

ustring Name(const char* namespaceURI, const char* localName)
{
    return ustring((std::string(namespaceURI) + ":" + localName).c_str());
}

TempFolder::TempFolder()
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kvxml.XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer.
    char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    m_path = made ? made : "";
}

TempFolder::~TempFolder()
{
    // The error code overloads keep the destructor from throwing.
    std::error_code ignored;
    // Folders made read-only by a test must not stop the removal.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    for (auto& entry : std::filesystem::recursive_directory_iterator(m_path, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace xmltest
