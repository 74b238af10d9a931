// The print panel as a Qt dialog: the printer to use ("Save as PDF" to a file, or a printer of the
// destination's list), the number of copies, and the operation's accessory view embedded below them.
// It runs as a modal session of our run loop like every other dialog. The Qt backend installs it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/printing/printing.h"

class QDialog;

namespace platform
{

// The dialog for the request: printers as given (the first entry is always "Save as PDF"), the
// print info's choices shown. Not shown; the accessory is not embedded (the presenter does that).
std::unique_ptr<QDialog> makePrintDialog(const PrintPanelRequest& request,
                                         const std::vector<std::string>& printers);
// Lists the printers in the dialog (after "Save as PDF"): the user's own choice stays, else the
// print info's printer is chosen as the dialog first would.
void setPrintDialogPrinters(QDialog& dialog, const std::vector<std::string>& printers, const PrintInfo* info);
// Writes what the dialog shows into the print info: a PDF file job or a printer job, and the copies.
void applyPrintDialog(const QDialog& dialog, PrintInfo& printInfo);

void installQtPrintPanel();

} // namespace platform
