#include "platform/qt/qtinstance.h"

#include <QtCore/QFile>
#include <QtCore/QTimer>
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

std::string displayName()
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(variable); value != nullptr && *value != 0)
            return value;
    return std::string();
}

// Holds the socket's lock file from the look for a running program to the listening, so that two
// starts at one moment do not both become the program.
class StartLock
{
public:
    explicit StartLock(const fs::path& socket)
    {
        const std::string lock = socket.native() + ".lock";
        m_fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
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
    None,   // no program listens: nothing there, or a socket a killed program left
    Took,   // the program took the request
    Silent, // a program is there but did not answer
    Blocked // something else of that name is there
};

Running offer(const fs::path& socket, const std::string& request, std::string* why)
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
    while (answer.find('\n') == std::string::npos && answer.size() < kOpenRequestAccepted.size())
    {
        if (connection.bytesAvailable() == 0 && !connection.waitForReadyRead(kAnswerMilliseconds))
            break;
        answer += connection.readAll().toStdString();
    }
    if (answer == kOpenRequestAccepted)
        return Running::Took;
    *why = "the running Korvanta did not answer";
    return Running::Silent;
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

void refuse(QLocalSocket* connection, const std::string& why)
{
    logLine("An open request was refused: " + why + ".");
    connection->abort();
}

void serve(QLocalSocket* connection)
{
    QObject::connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
    if (!samePeerUser(*connection))
    {
        refuse(connection, "it came from another user");
        return;
    }
    auto received = std::make_shared<std::string>();
    auto done = std::make_shared<bool>(false);
    QObject::connect(connection, &QLocalSocket::readyRead, connection,
                     [connection, received, done]
                     {
                         if (*done)
                         {
                             connection->readAll();
                             return;
                         }
                         *received += connection->readAll().toStdString();
                         OpenRequestReading reading = readOpenRequest(*received);
                         if (reading.status == OpenRequestReading::Incomplete)
                             return;
                         *done = true;
                         if (reading.status == OpenRequestReading::Refused)
                         {
                             refuse(connection, reading.why);
                             return;
                         }
                         connection->write(kOpenRequestAccepted.data(),
                                           static_cast<qint64>(kOpenRequestAccepted.size()));
                         connection->flush();
                         connection->disconnectFromServer();
                         if (listener().onOpen)
                             listener().onOpen(std::move(reading.files));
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
    const fs::path socket = openRequestSocketPath(displayName());
    if (socket.empty())
    {
        *why = "no private runtime folder for the request socket";
        return ProgramInstance::Alone;
    }
    const StartLock lock(socket);
    switch (offer(socket, writeOpenRequest(files), why))
    {
    case Running::Took:
        return ProgramInstance::HandedOver;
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
