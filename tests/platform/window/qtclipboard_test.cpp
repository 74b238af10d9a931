#include "platform/qt/qtclipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/window/window_helpers.h"

namespace
{

using Bytes = std::vector<unsigned char>;
const char kPeerMode[] = "KV_CLIPBOARD_PEER";

class QtClipboardTest : public testing::Test
{
protected:
    // A fresh bridge over the system clipboard for each test; the backend's goes back afterwards.
    void SetUp() override
    {
        m_saved = platform::Pasteboard::setClipboardBridge(std::make_unique<platform::QtClipboardBridge>());
    }
    void TearDown() override { platform::Pasteboard::setClipboardBridge(std::move(m_saved)); }

    // This test program started again as another client of the display (see ClipboardPeer below).
    static void startPeer(QProcess& peer, const std::string& mode)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kPeerMode, QString::fromStdString(mode));
        peer.setProcessEnvironment(environment);
        peer.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=ClipboardPeer.*")});
    }
    // The peer's answer line ("PEER:..."), while our own events keep being delivered: the peer
    // reads our clipboard through the display, which asks us for the bytes.
    // The event loop keeps running while a peer ends: it may still ask us for what the clipboard holds,
    // and a peer built with the sanitizers ends slowly on a loaded machine.
    static bool peerEnded(QProcess& peer)
    {
        return windowtest::processEventsUntil([&] { return peer.state() == QProcess::NotRunning; }, 60000);
    }

    static std::string peerAnswer(QProcess& peer)
    {
        std::string output;
        windowtest::processEventsUntil(
            [&]
            {
                peer.waitForReadyRead(1);
                output += peer.readAllStandardOutput().toStdString();
                return output.find("PEER:") != std::string::npos &&
                       output.find('\n', output.find("PEER:")) != std::string::npos;
            },
            // A peer built with the sanitizers starts slowly on a loaded machine.
            30000);
        const size_t start = output.find("PEER:");
        if (start == std::string::npos)
            return "(no answer)";
        return output.substr(start + 5, output.find('\n', start) - start - 5);
    }
    static bool onDisplay() { return QGuiApplication::platformName() == QStringLiteral("xcb"); }

    std::unique_ptr<platform::ClipboardBridge> m_saved;
};

TEST_F(QtClipboardTest, ACustomTypeRoundTripsBetweenTwoPasteboardsThroughTheSystemClipboard)
{
    const Bytes bytes{0, 1, 2, 255};
    platform::Pasteboard writer;
    platform::Pasteboard reader;
    writer.declareTypes({"KorvantaData"});
    ASSERT_TRUE(writer.setData("KorvantaData", bytes));
    const QMimeData* system = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->data(QStringLiteral("application/x-korvanta-KorvantaData")),
              QByteArray("\0\1\2\xff", 4));
    EXPECT_EQ(reader.types(), (std::vector<std::string>{"KorvantaData"}));
    EXPECT_EQ(reader.dataForType("KorvantaData"), bytes);
    EXPECT_EQ(reader.changeCount(), writer.changeCount());
    // What the display tells of our own writes later is no change by another program.
    const long ours = writer.changeCount();
    windowtest::processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(reader.changeCount(), ours);
    EXPECT_TRUE(writer.setData("KorvantaData", {3}));
    EXPECT_EQ(reader.dataForType("KorvantaData"), (Bytes{3}));
}

TEST_F(QtClipboardTest, TextWrittenIsPlainTextToEveryone)
{
    const std::string text = "h\xc3\xa9llo";
    platform::Pasteboard::general().declareTypes({platform::Pasteboard::kTypeString});
    platform::Pasteboard::general().setData(platform::Pasteboard::kTypeString,
                                            Bytes(text.begin(), text.end()));
    QClipboard* clipboard = QGuiApplication::clipboard();
    EXPECT_EQ(clipboard->text(), QString::fromUtf8(text.c_str()));
    EXPECT_EQ(clipboard->mimeData()->data(QStringLiteral("text/plain")).toStdString(), text);
}

