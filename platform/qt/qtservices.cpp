/*
 * Switches the program's pasteboard, alerts and panels over to Qt and back: one function runs an
 * installer per Qt service, the other sets the matching global hooks to null.
 */
#include "platform/qt/qtservices.h"

#include "platform/application/aboutpanel.h"
#include "platform/application/alert.h"
#include "platform/application/filepanel.h"
#include "platform/colors/colorpanel.h"
#include "platform/pasteboard/pasteboard.h"
#include "platform/printing/printing.h"
#include "platform/qt/qtaboutpanel.h"
#include "platform/qt/qtclipboard.h"
#include "platform/qt/qtcolorpanel.h"
#include "platform/qt/qtdialogs.h"
#include "platform/qt/qtfontpanel.h"
#include "platform/qt/qtpeers.h"
#include "platform/qt/qtprintpanel.h"
#include "platform/text/fontpanel.h"
#include "platform/views/window.h"

namespace platform
{

// The dialogs receive a lookup, not a widget, so a sheet's parent is found only when the lookup
// runs; a null window yields a null parent.
void installQtServices()
{
    installQtClipboard();
    // Sheets hang from the widget that shows their window.
    installQtDialogs([](Window* window)
                     { return window ? qt::widgetOfWindowPeer(window->peer()) : nullptr; });
    installQtPrintPanel();
    installQtAboutPanel();
    installQtFontPanel();
    installQtColorPanel();
}

// A service added to the installer needs its reset here too, or its hook would outlive the Qt
// application object.
void uninstallQtServices()
{
    Pasteboard::setClipboardBridge(nullptr);
    // Dialogs have no single reset: alerts and file panels each have their own presenter to clear.
    setAlertPresenter(nullptr);
    setFilePanelPresenter(nullptr);
    setPrintPanelPresenter(nullptr);
    setAboutPanelPresenter(nullptr);
    FontManager::setPeerFactory(nullptr);
    ColorPanel::setPeerFactory(nullptr);
}

} // namespace platform
