// Commands: reference-counted actions registered under a numeric id, so that a menu item needs to
// carry only the id (its tag) and the action "invokeCommand:". Menus are built through the
// platform-neutral CKorvantaMenu; CKorvantaMenuMac puts the items into a platform menu.
#pragma once

#include <memory>

#include "foundation/CString.h"
#include "foundation/datatypes.h"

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

// A command that calls a member function of an object it does not own (the edit document).
template <class T> class CCommandMethod : public CCommand
{
public:
    using Method = void (T::*)();
    CCommandMethod(T* pObject, Method pfn) : m_pObject(pObject), m_pfn(pfn) {}
    void Invoke() override
    {
        if (m_pObject != nullptr && m_pfn != nullptr)
            (m_pObject->*m_pfn)();
    }

private:
    T* m_pObject;
    Method m_pfn;
};

// A command with the texts and images a menu or toolbar shows for it. Its texts come from the
// string resource of its id: "prompt\ntip", or one text for all three.
class CKorvantaCommand : public CCommand
{
public:
    explicit CKorvantaCommand(int id);

    virtual CString GetMenuText() { return m_menuText; }
    virtual void SetMenuText(LPCTSTR text) { m_menuText = text; }
    // The tool tip, else the status text.
    virtual CString GetToolTip();
    virtual void SetToolTip(LPCTSTR text) { m_toolTip = text; }
    // The status text, else the tool tip.
    virtual CString GetStatusText();
    virtual void SetStatusText(LPCTSTR text) { m_statusText = text; }
    virtual CString GetSmallIcon() { return m_smallIcon; }
    virtual void SetSmallIcon(LPCTSTR name) { m_smallIcon = name; }
    virtual CString GetLargeIcon() { return m_largeIcon; }
    virtual void SetLargeIcon(LPCTSTR name) { m_largeIcon = name; }

protected:
    void LoadStrings();

private:
    CString m_menuText;
    CString m_toolTip;
    CString m_statusText;
    CString m_smallIcon;
    CString m_largeIcon;
};

// A command of the built-in command table, copying the record of its id.
class CBuiltinCommand : public CKorvantaCommand
{
public:
    // The registered built-in command of the id with a reference added; else, with bCreate, a new one
    // when the table holds a record of that very id; else null. The caller owns one reference.
    static CBuiltinCommand* GetOrCreate(UINT id, bool bCreate);

    virtual UINT GetValue1() { return m_value1; }
    virtual UINT GetValue2() { return m_value2; }
    // The image type, the small and the large image names.
    virtual CString GetImage1() { return m_image1; }
    virtual CString GetImage3() { return m_image3; }
    virtual CString GetImage2() { return m_image2; }
    // The selector the table gives the record's id.
    virtual CString GetName();
    // Disabled without a document, checked while the active tool has the command's id.
    UINT GetState() override;

private:
    explicit CBuiltinCommand(UINT id);

    UINT m_tableId;
    UINT m_value1;
    UINT m_value2;
    CString m_image1;
    CString m_image2;
    CString m_image3;
};

// The registered command with a reference added; null for an unknown id.
CCommand* AddRefCommandById(int id);
// Releases the caller's reference (now, or later with bDefer); a command released to 0 gives its id
// back for reuse.
void ReleaseCommandById(int id, bool bDefer);
void ReleasePendingCommands();
// Gives back the references the menu's command items hold, last item first, as the menu goes away (the
// view's registration makes this the platform menus' deallocation hook).
void ReleaseMenuCommands(platform::Menu& menu);
// Invokes the command; an unknown id is reported.
void InvokeCommandById(int id);

// The registered command with a reference added; null for an unknown id.
CCommand* FindCommand(int id);
// Invokes the command and notes its id as the last executed; an unknown id is reported and runs
// nothing.
void ExecuteCommand(int id);
// 0 until a command ran.
int GetLastExecutedCommand();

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
    // Shown at the pointer by the controller of the view; false when the view has none.
    bool TrackPopupMenu(int x, int y, void* pView) override;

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

// Menus rebuilt each time they show: the wrappers made for them are kept until the next rebuild.
void AddDynamicMenu(CKorvantaMenu* pMenu);
// Deletes every kept wrapper and empties the list.
void ReleaseDynamicMenus();
int GetDynamicMenuCount();
