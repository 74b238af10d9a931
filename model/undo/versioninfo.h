// CVersionInfo: the version record of a model file (major, minor, build), the file version being
// written, and the record of the model file most recently read.
#pragma once

#include <cstdint>

#include "foundation/CString.h"
#include "foundation/cobject.h"
#include "foundation/ctime.h"

// File versions the program writes.
enum
{
    KORVANTA3_0 = 3000,
    KORVANTA4_0 = 4000,
    KORVANTA5_0 = 5000,
    KORVANTA6_0 = 6000,
    KORVANTA7_0 = 7000
};

class CVersionInfo : public CObject
{
    DECLARE_SERIAL(CVersionInfo)

public:
    // The record that the file version being written carries (7000 gives 7.1.6978).
    CVersionInfo();
    CVersionInfo(const CVersionInfo& other) = default;
    CVersionInfo& operator=(const CVersionInfo& other);
    void Serialize(CArchive& ar) override;

    static int GetFileVersion();
    static void SetFileVersion(int version);

    // major x 1,000,000 + min(minor, 999) x 1,000 + min(build, 999), in 64 bits: the numbers of a
    // record read from a file may be anything an int holds.
    int64_t GetVersionNumber() const;
    static int64_t MakeVersionNumber(int major, int minor, int build);
    CString GetVersionString() const;
    CString GetShortVersionString() const;
    bool ParseVersionString(LPCTSTR text);
    static CTime GetBuildDate();

    int m_major;
    int m_minor;
    int m_buildNumber;
};

// The version record of the model file most recently read in full.
extern CVersionInfo g_loadedFileVersion;
