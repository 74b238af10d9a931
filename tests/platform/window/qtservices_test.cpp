/*
 * Uses the platform's pasteboard and alert calls and looks at the outcome from Qt's side, so the
 * checks pass only when the Qt services are the ones installed.
 */
#include "platform/qt/qtservices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>

#include "platform/application/alert.h"
#include "platform/base/runloop.h"
#include "platform/pasteboard/pasteboard.h"

namespace
{

// The program's environment installed the Qt backend: its services came with it, no test put them.
TEST(QtServicesTest, TheBackendBringsTheSystemClipboardAndItsDialogs)
{
    platform::Pasteboard board;
    board.declareTypes({"KorvantaData"});
    ASSERT_TRUE(board.setData("KorvantaData", {4, 2}));
    EXPECT_EQ(
        QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("application/x-korvanta-KorvantaData")),
        QByteArray("\4\2", 2));

    platform::RunLoop& loop = platform::RunLoop::main();
    loop.reset();
    // A queued answer could stand in for the dialog, and the timer would then find no message box.
    platform::clearAlertAnswers();
    bool shown = false;
    // Queued before runAlert, which returns only once the box has ended, and for the modal mode
    // alone, so it cannot fire too early.
    loop.performAfterDelay(
        0.05,
        [&shown]
        {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = true;
            box->defaultButton()->click();
        },
        platform::kModalPanelRunLoopMode);
    EXPECT_EQ(platform::runAlert({platform::String(u"Shown"), platform::String(), platform::String(),
                                  platform::String(u"Cancel"), platform::String()}),
              platform::AlertDefault);
    EXPECT_TRUE(shown);
    loop.reset();
}

} // namespace
