/*
 * Drives the panel that lists a model's screen images, with its buttons, context menu and picture
 * saving. The rows are cached wrappers around the manager's images in reverse drawing order; they
 * are compared with the manager before use and rebuilt when they differ. Notifications from three
 * centres lead to the same few refresh methods, and the constructor, expanding and collapsing
 * switch them on and off. Actions change the manager first, then mark the document edited and
 * rebuild the list. Saving a picture runs in a separate controller that keeps itself alive while
 * its sheet is open.
 */
#include "app/inspectors/watermarkscontroller.h"

#include <filesystem>

#include "app/actions/applicationnotifications.h"
#include "app/actions/applicationselectors.h"
#include "app/documents/appservices.h"
#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/inspectors/screenimagewizard.h"
#include "app/inspectors/watermarkeditops.h"
#include "app/modelview/documentwindowcontroller.h"
#include "appkit/inspectormanager.h"
#include "appkit/nib.h"
#include "foundation/filepath.h"
#include "foundation/msgbox.h"
#include "foundation/notificationcenter.h"
#include "model/materials/dib.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/styles/watermark.h"
#include "model/styles/watermarkmanager.h"
#include "model/undo/undomanager.h"
#include "platform/application/filepanel.h"
#include "platform/application/sound.h"
#include "platform/base/log.h"
#include "platform/base/notifications.h"
#include "platform/base/pathtext.h"
#include "platform/menus/menu.h"
#include "platform/views/button.h"
#include "platform/views/popupbutton.h"
#include "platform/views/segmentedcontrol.h"
#include "view/document/basedoc.h"
#include "view/document/kvrnotificationcenter.h"
#include "view/viewnotifications.h"

