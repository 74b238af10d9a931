#include "platform/qt/qtdialogs.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/application/application.h"
#include "platform/base/pathtext.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtembeddedaccessory.h"
#include "platform/qt/qtpeers.h"

namespace platform
{

namespace
{

const char kAnswerProperty[] = "kvAlertAnswer";
// The name a save panel proposed, as the dialog shows it and as its bytes.
const char kProposedShownProperty[] = "kvProposedShown";
const char kProposedBytesProperty[] = "kvProposedBytes";

// A message longer than the screen holds (a list of a hundred names) would push the box and its
// buttons off the screen: its label scrolls inside the box instead, at most half the screen high and as
// wide as the box would have made it, every word still there.
void ScrollWhenTooTall(QMessageBox& box, QLabel* label)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    const int index = grid != nullptr ? grid->indexOf(label) : -1;
    const QScreen* screen = box.screen();
    if (index < 0 || screen == nullptr)
        return;
    const QRect available = screen->availableGeometry();
    // The box wraps its text at about 500 pixels, as it would wrap this label.
    const int wide = std::min(500, available.width() / 2);
    const QRect text =
        label->fontMetrics().boundingRect(QRect(0, 0, wide, 0), Qt::TextWordWrap, label->text());
    const int high = available.height() / 2;
    if (text.height() <= high)
        return;
    int row = 0, column = 0, rows = 1, columns = 1;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    auto* scroll = new QScrollArea(&box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    label->setWordWrap(true);
    // Taking the label out of the box's layout; the scroll area stands where it stood.
    scroll->setWidget(label);
    scroll->setFixedSize(wide + scroll->verticalScrollBar()->sizeHint().width() +
                             box.style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing),
                         high);
    grid->addWidget(scroll, row, column, rows, columns);
}

// File names are bytes; Qt's own conversion keeps them.
QString ToQString(const std::filesystem::path& path)
{
    return QFile::decodeName(path.c_str());
}

// Qt holds a file name as text: a name that is not UTF-8 comes back from the dialog as the text it
// showed (the proposal's "\xHH" codes, a listed name's replacement characters), which names another
// file. The proposal the user kept, and a name of the folder that could only be shown changed, are
// found again by that text, so that the file chosen is the file written or read.
std::filesystem::path ChosenPath(const QFileDialog& dialog, const QString& chosen)
{
    namespace fs = std::filesystem;
    const QFileInfo info(chosen);
    const fs::path folder(QFile::encodeName(info.absolutePath()).toStdString());
    const QString name = info.fileName();
    const fs::path plain = folder / QFile::encodeName(name).toStdString();
    if (name.isEmpty())
        return fs::path(QFile::encodeName(chosen).toStdString());
    if (name == dialog.property(kProposedShownProperty).toString())
        return folder / dialog.property(kProposedBytesProperty).toByteArray().toStdString();
    std::error_code error;
    if (fs::exists(fs::symlink_status(plain, error)))
        return plain;
    fs::path found;
    int matches = 0;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        const fs::path entry = it->path().filename();
        if (!hasUndecodableBytes(entry))
            continue;
        if (QFile::decodeName(entry.c_str()) == name || qt::toQString(pathString(entry)) == name)
        {
            found = entry;
            ++matches;
        }
    }
    return matches == 1 ? folder / found : plain;
}

QAbstractButton* AddButton(QMessageBox& box, const String& title, const char* fallback,
                           QMessageBox::ButtonRole role, int answer)
{
    QPushButton* button =
        box.addButton(title.empty() ? QString::fromUtf8(fallback) : qt::toQString(title), role);
    button->setProperty(kAnswerProperty, answer);
    return button;
}

// The answer of a box that has ended. Closed by its window's close button, it ends before it counts
// its Cancel as clicked: that is its answer then.
int FinishedAnswer(const QMessageBox& box)
{
    if (box.clickedButton() == nullptr && box.escapeButton() != nullptr)
    {
        bool ok = false;
        const int answer = box.escapeButton()->property(kAnswerProperty).toInt(&ok);
        return ok ? answer : AlertError;
    }
    return alertAnswer(box);
}

