// MoveAxesController: the panel that moves and turns the model's drawing axes by typed offsets (along
// the axes' own directions) and angles (about the axes' own x, y and z, in that order). Each command
// makes a new panel, which lives until its window closes.
#pragma once

#include <memory>

#include "platform/application/document.h"
#include "platform/views/view.h"
#include "platform/views/window.h"

namespace platform
{
class TextField;
} // namespace platform

class MoveAxesController : public platform::WindowController,
                           public platform::Object,
                           public platform::WindowDelegate,
                           public std::enable_shared_from_this<MoveAxesController>
{
public:
    static const char* const kNibName; // "MoveAxesPanel", also the window's frame autosave name

    // Registers the panel's nib; done as the program starts.
    static void registerNib();

    MoveAxesController();
    ~MoveAxesController() override;

    // Shows the window; the panel keeps itself alive until the window closes.
    void showWindow(void* sender);
    // Moves and turns the active model's axes as one undo step, then closes the window; all values
    // near zero only close it, and without a model or axes nothing happens.
    void onMoveAxes(void* sender);
    void windowWillClose(platform::Window& window) override;
    platform::Responder* delegateResponder() override { return this; }
    const platform::ActionTable* actionTable() const override;

    platform::Window* window() const { return m_window.get(); }
    platform::TextField* moveField(int axis) const { return m_pMoveFields[axis]; }
    platform::TextField* rotateField(int axis) const { return m_pRotateFields[axis]; }

    // The nib connects the outlets: x, y and z fields of the offsets and of the angles.
    void setOutlets(std::unique_ptr<platform::Window> window, platform::TextField* const moveFields[3],
                    platform::TextField* const rotateFields[3]);

private:
    std::unique_ptr<platform::Window> m_window;
    platform::TextField* m_pMoveFields[3] = {nullptr, nullptr, nullptr};
    platform::TextField* m_pRotateFields[3] = {nullptr, nullptr, nullptr};
    std::shared_ptr<MoveAxesController> m_self;
};