namespace
{

CString ScreenImagesString(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

const std::vector<std::string>& ScreenImageFileTypes()
{
    static const std::vector<std::string> types = {"png", "jpg", "jpeg", "tif", "tiff", "bmp", "gif"};
    return types;
}

MacWatermarkRef RowOf(const std::any& object)
{
    // The pointer form of any_cast gives null for an object of another type instead of throwing,
    // so a foreign object becomes a null row.
    const auto* pRow = std::any_cast<MacWatermarkRef>(&object);
    return pRow != nullptr ? *pRow : nullptr;
}

// The popup's formats in their order: title, extension, image format code.
struct PictureFormat
{
    const char* title;
    const char* extension;
    unsigned code;
};
// The popup is filled from this table and doImageSaveAs uses the selected index to look up the
// extension here, so position links the two: item 1 gives ".tif", whatever its code. Titles must
// also equal the strings of extensionFromType, or the present format is not preselected.
constexpr PictureFormat kPictureFormats[] = {
    {"jpg", ".jpg", 1},
    {"tif", ".tif", 3},
    {"bmp", ".bmp", 2},
    {"png", ".png", 4},
};

} // namespace

// ---------------------------------------------------------------------------- rows

std::optional<CString> MacWatermark::name() const
{
    if (m_pWatermark != nullptr)
        return m_pWatermark->GetName();
    if (m_bDivider)
        return ScreenImagesString(kScreenImageDividerText);
    // Reached by a row whose image setIsActive has dropped: it is neither image nor divider and
    // has no name.
    return std::nullopt;
}

void MacWatermark::setName(const CString& name)
{
    if (m_pWatermark != nullptr)
        m_pWatermark->SetName(name);
}

std::vector<unsigned char> MacWatermark::thumbnail() const
{
    return m_pWatermark != nullptr ? screenimage::ImageData(*m_pWatermark) : std::vector<unsigned char>();
}

bool MacWatermark::isActive() const
{
    // Asks the manager anew instead of keeping a flag, so the answer also follows changes made
    // elsewhere.
    return m_pWatermark != nullptr && m_pManager != nullptr && m_pManager->Contains(m_pWatermark);
}

namespace
{

// The panel's changes are not undoable, yet the model file stores the screen images, their order and
// their settings: each change marks the document edited, so that closing it asks.
void NoteScreenImagesChanged()
{
    if (KorvantaDocument* pDocument = FindKorvantaDocumentForModel(nullptr))
        pDocument->updateChangeCount(platform::kChangeDone);
}

} // namespace

// Puts the row's image into its manager or takes it out. The notification makes the panel rebuild
// its rows, so a caller that handles several rows passes false for notify and refreshes once at
// the end. Dividers and rows already emptied are ignored.
void MacWatermark::setIsActive(bool active, bool notify)
{
    if (m_pWatermark == nullptr || m_pManager == nullptr)
        return;
    // Whoever hears the notification may drop the rows, this one with them.
    const MacWatermarkRef keep = weak_from_this().lock();
    // The list's switch is not undoable, like the rest of the panel: recorded with no operation open,
    // a screen image erased by its removal would be neither kept for undo nor freed.
    CUndoSuspend suspend;
    if (active)
    {
        m_pManager->AddWatermark(m_pWatermark);
    }
    else
    {
        m_pManager->RemoveWatermark(m_pWatermark);
        // The manager's reference may have been the last: the screen image may be gone.
        if (!m_pManager->Contains(m_pWatermark))
            m_pWatermark = nullptr;
    }
    NoteScreenImagesChanged();
    if (notify)
        platform::NotificationCenter::defaultCenter().postNotificationName(
            notification::kWatermarkListChanged, this,
            {{"value", std::any(active)}, {"action", std::any(std::string("isActive"))}});
    InvalidateActiveView();
}

std::any SingleSelectionArrayTransformer::transformedValue(const std::any& value) const
{
    // A value that is no array counts as no single selection: one selected object gives true;
    // none, two or a wrong type give false.
    const auto* pArray = std::any_cast<std::vector<std::any>>(&value);
    return std::any(pArray != nullptr && pArray->size() == 1);
}

// ---------------------------------------------------------------------------- saving a picture

WatermarkImageUIController::WatermarkImageUIController() = default;
WatermarkImageUIController::~WatermarkImageUIController() = default;

// Turns an image format code into the popup title to preselect. Code 5 gives "gif", which the
// popup does not offer, so imageSaveAs then selects nothing itself; an unknown code gives an empty
// string with the same effect.
std::string WatermarkImageUIController::extensionFromType(unsigned type)
{
    switch (type)
    {
    case 1:
        return "jpg";
    case 2:
        return "bmp";
    case 3:
        return "tif";
    case 4:
        return "png";
    case 5:
        return "gif";
    default:
        return std::string();
    }
}

// Opens a save sheet and returns while it may still be open; the rest happens in doImageSaveAs
// when the sheet reports its result. The controller must be owned by a shared_ptr, since
// shared_from_this is called below.
void WatermarkImageUIController::imageSaveAs(CWatermark* pWatermark, platform::Window* pAskingWindow)
{
    if (pWatermark == nullptr)
        return;
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    KorvantaDocument* pDocument = pModel != nullptr ? FindKorvantaDocumentForModel(pModel) : nullptr;
    DocumentWindowController* pController =
        pDocument != nullptr ? pDocument->firstWindowController() : nullptr;
    platform::Window* pWindow = pController != nullptr ? pController->window() : nullptr;
    // Asked from a panel kept above the model's window, the sheet goes on the panel: on the model's
    // window the panels would cover it.
    if (pWindow != nullptr && pAskingWindow != nullptr && pAskingWindow->isVisible())
        pWindow = pAskingWindow;
    // The asking panel replaces the model's window but does not stand in for a missing one:
    // without a document window there is no sheet.
    if (pWindow == nullptr)
    {
        platform::logLine("Could not find controller in imageSaveAs\n");
        return;
    }
    m_panel = std::make_unique<platform::SavePanel>();
    const std::filesystem::path file = PathFromCString(pWatermark->GetFileName());
    // The name is proposed without its extension because doImageSaveAs appends the one chosen in
    // the popup: "logo.png" is proposed as "logo" and becomes "logo.tif" if tif is selected.
    const platform::String proposed = platform::pathString(file.stem());
    // Loading with this object as owner runs BuildExporterController, which sets the view and the
    // popup. They are kept, so another save on the same controller does not load again. A failed
    // load is logged and the save goes on without a choice of format.
    if (!m_accessoryView && !appkit::loadNibNamed("ExporterController", *this))
        platform::logLine("Cannot load NIB file ExporterController\n");
    if (m_accessoryView)
    {
        if (m_pFormatPopup == nullptr)
            return;
        // The popup may still hold the items of an earlier save; without this they would appear
        // twice and the indices would no longer match the table.
        m_pFormatPopup->removeAllItems();
        for (const PictureFormat& format : kPictureFormats)
            m_pFormatPopup->addItemWithTitle(platform::String::fromUTF8(format.title));
        CDib* pDib = pWatermark->GetDib();
        // Preselects the format the picture has now: code 3 gives "tif", which is the second item.
        const std::string title = pDib != nullptr ? extensionFromType(pDib->GetImageFormat()) : std::string();
        if (!title.empty() && m_pFormatPopup->indexOfItemWithTitle(platform::String::fromUTF8(title)) >= 0)
            m_pFormatPopup->selectItemWithTitle(platform::String::fromUTF8(title));
    }
    m_watermarkName = pWatermark->GetName().ToUTF8();
    // The sheet's handler holds a bare pointer to this controller, and the caller's shared_ptr may
    // be gone once this method returns. This reference to itself keeps the controller alive until
    // doImageSaveAs takes it away.
    m_self = shared_from_this();
    // The image is captured as a bare pointer without a reference, so the handler must ask the
    // manager about it before following it.
    m_panel->beginSheetForDirectory(GetDefaultFolder("Images"), proposed, pWindow,
                                    [this, pWatermark](int code) { doImageSaveAs(code, pWatermark); });
}

void WatermarkImageUIController::doImageSaveAs(int returnCode, CWatermark* pWatermark)
{
    // The controller lives until the end of this call.
    const std::shared_ptr<WatermarkImageUIController> keep = std::move(m_self);
    // The self-reference has been moved out by now, so cancelling releases the controller just as
    // saving does.
    if (returnCode != platform::kOKButton || !m_panel)
        return;
    std::filesystem::path path = m_panel->filename();
    if (m_pFormatPopup != nullptr)
    {
        const int index = m_pFormatPopup->indexOfSelectedItem();
        // Appends to the name as text, with no separator: "logo" becomes "logo.bmp" for item 2.
        // With nothing selected the index is negative and the name stays as entered.
        if (index >= 0 && index < static_cast<int>(std::size(kPictureFormats)))
            path += kPictureFormats[index].extension;
    }
    // The screen image may have left the model while the sheet was open.
    CWatermarkManager* pManager = GetActiveWatermarkManager();
    const bool bStillThere = pManager != nullptr && pManager->Contains(pWatermark);
    // The order of the tests matters: the image is followed only after the manager has confirmed
    // it still holds that pointer.
    if (bStillThere && pWatermark->GetDib() != nullptr)
        pWatermark->GetDib()->SaveToFile(CStringFromPath(path));
    // The folder is remembered for the next save even if the image had gone and nothing was
    // written.
    SetDefaultFolder("Images", path.parent_path());
}

// ---------------------------------------------------------------------------- the panel

// Hears the notifications of both centres for the panel.
class WatermarksController::Observer : public platform::Responder, public IObserver
{
public:
    explicit Observer(WatermarksController& panel) : m_panel(panel) {}
    // The KVR centre is given selectors instead of functions, and this table says which method
    // each one runs. A selector registered for this observer needs an entry here. Three of them
    // refresh the controls; a style change rebuilds the rows.
    const platform::ActionTable* actionTable() const override
    {
        static const platform::ActionTable table = {
            {selector::kOnResynchUI, platform::Action<&Observer::updateControls>},
            {selector::kOnPage, platform::Action<&Observer::updateControls>},
            {selector::kOnViewRefresh, platform::Action<&Observer::updateControls>},
            {selector::kOnStyleChanged, platform::Action<&Observer::updateWatermarkList>},
        };
        return &table;
    }
    // A screen image erased behind the panel's back must not stay in a row.
    void OnNotify(const char*, void* data) override
    {
        // The data can be read as this type because the observer joins that centre for the
        // watermark notification alone. Other codes, such as those the panel posts itself after an
        // add, an edit or a move, cause no rebuild.
        const auto* pData = static_cast<const WatermarkNotificationData*>(data);
        if (pData != nullptr && pData->code == kWatermarkErased)
            m_panel.updateWatermarkList();
    }

private:
    void updateControls() { m_panel.updateControls(); }
    void updateWatermarkList() { m_panel.updateWatermarkList(); }

