// Cursor ids to platform cursors: three system hand cursors, a built-in table of the application's
// cursor images, cursors added at run time from image files, and the arrow for everything else.
#pragma once

#include <string>
#include <vector>

#include "foundation/datatypes.h"

namespace platform
{
class Cursor;
}
typedef platform::Cursor* HCURSOR;

struct CursorEntry
{
    UINT m_id;
    int m_hotX;         // pixels from the image's left edge
    int m_hotY;         // pixels from the image's top edge
    std::string m_name; // image name (built-in table) or image file path (user cursors)
    std::string m_type; // "PNG" or "VPNG" in the built-in table; not used on this platform
    HCURSOR m_cursor;   // made on first request and kept for the rest of the run
};

class CBaseCursors
{
public:
    virtual ~CBaseCursors();

    virtual UINT LoadUserCursor(LPCTSTR path, int hotX, int hotY);
    virtual HCURSOR GetSystemCursor(UINT id);
    virtual HCURSOR FindBuiltinCursor(UINT id);
    virtual HCURSOR GetDefaultCursor();
    virtual HCURSOR UnsupportedCursorOperation();
    virtual HCURSOR CreateCursorFromImage(const char* name, int hotX, int hotY);

    // The cursor for an id: 0 is the default; then system, built-in and user cursors; else the default.
    HCURSOR GetCursor(UINT id);
    // Appends a copy of the entry under the next user id (50001 first) and answers that id.
    UINT AddUserCursor(const CursorEntry& entry);
    // The built-in table in its order (a lookup takes the first row with the id), each row's cursor
    // once it has been made.
    static const std::vector<CursorEntry>& GetBuiltinCursors();
};

class CMacCursors : public CBaseCursors
{
public:
    UINT LoadUserCursor(LPCTSTR path, int hotX, int hotY) override;
    HCURSOR GetSystemCursor(UINT id) override;
    HCURSOR GetDefaultCursor() override;
    HCURSOR CreateCursorFromImage(const char* name, int hotX, int hotY) override;
};

// The application's cursor object.
CBaseCursors& AfxGetCursors();
