#include "foundation/utf8.h"

#include "foundation/cexception.h"

LPTSTR UTF8ToUnicode(const char* utf8, LPTSTR buffer, int bufferSize, bool* success)
{
    if (success)
        *success = true;
    if (!buffer)
        return buffer;
    if (bufferSize <= 0) {
        KV_ASSERT(bufferSize >= 0);
        return buffer;
    }
    int n = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8 ? utf8 : "");
    while (*p) {
        unsigned unit;
        int length;
        if (p[0] < 0x80) {
            unit = p[0];
            length = 1;
        } else if ((p[0] & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
            unit = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
            length = 2;
        } else if ((p[0] & 0xF0) == 0xE0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            unit = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
            length = 3;
        } else {
            if (success)
                *success = false;
            break;
        }
        if (n >= bufferSize - 1) {
            KV_ASSERT(n < bufferSize - 1);
            break;
        }
        buffer[n++] = TCHAR(unit);
        p += length;
    }
    buffer[n] = 0;
    return buffer;
}

char* UnicodeToUTF8(LPCTSTR text, char* buffer, int maxBytes)
{
    if (!buffer)
        return buffer;
    int n = 0;
    for (LPCTSTR p = text; p && *p; ++p) {
        unsigned u = *p;
        int length = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        if (n + length > maxBytes) {
            KV_ASSERT(n + length <= maxBytes);
            break;
        }
        if (length == 1) {
            buffer[n++] = char(u);
        } else if (length == 2) {
            buffer[n++] = char(0xC0 | (u >> 6));
            buffer[n++] = char(0x80 | (u & 0x3F));
        } else {
            buffer[n++] = char(0xE0 | (u >> 12));
            buffer[n++] = char(0x80 | ((u >> 6) & 0x3F));
            buffer[n++] = char(0x80 | (u & 0x3F));
        }
    }
    buffer[n < 0 ? 0 : n] = 0;
    return buffer;
}
