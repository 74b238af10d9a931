// An accessory view of ours shown inside a Qt dialog (the print panel's options, the save panel's
// file version): a borderless window of ours holds the view, and that window's content widget moves
// into the dialog's holder while the accessory lives, so the view draws and takes input as in any
// window.
#pragma once

#include <QPointer>
#include <memory>

#include "platform/base/geometry.h"

class QWidget;

namespace platform
{

class View;
class Window;

class EmbeddedAccessory
{
public:
    // A view that already lives in another view stays there: only a free accessory moves in.
    EmbeddedAccessory(View* accessory, QWidget* holder);
    // The view goes back to where it was, free again.
    ~EmbeddedAccessory();
    EmbeddedAccessory(const EmbeddedAccessory&) = delete;
    EmbeddedAccessory& operator=(const EmbeddedAccessory&) = delete;

private:
    View* m_pAccessory;
    Point m_oldOrigin;
    std::unique_ptr<Window> m_host;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_oldParent;
};

} // namespace platform
