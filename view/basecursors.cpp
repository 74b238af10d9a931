/*
 * Turns cursor ids into platform cursors through a chain of lookups that falls back to the arrow.
 * The base class holds the order of the lookups and the two tables, and CMacCursors supplies the
 * steps that need the platform: system cursors, images and the default. The tables and the counter
 * for user ids are shared by all cursor objects. A built-in cursor is made when its id is first
 * asked for and is then stored in its row, while a user cursor is made before its row is added.
 */
#include "view/basecursors.h"

#include <cstdio>
#include <memory>

#include "foundation/CString.h"
#include "foundation/cexception.h"
#include "platform/views/cursor.h"

namespace
{

// Answers a non-const reference because FindBuiltinCursor writes the cursors it makes back into
// their rows.
std::vector<CursorEntry>& BuiltinCursors()
{
    // Built by the lambda on the first call; later calls get the same vector with the cursors
    // stored so far.
    static std::vector<CursorEntry> table = []
    {
        struct Row
        {
            UINT id;
            const char* name;
            int x, y;
        };
        // Ids 668, 670 and 671 have rows here, but GetCursor on a CMacCursors answers them from
        // the system cursors before it reaches this table.
        static const Row rows[] = {
            {632, "cursor_Pencil", 1, 31},
            {633, "cursor_Select", 5, 9},
            {634, "cursor_SelectAdd", 5, 9},
            {636, "cursor_SelectSubtract", 5, 9},
            {635, "cursor_SelectInvert", 5, 9},
            {419, "cursor_Camera", 10, 10},
            {637, "cursor_Rectangle", 1, 31},
            {638, "cursor_Measure", 5, 23},
            {731, "cursor_Measure_makeConstr", 5, 23},
            {639, "cursor_PushPull", 15, 3},
            {755, "cursor_PushPullCopy", 15, 3},
            {707, "cursor_no_PushPull", 15, 3},
            {640, "cursor_FollowMe", 5, 5},
            {678, "cursor_no_FollowMe", 5, 5},
            {1003, "cursor_Dolly", 16, 16},
            {418, "cursor_Turn", 16, 16},
            {420, "cursor_Walk", 16, 16},
            {421, "cursor_Zoom", 11, 11},
            {422, "cursor_ZoomWindow", 11, 11},
            {641, "cursor_Move", 16, 16},
            {642, "cursor_MoveCopy", 16, 16},
            {672, "cursor_Move_fold", 16, 16},
            {673, "cursor_no_Move", 16, 16},
            {643, "cursor_Rotate", 11, 19},
            {644, "cursor_RotateCopy", 11, 19},
            {713, "cursor_no_Rotate", 11, 19},
            {646, "cursor_Offset", 8, 6},
            {679, "cursor_no_Offset", 8, 6},
            {645, "cursor_Eraser", 9, 22},
            {629, "cursor_Arc1", 1, 31},
            {630, "cursor_Arc2", 1, 31},
            {631, "cursor_Arc3", 1, 31},
            {647, "cursor_Paint", 6, 26},
            {681, "cursor_Paint5", 6, 26},
            {680, "cursor_no_Paint", 6, 26},
            {648, "cursor_Paint2", 6, 26},
            {649, "cursor_Paint3", 6, 26},
            {650, "cursor_Paint4", 6, 26},
            {651, "cursor_Eyedropper", 1, 31},
            {652, "cursor_Eyedropper1", 1, 31},
            {653, "cursor_PositionCamera", 16, 25},
            {654, "cursor_Protractor", 7, 8},
            {655, "cursor_Freehand", 1, 31},
            {656, "cursor_Text", 2, 28},
            {657, "cursor_Pointer", 6, 1},
            {658, "cursor_Scale", 9, 9},
            {659, "cursor_NS", 16, 15},
            {660, "cursor_EW", 16, 16},
            {661, "cursor_NESW", 16, 16},
            {662, "cursor_NWSE", 16, 15},
            {667, "cursor_ENE", 16, 16},
            {666, "cursor_NNE", 17, 15},
            {664, "cursor_WNW", 16, 15},
            {665, "cursor_NNW", 16, 16},
            {736, "cursor_ScaleNo", 5, 9},
            {730, "cursor_no_Scale", 5, 9},
            {663, "cursor_Nodrop", 15, 15},
            {668, "cursor_ClosedHand", 11, 10},
            {671, "cursor_OpenHand", 11, 10},
            {670, "cursor_PointHand", 7, 9},
            {669, "cursor_North", 15, 16},
            {466, "cursor_WalkNo", 16, 16},
            {900, "cursor_Camera_SOI", 10, 10},
            {901, "cursor_Dolly_SOI", 16, 16},
            {902, "cursor_PositionCamera_SOI", 16, 25},
            {903, "cursor_Turn_SOI", 16, 16},
            {904, "cursor_Walk_SOI", 16, 16},
            {905, "cursor_ZoomFOV_SOI", 11, 11},
            {907, "cursor_Zoom_SOI", 11, 11},
            {906, "cursor_ZoomWindow_SOI", 11, 11},
            {918, "Cursor_No_Select_SOI2", 17, 17},
            {845, "cursor_Match", 9, 23},
        };
        std::vector<CursorEntry> entries;
        for (const Row& r : rows)
        {
            // Seven ids are marked "VPNG" and the rest "PNG": 419 becomes "VPNG", 632 becomes
            // "PNG". The cursor starts as null, which FindBuiltinCursor reads as not made yet.
            bool vector = r.id == 419 || r.id == 1003 || r.id == 418 || r.id == 420 || r.id == 421 ||
                          r.id == 422 || r.id == 466;
            entries.push_back({r.id, r.x, r.y, r.name, vector ? "VPNG" : "PNG", nullptr});
        }
        return entries;
    }();
    return table;
}

std::vector<CursorEntry>& UserCursors()
{
    static std::vector<CursorEntry> cursors;
    return cursors;
}

// Only counts up, so ids are not handed out twice. They also lie above the greatest built-in id,
// 1003; this matters because GetCursor searches the built-in table before the user cursors.
UINT s_lastUserCursorId = 50000;

// Cursors made from images live for the rest of the run.
HCURSOR KeepCursor(std::unique_ptr<platform::Cursor> cursor)
{
    // The vector owns the cursors through pointers, so when it grows the pointers move but the
    // cursors do not, and the raw handles kept in the tables stay valid.
    static std::vector<std::unique_ptr<platform::Cursor>> made;
    made.push_back(std::move(cursor));
    return made.back().get();
}

// Hands its argument back so that it can wrap a return value; null passes through unchanged.
HCURSOR OnMouseEntered(HCURSOR cursor)
{
    if (cursor)
        cursor->setOnMouseEntered(true);
    return cursor;
}

} // namespace

