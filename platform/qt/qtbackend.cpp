#include "platform/qt/qtbackend.h"

#include <QtCore/QFile>
#include <QtCore/QLibraryInfo>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtGui/QSessionManager>
#include <QtGui/qguiapplication_platform.h>
#include <QtWidgets/QApplication>

#include <sys/stat.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/application/application.h"
#include "platform/application/document.h"
#include "platform/application/workspace.h"
#include "platform/base/bundle.h"
#include "platform/base/loadergate.h"
#include "platform/base/notifications.h"
#include "platform/base/platformnotifications.h"
#include "platform/base/runloop.h"
#include "platform/gl/glcontext.h"
#include "platform/menus/menu.h"
#include "platform/qt/qteffects.h"
#include "platform/qt/qtpeers.h"
#include "platform/qt/qtrunloop.h"
#include "platform/qt/qtservices.h"
#include "platform/views/screen.h"
#include "platform/views/view.h"
#include "platform/views/window.h"

namespace platform
{

namespace
{

// The program's own picture in the title bars and the task switchers (the window manager's generic one
// otherwise), at one and two pixels a point; the desktop entry installed names the windows' program.
void showProgramIcon()
{
    QIcon icon;
    // Each picture at its own size in pixels: the window manager picks from them by pixels.
    for (const char* name : {"SmallAppIcon", "SmallAppIcon@2x"})
        if (const std::filesystem::path path = Bundle::main().pathForResource(name, "png"); !path.empty())
        {
            QImage image(QFile::decodeName(path.c_str()));
            image.setDevicePixelRatio(1.0);
            if (!image.isNull())
                icon.addPixmap(QPixmap::fromImage(image));
        }
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("korvanta"));
}

} // namespace

namespace
{

std::vector<Screen> qtScreens()
{
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr)
        return {};
    QList<QScreen*> ordered = QGuiApplication::screens();
    ordered.removeAll(primary);
    ordered.prepend(primary);
    std::vector<Screen> screens;
    for (QScreen* screen : ordered)
        screens.push_back(qt::cocoaScreen(screen->geometry(), screen->availableGeometry(),
                                          primary->geometry(), screen->devicePixelRatio(), screen->name()));
    return screens;
}

class QtBackend : public Backend
{
public:
    const char* name() const override { return "qt"; }
    bool hasDisplay() const override { return true; }
    std::unique_ptr<WindowPeer> createWindowPeer(Window& window) override
    {
        auto peer = std::make_unique<qt::WindowPeerImpl>(window);
        if (mainMenu() != nullptr)
            peer->setMenu(mainMenu());
        return peer;
    }
    std::unique_ptr<ViewPeer> createViewPeer(View& view, int kind) override
    {
        // A view shows only inside a window that shows: without a widget to hang from it needs no peer.
        QWidget* parent = nullptr;
        if (view.superview() != nullptr)
            parent = qt::widgetOfViewPeer(view.superview()->peer());
        else if (Window* window = view.window(); window != nullptr && window->contentView() == &view)
            parent = qt::widgetOfWindowPeer(window->peer());
        else if (auto* peer = window != nullptr ? dynamic_cast<qt::WindowPeerImpl*>(window->peer()) : nullptr)
            parent = peer->toolbarHost(&view);
        if (parent == nullptr)
            return nullptr;
        return std::make_unique<qt::ViewPeerImpl>(view, kind);
    }
    std::vector<Screen> screens() const override
    {
        // The off-screen platform has no real screens: the headless desktop stands in for them.
        return qt::isOffscreenPlatform() ? Screen::virtualDesktop() : qtScreens();
    }
    void* nativeDisplay() const override
    {
        auto* x11 =
            qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        return x11 != nullptr ? static_cast<void*>(x11->display()) : nullptr;
    }
    void mainMenuChanged(const std::shared_ptr<Menu>& menu) override
    {
        for (Window* window : Window::windows())
            if (WindowPeer* peer = window->peer())
                peer->setMenu(menu);
    }
    std::string lastError() const override { return m_lastError; }
    void showAnimationEffect(int effect, Point screenPoint, Size size,
                             std::function<void()> completion) override
    {
        qt::showPoof(screenPoint, size, std::move(completion));
    }
    bool popUpContextMenu(const std::shared_ptr<Menu>& menu, void* view) override
    {
        return qt::popUpMenuAtPointer(menu);
    }

private:
    std::string m_lastError;
};

struct QtState
{
    std::vector<std::string> arguments;
    std::vector<char*> argv;
    int argc = 0;
    QApplication* ownApplication = nullptr;
    QObject* screenWatcher = nullptr;
    qt::QtRunLoopWaiter waiter;
    QtMessageHandler previousHandler = nullptr;
};

QtState* s_state = nullptr;

