/*
 * Passes text and face as UTF-8 to the platform's measuring call and copies the result to width
 * and height.
 */
#include "foundation/measuretext.h"

#include "platform/text/fonts.h"

void MeasureText(const CString& text, const CString& face, bool bold, bool italic, int size, int& width,
                 int& height)
{
    const platform::TextSize measured =
        platform::MeasureString(text.ToUTF8(), face.ToUTF8(), bold, italic, size);
    width = measured.width;
    height = measured.height;
}