// The end of a sheet is heard from the run loop, after the dialog has closed.
void AnswerWhenIdle(std::function<void()> answer)
{
    RunLoop::main().performWhenIdle(std::move(answer), kCommonRunLoopModes);
}

void ShowAsSheet(QDialog& dialog, QWidget* parent)
{
    dialog.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // A question that waits for its answer stands above the floating panels, as at the platform's
    // modal panel level: a panel the user brings forward must not hide it.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    dialog.show();
}

// A save dialog asks before a chosen file is written over, with the program's own question, whose
// Cancel (Escape, the close button) goes back to the dialog.
class SaveConfirmingFileDialog : public QFileDialog
{
public:
    explicit SaveConfirmingFileDialog(QWidget* parent) : QFileDialog(parent) {}

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (acceptMode() == AcceptSave && files.size() == 1)
        {
            const std::filesystem::path chosen = ChosenPath(*this, files.front());
            std::error_code error;
            if (std::filesystem::exists(chosen, error) && !std::filesystem::is_directory(chosen, error) &&
                !replaceConfirmed(chosen))
                return;
        }
        QFileDialog::accept();
    }

private:
    bool replaceConfirmed(const std::filesystem::path& chosen)
    {
        AlertRequest request;
        request.title = String(u"\u201C" + pathString(chosen.filename()).units() +
                               u"\u201D already exists. Do you want to replace it?");
        request.message = String(u"A file with the same name already exists in \u201C" +
                                 pathString(chosen.parent_path().filename()).units() +
                                 u"\u201D. Replacing it will overwrite its current contents.");
        request.defaultButton = String(u"Cancel");
        request.otherButton = String(u"Replace");
        request.cancelAnswer = AlertDefault;
        return runAlert(request) == AlertOther;
    }
};

class QtAlertPresenter : public AlertPresenter
{
public:
    explicit QtAlertPresenter(WindowWidgetLookup windowWidget) : m_windowWidget(std::move(windowWidget)) {}

    int run(const AlertRequest& request) override
    {
        std::unique_ptr<QMessageBox> box = makeMessageBox(request, nullptr);
        runDialogModal(*box);
        if (Application::shared().isEndingWithoutAsking() && box->clickedButton() == nullptr)
            return alertCancelAnswer(request);
        return FinishedAnswer(*box);
    }

    void beginSheet(Window* window, const AlertRequest& request, std::function<void(int)> completion) override
    {
        QWidget* parent = window && m_windowWidget ? m_windowWidget(window) : nullptr;
        // Owned by the parent widget until it ends (a window that closes first takes it along).
        QMessageBox* box = makeMessageBox(request, parent).release();
        QObject::connect(box, &QDialog::finished, box,
                         [box, completion = std::move(completion)](int)
                         {
                             const int answer = FinishedAnswer(*box);
                             box->deleteLater();
                             AnswerWhenIdle(
                                 [completion, answer]
                                 {
                                     if (completion)
                                         completion(answer);
                                 });
                         });
        ShowAsSheet(*box, parent);
    }

private:
    WindowWidgetLookup m_windowWidget;
};

class QtFilePanelPresenter : public FilePanelPresenter
{
public:
    explicit QtFilePanelPresenter(WindowWidgetLookup windowWidget) : m_windowWidget(std::move(windowWidget))
    {
    }

    FilePanelAnswer run(const FilePanelRequest& request) override
    {
        std::unique_ptr<QFileDialog> dialog = makeFileDialog(request, nullptr);
        const EmbeddedAccessory accessory(request.accessoryView,
                                          dialog->findChild<QWidget*>(QStringLiteral("accessory")));
        const int result = runDialogModal(*dialog);
        return filePanelAnswer(*dialog, result);
    }

