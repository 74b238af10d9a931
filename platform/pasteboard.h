// The general pasteboard: an in-process map of type names to bytes, with a change count.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Pasteboard {
public:
    static Pasteboard& general();

    // Declaring types clears the old contents and answers the new change count.
    long declareTypes(const std::vector<std::string>& types);
    // Sets the data of a declared type (a type not declared is added).
    bool setData(const std::string& type, const std::vector<unsigned char>& bytes);
    std::optional<std::vector<unsigned char>> dataForType(const std::string& type) const;
    std::vector<std::string> types() const;
    bool hasType(const std::string& type) const;
    long changeCount() const { return m_changeCount; }
    // True when one of the image types is present with data.
    bool canReadImage() const;
    void clear();

    static const char* const kTypeString; // UTF-8 text
    static const char* const kTypePNG;
    static const char* const kTypeTIFF;
    static const char* const kTypeJPEG;

private:
    std::vector<std::string> m_types;
    std::map<std::string, std::vector<unsigned char>> m_data;
    long m_changeCount = 0;
};

} // namespace platform
