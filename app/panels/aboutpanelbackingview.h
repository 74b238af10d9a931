// The background of an importer's about panel: plain white.
#pragma once

#include "platform/views/view.h"

class AboutPanelBackingView : public platform::View
{
public:
    using platform::View::View;
    void drawRect(platform::Rect dirtyRect) override;
};
