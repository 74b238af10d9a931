/*
 * Loads a regular file whole into a vector and attaches the base class to those bytes. A failed
 * Open leaves the source closed, as the old data is dropped first and the new is attached last.
 */
#include "paintlib/plfilesrc.h"

#include "paintlib/plexcept.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>

PLFileSource::PLFileSource() = default;

PLFileSource::~PLFileSource() = default;

void PLFileSource::Open(const char* path)
{
    Close();
    if (!path || !*path)
        throw PLTextException(PL_ERRFILE_NOT_FOUND, "No file name.");
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), &std::fclose);
    if (!file)
    {
        const int code = errno == EACCES ? PL_ERRACCESS_DENIED : PL_ERRFILE_NOT_FOUND;
        throw PLTextException(code, std::string("Cannot open file ") + path);
    }
    struct stat st;
    // A directory can be opened for reading on some systems, so the file type is checked as well.
    if (fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode))
        throw PLTextException(PL_ERRFILE_NOT_FOUND, std::string("Not a file: ") + path);
    // This limit also keeps the size within the int that attach takes.
    if (st.st_size > MaxFileSize)
        throw PLTextException(PL_ERRDIB_TOO_LARGE, std::string("File is too large: ") + path);
    if (st.st_size == 0)
        throw PLTextException(PL_ERREND_OF_FILE, std::string("File is empty: ") + path);
    m_Bytes.resize(static_cast<size_t>(st.st_size));
    if (std::fread(m_Bytes.data(), 1, m_Bytes.size(), file.get()) != m_Bytes.size())
    {
        m_Bytes.clear();
        throw PLTextException(PL_ERREND_OF_FILE, std::string("Cannot read file ") + path);
    }
    attach(path, m_Bytes.data(), static_cast<int>(m_Bytes.size()));
}

void PLFileSource::Close()
{
    // The base class lets go of its pointer before the bytes it points to are freed.
    PLDataSource::Close();
    m_Bytes.clear();
    m_Bytes.shrink_to_fit();
}
