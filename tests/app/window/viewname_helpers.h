// The view's name in the top left corner of a model window's view, as a frame drawn now shows it.
#pragma once

class KorvantaGLView;

struct ViewNameInk
{
    int dark = -1;  // dark pixels in the name's corner, 80 x 24 points from the top left
    int boxed = -1; // pixels of the rectangle around them
};

// Draws a frame of the view and reads the name's corner back; -1s when the view does not draw or read.
ViewNameInk LookAtViewName(KorvantaGLView* pView);

// Some strokes, and no more than half of the rectangle around them: letters, not a block.
bool IsText(const ViewNameInk& ink);
