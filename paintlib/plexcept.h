// The one exception the image library throws: an error code and a readable message.
#pragma once

#include <exception>
#include <string>

enum PLErrorCode
{
    PL_ERROK = 0,
    PL_ERRWRONG_SIGNATURE = 1, // the data is not of the format the decoder reads
    PL_ERRFORMAT_UNKNOWN = 2,  // no decoder recognises the data
    PL_ERRFILE_NOT_FOUND = 3,
    PL_ERRACCESS_DENIED = 4,
    PL_ERRFORMAT_NOT_SUPPORTED = 5, // recognised, but this variant is not read or written
    PL_ERRINTERNAL = 6,
    PL_ERRDIB_TOO_LARGE = 7, // sides or pixel count beyond what the library allocates
    PL_ERRNO_MEMORY = 8,
    PL_ERREND_OF_FILE = 9,    // the data ends before the image does
    PL_ERRBAD_DATA = 10,      // the format is right but its content is broken
    PL_ERRBAD_PARAMETER = 11, // a caller passed a value the operation cannot use
    PL_ERRWRITE = 12          // a file or sink could not be written
};

class PLTextException : public std::exception
{
public:
    PLTextException(int code, std::string message);

    int GetCode() const { return m_Code; }
    const char* what() const noexcept override { return m_Message.c_str(); }

private:
    int m_Code;
    std::string m_Message;
};
