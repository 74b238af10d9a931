// CKorvantaPage: the base of the model's scenes (pages): a named, described entity of the model's page
// list that can be activated, can supply the transition towards it, shows itself as a tab and can
// listen to the model's database events. The concrete scene, CViewPage, adds the stored view state.
// The class owns the scene notifications "Page Notification" and "Activate Page".
#pragma once

#include "foundation/CString.h"
#include "model/entity/dbtalker.h"
#include "model/entity/drawlayer.h"
#include "model/entity/entityinherit.h"

class CPageList;
class CPageTransition;
class ISketchView;

// The text of a tab.
class ITabInfo
{
public:
    virtual ~ITabInfo() = default;
    // Both answer text the page holds, valid until the page changes.
    virtual LPCTSTR GetTabLabel() = 0;
    virtual LPCTSTR GetTabDescription() = 0;
};

// Events of "Page Notification".
enum
{
    kPageInserted = 0,
    kPageRemoved = 1,
    kPageMoved = 2,
    kPageSelected = 3,
    kPageChanged = 4,
    kPagesRemovingAll = 5,
    kPageShown = 6,
    kPageShowing = 7
};

// The payload of "Page Notification"; valid during delivery only.
struct PageNotificationData
{
    int event;
    class CKorvantaPage* pPage;
};

class CKorvantaPage : public CEntityInherit<CEntity, CKorvantaPage, KVR_KorvantaPage>,
                      public CDBListener,
                      public ITabInfo
{
    DECLARE_SERIAL(CKorvantaPage)
    friend CEntityInherit;

public:
    CKorvantaPage();
    CKorvantaPage(LPCTSTR lpszName, LPCTSTR lpszDescription);
    // Not a listener, whatever the source is.
    CKorvantaPage(const CKorvantaPage& other);
    CKorvantaPage& operator=(const CKorvantaPage&) = delete;
    // Leaves the listeners of its model's undo manager when it was one.
    ~CKorvantaPage() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;
    CKorvantaModel* GetModel() const override { return m_pModel; }

    // Posts "Activate Page" with the page.
    virtual void Activate();
    // The animated change of view towards this page; null for none. The caller owns it.
    KV_DRAW_LAYER virtual CPageTransition* CreateTransition(ISketchView* pView, CKorvantaPage* pLeaving);
    virtual bool IsIncludedInAnimation() const { return true; }
    void OnEntityErased(CEntity* pEntity) override {}
    void OnModelEvent(CKorvantaModel* pModel) override {}
    LPCTSTR GetTabLabel() override;
    // The description, or the name while the description is empty.
    LPCTSTR GetTabDescription() override;
    virtual bool ListensToModel() const { return false; }

    // A page that listens to the model joins the listeners of the model's undo manager.
    void SetModel(CKorvantaModel* pModel);
    const CString& GetName() const { return m_name; }
    const CString& GetDescription() const { return m_description; }
    // Each records the change and answers true, or answers false when the text is the same.
    bool SetName(LPCTSTR lpszName);
    bool SetDescription(LPCTSTR lpszDescription);

    // The parent when it is a page list, else the model's page list; null for a null page.
    static CPageList* GetPageList(const CKorvantaPage* pPage);
    // The position in the model's page list; -1 for a null page or one without model.
    static int GetIndex(const CKorvantaPage* pPage);
    static void SelectPage(CKorvantaPage* pPage);
    // "Page Notification" unless page notifications are suppressed.
    static void PostNotification(CKorvantaPage* pPage, int event);
    // Switches "Page Notification" off (true) or on for the whole process; answers the previous state.
    static bool SuppressNotifications(bool bSuppress);
    static bool AreNotificationsSuppressed() { return s_bSuppressNotifications; }

private:
    void SwapOwn(CKorvantaPage& other);
    void SwapMismatched();

    bool SetText(CString& text, LPCTSTR lpszText);

    CString m_name;
    CString m_description;
    CKorvantaModel* m_pModel;
    bool m_bListening;

    static bool s_bSuppressNotifications;
};