TEST_F(QtClipboardTest, AWriterOtherThanThePasteboardReplacesOurContents)
{
    platform::Pasteboard board;
    board.declareTypes({"KorvantaData"});
    board.setData("KorvantaData", {7});
    const long ours = board.changeCount();
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    EXPECT_EQ(board.changeCount(), ours + 1);
    EXPECT_FALSE(board.hasType("KorvantaData"));
    EXPECT_FALSE(board.dataForType("KorvantaData").has_value());
    EXPECT_EQ(board.dataForType(platform::Pasteboard::kTypeString), (Bytes{'x'}));
    EXPECT_FALSE(board.setData("KorvantaData", {8}));
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(board.changeCount(), ours + 2);
    EXPECT_TRUE(board.types().empty());
    EXPECT_FALSE(board.dataForType(platform::Pasteboard::kTypeString).has_value());
    EXPECT_FALSE(board.canReadImage());
}

TEST_F(QtClipboardTest, AnotherProgramReadsOurTypeAndOwnsItsTextUntilItGoesAway)
{
    if (!onDisplay())
        GTEST_SKIP() << "another program shares the clipboard only through a display";
    platform::Pasteboard board;
    board.declareTypes({"KorvantaData", platform::Pasteboard::kTypeString});
    board.setData("KorvantaData", {7, 8, 255});
    board.setData(platform::Pasteboard::kTypeString, {'o', 'k'});
    {
        QProcess reader;
        startPeer(reader, "read");
        EXPECT_EQ(peerAnswer(reader), "KorvantaData=0708ff public.utf8-plain-text=6f6b");
        ASSERT_TRUE(peerEnded(reader));
        EXPECT_EQ(reader.exitCode(), 0);
    }
    const long ours = board.changeCount();
    QProcess owner;
    startPeer(owner, "own");
    EXPECT_EQ(peerAnswer(owner), "owning");
    ASSERT_TRUE(windowtest::processEventsUntil([&] { return board.changeCount() > ours; }));
    EXPECT_EQ(board.types(), (std::vector<std::string>{platform::Pasteboard::kTypeString}));
    EXPECT_EQ(board.dataForType(platform::Pasteboard::kTypeString), (Bytes{'p', 'e', 'e', 'r'}));
    EXPECT_FALSE(board.dataForType("KorvantaData").has_value());
    // The owner quits: the clipboard is empty, and nothing answers for what it held.
    const long theirs = board.changeCount();
    owner.closeWriteChannel();
    ASSERT_TRUE(peerEnded(owner));
    EXPECT_EQ(owner.exitCode(), 0);
    ASSERT_TRUE(windowtest::processEventsUntil([&] { return board.changeCount() > theirs; }));
    EXPECT_TRUE(board.types().empty());
    EXPECT_FALSE(board.dataForType(platform::Pasteboard::kTypeString).has_value());
    EXPECT_FALSE(board.canReadImage());
}

std::string Hex(const Bytes& bytes)
{
    std::string text;
    char digits[3];
    for (unsigned char byte : bytes)
    {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

// Not a test of its own: the program started again by the tests above, as another client of the
// display. "read" prints what the clipboard holds; "own" puts text on it and holds it until its
// input closes.
TEST(ClipboardPeer, ActsAsAnotherProgramWhenAsked)
{
    const char* mode = std::getenv(kPeerMode);
    if (mode == nullptr)
        GTEST_SKIP() << "run by the clipboard tests as another program";
    platform::Pasteboard board; // over the system clipboard, as the backend installed it
    if (std::string(mode) == "read")
    {
        std::vector<std::string> types = board.types();
        std::sort(types.begin(), types.end());
        std::string answer;
        for (const std::string& type : types)
            answer +=
                (answer.empty() ? "" : " ") + type + "=" + Hex(board.dataForType(type).value_or(Bytes{}));
        std::printf("PEER:%s\n", answer.c_str());
    }
    else
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("peer"));
        std::printf("PEER:owning\n");
        std::fflush(stdout);
        // Answers the display's requests for the text until the tests close our input.
        pollfd input{STDIN_FILENO, POLLIN, 0};
        char buffer[64];
        while (true)
        {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (poll(&input, 1, 10) > 0 && read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                break;
        }
    }
    std::fflush(stdout);
}

} // namespace
