// The about panel over Qt: a window of its own, without modality, showing the credits as rich text.
#pragma once

namespace platform
{

void installQtAboutPanel();

} // namespace platform