    // A plain reference is enough: the panel owns this observer and unregisters it in its
    // destructor before its members go.
    WatermarksController& m_panel;
};

WatermarksController::WatermarksController()
    : m_currentModel(CKorvantaModel::GetActiveModel()), m_observer(std::make_unique<Observer>(*this))
{
    // Supplies the text of the table column whose identifier is "name"; BuildWatermarksPanel must
    // use the same word. Rows without a name give no value.
    m_arrayController.setColumnValue("name",
                                     [](const std::any& object) -> std::optional<platform::String>
                                     {
                                         const MacWatermarkRef row = RowOf(object);
                                         const std::optional<CString> name = row ? row->name() : std::nullopt;
                                         if (!name)
                                             return std::nullopt;
                                         return name->GetNSString();
                                     });
    // Runs refreshButtons, which reads cached rows, and not a method that calls watermarks(): that
    // one could start a rebuild from inside a rebuild.
    m_arrayController.setObserver([this] { refreshButtons(); });
    registerNotificationObservers();
}

WatermarksController::~WatermarksController()
{
    // Notifications are cut off first, so no handler can rebuild rows while the panel is being
    // taken apart. The table then has to forget the panel, which it knows as delegate and target.
    unregisterNotificationObservers();
    m_arrayController.bindTableView(nullptr);
    if (m_pTable != nullptr)
    {
        m_pTable->setDelegate(nullptr);
        m_pTable->setTarget(nullptr);
    }
}

void WatermarksController::initialize()
{
    // Makes the transformer available under its name. RegisterScreenImagePanels does this before
    // it registers the nibs.
    platform::ValueTransformer::setValueTransformer(std::make_shared<SingleSelectionArrayTransformer>(),
                                                    "SingleSelectionArrayTransformer");
}

// Joins the three notification centres. The platform centre runs lambdas registered under the
// panel's own address, while the other two go through the Observer object; unregistering relies on
// the same two identities.
void WatermarksController::registerNotificationObservers()
{
    // The constructor registers and onExpand asks again; the flag keeps a panel that was never
    // collapsed from handling each notification twice.
    if (m_bObserving)
        return;
    m_bObserving = true;
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(
        this, [this](const platform::Notification&) { rebuildAndUpdate(); }, notification::kViewChanged);
    auto mainChanged = [this](const platform::Notification&) { rebuildAndUpdate(); };
    center.addObserver(this, mainChanged, notification::kWindowDidBecomeMain);
    // Resigning counts as well as becoming main, so the panel looks at the active model again even
    // when no other window takes over.
    center.addObserver(this, mainChanged, notification::kWindowDidResignMain);
    center.addObserver(
        this, [this](const platform::Notification& n) { onModelChanged(n.object); },
        notification::kModelChanged);
    center.addObserver(
        this, [this](const platform::Notification&) { updateControls(); }, notification::kModelDidRevert);
    // A row's switch took its screen image out or put it back: the rows change.
    center.addObserver(
        this, [this](const platform::Notification&) { updateWatermarkList(); },
        notification::kWatermarkListChanged);
    KVRNotificationCenter* pKvr = KVRNotificationCenter::defaultCenter();
    pKvr->addObserver(m_observer.get(), selector::kOnResynchUI, notification::kResynchUI);
    pKvr->addObserver(m_observer.get(), selector::kOnPage, notification::kPage);
    pKvr->addObserver(m_observer.get(), selector::kOnViewRefresh, notification::kViewRefresh);
    pKvr->addObserver(m_observer.get(), selector::kOnStyleChanged, notification::kStyle);
    // This centre reports erased images. Without it a row could keep a pointer to an image that no
    // longer exists.
    CNotificationCenter::GetInstance()->AddObserver(notification::kWatermark, m_observer.get());
}

void WatermarksController::unregisterNotificationObservers()
{
    if (!m_bObserving)
        return;
    m_bObserving = false;
    // Removes what was registered under the panel's address in one call, so a platform
    // notification added later under the same address needs no line here.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    KVRNotificationCenter::defaultCenter()->removeObserver(m_observer.get());
    CNotificationCenter::GetInstance()->RemoveObserver(m_observer.get());
}

void WatermarksController::onExpand()
{
    registerNotificationObservers();
    // Collapsed, the panel heard of no window becoming main.
    rebuildAndUpdate();
}

void WatermarksController::onCollapse()
{
    // While the panel is collapsed its rows may fall behind the model. That is harmless to later
    // readers because watermarks() compares them with the manager first, and onExpand rebuilds
    // them anyway.
    unregisterNotificationObservers();
}

void WatermarksController::rebuildAndUpdate()
{
    // The order matters: the rows are built from m_currentModel, so it is updated first, and the
    // buttons are set from the new rows, so the controls come last.
    followActiveModel();
    updateWatermarkList();
    updateControls();
}

void WatermarksController::onModelChanged(const void* object)
{
    // Every road that makes a window (an open, a recovery, a hand-over, a new model) makes its model
    // active before the window becomes main, so the change may say the same model twice: what counts
    // is whether the panel already shows the new one.
    const auto* pChange = static_cast<const ModelChangeNotification*>(object);
    if (pChange == nullptr || pChange->newModel == m_currentModel)
        return;
    // The new model may be null; watermarkManager() then gives null and the list becomes empty.
    m_currentModel = pChange->newModel;
    updateWatermarkList();
}

void WatermarksController::followActiveModel()
{
    m_currentModel = CKorvantaModel::GetActiveModel();
}

CWatermarkManager* WatermarksController::watermarkManager() const
{
    // This is the manager of the model the rows show, which can differ from the active model's
    // until followActiveModel has run; addNewWatermark compares the two for that reason.
    return m_currentModel != nullptr ? m_currentModel->GetWatermarkManager() : nullptr;
}

bool WatermarksController::rowsAreCurrent() const
{
    // Pointers are compared, never followed: a row may hold a screen image erased since.
    CWatermarkManager* pManager = watermarkManager();
    // Without a manager the expected count is 0, so an empty list is still current and leftover
    // rows are not.
    const int count = pManager != nullptr ? pManager->GetCount() : 0;
    if (!m_watermarks || static_cast<int>(m_watermarks->size()) != count)
        return false;
    for (int i = 0; i < count; ++i)
    {
        // Rows run opposite to the manager: with three entries, entry 0 is compared with row 2 and
        // entry 2 with row 0.
        const MacWatermarkRef& row = (*m_watermarks)[static_cast<size_t>(count - 1 - i)];
        // The manager is compared too, because dividers hold a null image: two models with a
        // divider alone would otherwise look the same.
        if (row->watermarkManager() != pManager || row->watermark() != pManager->GetAt(i))
            return false;
    }
    return true;
}

// Gives the rows after making sure they match the manager. A rebuild replaces the vector, so the
// returned reference should not be kept across a call that may refresh the list; moveItem takes a
// copy.
const std::vector<MacWatermarkRef>& WatermarksController::watermarks()
{
    // Rows taken out of the manager, or a list changed behind the panel's back, are rebuilt before
    // anything uses them.
    if (m_watermarks && rowsAreCurrent())
        return *m_watermarks;
    std::vector<MacWatermarkRef> rows;
    if (CWatermarkManager* pManager = watermarkManager())
    {
        // Drawing order upside down: what is drawn last is listed first.
        for (int i = 0; i < pManager->GetCount(); ++i)
        {
            CWatermark* pWatermark = pManager->GetAt(i);
            auto row = std::make_shared<MacWatermark>(pWatermark, pManager);
            // A null entry in the manager's list stands for the divider. moveItem writes it back
            // as null in the same way.
            row->setIsDivider(pWatermark == nullptr);
            rows.insert(rows.begin(), std::move(row));
        }
    }
    // Stored before the content is set, so that a callback during setContent, such as
    // refreshButtons, finds the new rows and their count.
    m_watermarks = std::move(rows);
    // The objects are wrapped as MacWatermarkRef, the exact type RowOf asks for; another pointer
    // type would come back as a null row.
    std::vector<std::any> content(m_watermarks->begin(), m_watermarks->end());
    m_arrayController.setContent(std::move(content));
    // The selection is set again on each rebuild. moveItem stores the moved row's new place in
    // this index beforehand, so that the row stays selected.
    m_arrayController.setSelectionIndex(m_newSelectionIndex);
    return *m_watermarks;
}

void WatermarksController::updateWatermarkList()
{
    // The cache is dropped even when its pointers still match, because a changed name or picture
    // does not show in the comparison of rowsAreCurrent.
    m_watermarks.reset();
    // The table asks for the rows again at once, as its binding would.
    watermarks();
    InvalidateActiveView();
}

MacWatermarkRef WatermarksController::rowAt(int index)
{
    const std::vector<MacWatermarkRef>& rows = watermarks();
    // An index outside the rows gives null instead of an error; editSelectedWatermark passes the
    // selection unchecked and depends on this.
    if (index < 0 || index >= static_cast<int>(rows.size()))
        return nullptr;
    return rows[static_cast<size_t>(index)];
}

void WatermarksController::updateControls()
{
    // Reads the active model, not m_currentModel. Without a model or its options the last known
    // choice stays in the check box.
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    if (pModel != nullptr && pModel->GetRenderingOptions() != nullptr)
        m_bDisplayImages = pModel->GetRenderingOptions()->GetDisplayWatermarks();
    if (m_pDisplayCheck != nullptr)
        m_pDisplayCheck->setState(m_bDisplayImages ? 1 : 0);
    refreshButtons();
}

void WatermarksController::setDisplayImages(bool display)
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    if (pModel == nullptr || pModel->GetRenderingOptions() == nullptr)
        return;
    m_bDisplayImages = display;
    // Setting the value it already has must not mark the document edited, so the model's own
    // setting is compared, not the panel's copy.
    if (pModel->GetRenderingOptions()->GetDisplayWatermarks() != display)
    {
        // Not undoable, like the rest of the panel, but a setting the file keeps.
        CUndoSuspend suspend;
        pModel->GetRenderingOptions()->SetDisplayWatermarks(display);
        NoteScreenImagesChanged();
    }
    InvalidateActiveView();
}