CBaseCursors::~CBaseCursors() = default;

// The base version asserts and answers 0, the id that GetCursor maps to the default cursor.
UINT CBaseCursors::LoadUserCursor(LPCTSTR, int, int)
{
    KV_ASSERT(0);
    return 0;
}

HCURSOR CBaseCursors::GetSystemCursor(UINT)
{
    KV_ASSERT(0);
    return nullptr;
}

// Searches row by row and makes a missing cursor through the virtual CreateCursorFromImage, so the
// derived class decides how an image becomes a cursor.
HCURSOR CBaseCursors::FindBuiltinCursor(UINT id)
{
    // The row is taken by reference: with a copy, the cursor stored below would be lost and made
    // anew on the next request.
    for (CursorEntry& row : BuiltinCursors())
    {
        if (row.m_id != id)
            continue;
        // A failed load leaves the row's cursor null, so the next request for the id tries again.
        // GetCursor meanwhile goes on to the user cursors and then the default.
        if (!row.m_cursor)
            row.m_cursor = CreateCursorFromImage(row.m_name.c_str(), row.m_hotX, row.m_hotY);
        return row.m_cursor;
    }
    return nullptr;
}

HCURSOR CBaseCursors::GetDefaultCursor()
{
    KV_ASSERT(0);
    return nullptr;
}

