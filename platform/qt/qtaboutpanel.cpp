/*
 * Registers a presenter that turns the about options into one reusable, non-modal message box.
 * Each request rewrites the title and text, then shows and raises the box.
 */
#include "platform/qt/qtaboutpanel.h"

#include <QtCore/QPointer>
#include <QtWidgets/QMessageBox>

#include "platform/application/aboutpanel.h"
#include "platform/qt/qtpeers.h"

namespace platform
{

namespace
{

QString EscapedText(const String& text)
{
    return qt::toQString(text).toHtmlEscaped();
}

} // namespace

void installQtAboutPanel()
{
    setAboutPanelPresenter(
        [](const AboutPanelOptions& options)
        {
            // One panel at a time: a second request brings the open one up with the new text.
            static QPointer<QMessageBox> s_panel;
            if (s_panel == nullptr)
            {
                s_panel = new QMessageBox();
                // Closing deletes the box, which nulls the QPointer, so the next request builds a
                // fresh one.
                s_panel->setAttribute(Qt::WA_DeleteOnClose);
                s_panel->setTextFormat(Qt::RichText);
                s_panel->setTextInteractionFlags(Qt::TextBrowserInteraction);
            }
            s_panel->setWindowTitle(qt::toQString(options.applicationName));
            // Both values go in with one arg call, so a name containing "%2" stays literal;
            // chained calls would substitute the version into it.
            QString text = QStringLiteral("<h3>%1</h3><p>%2</p>")
                               .arg(EscapedText(options.applicationName), EscapedText(options.version));
            if (options.credits)
                text += QString::fromStdString(options.credits->toHTML());
            s_panel->setText(text);
            s_panel->show();
            s_panel->raise();
        });
}

} // namespace platform