    void beginSheet(Window* window, const FilePanelRequest& request,
                    std::function<void(FilePanelAnswer)> completion) override
    {
        QWidget* parent = window && m_windowWidget ? m_windowWidget(window) : nullptr;
        QFileDialog* dialog = makeFileDialog(request, parent).release();
        // The accessory stays in the dialog until the user has answered.
        auto accessory = std::make_shared<EmbeddedAccessory>(
            request.accessoryView, dialog->findChild<QWidget*>(QStringLiteral("accessory")));
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [dialog, accessory, completion = std::move(completion)](int result) mutable
                         {
                             accessory.reset();
                             FilePanelAnswer answer = filePanelAnswer(*dialog, result);
                             dialog->deleteLater();
                             AnswerWhenIdle(
                                 [completion, answer]
                                 {
                                     if (completion)
                                         completion(answer);
                                 });
                         });
        ShowAsSheet(*dialog, parent);
    }

private:
    WindowWidgetLookup m_windowWidget;
};

} // namespace

std::unique_ptr<QMessageBox> makeMessageBox(const AlertRequest& request, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    // Texts from files and users are shown as they stand: markup in them is not interpreted.
    box->setTextFormat(Qt::PlainText);
    // The title bar names the program, short; the alert's own words stand in the box, whole.
    const QString program = QGuiApplication::applicationDisplayName();
    box->setWindowTitle(program);
    const QString title = qt::toQString(request.title);
    QLabel* message = nullptr;
    if (title.isEmpty() || title == program)
    {
        box->setText(qt::toQString(request.message));
        message = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    }
    else
    {
        box->setText(title);
        if (!request.message.empty())
        {
            box->setInformativeText(qt::toQString(request.message));
            if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            {
                informative->setTextFormat(Qt::PlainText);
                message = informative;
            }
        }
    }
    if (message != nullptr)
        ScrollWhenTooTall(*box, message);
    // The roles place the buttons as the desktop's own dialogs do (Qt's platform theme knows where):
    // Cancel where Cancel goes, a button that gives work up apart from the one that goes ahead.
    const int cancel = alertCancelAnswer(request);
    const bool bLone = request.alternateButton.empty() && request.otherButton.empty();
    const auto roleOf = [&](int answer)
    {
        if (answer == cancel && !bLone)
            return QMessageBox::RejectRole;
        if (answer == request.destructiveAnswer)
            return QMessageBox::DestructiveRole;
        // The default goes ahead; so does the other choice when the default is the one that keeps.
        if (answer == AlertDefault || cancel == AlertDefault)
            return QMessageBox::AcceptRole;
        return QMessageBox::ActionRole;
    };
    QAbstractButton* defaultButton =
        AddButton(*box, request.defaultButton, "OK", roleOf(AlertDefault), AlertDefault);
    box->setDefaultButton(static_cast<QPushButton*>(defaultButton));
    QAbstractButton* cancelButton = cancel == AlertDefault ? defaultButton : nullptr;
    if (!request.alternateButton.empty())
    {
        QAbstractButton* button =
            AddButton(*box, request.alternateButton, "", roleOf(AlertAlternate), AlertAlternate);
        if (cancel == AlertAlternate)
            cancelButton = button;
    }
    if (!request.otherButton.empty())
    {
        QAbstractButton* button = AddButton(*box, request.otherButton, "", roleOf(AlertOther), AlertOther);
        if (cancel == AlertOther)
            cancelButton = button;
    }
    // Escape and the window's close button pick the Cancel; without one both do nothing.
    if (cancelButton != nullptr)
        box->setEscapeButton(cancelButton);
    return box;
}

int alertAnswer(const QMessageBox& box)
{
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked == nullptr)
        return AlertError;
    bool ok = false;
    const int answer = clicked->property(kAnswerProperty).toInt(&ok);
    return ok ? answer : AlertError;
}