HCURSOR CBaseCursors::UnsupportedCursorOperation()
{
    KV_ASSERT(0);
    return nullptr;
}

HCURSOR CBaseCursors::CreateCursorFromImage(const char*, int, int)
{
    KV_ASSERT(0);
    return nullptr;
}

HCURSOR CBaseCursors::GetCursor(UINT id)
{
    if (id == 0)
        return GetDefaultCursor();
    if (HCURSOR cursor = GetSystemCursor(id))
        return cursor;
    if (HCURSOR cursor = FindBuiltinCursor(id))
        return cursor;
    std::vector<CursorEntry>& users = UserCursors();
    for (size_t i = 0; i < users.size(); ++i)
    {
        if (users[i].m_id != id)
            continue;
        // An entry without a cursor breaks the table's rule. If execution goes on after the
        // assertion, the search continues and ends at the default cursor.
        KV_ASSERT(users[i].m_cursor);
        if (users[i].m_cursor)
            return users[i].m_cursor;
    }
    std::printf("Cannot find cursor %u\n", id);
    return GetDefaultCursor();
}

// The id in the passed entry is ignored. Equal entries are not merged, so adding one twice gives
// two ids.
UINT CBaseCursors::AddUserCursor(const CursorEntry& entry)
{
    CursorEntry copy = entry;
    copy.m_id = ++s_lastUserCursorId;
    UserCursors().push_back(copy);
    return copy.m_id;
}

const std::vector<CursorEntry>& CBaseCursors::GetBuiltinCursors()
{
    return BuiltinCursors();
}

// Answers 0 and adds no row when the image cannot be loaded. Loading the same path again makes a
// second cursor with its own id.
UINT CMacCursors::LoadUserCursor(LPCTSTR path, int hotX, int hotY)
{
    std::string file = CString(path).ToUTF8();
    std::shared_ptr<platform::Image> image = platform::Image::fromFile(file);
    if (!image)
        return 0;
    HCURSOR cursor = OnMouseEntered(KeepCursor(std::make_unique<platform::Cursor>(image, hotX, hotY)));
    // The leading 0 is a placeholder that AddUserCursor replaces. The stored name may lose
    // characters outside Latin-1, but lookups go by id and the file has already been read by its
    // UTF-8 path.
    return AddUserCursor({0, hotX, hotY, CString(path).GetNSString().lossyLatin1(), std::string(), cursor});
}

// Null means that the id is not a system cursor, and sends GetCursor on to the tables.
HCURSOR CMacCursors::GetSystemCursor(UINT id)
{
    switch (id)
    {
    case 668:
        return OnMouseEntered(platform::Cursor::closedHandCursor());
    case 670:
        return OnMouseEntered(platform::Cursor::pointingHandCursor());
    case 671:
        return OnMouseEntered(platform::Cursor::openHandCursor());
    default:
        return nullptr;
    }
}

HCURSOR CMacCursors::GetDefaultCursor()
{
    return OnMouseEntered(platform::Cursor::arrowCursor());
}

HCURSOR CMacCursors::CreateCursorFromImage(const char* name, int hotX, int hotY)
{
    std::shared_ptr<platform::Image> image = platform::Image::named(name ? name : "");
    if (!image)
        return nullptr;
    // Hot spots are taken as unsigned values, as the platform's points are.
    return OnMouseEntered(KeepCursor(
        std::make_unique<platform::Cursor>(image, double(unsigned(hotX)), double(unsigned(hotY)))));
}

CBaseCursors& AfxGetCursors()
{
    static CMacCursors cursors;
    return cursors;
}