bool WatermarksController::hasActiveDocument() const
{
    return KorvantaDocumentController::shared().currentDocument() != nullptr;
}

bool WatermarksController::isFirstSelection()
{
    // Called for its effect: stale rows are rebuilt, and the selection set with them, before the
    // index is read.
    watermarks();
    return m_arrayController.selectionIndex() == 0;
}

bool WatermarksController::isLastSelection()
{
    // The rows are fetched before the selection is read, since a rebuild may change it.
    const int count = static_cast<int>(watermarks().size());
    return m_arrayController.selectionIndex() == count - 1;
}

bool WatermarksController::hasSelection()
{
    watermarks();
    return m_arrayController.selectionIndex() != platform::kNotFound;
}

void WatermarksController::refreshButtons()
{
    // Only from the cached rows: the rows may be in the middle of their rebuilding.
    const int count = m_watermarks ? static_cast<int>(m_watermarks->size()) : 0;
    const int selected = m_arrayController.selectionIndex();
    // A selection can be left over from a longer list, so it is checked against the present count
    // as well.
    const bool bSelected = selected != platform::kNotFound && selected < count;
    // With three rows, row 0 enables just Down, row 2 just Up and row 1 both. The divider counts
    // as a row here, so an image next to it can still move.
    if (m_pUpButton != nullptr)
        m_pUpButton->setEnabled(bSelected && selected > 0);
    if (m_pDownButton != nullptr)
        m_pDownButton->setEnabled(bSelected && selected < count - 1);
}

