#include "platform/qt/qtprintpanel.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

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
        std::unique_ptr<QDialog> dialog = makePrintDialog(request, printerDestination().printerNames());
        int result;
        {
            const EmbeddedAccessory accessory(request.accessoryView,
                                              dialog->findChild<QWidget*>(QStringLiteral("accessory")));
            result = runDialogModal(*dialog);
        }
        if (result != QDialog::Accepted)
            return kCancelButton;
        if (request.printInfo != nullptr)
        {
            PrintInfo& info = *request.printInfo;
            applyPrintDialog(*dialog, info);
            // A printer's hardware margins bound what can be printed; a PDF has none.
            Rect bounds;
            if (info.jobDisposition() == kPrintSpoolJob &&
                printerDestination().imageableBounds(info.printerName(), info.paperSize(), bounds))
                info.setImageablePageBounds(bounds);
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
    auto* layout = new QVBoxLayout(dialog.get());
    auto* form = new QFormLayout;
    layout->addLayout(form);

    auto* printer = new QComboBox;
    printer->setObjectName(QStringLiteral("printer"));
    printer->addItem(QString::fromUtf8(kSaveAsPdf), QString());
    for (const std::string& name : printers)
        printer->addItem(QString::fromStdString(name), QString::fromStdString(name));
    form->addRow(QStringLiteral("Printer:"), printer);

    auto* file = new QLineEdit(DefaultPdfPath(request));
    file->setObjectName(QStringLiteral("file"));
    form->addRow(QStringLiteral("File:"), file);

    auto* copies = new QSpinBox;
    copies->setObjectName(QStringLiteral("copies"));
    copies->setRange(1, 999);
    form->addRow(QStringLiteral("Copies:"), copies);

    const PrintInfo* info = request.printInfo;
    if (info != nullptr)
    {
        copies->setValue(info->copies());
        if (info->jobDisposition() == kPrintSpoolJob)
        {
            // The printer asked for, else the default one (listed first), else the file.
            const int asked = info->printerName().empty()
                                  ? 1
                                  : printer->findData(QString::fromStdString(info->printerName()));
            printer->setCurrentIndex(asked > 0 && asked < printer->count() ? asked : 0);
        }
    }
    // The file entry matters only for a PDF; the copies only for a printer.
    const auto follow = [printer, file, copies](int index)
    {
        file->setEnabled(index == 0);
        copies->setEnabled(index != 0);
    };
    QObject::connect(printer, &QComboBox::currentIndexChanged, dialog.get(), follow);
    follow(printer->currentIndex());

    auto* accessory = new QWidget;
    accessory->setObjectName(QStringLiteral("accessory"));
    layout->addWidget(accessory);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    buttons->addButton(QStringLiteral("Print"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("print"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    layout->addWidget(buttons);
    return dialog;
}

void applyPrintDialog(const QDialog& dialog, PrintInfo& printInfo)
{
    const auto* printer = dialog.findChild<QComboBox*>(QStringLiteral("printer"));
    const auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("file"));
    const auto* copies = dialog.findChild<QSpinBox*>(QStringLiteral("copies"));
    if (printer == nullptr || file == nullptr || copies == nullptr)
        return;
    if (printer->currentIndex() <= 0)
    {
        printInfo.setJobDisposition(kPrintSaveJob);
        printInfo.setSavePath(QFile::encodeName(file->text()).toStdString());
        // A PDF has no unprintable edge.
        printInfo.clearImageablePageBounds();
        return;
    }
    printInfo.setJobDisposition(kPrintSpoolJob);
    printInfo.setPrinterName(printer->currentData().toString().toStdString());
    printInfo.setCopies(copies->value());
}

void installQtPrintPanel()
{
    setPrintPanelPresenter(std::make_unique<QtPrintPanelPresenter>());
}

} // namespace platform