std::unique_ptr<QFileDialog> makeFileDialog(const FilePanelRequest& request, QWidget* parent)
{
    std::unique_ptr<QFileDialog> dialog = std::make_unique<SaveConfirmingFileDialog>(parent);
    // Qt's own dialog: the same everywhere, and it never leaves the process. It asks before writing
    // over a file with the program's own question.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!request.title.empty())
        dialog->setWindowTitle(qt::toQString(request.title));
    if (request.open)
    {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        if (request.canChooseDirectories && !request.canChooseFiles)
            dialog->setFileMode(QFileDialog::Directory);
        else
            dialog->setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                                : QFileDialog::ExistingFile);
    }
    else
    {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        if (!request.allowedFileTypes.empty())
            dialog->setDefaultSuffix(QString::fromStdString(request.allowedFileTypes.front()));
    }
    if (!request.directory.empty())
        dialog->setDirectory(ToQString(request.directory));
    if (!request.allowedFileTypes.empty())
    {
        // Extensions match in either case, as the panels' own check does: a named type's filter says
        // its extension once, and the list matches names without regard to case.
        QStringList named;
        QStringList patterns;
        for (const std::string& type : request.allowedFileTypes)
        {
            const QString extension = QString::fromStdString(type);
            const auto name = request.fileTypeNames.find(extension.toLower().toStdString());
            if (name != request.fileTypeNames.end())
                named << qt::toQString(name->second) + QStringLiteral(" (*.") + extension.toLower() +
                             QLatin1Char(')');
            else
                patterns << QStringLiteral("*.") + extension.toLower()
                         << QStringLiteral("*.") + extension.toUpper();
        }
        patterns.removeDuplicates();
        if (!patterns.empty())
            named << patterns.join(QLatin1Char(' '));
        dialog->setNameFilters(named);
        dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
    }
    if (!request.nameField.empty())
    {
        const QString shown = qt::toQString(request.nameField);
        dialog->selectFile(shown);
        const std::string bytes = pathBytesFromUnits(request.nameField.units());
        dialog->setProperty(kProposedShownProperty, shown);
        dialog->setProperty(kProposedBytesProperty,
                            QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    // Qt's own dialog lays itself out on a grid: the accessory's holder takes a row below it all.
    if (request.accessoryView != nullptr)
        if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout()))
        {
            auto* holder = new QWidget(dialog.get());
            holder->setObjectName(QStringLiteral("accessory"));
            grid->addWidget(holder, grid->rowCount(), 0, 1, grid->columnCount());
        }
    return dialog;
}

FilePanelAnswer filePanelAnswer(const QFileDialog& dialog, int result)
{
    FilePanelAnswer answer;
    if (result != QDialog::Accepted)
        return answer;
    answer.code = kOKButton;
    for (const QString& file : dialog.selectedFiles())
        answer.paths.push_back(ChosenPath(dialog, file));
    return answer;
}

int runDialogModal(QDialog& dialog)
{
    QPointer<QDialog> watched(&dialog);
    bool finished = false;
    int result = QDialog::Rejected;
    const QMetaObject::Connection connection = QObject::connect(&dialog, &QDialog::finished, &dialog,
                                                                [&finished, &result](int code)
                                                                {
                                                                    finished = true;
                                                                    result = code;
                                                                });
    dialog.setWindowModality(Qt::ApplicationModal);
    // Above the floating panels, which would hide it otherwise.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    dialog.show();
    RunLoop& loop = RunLoop::main();
    while (!finished && watched)
    {
        // A program that ends without asking (a termination signal heard in this loop) waits for no
        // answer: the dialog goes as its Cancel would.
        if (Application::shared().isEndingWithoutAsking())
        {
            dialog.reject();
            break;
        }
        // The run loop's waiter delivers the window system's input; without one, Qt's events are
        // delivered here so the dialog can still end.
        if (loop.waiter() == nullptr)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        loop.runOnce(kModalPanelRunLoopMode, loop.waiter() ? 0.05 : 0.0);
    }
    if (watched)
    {
        QObject::disconnect(connection);
        dialog.hide();
    }
    return result;
}

void installQtDialogs(WindowWidgetLookup windowWidget)
{
    setAlertPresenter(std::make_unique<QtAlertPresenter>(windowWidget));
    setFilePanelPresenter(std::make_unique<QtFilePanelPresenter>(windowWidget));
}

} // namespace platform
