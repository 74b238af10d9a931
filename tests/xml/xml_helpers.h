// Writing a document into memory and reading it back, for the XML tests.
#pragma once

#include <functional>
#include <string>

#include "xml/xercesxmlio.h"

namespace xmltest
{

// Runs fill on a new writer (root element and namespace as given) and returns the bytes written.
std::string Write(const char* rootName, const char* namespaceURI,
                  const std::function<void(tavrel::IXMLOutput&)>& fill);

// A reader over bytes in memory, destroyed with the object.
class Reader
{
public:
    explicit Reader(const std::string& bytes);
    explicit Reader(tavrel::IXMLInput* input) : m_input(input) {}
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    tavrel::IXMLInput* operator->() const { return m_input; }
    tavrel::IXMLInput& operator*() const { return *m_input; }
    tavrel::IXMLInput* get() const { return m_input; }
    tavrel::IXMLError* errors() const;

private:
    tavrel::IXMLInput* m_input;
};

// The program form of a name: namespace URI, ":", local name.
ustring Name(const char* namespaceURI, const char* localName);

// A fresh empty folder under the test's temporary folder, removed with the object.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

} // namespace xmltest