// Qt's X11 plugin ends the process with status 1 right after this warning when the X server goes away
// under it, from inside its event processing, where neither the application object nor the peers
// can be unwound. The program says what happened in its own words and ends at once, before the
// static objects are torn down under a live application object.
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("The X11 connection broke")))
    {
        // Keeping the user's work may reach the window system again and hear this once more: only
        // the first hearing ends the process, once the work is kept.
        static bool s_bEnding = false;
        if (s_bEnding)
            return;
        s_bEnding = true;
        std::fprintf(stderr, "Korvanta: the connection to the display was lost; quitting.\n");
        std::fflush(stderr);
        Application::shared().willTerminateWithoutAsking();
        std::_Exit(kExitDisplayLost);
    }
    if (s_state != nullptr && s_state->previousHandler != nullptr)
    {
        s_state->previousHandler(type, context, message);
        return;
    }
    // Qt's notes (a missing runtime folder, a font it could not find) are for whoever develops the
    // program, like the diagnostics log of the layers above: shown only when that log is on.
    const char* diagnostics = std::getenv("KV_DIAGNOSTICS");
    const bool shown = type == QtCriticalMsg || type == QtFatalMsg ||
                       (diagnostics != nullptr && *diagnostics != '\0' && std::strcmp(diagnostics, "0") != 0);
    if (shown)
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void watchScreens(QObject* watcher)
{
    auto refresh = [] { Screen::setScreens(backend().screens()); };
    auto watchOne = [watcher, refresh](QScreen* screen)
    {
        QObject::connect(screen, &QScreen::geometryChanged, watcher, refresh);
        QObject::connect(screen, &QScreen::availableGeometryChanged, watcher, refresh);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watchOne(screen);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, watcher,
                     [watchOne, refresh](QScreen* screen)
                     {
                         watchOne(screen);
                         refresh();
                     });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, watcher, refresh);
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, watcher, refresh);
}

// The platform plugin Qt would start: QT_QPA_PLATFORM's name (before its options), else X11.
std::string chosenPlatform()
{
    const char* value = std::getenv("QT_QPA_PLATFORM");
    std::string name = value != nullptr ? value : "";
    name = name.substr(0, name.find(':'));
    return name.empty() ? "xcb" : name;
}

} // namespace

Screen qt::cocoaScreen(const QRect& geometry, const QRect& available, const QRect& primary, double ratio,
                       const QString& name)
{
    // Cocoa's y runs up from the bottom of the first screen.
    const double bottom = primary.y() + primary.height();
    auto toCocoa = [bottom](const QRect& r) {
        return Rect{double(r.x()), bottom - (r.y() + r.height()), double(r.width()), double(r.height())};
    };
    return Screen(toCocoa(geometry), toCocoa(available), ratio, fromQString(name));
}

std::string displayConnectionProblem(const char* display)
{
    if (display == nullptr || *display == '\0')
        return "no X display (DISPLAY is not set)";
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(display, &screen);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    const std::string prefix = std::string("cannot connect to the X display \"") + display + "\": ";
    switch (error)
    {
    case 0:
        return std::string();
    case XCB_CONN_CLOSED_PARSE_ERR:
        return prefix + "the name is not a display name";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return prefix + "the display has no such screen";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
        return prefix + "out of memory";
    default:
        return prefix + "no X server answers there, or it refused the connection";
    }
}

bool sessionBusMayBeThere(const char* address, const char* runtimeDirectory)
{
    auto isSocket = [](const std::string& path)
    {
        struct stat status = {};
        return ::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
    };
    if (address == nullptr || *address == '\0')
        return runtimeDirectory != nullptr && *runtimeDirectory != '\0' &&
               isSocket(std::string(runtimeDirectory) + "/bus");
    // Addresses are tried in turn, separated by ';'. Only a socket path can be seen to be missing
    // without connecting; any other kind (abstract sockets, TCP, a launcher) may be there.
    const std::string addresses = address;
    for (size_t start = 0; start <= addresses.size();)
    {
        size_t end = addresses.find(';', start);
        if (end == std::string::npos)
            end = addresses.size();
        const std::string entry = addresses.substr(start, end - start);
        start = end + 1;
        if (entry.empty())
            continue;
        if (entry.rfind("unix:", 0) != 0)
            return true;
        const std::string keys = "," + entry.substr(5);
        const size_t key = keys.find(",path=");
        if (key == std::string::npos)
            return true;
        const size_t valueStart = key + 6;
        const std::string value = keys.substr(valueStart, keys.find(',', valueStart) - valueStart);
        // Values escape bytes as %XX.
        std::string path;
        for (size_t i = 0; i < value.size(); ++i)
        {
            const bool escaped = value[i] == '%' && i + 2 < value.size() &&
                                 std::isxdigit(static_cast<unsigned char>(value[i + 1])) != 0 &&
                                 std::isxdigit(static_cast<unsigned char>(value[i + 2])) != 0;
            path += escaped ? static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16)) : value[i];
            if (escaped)
                i += 2;
        }
        if (isSocket(path))
            return true;
    }
    return false;
}

std::string sessionBusAddressWithoutBus(const char* address, const char* runtimeDirectory)
{
    if ((address != nullptr && *address != '\0') || sessionBusMayBeThere(address, runtimeDirectory))
        return std::string();
    return "unix:path=/dev/null";
}

