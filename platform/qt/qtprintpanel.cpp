/*
 * Builds the print dialog, runs it modally and writes the user's choices into the print info. The
 * presenter opens the dialog with the PDF entry alone, fills in the printers when they arrive, and
 * for a printer job then waits for the printable area. The functions share no variables: they find
 * the widgets by object name, and two dynamic properties on the widgets, "chosen" and "confirmed",
 * remember what the user picked. Entry 0 of the printer box is the PDF entry throughout, and the
 * code tells the two kinds of job apart by that index.
 */
#include "platform/qt/qtprintpanel.h"

#include <algorithm>
#include <filesystem>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QVariant>

#include "platform/application/filepanel.h"
#include "platform/base/runloop.h"
#include "platform/printing/printdestination.h"
#include "platform/qt/qtdialogs.h"
#include "platform/qt/qtembeddedaccessory.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/view.h"
#include "platform/views/window.h"

namespace platform
{

namespace
{

const char kSaveAsPdf[] = "Save as PDF";

// A job saved without a path goes to the home folder under the job's title.
QString DefaultPdfPath(const PrintPanelRequest& request)
{
    // A path already in the print info wins. Otherwise a job titled "Report" gives Report.pdf in
    // the home folder.
    if (request.printInfo != nullptr && !request.printInfo->savePath().empty())
        return QFile::decodeName(request.printInfo->savePath().c_str());
    const QString title =
        request.jobTitle.empty() ? QStringLiteral("Untitled") : qt::toQString(request.jobTitle);
    return QDir::home().filePath(title + QStringLiteral(".pdf"));
}

class QtPrintPanelPresenter : public PrintPanelPresenter
{
public:
    int run(PrintPanelRequest& request) override
    {
        // The printers come from the print server, which may take its time: the dialog shows at once
        // and lists them when they arrive. A job meant for a printer waits for them (or for the user's
        // own choice) before it can go.
        std::unique_ptr<QDialog> dialog = makePrintDialog(request, {});
        // The names looked up here are set in makePrintDialog and must match it.
        auto* print = dialog->findChild<QPushButton*>(QStringLiteral("print"));
        auto* printer = dialog->findChild<QComboBox*>(QStringLiteral("printer"));
        if (print != nullptr && request.printInfo != nullptr &&
            request.printInfo->jobDisposition() == kPrintSpoolJob)
        {
            print->setEnabled(false);
            // activated comes from the user's choice alone, not from setCurrentIndex, so filling
            // the list does not release the button by this way.
            QObject::connect(printer, &QComboBox::activated, print, [print] { print->setEnabled(true); });
        }
        // The answer may come after the dialog has closed. The null check then drops it, which
        // also keeps the captured print info from being touched once run() has returned.
        const QPointer<QDialog> shown(dialog.get());
        fetchPrinterNames(
            [shown, info = request.printInfo](const std::vector<std::string>& printers)
            {
                if (shown.isNull())
                    return;
                setPrintDialogPrinters(*shown, printers, info);
                if (auto* print = shown->findChild<QPushButton*>(QStringLiteral("print")))
                    print->setEnabled(true);
            });
        int result;
        {
            // The block ends the embedding as soon as the modal run is over, while the dialog
            // still exists.
            const EmbeddedAccessory accessory(request.accessoryView,
                                              dialog->findChild<QWidget*>(QStringLiteral("accessory")));
            result = runDialogModal(*dialog);
        }
        // Cancelling leaves before anything from the dialog is written to the print info.
        if (result != QDialog::Accepted)
            return kCancelButton;
        if (request.printInfo != nullptr)
        {
            PrintInfo& info = *request.printInfo;
            // Comes first, since the disposition, printer name and paper size used below are read
            // from the print info and not from the dialog.
            applyPrintDialog(*dialog, info);
            // The save panel asked about the file it chose.
            if (const auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("file")))
                request.replaceConfirmed =
                    !file->text().isEmpty() && file->property("confirmed").toString() == file->text();
            // A printer's hardware margins bound what can be printed; a PDF has none. The printer
            // is asked from a worker: the windows go on drawing while it takes its time.
            if (info.jobDisposition() == kPrintSpoolJob)
            {
                bool answered = false;
                // The callback writes to locals of this function by reference, so the loop below
                // must not be left before it has run. When no bounds are found, the print info
                // keeps those it had.
                fetchImageableBounds(info.printerName(), info.paperSize(),
                                     [&answered, &info](bool found, const Rect& bounds)
                                     {
                                         if (found)
                                             info.setImageablePageBounds(bounds);
                                         answered = true;
                                     });
                RunLoop& loop = RunLoop::main();
                while (!answered)
                {
                    // With a waiter the run loop is given up to 0.05 seconds a turn. Without one
                    // nothing else would handle Qt's events, so they are processed here and the
                    // run loop gets no waiting time.
                    if (loop.waiter() == nullptr)
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                    loop.runOnce(kModalPanelRunLoopMode, loop.waiter() ? 0.05 : 0.0);
                }
            }
        }
        return kOKButton;
    }
};

} // namespace

