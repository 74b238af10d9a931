// An image view: shows a bitmap at its own size, placed in the view as its alignment says (the
// middle by default), clipped to the bounds. Drawn with cairo like every plain view.
#pragma once

#include <memory>

#include "platform/views/view.h"

namespace platform
{

class BitmapImageRep;

enum ImageAlignment
{
    kImageAlignCenter = 0,
    kImageAlignTop = 1,
    kImageAlignTopLeft = 2,
    kImageAlignTopRight = 3,
    kImageAlignLeft = 4,
    kImageAlignBottom = 5,
    kImageAlignBottomLeft = 6,
    kImageAlignBottomRight = 7,
    kImageAlignRight = 8,
};

class ImageView : public View
{
public:
    using View::View;

    const std::shared_ptr<const BitmapImageRep>& image() const { return m_image; }
    void setImage(std::shared_ptr<const BitmapImageRep> image);
    // Whether the user may drop another image in; this view accepts none either way.
    bool isEditable() const { return m_bEditable; }
    void setEditable(bool editable) { m_bEditable = editable; }
    int imageAlignment() const { return m_alignment; }
    void setImageAlignment(int alignment);
    // Where the image lies in the bounds (it may reach beyond them); empty without an image.
    Rect imageRect() const;

    void drawRect(Rect dirtyRect) override;

private:
    std::shared_ptr<const BitmapImageRep> m_image;
    int m_alignment = kImageAlignCenter;
    bool m_bEditable = false;
};

} // namespace platform

using NSImageView = platform::ImageView;
