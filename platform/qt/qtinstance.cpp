#include "platform/qt/qtinstance.h"

#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/application/openrequest.h"
#include "platform/base/log.h"

namespace platform
{

namespace
{

namespace fs = std::filesystem;

// Bounds, not timings: a running program answers at once; one that does not within them is hung.
constexpr int kConnectMilliseconds = 3000;
constexpr int kAnswerMilliseconds = 5000;
// A connection that has not sent a whole request by then is dropped.
constexpr int kRequestMilliseconds = 10000;

struct Listener
{
    std::unique_ptr<QLocalServer> server;
    std::function<void(std::vector<std::string>)> onOpen;
};

Listener& listener()
{
    static Listener s;
    return s;
}

QString socketName(const fs::path& path)
{
    return QFile::decodeName(path.c_str());
}

std::string environment(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr ? value : std::string();
}

// The display this program shows on, by its one name: the platform Qt runs says which variable names
// it. Empty without a display another program could share (the off-screen platform without one).
std::string canonicalDisplay(std::string* why)
{
    const std::string x11 = environment("DISPLAY");
    const std::string wayland = environment("WAYLAND_DISPLAY");
    const bool bWayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    std::string canonical;
    std::string named;
    if (bWayland || (x11.empty() && !wayland.empty()))
    {
        canonical = canonicalWaylandDisplay(wayland, environment("XDG_RUNTIME_DIR"));
        named = "WAYLAND_DISPLAY \"" + wayland + "\"";
    }
    else if (!x11.empty() || QGuiApplication::platformName() == QLatin1String("xcb"))
    {
        canonical = canonicalX11Display(x11);
        named = "DISPLAY \"" + x11 + "\"";
    }
    else
        return std::string();
    if (canonical.empty())
        *why = named + " is not a display name that tells one display";
    return canonical;
}

// Holds the socket folder's lock from the look for a running program to the listening, so that two
// starts at one moment do not both become the program. The folder itself is locked: no lock file is
// left behind for each display there was.
class StartLock
{
public:
    explicit StartLock(const fs::path& folder)
    {
        m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR)
            {
            }
    }
    ~StartLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;

private:
    int m_fd = -1;
};

enum class Running
{
    None,    // no program listens: nothing there, or a socket a killed program left
    Took,    // the program took the request
    Refused, // the program is there and refused the request
    Silent,  // a program is there but did not answer
    Blocked  // something else of that name is there
};

// The longest answer a running program gives: a refusal's reason is one short line.
constexpr size_t kMaxAnswer = 512;

Running sendRequest(const fs::path& socket, const std::string& request, std::string* why)
{
    QLocalSocket connection;
    connection.connectToServer(socketName(socket));
    if (!connection.waitForConnected(kConnectMilliseconds))
    {
        if (connection.error() == QLocalSocket::ServerNotFoundError ||
            connection.error() == QLocalSocket::ConnectionRefusedError)
            return Running::None;
        *why = "the running Korvanta did not take the connection";
        return Running::Silent;
    }
    connection.write(request.data(), static_cast<qint64>(request.size()));
    while (connection.bytesToWrite() > 0)
        if (!connection.waitForBytesWritten(kAnswerMilliseconds))
        {
            *why = "the running Korvanta did not read the request";
            return Running::Silent;
        }
    std::string answer;
    while (answer.find('\n') == std::string::npos && answer.size() < kMaxAnswer)
    {
        if (connection.bytesAvailable() == 0 && !connection.waitForReadyRead(kAnswerMilliseconds))
            break;
        answer += connection.read(static_cast<qint64>(kMaxAnswer - answer.size())).toStdString();
    }
    if (answer == kOpenRequestAccepted)
        return Running::Took;
    if (answer.size() > kOpenRequestRefused.size() && answer.back() == '\n' &&
        answer.compare(0, kOpenRequestRefused.size(), kOpenRequestRefused) == 0)
    {
        *why = "the running Korvanta refused the files: " +
               answer.substr(kOpenRequestRefused.size(), answer.size() - kOpenRequestRefused.size() - 1);
        return Running::Refused;
    }
    *why = "the running Korvanta did not answer";
    return Running::Silent;
}

Running offer(const fs::path& socket, const std::vector<std::string>& files, std::string* why)
{
    struct stat st
    {
    };
    if (::lstat(socket.c_str(), &st) != 0)
        return Running::None;
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())
    {
        *why = socket.string() + " is not this user's socket";
        return Running::Blocked;
    }
    // More files than one request names go in several, one after the other.
    const std::vector<std::string> requests = writeOpenRequests(files);
    for (size_t i = 0; i < requests.size(); ++i)
        if (const Running running = sendRequest(socket, requests[i], why); running != Running::Took)
        {
            if (i == 0)
                return running;
            // The program took some of the files: this start is not the program.
            if (running == Running::None)
                *why = "the running Korvanta ended before it took every file";
            return running == Running::Refused ? running : Running::Silent;
        }
    return Running::Took;
}