std::unique_ptr<QDialog> makePrintDialog(const PrintPanelRequest& request,
                                         const std::vector<std::string>& printers)
{
    auto dialog = std::make_unique<QDialog>();
    dialog->setWindowTitle(QStringLiteral("Print"));
    // Widgets made without a parent below are adopted by the dialog through its layouts, so
    // freeing the dialog frees them all, and findChild reaches them.
    auto* layout = new QVBoxLayout(dialog.get());
    auto* form = new QFormLayout;
    layout->addLayout(form);

    auto* printer = new QComboBox;
    printer->setObjectName(QStringLiteral("printer"));
    // Must stay the first entry: follow, setPrintDialogPrinters and applyPrintDialog all take
    // index 0 for the PDF.
    printer->addItem(QString::fromUtf8(kSaveAsPdf), QString());
    form->addRow(QStringLiteral("Printer:"), printer);

    auto* file = new QLineEdit(DefaultPdfPath(request));
    file->setObjectName(QStringLiteral("file"));
    // The save panel chooses the file and asks before replacing one; a path typed instead is asked
    // about once the panel closes.
    auto* choose = new QPushButton(QStringLiteral("Choose\u2026"));
    choose->setObjectName(QStringLiteral("chooseFile"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file, 1);
    fileRow->addWidget(choose);
    form->addRow(QStringLiteral("File:"), fileRow);
    QObject::connect(choose, &QPushButton::clicked, file,
                     [file]
                     {
                         // Splits the entry's path for the save panel: /tmp/out.pdf opens it in
                         // /tmp with out.pdf as the name.
                         const std::filesystem::path current(
                             PrintPanel::resolvedSavePath(QFile::encodeName(file->text()).toStdString()));
                         SavePanel panel;
                         panel.setAllowedFileTypes({"pdf"});
                         if (panel.runModalForDirectory(current.parent_path(),
                                                        String::fromUTF8(current.filename().string())) !=
                             kOKButton)
                             return;
                         const QString chosen = QFile::decodeName(panel.filename().c_str());
                         file->setText(chosen);
                         // Keeps the path itself and not a mere flag: after the user edits the
                         // entry the two differ, and the earlier confirmation no longer counts.
                         // Choosing /tmp/a.pdf and then typing /tmp/b.pdf leaves replaceConfirmed
                         // false.
                         file->setProperty("confirmed", chosen);
                     });

    auto* copies = new QSpinBox;
    copies->setObjectName(QStringLiteral("copies"));
    // Set before the value, because a spin box clamps to its range, 0 to 99 by default: 150 copies
    // would otherwise end up as 99. Without a print info the box shows 1.
    copies->setRange(1, 999);
    form->addRow(QStringLiteral("Copies:"), copies);

    const PrintInfo* info = request.printInfo;
    if (info != nullptr)
        copies->setValue(info->copies());
    // The file entry matters only for a PDF; the copies only for a printer.
    const auto follow = [file, choose, copies](int index)
    {
        file->setEnabled(index == 0);
        choose->setEnabled(index == 0);
        copies->setEnabled(index != 0);
    };
    // currentIndexChanged also reports changes made by the program, so the fields follow when
    // setPrintDialogPrinters moves the selection.
    QObject::connect(printer, &QComboBox::currentIndexChanged, dialog.get(), follow);
    // The PDF entry became current before the connection was made, so the first state is set by
    // hand: file and button enabled, copies disabled.
    follow(printer->currentIndex());
    // A choice the user made stays when the list is filled in later.
    QObject::connect(printer, &QComboBox::activated, printer,
                     [printer] { printer->setProperty("chosen", printer->currentData()); });
    // Nothing has been chosen by the user yet, so the print info decides the first selection.
    setPrintDialogPrinters(*dialog, printers, info);

    // An empty place between the form and the buttons, which the presenter finds by name to embed
    // the accessory view.
    auto* accessory = new QWidget;
    accessory->setObjectName(QStringLiteral("accessory"));
    layout->addWidget(accessory);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    buttons->addButton(QStringLiteral("Print"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("print"));
    // These set the result that the presenter compares with QDialog::Accepted.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    layout->addWidget(buttons);
    return dialog;
}

void setPrintDialogPrinters(QDialog& dialog, const std::vector<std::string>& printers, const PrintInfo* info)
{
    auto* printer = dialog.findChild<QComboBox*>(QStringLiteral("printer"));
    if (printer == nullptr)
        return;
    const QVariant chosen = printer->property("chosen");
    // Removes from the end and stops at the PDF entry. Qt may move the selection meanwhile, but
    // "chosen" is unaffected, as it is set on activated alone.
    while (printer->count() > 1)
        printer->removeItem(printer->count() - 1);
    for (const std::string& name : printers)
        printer->addItem(QString::fromStdString(name), QString::fromStdString(name));
    int index = 0;
    if (chosen.isValid())
    {
        // findData gives -1 for a printer that is no longer listed, which max turns into 0, the
        // PDF entry.
        index = std::max(0, printer->findData(chosen));
    }
    else if (info != nullptr && info->jobDisposition() == kPrintSpoolJob)
    {
        // The printer asked for, else the default one (listed first), else the file.
        const int asked =
            info->printerName().empty() ? 1 : printer->findData(QString::fromStdString(info->printerName()));
        // With printers A and B the count is 3: no name asks for 1, which is A; B gives 2; an
        // unknown name gives -1 and so 0. With no printers the count is 1, so even the default
        // falls back to 0.
        index = asked > 0 && asked < printer->count() ? asked : 0;
    }
    // Does not emit activated, so a selection made here is not taken for the user's own and may
    // change with the next list.
    printer->setCurrentIndex(index);
}

void applyPrintDialog(const QDialog& dialog, PrintInfo& printInfo)
{
    const auto* printer = dialog.findChild<QComboBox*>(QStringLiteral("printer"));
    const auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("file"));
    const auto* copies = dialog.findChild<QSpinBox*>(QStringLiteral("copies"));
    // A dialog lacking one of the three leaves the print info as it was.
    if (printer == nullptr || file == nullptr || copies == nullptr)
        return;
    // Covers -1, no selection, as well as the PDF entry. The copies are not written for a PDF, so
    // the print info keeps its earlier number.
    if (printer->currentIndex() <= 0)
    {
        printInfo.setJobDisposition(kPrintSaveJob);
        printInfo.setSavePath(PrintPanel::resolvedSavePath(QFile::encodeName(file->text()).toStdString()));
        // A PDF has no unprintable edge.
        printInfo.clearImageablePageBounds();
        return;
    }
    printInfo.setJobDisposition(kPrintSpoolJob);
    // Reads the entry's data, which setPrintDialogPrinters set to the printer's name and also
    // searches by.
    printInfo.setPrinterName(printer->currentData().toString().toStdString());
    printInfo.setCopies(copies->value());
}

// The presenter keeps no state between runs, so one instance serves them all.
void installQtPrintPanel()
{
    setPrintPanelPresenter(std::make_unique<QtPrintPanelPresenter>());
}

} // namespace platform