void WatermarksController::actOnWatermark(void* sender)
{
    // The cast is unchecked: this action must be sent by a segmented control, as
    // BuildWatermarksPanel arranges.
    auto* pControl = static_cast<platform::SegmentedControl*>(sender);
    if (pControl == nullptr)
        return;
    // The tags are set in BuildWatermarksPanel, where each equals its segment's position: 0 adds,
    // 1 deletes and 2 edits.
    switch (pControl->tagForSegment(pControl->selectedSegment()))
    {
    case 0:
        addNewWatermark(sender);
        break;
    case 1:
        deleteSelectedWatermarks(sender);
        break;
    case 2:
        editSelectedWatermark(sender);
        break;
    default:
        break;
    }
}

// Adds the image to the model first and then runs the wizard on it; cancelling the wizard takes
// the image out again. Undo recording stays suspended from the file choice to the end, the wizard
// included.
void WatermarksController::addNewWatermark(void*)
{
    platform::OpenPanel panel;
    if (panel.runModalForTypes(ScreenImageFileTypes()) != platform::kOKButton || panel.filenames().empty())
        return;
    CUndoSuspend suspend;
    // The new screen image goes into the main window's model, which the rows then show.
    if (watermarkManager() != GetActiveWatermarkManager())
    {
        // CreateWatermarkFromFile works on the active model, so the panel has to show that same
        // model before its manager is used. Otherwise the name would be made unique in one model
        // and the image added to another.
        followActiveModel();
        updateWatermarkList();
    }
    CWatermarkManager* pManager = watermarkManager();
    if (pManager == nullptr)
    {
        platform::beep();
        return;
    }
    // Just the first chosen file is used.
    const CString path = CStringFromPath(panel.filenames().front());
    CWatermark* pWatermark = CreateWatermarkFromFile(path, ScreenImagesString(kNewScreenImageBaseName));
    if (pWatermark == nullptr)
    {
        // An unreadable file ends here with nothing added and no change counted.
        updateWatermarkList();
        return;
    }
    pManager->AddWatermark(pWatermark);
    CDib* pDib = pWatermark->GetDib();
    if (pWatermark->IsBackground())
        pWatermark->SetAlphaScale(1.0);
    else
        pWatermark->SetAlphaScale(pDib != nullptr && pDib->IsOpaque() ? 0.5 : 1.0);
    pWatermark->SetMaintainAspectRatio(true);
    pWatermark->SetIntensityForAlpha(false);
    // The manager has held the image since the call above; what this call contributes is the
    // change counted on the document, which the cancelled path below takes back.
    AddWatermarkToActiveModel(pWatermark);
    PostWatermarkNotification(pWatermark, kWatermarkChanged);

    bool bFinished = false;
    {
        // The block ends the wizard, which refers to the image, before RemoveWatermark below may
        // free that image.
        ScreenImageWizard wizard;
        wizard.setDelegate(this);
        wizard.setWatermarkReference(pWatermark);
        // Rebuilt before the modal run, so the new image is already listed while the wizard is
        // open.
        updateWatermarkList();
        // Points to a local object, so it holds a value just for the length of the modal run and
        // is cleared right after it.
        m_pRunningWizard = &wizard;
        bFinished = wizard.runModalAtStartingPoint(1);
        m_pRunningWizard = nullptr;
    }
    if (!bFinished)
    {
        // The image may be gone after this call, so the pointer is not used below.
        pManager->RemoveWatermark(pWatermark);
        // The add counted a change; with the image gone again the model is as it was, and a cancelled
        // add must not leave a question about saving behind.
        if (KorvantaDocument* pDocument = FindKorvantaDocumentForModel(nullptr))
            pDocument->updateChangeCount(platform::kChangeUndone);
    }
    InvalidateActiveView();
    updateWatermarkList();
}

