// A view of a long text, lines from the top (a text view of a report: the whole text is set at once).
#pragma once

#include "platform/string.h"
#include "platform/view.h"

namespace platform
{

class TextView : public View
{
public:
    using View::View;
    bool isFlipped() const override { return true; }

    const String& string() const { return m_text; }
    // The whole text; line feeds break its lines.
    void setString(const String& text);
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size);

    void drawRect(Rect dirtyRect) override;

private:
    String m_text;
    double m_fontSize = 11.0;
};

} // namespace platform

using NSTextView = platform::TextView;
