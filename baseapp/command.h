// Commands: reference-counted actions registered under a numeric id, so that a menu item needs to
// carry only the id (its tag) and the action "invokeCommand:". Menus are built through the
// platform-neutral CKorvantaMenu; CKorvantaMenuMac puts the items into a platform menu.
#pragma once

#include <memory>

#include "macwin/CString.h"
#include "macwin/wintypes.h"

namespace platform
{
class Menu;
}

class CCommand
{
public:
    // A new id: the last released one, else the next from 50000 on. One reference.
    CCommand();
    // Under a given id; a command registered there before is kept aside, not deleted.
    explicit CCommand(int id);
    CCommand(const CCommand&) = delete;
    CCommand& operator=(const CCommand&) = delete;

    virtual UINT AddRef();
    // Deletes the command at 0; a count already 0 answers 0 and does nothing.
    virtual UINT Release();
    virtual void Invoke() {}
    // Bit value 1 disabled, 8 checked, as last put into a menu.
    virtual UINT GetMenuFlags() { return m_menuFlags; }
    virtual UINT GetState() { return GetMenuFlags(); }

    int GetId() const { return m_id; }
    void SetMenuFlags(UINT flags) { m_menuFlags = flags; }

protected:
    virtual ~CCommand();

private:
    int32_t m_id;
    uint32_t m_menuFlags;
    uint32_t m_refCount;
};

// A command that calls a plain function.
class CCommandFunction : public CCommand
{
public:
    using Function = void (*)();
    explicit CCommandFunction(Function pfn) : m_pfn(pfn) {}
    void Invoke() override;

private:
    Function m_pfn;
};

// The registered command with a reference added; null for an unknown id.
CCommand* AddRefCommandById(int id);
// Releases the caller's reference (now, or later with bDefer); a command released to 0 gives its id
// back for reuse.
void ReleaseCommandById(int id, bool bDefer);
void ReleasePendingCommands();
// Invokes the command; an unknown id is reported.
void InvokeCommandById(int id);

// Menu item flags.
enum
{
    kMenuItemDisabled = 1,
    kMenuItemChecked = 8,
};

class CKorvantaMenu
{
public:
    virtual ~CKorvantaMenu() = default;

    // The extra value (a tool id) is not used by the platform menu.
    virtual void InsertItem(LPCTSTR text, CCommand* pCommand, UINT flags, UINT extra) {}
    virtual void AddItem(UINT stringId, CCommand* pCommand, UINT flags, UINT extra);
    virtual void AddSeparator() {}
    virtual CKorvantaMenu* AddSubMenu(LPCTSTR text) { return nullptr; }
    virtual CKorvantaMenu* AddSubMenu(UINT stringId);
    virtual bool TrackPopupMenu(int x, int y, void* pView) { return false; }

    // A new command for the function, its one reference handed to the item.
    void AddFunctionItem(LPCTSTR text, CCommandFunction::Function pfn, UINT flags, UINT extra);
    void AddFunctionItem(UINT stringId, CCommandFunction::Function pfn, UINT flags, UINT extra);
};

// The platform menu behind a CKorvantaMenu; the wrapper holds it while it lives.
class CKorvantaMenuMac : public CKorvantaMenu
{
public:
    explicit CKorvantaMenuMac(std::shared_ptr<platform::Menu> menu);
    ~CKorvantaMenuMac() override;

    void InsertItem(LPCTSTR text, CCommand* pCommand, UINT flags, UINT extra) override;
    void AddSeparator() override;
    CKorvantaMenu* AddSubMenu(LPCTSTR text) override;
    using CKorvantaMenu::AddSubMenu;

    const std::shared_ptr<platform::Menu>& GetMenu() const { return m_menu; }
    // A wrapper of the main menu's submenu with that tag: 1 to 8, or 100 (plug-ins, made when missing);
    // other tags are logged and taken as 100. Null for a missing submenu of tags 1 to 8.
    static CKorvantaMenuMac* GetMainMenuSubmenu(int tag);

private:
    int InsertionIndex() const;

    std::shared_ptr<platform::Menu> m_menu;
};

// A new empty menu; only menu id 0 is known (another is reported, and the menu made all the same).
CKorvantaMenu* CreateMenu(UINT menuId);