void WatermarksController::deleteSelectedWatermarks(void*)
{
    if (watermarkManager() == nullptr)
        return;
    // Copies: each row lives through its own removal, and none is used after it.
    std::vector<MacWatermarkRef> selected;
    // Objects that are no rows are skipped, so the list can end up empty even if the table reports
    // something selected.
    for (const std::any& object : m_arrayController.selectedObjects())
    {
        if (MacWatermarkRef row = RowOf(object))
            selected.push_back(std::move(row));
    }
    // Nothing selected: nothing to ask about.
    if (selected.empty())
    {
        platform::beep();
        return;
    }
    if (AfxMessageBox(kDeleteScreenImagesQuestion, MB_YESNO) == IDYES)
    {
        // No notification is posted for the single rows, as each would rebuild the list in the
        // middle of this loop. Deleting three images thus makes three removals and one rebuild
        // below.
        for (const MacWatermarkRef& row : selected)
            row->setIsActive(false, false);
    }
    updateWatermarkList();
}

void WatermarksController::editSelectedWatermark(void*)
{
    // Holding the row by shared reference keeps it alive even if the list is rebuilt while the
    // editor is open.
    const MacWatermarkRef row = rowAt(m_arrayController.selectionIndex());
    if (!row || row->isDivider() || row->watermark() == nullptr)
        return;
    CUndoSuspend suspend;
    CWatermark* pWatermark = row->watermark();
    ScreenImageEditor editor(row);
    // A cancelled edit posts nothing and does not mark the document; cleanup and the redraw happen
    // either way.
    if (editor.runModal())
    {
        PostWatermarkNotification(pWatermark, kWatermarkEditConfirmed);
        NoteScreenImagesChanged();
    }
    editor.cleanup();
    InvalidateActiveView();
}

