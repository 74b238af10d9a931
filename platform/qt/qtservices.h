// The desktop services over Qt: the general pasteboard over the system clipboard, alerts and alert
// sheets, the open and save panels. The Qt backend installs them once its application object exists
// and removes them before it ends that object.
#pragma once

namespace platform
{

void installQtServices();
// Back to the in-process pasteboard and the headless presenters.
void uninstallQtServices();

} // namespace platform