bool installQtBackend(int& argc, char** argv, std::string* error)
{
    auto fail = [error](const std::string& reason)
    {
        if (error != nullptr)
            *error = reason;
        return false;
    };
    if (s_state != nullptr)
        return true;
    auto state = std::make_unique<QtState>();
    if (QCoreApplication::instance() == nullptr)
    {
        const std::string platformName = chosenPlatform();
        if (platformName == "xcb")
        {
            if (std::string problem = displayConnectionProblem(std::getenv("DISPLAY")); !problem.empty())
                return fail(problem);
        }
        else if (platformName != "offscreen" && platformName != "minimal")
        {
            // Qt ends the process when the plugin named is missing; asked first, it is a reason.
            const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                                   QLatin1String("/platforms/libq") + QString::fromStdString(platformName) +
                                   QLatin1String(".so");
            if (!QFile::exists(plugin))
                return fail("the Qt platform \"" + platformName + "\" is not installed");
        }
        // Qt takes the arguments it knows out of the list it is given: it gets a copy of its own.
        for (int i = 0; i < argc; ++i)
            state->arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
        if (state->arguments.empty())
            state->arguments.emplace_back("Korvanta");
        if (std::getenv("QT_QPA_PLATFORM") == nullptr || *std::getenv("QT_QPA_PLATFORM") == '\0')
        {
            // X11 by name: EGL window surfaces are made on the X display, whatever Qt would prefer.
            state->arguments.emplace_back("-platform");
            state->arguments.emplace_back("xcb");
        }
        for (std::string& argument : state->arguments)
            state->argv.push_back(argument.data());
        state->argv.push_back(nullptr);
        state->argc = static_cast<int>(state->arguments.size());
        const char* busAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        const char* runtimeDirectory = std::getenv("XDG_RUNTIME_DIR");
        // A global menu bar is offered over the session bus: where there is none, Qt is not to start
        // its bus connection (a thread of its own) for each window's menu bar to look for one.
        if (!sessionBusMayBeThere(busAddress, runtimeDirectory))
            QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
        if (const std::string address = sessionBusAddressWithoutBus(busAddress, runtimeDirectory);
            !address.empty())
            ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        state->previousHandler = qInstallMessageHandler(messageHandler);
        state->ownApplication = new QApplication(state->argc, state->argv.data());
    }
    else
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
            return fail("the application object running is not a widget application");
        state->previousHandler = qInstallMessageHandler(messageHandler);
    }
    QApplication::setQuitOnLastWindowClosed(false);
    showProgramIcon();
    s_state = state.release();
    installBackend(std::make_unique<QtBackend>());
    // GL views draw into their X windows through contexts on the same X display. Refused while contexts
    // of the surfaceless display live: GL views then draw into pbuffers whose frames Qt shows. The
    // driver loads while the program goes on, once a model's read is under way (a window needs a
    // context only after its model is read).
    gl::beginNativeDisplay(backend().nativeDisplay(), WaitAtLoaderGate, OpenLoaderGate);
    RunLoop::main().setWaiter(&s_state->waiter);
    s_state->screenWatcher = new QObject;
    watchScreens(s_state->screenWatcher);
    // The session manager asks for the program's data before the user logs out or powers off.
    QObject::connect(
        qGuiApp, &QGuiApplication::commitDataRequest, s_state->screenWatcher,
        [](QSessionManager& manager)
        {
            NotificationCenter::defaultCenter().postNotificationName(notification::kWorkspaceWillPowerOff);
            // Logging out is a quit: unsaved work is not left to the session's end. The session cannot
            // wait for the documents' alerts, so the logout is called off and the quit asks instead.
            const std::vector<Document*>& documents = DocumentController::shared().documents();
            if (std::none_of(documents.begin(), documents.end(),
                             [](const Document* pDocument) { return pDocument->isDocumentEdited(); }))
                return;
            manager.cancel();
            RunLoop::main().performAfterDelay(0.0, [] { Application::shared().terminate(nullptr); });
        });
    Screen::setScreens(backend().screens());
    installQtServices();
    return true;
}

void uninstallQtBackend()
{
    if (s_state == nullptr)
        return;
    uninstallQtServices();
    qt::releaseAllWindowWidgets();
    qt::releaseEffectWidgets();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete s_state->screenWatcher;
    if (RunLoop::main().waiter() == &s_state->waiter)
        RunLoop::main().setWaiter(nullptr);
    installBackend(nullptr);
    // EGL lets go of the X display before the application object closes it; GL views still open keep
    // their contexts, which stop drawing.
    if (gl::nativeDisplay() != nullptr && !gl::setNativeDisplay(nullptr, nullptr))
        gl::forgetNativeDisplay();
    Screen::setScreens({});
    if (s_state->ownApplication != nullptr)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete s_state->ownApplication;
    }
    qInstallMessageHandler(s_state->previousHandler);
    delete s_state;
    s_state = nullptr;
}

bool isQtBackendInstalled()
{
    return s_state != nullptr;
}

} // namespace platform