// Swaps the selected row with its neighbour: -1 moves it up the list and so later in drawing
// order, 1 does the opposite. The manager receives a complete new order instead of a single move.
void WatermarksController::moveItem(int direction)
{
    const std::vector<MacWatermarkRef> rows = watermarks();
    const int count = static_cast<int>(rows.size());
    const int selected = m_arrayController.selectionIndex();
    const int other = selected + direction;
    // The first row cannot go up nor the last one down; such a call changes nothing and does not
    // mark the document.
    if (selected == platform::kNotFound || selected >= count || other < 0 || other >= count)
        return;
    CWatermarkManager* pManager = watermarkManager();
    if (pManager == nullptr)
        return;
    // Set before the list is updated, because the rebuild selects this index.
    m_newSelectionIndex = other;
    std::vector<CWatermark*> order;
    // Runs from the last row to the first, since the manager wants drawing order. With rows C, B,
    // A and B moving up, selected is 1 and other is 0: the loop reads rows 2, 0 and 1 and passes
    // A, C, B, which the list then shows as B, C, A.
    for (int i = count - 1; i >= 0; --i)
    {
        int index = i;
        if (i == selected)
            index = other;
        else if (i == other)
            index = selected;
        const MacWatermarkRef& row = rows[static_cast<size_t>(index)];
        // The divider goes back as null and can be the neighbour in a swap, which is how an image
        // gets past it.
        order.push_back(row->isDivider() ? nullptr : row->watermark());
    }
    pManager->SetWatermarks(order);
    NoteScreenImagesChanged();
    updateWatermarkList();
    m_arrayController.setSelectionIndex(m_newSelectionIndex);
    // Sent without an image because the order of the whole list changed.
    PostWatermarkNotification(nullptr, kWatermarkOrderChanged);
}

void WatermarksController::moveItemUp(void*)
{
    moveItem(-1);
}

void WatermarksController::moveItemDown(void*)
{
    moveItem(1);
}

bool WatermarksController::tableViewShouldSelectRow(platform::TableView&, int row)
{
    const MacWatermarkRef entry = rowAt(row);
    // The divider alone is refused. An index without a row is allowed, since there is nothing to
    // protect.
    return !entry || !entry->isDivider();
}

std::shared_ptr<platform::Menu> WatermarksController::menuForRow(int row, int column)
{
    if (row < 0 || column != 0)
        return nullptr;
    const MacWatermarkRef entry = rowAt(row);
    // The menu's action does not say which row was clicked, so the image is remembered here for
    // exportScreenImage. A click on the divider stores null and so forgets the image of an earlier
    // menu.
    m_pExportWatermark = entry ? entry->watermark() : nullptr;
    return m_pExportWatermark != nullptr ? contextualMenu : nullptr;
}

void WatermarksController::exportScreenImage(void*)
{
    // Only a screen image the model still holds: the remembered one may have gone since.
    CWatermarkManager* pManager = watermarkManager();
    if (pManager == nullptr || !pManager->Contains(m_pExportWatermark))
        return;
    // Has to be a shared_ptr because imageSaveAs calls shared_from_this. This local one ends with
    // the method, and the controller then lives on through its own reference.
    auto controller = std::make_shared<WatermarkImageUIController>();
    // Passing the table's window lets the sheet open on the panel instead of behind it.
    controller->imageSaveAs(m_pExportWatermark, m_pTable != nullptr ? m_pTable->window() : nullptr);
}

void WatermarksController::setActiveTableViewOutlet(platform::TableView* table)
{
    m_pTable = table;
    if (m_pTable == nullptr)
        return;
    // The table as the panel wants it: no spacing, no sorting, a double click edits.
    m_pTable->setIntercellSpacing({0.0, 0.0});
    m_pTable->setDelegate(this);
    m_pTable->setTarget(this);
    // The table sends this selector to its target, and actionTable() turns it into
    // editSelectedWatermark.
    m_pTable->setDoubleAction(selector::kEditSelectedWatermark);
    m_arrayController.bindTableView(m_pTable);
    watermarks();
}

void WatermarksController::setButtonsOutlets(platform::Button* up, platform::Button* down,
                                             platform::Button* display)
{
    m_pUpButton = up;
    m_pDownButton = down;
    m_pDisplayCheck = display;
    // The buttons have just been connected and show nothing of the model yet, so their states are
    // set at once. Null outlets are accepted and skipped.
    updateControls();
}

namespace
{

// The check box's state is the choice.
void TakeDisplayImages(WatermarksController& controller, platform::Button* box)
{
    // A free function is used because setDisplayImages takes a bool, while an action brings its
    // sender.
    controller.setDisplayImages(box->state() != 0);
}

} // namespace

