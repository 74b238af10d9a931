// Alerts, alert sheets and the open and save panels as Qt dialogs. A modal one runs as a modal session
// of our run loop (never a nested Qt loop of its own), so the timers and sources of the modal-panel
// mode keep firing while it shows; a sheet is a window-modal dialog on the window's widget whose end
// is heard from the run loop. The Qt backend installs the presenters.
#pragma once

#include <functional>
#include <memory>

#include "platform/application/alert.h"
#include "platform/application/filepanel.h"

class QDialog;
class QFileDialog;
class QMessageBox;
class QWidget;

namespace platform
{

// The widget that shows a window, for attaching sheets; null when it has none.
using WindowWidgetLookup = std::function<QWidget*(Window*)>;

// The box of an alert: the title as its text, the message as its informative text (both plain text,
// never markup), the buttons with their answers; a message taller than half the screen scrolls inside
// the box. Not shown.
std::unique_ptr<QMessageBox> makeMessageBox(const AlertRequest& request, QWidget* parent);
// The answer of the button that ended the box; AlertError when none did.
int alertAnswer(const QMessageBox& box);

// The dialog of a panel: mode, folder, proposed name and the name filters of its types. Not shown.
std::unique_ptr<QFileDialog> makeFileDialog(const FilePanelRequest& request, QWidget* parent);
// The answer of a finished dialog (its result code as QDialog::finished gives it).
FilePanelAnswer filePanelAnswer(const QFileDialog& dialog, int result);

// Shows the dialog application-modal and runs the run loop in the modal-panel mode until it ends;
// answers its result code (QDialog::Rejected when it went away).
int runDialogModal(QDialog& dialog);

// Installs the Qt alert and file-panel presenters; needs the application object.
void installQtDialogs(WindowWidgetLookup windowWidget);

} // namespace platform
