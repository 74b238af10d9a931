#include "appkit/imagebuttoncell.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "appkit/imagecategory.h"
#include "platform/images/image.h"
#include "platform/text/fonts.h"

namespace appkit
{

namespace
{

// The label font size.
constexpr double kTitleFontSize = 10.0;
constexpr double kTitleInset = 4.0;

// Looked up as it is needed: the font library's faces stay with the font cache, which goes at exit.
std::shared_ptr<const platform::Font> TitleFont()
{
    return platform::systemFont(kTitleFontSize);
}

double LineWidth(const std::string& text)
{
    const auto font = TitleFont();
    return font ? platform::MeasureString(text, font->family, font->bold, font->italic, font->size).width
                : 0.0;
}

// The start of a UTF-8 character at or before the byte.
size_t CharacterStart(const std::string& text, size_t at)
{
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

// One paragraph as one line: cut in the middle, with an ellipsis, until it fits.
std::string TruncateMiddle(const std::string& line, double width)
{
    if (LineWidth(line) <= width)
        return line;
    const std::string ellipsis = "\xE2\x80\xA6";
    size_t keep = line.size();
    while (keep > 0)
    {
        keep = keep > 1 ? keep - 1 : 0;
        const size_t head = CharacterStart(line, (keep + 1) / 2);
        const size_t tailStart = CharacterStart(line, line.size() - keep / 2);
        const std::string cut = line.substr(0, head) + ellipsis + line.substr(std::max(tailStart, head));
        if (LineWidth(cut) <= width || keep == 0)
            return cut;
    }
    return ellipsis;
}

} // namespace

RKImageButtonCell::RKImageButtonCell()
{
    setBezelStyle(platform::kShadowlessSquareBezelStyle);
    setBordered(false);
    setShowsBorderOnlyWhileMouseInside(true);
    ButtonCell::setTitle(platform::String());
}

void RKImageButtonCell::setTitle(const platform::String& title)
{
    m_bLaidOut = false;
    m_titleText.clear();
    m_titleHeight = 0.0;
    ButtonCell::setTitle(title);
}

void RKImageButtonCell::setUpTitleLayoutWithSize(platform::Size size)
{
    if (title().empty())
    {
        m_bLaidOut = false;
        m_titleText.clear();
        m_titleHeight = 0.0;
        return;
    }
    if (m_bLaidOut && m_layoutSize == size)
        return;
    m_layoutSize = size;
    m_bLaidOut = true;
    m_titleText.clear();
    const std::string text = title().utf8();
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find('\n', start);
        m_titleText.push_back(TruncateMiddle(text.substr(start, end - start), size.width));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    const auto font = TitleFont();
    const double lineHeight =
        font ? platform::MeasureString("X", font->family, font->bold, font->italic, font->size).height : 0.0;
    // Lines past the container's height are not laid out.
    const size_t fit = lineHeight > 0.0
                           ? static_cast<size_t>(std::max(1.0, std::floor(size.height / lineHeight)))
                           : m_titleText.size();
    if (m_titleText.size() > fit)
        m_titleText.resize(fit);
    m_titleHeight = lineHeight * static_cast<double>(m_titleText.size());
}

std::optional<platform::Rect> RKImageButtonCell::imageRectForFrame(platform::Rect frame, bool flipped)
{
    setUpTitleLayoutWithSize({frame.width - 2 * kTitleInset, frame.height});
    if (!image())
        return std::nullopt;
    const double t = m_titleHeight;
    const double bottom = flipped ? frame.maxY() : frame.y;
    platform::Rect area{frame.x, flipped ? frame.y : bottom + t + 2 * kTitleInset, frame.width,
                        frame.height - t - 2 * kTitleInset};
    const platform::Size pixels = sizeInPixels(*image());
    if (area.width > pixels.width)
    {
        area.x += (area.width - pixels.width) / 2.0;
        area.width = pixels.width;
    }
    if (area.height > pixels.height)
    {
        area.y += (area.height - pixels.height) / 2.0;
        area.height = pixels.height;
    }
    // Whole points, the origin rounded down and the size up, so that an image of whole points is
    // drawn at its own size and not stretched by a pixel.
    return platform::Rect{std::floor(area.x), std::floor(area.y), std::ceil(area.width),
                          std::ceil(area.height)};
}

void RKImageButtonCell::drawInteriorWithFrame(platform::Rect frame, platform::View& view)
{
    cairo_t* cr = platform::View::drawingContext();
    if (cr == nullptr)
        return;
    const bool flipped = view.isFlipped();
    const std::optional<platform::Rect> area = imageRectForFrame(frame, flipped);

    if (!m_titleText.empty())
    {
        // The title band sits t + 4 points inside the bottom edge, never at a negative coordinate.
        const double t = m_titleHeight;
        const double bottom = flipped ? frame.maxY() : frame.y;
        const double bandY = std::max(0.0, flipped ? bottom - t - kTitleInset : bottom + kTitleInset);
        const double lineHeight = t / static_cast<double>(m_titleText.size());
        cairo_save(cr);
        cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
        for (size_t i = 0; i < m_titleText.size(); ++i)
        {
            // Line 0 is the top line.
            const double y = flipped ? bandY + lineHeight * static_cast<double>(i)
                                     : bandY + t - lineHeight * static_cast<double>(i + 1);
            if (const auto font = TitleFont())
                platform::drawCenteredString(cr, m_titleText[i], *font, frame.x + kTitleInset, y,
                                             frame.width - 2 * kTitleInset, lineHeight);
        }
        cairo_restore(cr);
    }
    if (!area)
        return;

    const platform::Rect a = *area;
    if (m_bDropShadow)
    {
        // The shadow falls 6 points right and 6 down, softened over 6 points.
        cairo_save(cr);
        const double down = flipped ? 6.0 : -6.0;
        for (int step = 3; step >= 1; --step)
        {
            const double grow = 2.0 * step;
            cairo_set_source_rgba(cr, 0.5, 0.5, 0.5, 0.25);
            cairo_rectangle(cr, a.x + 6.0 - grow / 2, a.y + down - grow / 2, a.width + grow, a.height + grow);
            cairo_fill(cr);
        }
        cairo_restore(cr);
    }
    cairo_save(cr);
    // Copied at full opacity: the image's own pixels replace what is under them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    image()->drawInRect(cr, a, 1.0);
    cairo_restore(cr);

    const double* colour = kGrayColour;
    double width = 1.0;
    if (state() != 0)
    {
        colour = kOnColour;
        width = 2.0;
    }
    else if (isHighlighted())
    {
        colour = kHighlightColour;
        width = 2.0;
    }
    cairo_save(cr);
    cairo_set_source_rgb(cr, colour[0], colour[1], colour[2]);
    cairo_set_line_width(cr, width);
    // The stroke is centred on the area's edge.
    cairo_rectangle(cr, a.x, a.y, a.width, a.height);
    cairo_stroke(cr);
    cairo_restore(cr);
}

} // namespace appkit