// Links the selectors set on the buttons, the segments, the menu item and the table's double click
// to methods. A control given a new selector needs an entry here too.
const platform::ActionTable* WatermarksController::actionTable() const
{
    static const platform::ActionTable table = {
        {selector::kActOnWatermark, platform::Action<&WatermarksController::actOnWatermark>},
        {selector::kAddNewWatermark, platform::Action<&WatermarksController::addNewWatermark>},
        {selector::kDeleteSelectedWatermarks,
         platform::Action<&WatermarksController::deleteSelectedWatermarks>},
        {selector::kEditSelectedWatermark, platform::Action<&WatermarksController::editSelectedWatermark>},
        {selector::kMoveItemUp, platform::Action<&WatermarksController::moveItemUp>},
        {selector::kMoveItemDown, platform::Action<&WatermarksController::moveItemDown>},
        {selector::kExportScreenImage, platform::Action<&WatermarksController::exportScreenImage>},
        {selector::kTakeDisplayImages, platform::Action<&TakeDisplayImages>},
    };
    return &table;
}

// ---------------------------------------------------------------------------- nibs and registration

namespace
{

// Builds the panel's views in code when the nib is loaded and hands them to the owner; an owner of
// another class gives false and nothing is built.
bool BuildWatermarksPanel(platform::Object& owner)
{
    auto* pPanel = dynamic_cast<WatermarksController*>(&owner);
    if (pPanel == nullptr)
        return false;
    auto main = std::make_unique<platform::View>(platform::Rect{0, 0, 250, 220});
    auto table = std::make_unique<platform::TableView>(platform::Rect{8, 64, 234, 148});
    table->setAutoresizingMask(platform::kViewWidthSizable | platform::kViewHeightSizable);
    // The identifier must stay "name": the controller's constructor supplies the column's text
    // under that word.
    table->addTableColumn(std::make_unique<platform::TableColumn>("name", 234));
    // addSubview takes ownership and returns the bare pointer, which stays valid as long as the
    // parent view keeps the table.
    auto* pTable = static_cast<platform::TableView*>(main->addSubview(std::move(table)));

    auto segments = std::make_unique<platform::SegmentedControl>(platform::Rect{8, 32, 120, 24});
    segments->setSegmentCount(3);
    // Tag and position are the same number; actOnWatermark decides by the tag, so reordering the
    // segments means changing the tags as well.
    for (int i = 0; i < 3; ++i)
        segments->setTag(i, i);
    segments->setImageName("ScreenImageAdd", 0);
    segments->setImageName("ScreenImageDelete", 1);
    segments->setImageName("ScreenImageEdit", 2);
    segments->setToolTip(u"Add", 0);
    segments->setToolTip(u"Delete", 1);
    segments->setToolTip(u"Edit", 2);
    segments->setTarget(pPanel);
    segments->setAction(selector::kActOnWatermark);
    main->addSubview(std::move(segments));

    auto makeButton = [&](platform::Rect frame, const char* title, const char* action, int type)
    {
        auto button = std::make_unique<platform::Button>(frame);
        button->setTitle(title);
        button->setTarget(pPanel);
        button->setAction(action);
        button->setButtonType(type);
        return static_cast<platform::Button*>(main->addSubview(std::move(button)));
    };
    platform::Button* up = makeButton({150, 32, 44, 24}, "Up", selector::kMoveItemUp, 7);
    platform::Button* down = makeButton({198, 32, 44, 24}, "Down", selector::kMoveItemDown, 7);
    platform::Button* display =
        makeButton({8, 6, 234, 20}, "Display Screen Images", selector::kTakeDisplayImages, 3);

    std::shared_ptr<platform::Menu> menu = platform::Menu::create();
    if (auto item = menu->addItemWithTitle(ScreenImagesString(kSaveWatermarkImageItem).GetNSString(),
                                           selector::kExportScreenImage, platform::String()))
        item->setTarget(pPanel);

    // Ownership of the views passes to the panel here, while the bare pointers to the table and
    // buttons remain valid because the views themselves do not move. Connecting the table binds it
    // and fills the rows.
    pPanel->setMainViewOutlet(std::move(main));
    pPanel->setActiveTableViewOutlet(pTable);
    pPanel->setButtonsOutlets(up, down, display);
    pPanel->setContextualMenuOutlet(std::move(menu));
    return true;
}

// Makes just an empty popup inside its view; imageSaveAs fills in the formats on each save.
bool BuildExporterController(platform::Object& owner)
{
    auto* pController = dynamic_cast<WatermarkImageUIController*>(&owner);
    if (pController == nullptr)
        return false;
    auto view = std::make_unique<platform::View>(platform::Rect{0, 0, 240, 40});
    auto* pPopup = static_cast<platform::PopUpButton*>(
        view->addSubview(std::make_unique<platform::PopUpButton>(platform::Rect{100, 8, 120, 24})));
    pController->setAccessoryViewOutlet(std::move(view));
    pController->setFormatPopupOutlet(pPopup);
    return true;
}

} // namespace

void RegisterScreenImagePanels()
{
    // The names registered below are the keys by which nibs are loaded: "ExporterController" must
    // match the one in imageSaveAs.
    WatermarksController::initialize();
    appkit::registerNib("WatermarksPanel", BuildWatermarksPanel);
    appkit::registerNib("ExporterController", BuildExporterController);
    RegisterScreenImageWizardNibs();
    appkit::RKInspectorManager::registerInspectorClass<WatermarksController>(
        WatermarksController::kClassName);
}
