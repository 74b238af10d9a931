// The application's colour well: it remembers which of the application's wells is connected to the
// shared colour panel and announces each activation ("colorWellActivaded", spelled so, on the default
// centre, with the well as object). Installed at start-up as the maker of every colour well.
#pragma once

#include "platform/colors/colorwell.h"

class KvrColorWell : public platform::ColorWell
{
public:
    using platform::ColorWell::ColorWell;
    ~KvrColorWell() override;

    // The well recorded at the last activation, until it is deactivated or destroyed; null when none.
    static KvrColorWell* activeColorWell();

    void activate(bool exclusive) override;
    void deactivate() override;
};

// Makes every colour well of the program a KvrColorWell.
void RegisterColorWell();