bool samePeerUser(const QLocalSocket& connection)
{
    struct ucred credentials
    {
    };
    socklen_t length = sizeof credentials;
    return ::getsockopt(static_cast<int>(connection.socketDescriptor()), SOL_SOCKET, SO_PEERCRED,
                        &credentials, &length) == 0 &&
           credentials.uid == ::geteuid();
}

// The peer hears why, so that the start tells its user; the log keeps it too.
void refuse(QLocalSocket* connection, const std::string& why)
{
    logLine("An open request was refused: " + why + ".");
    const std::string answer = std::string(kOpenRequestRefused) + why + "\n";
    connection->write(answer.data(), static_cast<qint64>(answer.size()));
    connection->flush();
    connection->disconnectFromServer();
}

void serve(QLocalSocket* connection)
{
    QObject::connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
    // Another user's process hears nothing, not even why.
    if (!samePeerUser(*connection))
    {
        logLine("An open request was refused: it came from another user.");
        connection->abort();
        return;
    }
    auto reader = std::make_shared<OpenRequestReader>();
    auto done = std::make_shared<bool>(false);
    QObject::connect(
        connection, &QLocalSocket::readyRead, connection,
        [connection, reader, done]
        {
            const QByteArray bytes = connection->readAll();
            if (*done)
                return;
            const OpenRequestReading& reading =
                reader->feed(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
            if (reading.status == OpenRequestReading::Incomplete)
                return;
            *done = true;
            if (reading.status == OpenRequestReading::Refused)
            {
                refuse(connection, reading.why);
                return;
            }
            connection->write(kOpenRequestAccepted.data(), static_cast<qint64>(kOpenRequestAccepted.size()));
            connection->flush();
            connection->disconnectFromServer();
            if (listener().onOpen)
                listener().onOpen(reading.files);
        });
    QTimer::singleShot(kRequestMilliseconds, connection,
                       [connection, done]
                       {
                           if (*done)
                               return;
                           *done = true;
                           refuse(connection, "it did not come whole");
                       });
}

bool listen(const fs::path& socket, std::string* why)
{
    // Only a socket of this user's is taken over: what a killed program left.
    struct stat st
    {
    };
    if (::lstat(socket.c_str(), &st) == 0)
    {
        if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())
        {
            *why = socket.string() + " is not this user's socket";
            return false;
        }
        ::unlink(socket.c_str());
    }
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketName(socket)))
    {
        *why = "cannot listen on " + socket.string() + ": " + server->errorString().toStdString();
        return false;
    }
    ::chmod(socket.c_str(), 0600);
    QLocalServer* pServer = server.get();
    QObject::connect(pServer, &QLocalServer::newConnection, pServer,
                     [pServer]
                     {
                         while (QLocalSocket* connection = pServer->nextPendingConnection())
                             serve(connection);
                     });
    listener().server = std::move(server);
    return true;
}

} // namespace

ProgramInstance handOverOrListen(const std::vector<std::string>& files,
                                 std::function<void(std::vector<std::string>)> onOpen, std::string* why)
{
    std::string ignored;
    if (why == nullptr)
        why = &ignored;
    const std::string display = canonicalDisplay(why);
    if (display.empty())
        return ProgramInstance::Alone;
    const fs::path socket = openRequestSocketPath(display, why);
    if (socket.empty())
        return ProgramInstance::Alone;
    const StartLock lock(socket.parent_path());
    switch (offer(socket, files, why))
    {
    case Running::Took:
        return ProgramInstance::HandedOver;
    case Running::Refused:
        return ProgramInstance::Refused;
    case Running::Silent:
    case Running::Blocked:
        return ProgramInstance::Alone;
    case Running::None:
        break;
    }
    stopListeningForOpenRequests();
    if (!listen(socket, why))
        return ProgramInstance::Alone;
    listener().onOpen = std::move(onOpen);
    return ProgramInstance::Listening;
}

void stopListeningForOpenRequests()
{
    Listener& current = listener();
    if (current.server)
        current.server->close();
    current.server.reset();
    current.onOpen = nullptr;
}

} // namespace platform
