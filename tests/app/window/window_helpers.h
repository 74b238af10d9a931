// What the window tests do and look at as a user would: the program's loops run until it is idle, a
// window given the keyboard, keys and clicks as the window system delivers them, and the document,
// window, message box and file bytes a step leaves.
#pragma once

#include <QtCore/QPoint>
#include <QtCore/Qt>

#include <filesystem>
#include <string>
#include <vector>

class KorvantaDocument;
class QAction;
class QMenu;
class QMessageBox;
class QString;
class QWidget;

// Runs Qt's events and the program's run loop, the given number of turns each, until both are idle.
void Settle(int turns = 5);
// The window takes the keyboard as a click on it would give it; false for no window or a refusal.
bool Active(QWidget* pWindow);
// A key as the window system delivers it, on the next turn of the loop: what it starts may run a modal
// dialog, whose loop runs the script's next steps.
void Key(QWidget* pWindow, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A left click at the point of the widget, through its window.
void Click(QWidget* pWidget, QPoint at);
// Clicks the menu's title in the window's bar and waits for its menu to show; null when the bar has no
// such title or its menu does not open.
QMenu* OpenBarMenu(QWidget* pWindow, const QString& menu);
// The item of the menu with that text (its shortcut aside), null for none.
QAction* MenuItem(QMenu* pMenu, const QString& item);
// Clicks the menu's title in the window's bar, then the item in the menu that opens; false, the menu
// closed again, where the item is missing or disabled.
bool ChooseMenuItem(QWidget* pWindow, const QString& menu, const QString& item);
// The open document of the file, or for an empty path the untitled one; null for none.
KorvantaDocument* DocumentOf(const std::filesystem::path& path);
// The document's model window while it shows, null otherwise.
QWidget* WidgetOf(KorvantaDocument* pDocument);
// The message box showing, null for none.
QMessageBox* ShownBox();
// The bytes of a file, empty for a file that cannot be read.
std::string Bytes(const std::filesystem::path& path);
// The red, green and blue of a pixel of an RGBA picture of the width.
std::vector<int> PixelAt(const std::vector<unsigned char>& rgba, int width, int x, int row);
