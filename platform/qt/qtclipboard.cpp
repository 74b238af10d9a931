/*
 * Carries pasteboard items to and from the system clipboard as bytes keyed by MIME type, and keeps
 * a change count that rises with the bridge's own writes and with changes signalled from
 * elsewhere. The clipboard is looked up afresh on each call, so calls made without an application
 * object fail or come back empty.
 */
#include "platform/qt/qtclipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform
{

namespace
{

QClipboard* SystemClipboard()
{
    // The application object may be gone at exit, and the clipboard with it.
    return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

QtClipboardBridge::QtClipboardBridge() : m_receiver(std::make_unique<QObject>())
{
    // The connection is tried only here: a bridge built before the application object would count
    // its own writes alone.
    if (QClipboard* clipboard = SystemClipboard())
        QObject::connect(clipboard, &QClipboard::changed, m_receiver.get(),
                         [this](QClipboard::Mode mode)
                         {
                             // Our own writes are counted by write(); this counts everyone else's.
                             if (mode == QClipboard::Clipboard && !m_bWriting)
                                 ++m_count;
                         });
}

QtClipboardBridge::~QtClipboardBridge() = default;

bool QtClipboardBridge::write(const std::map<std::string, std::vector<unsigned char>>& items)
{
    QClipboard* clipboard = SystemClipboard();
    if (clipboard == nullptr)
        return false;
    // A change signalled during the calls below is skipped, so one write moves the count from 4 to
    // 5, not 6.
    m_bWriting = true;
    // An empty map clears the clipboard, and still counts as a successful write.
    if (items.empty())
    {
        clipboard->clear(QClipboard::Clipboard);
    }
    else
    {
        auto* data = new QMimeData; // the clipboard takes it
        for (const auto& [mime, bytes] : items)
            data->setData(QString::fromStdString(mime),
                          QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
        clipboard->setMimeData(data, QClipboard::Clipboard);
    }
    m_bWriting = false;
    ++m_count;
    return true;
}

std::optional<std::vector<unsigned char>> QtClipboardBridge::read(const std::string& mimeType)
{
    QClipboard* clipboard = SystemClipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    const QString format = QString::fromStdString(mimeType);
    if (data == nullptr || !data->hasFormat(format))
        return std::nullopt;
    // An owner that went away, or that never answers, gives empty bytes: no data.
    const QByteArray bytes = data->data(format);
    // A format stored with zero bytes therefore reads back as absent, even if mimeTypes() lists
    // it.
    if (bytes.isEmpty())
        return std::nullopt;
    // Copied out, because the clipboard owns the mime data and may replace it later.
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

std::vector<std::string> QtClipboardBridge::mimeTypes()
{
    QClipboard* clipboard = SystemClipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    std::vector<std::string> result;
    if (data == nullptr)
        return result;
    for (const QString& format : data->formats())
        result.push_back(format.toStdString());
    return result;
}

void installQtClipboard()
{
    Pasteboard::setClipboardBridge(std::make_unique<QtClipboardBridge>());
}

} // namespace platform
