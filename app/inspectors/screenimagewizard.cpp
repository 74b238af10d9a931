/*
 * Lets the user edit a watermark's picture, name, blending and placement, either page by page in a
 * modal wizard or in a single modal panel. Both work on the live CWatermark: a setter writes the
 * value, posts a change notification and redraws the active view, so the effect shows while the
 * window is still open. KvrWizard supplies the paging, the buttons and the modal loop, and
 * ScreenImageWizard adds the pages and keeps a copy of the values for its controls.
 * ScreenImageEditor instead remembers the first old value of what it changes and puts these back
 * on Cancel. The windows are built in code by the functions at the end, which must be registered
 * before a wizard or editor is constructed, because the constructors load them by name.
 */
#include "app/inspectors/screenimagewizard.h"

#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include "app/actions/applicationselectors.h"
#include "app/inspectors/watermarkeditops.h"
#include "app/inspectors/watermarkscontroller.h"
#include "appkit/nib.h"
#include "foundation/filepath.h"
#include "foundation/msgbox.h"
#include "model/materials/dib.h"
#include "model/styles/watermark.h"
#include "model/styles/watermarkmanager.h"
#include "platform/application/filepanel.h"
#include "platform/base/files.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/views/button.h"
#include "platform/views/platformselectors.h"
#include "platform/views/popupbutton.h"
#include "platform/views/textfield.h"
#include "view/document/basedoc.h"

namespace screenimage
{

// Stretched is asked first, so it wins if the watermark reports both modes; one that is neither
// stretched nor tiled counts as positioned, 2. The numbers double as the item indexes of the
// Placement pop-up.
int PositionSelection(const CWatermark& watermark)
{
    if (watermark.IsStretched())
        return 0;
    return watermark.IsTiled() ? 1 : 2;
}

// The inverse of PositionSelection. It switches on the chosen mode and does not clear the other
// two itself. A number outside 0 to 2 leaves the watermark untouched.
void SetPositionSelection(CWatermark& watermark, int selection)
{
    switch (selection)
    {
    case 0:
        watermark.SetStretched(true);
        break;
    case 1:
        watermark.SetTiled(true);
        break;
    case 2:
        watermark.SetPositioned(true);
        break;
    default:
        break;
    }
}

// The picture travels as TIFF bytes, both to the image well and to the file that is saved. A
// watermark without a bitmap gives an empty vector, which the well shows as an empty frame.
std::vector<unsigned char> ImageData(CWatermark& watermark)
{
    CDib* pDib = watermark.GetDib();
    platform::BitmapImageRep* pRep = pDib != nullptr ? pDib->GetBitmapImageRep() : nullptr;
    if (pRep == nullptr)
        return {};
    const std::vector<uint8_t> tiff = pRep->TIFFRepresentation();
    return {tiff.begin(), tiff.end()};
}

} // namespace screenimage

void ScreenImageWell::setImageData(const std::vector<unsigned char>& data)
{
    // Empty data drops the old picture, so the well does not go on showing the image of an earlier
    // watermark.
    m_image = data.empty() ? nullptr : platform::BitmapImageRep::fromData(data);
    setNeedsDisplay(true);
}

void ScreenImageWell::drawRect(platform::Rect)
{
    cairo_t* cairo = drawingContext();
    if (cairo == nullptr)
        return;
    const platform::Rect area = bounds();
    cairo_set_source_rgb(cairo, 1.0, 1.0, 1.0);
    cairo_rectangle(cairo, area.x, area.y, area.width, area.height);
    cairo_fill(cairo);
    cairo_set_source_rgb(cairo, 0.55, 0.55, 0.55);
    cairo_set_line_width(cairo, 1.0);
    // The half-unit inset puts the centre of the one-unit line in the middle of a pixel row; on
    // whole coordinates cairo would spread it over two rows and blur it.
    cairo_rectangle(cairo, area.x + 0.5, area.y + 0.5, area.width - 1.0, area.height - 1.0);
    cairo_stroke(cairo);
    // The size test also protects the divisions below from a picture without width or height. The
    // white ground and the frame are already drawn by then.
    if (!m_image || m_image->pixelsWide() <= 0 || m_image->pixelsHigh() <= 0)
        return;
    constexpr double kInset = 4.0;
    // Clamped at zero, since a well narrower than both insets would otherwise give a negative
    // scale and a mirrored picture.
    const double room = std::max(0.0, area.width - 2 * kInset);
    const double height = std::max(0.0, area.height - 2 * kInset);
    // Never larger than the picture itself: a small one stays sharp in the middle of the well.
    const double factor = std::min({room / m_image->pixelsWide(), height / m_image->pixelsHigh(), 1.0});
    // For the 220 x 170 well the room is 212 x 162. A picture of 848 x 324 has the factors 0.25
    // and 0.5; the smaller one wins and it is drawn 212 x 81, at 4 from the left and 44.5 from the
    // edge above and below. A picture of 100 x 50 keeps factor 1 and sits 60 from the left.
    const double w = m_image->pixelsWide() * factor;
    const double h = m_image->pixelsHigh() * factor;
    m_image->drawInRect(cairo, area.x + (area.width - w) / 2.0, area.y + (area.height - h) / 2.0, w, h);
}

namespace
{

// The file types the open panels of a picture offer.
const std::vector<std::string>& ImageFileTypesOfWizard()
{
    static const std::vector<std::string> types = {"png", "jpg", "jpeg", "tif", "tiff", "bmp", "gif"};
    return types;
}

// The picture as TIFF, written at once to the chosen file (a tif name required).
void SavePictureAsTiff(CWatermark* pWatermark)
{
    if (pWatermark == nullptr)
        return;
    platform::SavePanel panel;
    panel.setRequiredFileType("tif");
    if (panel.runModal() != platform::kOKButton)
        return;
    const std::vector<unsigned char> data = screenimage::ImageData(*pWatermark);
    const std::filesystem::path path = panel.filename();
    // Through the platform's atomic road: a failed write leaves the old file, not half a picture.
    if (!platform::FileManager::writeAtomically(path, std::string(data.begin(), data.end())))
    {
        // Read before anything else is called: building the path text or opening the message box
        // may overwrite errno.
        const std::string cause = std::strerror(errno);
        AfxMessageBox(ShownPath(path) + CString(platform::String::fromUTF8(": " + cause)));
    }
}

// An empty string stands for a cancelled panel as well as for an empty choice, and callers take it
// as "change nothing". Only the first file counts if several were chosen.
CString ChosenImageFile()
{
    platform::OpenPanel panel;
    if (panel.runModalForTypes(ImageFileTypesOfWizard()) != platform::kOKButton || panel.filenames().empty())
        return CString();
    return CStringFromPath(panel.filenames().front());
}

CString ResourceString(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// The parent takes ownership of the button, so the returned pointer is borrowed and lasts only as
// long as the button stays in its parent. MakeField, MakePopup and MakeLabel below work the same
// way.
platform::Button* MakeButton(platform::View& parent, platform::Rect frame, const std::string& title,
                             platform::Responder* target, const std::string& action, int type = 7)
{
    auto button = std::make_unique<platform::Button>(frame);
    button->setTitle(title);
    button->setTarget(target);
    button->setAction(action);
    button->setButtonType(type);
    return static_cast<platform::Button*>(parent.addSubview(std::move(button)));
}

} // namespace

// ---------------------------------------------------------------------------- KvrWizard

KvrWizard::KvrWizard() = default;

KvrWizard::~KvrWizard()
{
    // The window may outlive this destructor's body as a member; without a delegate it cannot call
    // back into a wizard that is half destroyed.
    if (m_wizardWindow)
        m_wizardWindow->setDelegate(nullptr);
}

void KvrWizard::loadWizardNib()
{
    // A second call keeps the window already loaded, together with the buttons and the backing
    // view that point into it.
    if (m_wizardWindow)
        return;
    const std::string nib = wizardNibName();
    appkit::loadNibNamed(nib.empty() ? "KvrWizard" : nib, *this);
}

void KvrWizard::setWizardWindowOutlet(std::unique_ptr<platform::Window> window)
{
    m_wizardWindow = std::move(window);
    // Being the delegate is what brings windowWillClose here, and with it the end of the modal
    // loop when the window is closed by its title bar.
    if (m_wizardWindow)
        m_wizardWindow->setDelegate(this);
}

void KvrWizard::setButtonOutlets(platform::Button* previous, platform::Button* next, platform::Button* cancel)
{
    m_pPreviousButton = previous;
    m_pNextButton = next;
    m_pCancelButton = cancel;
}

// The observer is optional. The key is the name of the property concerned, so one observer can
// follow all of them.
void KvrWizard::announce(const std::string& key)
{
    if (m_keyObserver)
        m_keyObserver(key);
}

// Changes only the number. The page and the buttons follow when updateUIStatus runs, which next
// and previous call right after it and runModal calls before its loop.
void KvrWizard::setViewIndex(int index)
{
    m_viewIndex = index;
    announce("viewIndex");
}

// Copies the state worked out by updateUIStatus to the buttons; a wizard window without one of the
// three buttons is accepted.
void KvrWizard::refreshButtons()
{
    if (m_pPreviousButton != nullptr)
        m_pPreviousButton->setEnabled(m_bAllowPrevious);
    if (m_pNextButton != nullptr)
    {
        m_pNextButton->setEnabled(m_bAllowNext);
        m_pNextButton->setTitle(m_nextTitle.ToUTF8());
    }
    if (m_pCancelButton != nullptr)
        m_pCancelButton->setEnabled(m_bAllowCancel);
}

// Brings buttons and page in line with m_viewIndex. The buttons come first and are refreshed even
// when no page can be shown, for instance with an index outside the list or before the window is
// loaded.
void KvrWizard::updateUIStatus()
{
    m_bAllowCancel = true;
    m_bAllowNext = true;
    m_bAllowPrevious = m_viewIndex != 0;
    announce("allowCancel");
    announce("allowNext");
    announce("allowPrevious");
    const std::vector<platform::View*> pages = views();
    const int count = static_cast<int>(pages.size());
    // With four pages the title turns to the finishing one at index 3, which is also where next
    // ends the dialog instead of turning the page.
    m_nextTitle = ResourceString(m_viewIndex == count - 1 ? kWizardFinishTitle : kWizardNextTitle);
    announce("nextTitle");
    refreshButtons();
    if (m_viewIndex < 0 || m_viewIndex >= count || m_pBackingView == nullptr || !m_wizardWindow)
        return;
    platform::View* page = pages[static_cast<size_t>(m_viewIndex)];
    // A page already in place is left alone, so a repeated call neither takes it out of the window
    // nor resizes anything.
    if (page == nullptr || page->superview() == m_pBackingView)
        return;
    // The differences are measured before the swap, against the size the last page left behind.
    // The backing view gets the same change at the end, so the next page is again compared with
    // what is really there.
    const platform::Rect backing = m_pBackingView->bounds();
    const double dw = page->frame().width - backing.width;
    const double dh = page->frame().height - backing.height;
    // Pages are not the backing view's to free.
    while (!m_pBackingView->subviews().empty())
        m_pBackingView->subviews().back()->removeFromSuperview();
    m_pBackingView->addSubview(page);
    page->setFrameOrigin({0, 0});
    // The top-left corner stays where it was.
    platform::Rect frame = m_wizardWindow->frame();
    frame.width += dw;
    frame.height += dh;
    // The origin is the bottom-left corner, so a window that grows must also move down. A page 44
    // higher than the backing view takes a frame at y 200 with height 300 to y 156 with height
    // 344; the top stays at 500.
    frame.y -= dh;
    m_wizardWindow->setFrame(frame, true);
    m_pBackingView->setFrameSize({backing.width + dw, backing.height + dh});
}

void KvrWizard::next(void*)
{
    // Set before endEditing, which may return without touching the flag when the text has not
    // changed. A refusal left over from an earlier click would otherwise still stand.
    m_bValidated = true;
    endEditing();
    if (!validate())
        return;
    // The test also covers a wizard without pages: index 0 is not below -1, so the click ends the
    // loop instead of moving to a page that does not exist.
    if (m_viewIndex >= viewCount() - 1)
    {
        platform::stopModal();
        return;
    }
    setViewIndex(m_viewIndex + 1);
    updateUIStatus();
}

// Going back hands in the pending text but does not ask validate, so a refused name cannot hold
// the user on the page. The flag it may leave false is set again by the next click on either
// button.
void KvrWizard::previous(void*)
{
    if (m_viewIndex <= 0)
        return;
    m_bValidated = true;
    endEditing();
    setViewIndex(m_viewIndex - 1);
    updateUIStatus();
}

// The abort code makes runModal return false. Pending text is handed in first; a subclass that
// wants it dropped must arrange that before calling this, as ScreenImageWizard does.
void KvrWizard::cancel(void*)
{
    endEditing();
    platform::stopModalWithCode(platform::kModalResponseAbort);
}

// Runs until the last page is confirmed, which gives true; cancelling, closing the window or
// having no window gives false. It starts at the current m_viewIndex and does not go back to the
// first page, so a wizard that is run again needs runModalAtStartingPoint to choose one.
bool KvrWizard::runModal()
{
    if (!m_wizardWindow)
        return false;
    // An earlier cancel of the screen image wizard leaves this false, and names would then be
    // neither checked nor stored in the new run.
    shouldValidate = true;
    m_bValidated = true;
    m_wizardWindow->setTitle(kvrWizardTitle().GetNSString());
    updateUIStatus();
    // Tells windowWillClose that the loop is this wizard's. A close outside this stretch must not
    // stop a modal loop that belongs to some other window.
    m_bRunning = true;
    const int code = platform::runModalForWindow(*m_wizardWindow);
    m_bRunning = false;
    m_wizardWindow->orderOut(nullptr);
    return code == platform::kModalResponseStop;
}

bool KvrWizard::runModalAtStartingPoint(int index)
{
    setViewIndex(index);
    return runModal();
}

void KvrWizard::windowWillClose(platform::Window&)
{
    if (m_bRunning)
        platform::stopModalWithCode(platform::kModalResponseAbort);
}

namespace
{

// Returned by value, so that a subclass can start from its own copy and replace or add entries.
platform::ActionTable WizardActions()
{
    return {
        {selector::kNext, platform::Action<&KvrWizard::next>},
        {selector::kPrevious, platform::Action<&KvrWizard::previous>},
        {platform::selector::kCancel, platform::Action<&KvrWizard::cancel>},
    };
}

} // namespace

const platform::ActionTable* KvrWizard::actionTable() const
{
    // Built at the first call and shared by all wizards from then on; the pointer handed out stays
    // valid because the table is static.
    static const platform::ActionTable table = WizardActions();
    return &table;
}

// ---------------------------------------------------------------------------- ScreenImageWizard

ScreenImageWizard::ScreenImageWizard()
{
    // The window comes first, then the pages. They are loaded separately because the window's
    // builder knows only KvrWizard and makes no pages; the test leaves pages alone that the first
    // load may have supplied.
    loadWizardNib();
    if (m_pages.empty())
        appkit::loadNibNamed("ScreenImageSmall", *this);
}

ScreenImageWizard::~ScreenImageWizard()
{
    // The pages go before the window that shows one of them.
    for (auto& page : m_pages)
        page->removeFromSuperview();
}

// The order of m_pages is the order of the wizard. The list ends at the first empty slot, so pages
// behind one cannot be reached. The pointers are borrowed; the wizard keeps the pages, including
// those not in the window.
std::vector<platform::View*> ScreenImageWizard::views()
{
    std::vector<platform::View*> pages;
    for (auto& page : m_pages)
    {
        if (!page)
            break;
        pages.push_back(page.get());
    }
    return pages;
}

void ScreenImageWizard::setPageOutlets(std::vector<std::unique_ptr<platform::View>> pages)
{
    m_pages = std::move(pages);
}

CString ScreenImageWizard::kvrWizardTitle() const
{
    return ResourceString(kScreenImageWizardTitle);
}

// Loads the wizard's copies from the watermark and then fills the controls from them. A null
// watermark detaches the wizard: the copies and controls keep their last values, and the setters
// from then on change only the copies.
void ScreenImageWizard::setWatermarkReference(CWatermark* pWatermark)
{
    m_pWatermark = pWatermark;
    if (m_pWatermark == nullptr)
        return;
    announce("imageTitle");
    m_imageData = screenimage::ImageData(*m_pWatermark);
    announce("imageData");
    m_bUseForBackgroundImage = m_pWatermark->IsBackground();
    announce("useForBackgroundImage");
    m_bUseColorIntensityForTransparency = m_pWatermark->GetIntensityForAlpha();
    announce("useColorIntensityForTransparency");
    m_intensity = m_pWatermark->GetAlphaScale();
    announce("intensity");
    m_positionSelection = screenimage::PositionSelection(*m_pWatermark);
    announce("positionSelection");
    // The watermark stores a factor, the field shows a percentage: 0.5 becomes 50. setScale
    // divides by 100 again.
    m_scale = m_pWatermark->GetScale() * 100.0;
    announce("scale");
    m_bLockAspectRatio = m_pWatermark->GetMaintainAspectRatio();
    announce("lockAspectRatio");
    m_positionLocation = m_pWatermark->GetPosition();
    announce("positionLocation");
    syncFields();
}

// One-way, from the copies to the controls, and the name straight from the watermark. Controls
// that are not connected are skipped, so it can run with any subset of the pages.
void ScreenImageWizard::syncFields()
{
    if (m_pTitleField != nullptr && m_pWatermark != nullptr)
        m_pTitleField->setStringValue(m_pWatermark->GetName().GetNSString());
    if (m_controls.background != nullptr)
        m_controls.background->setState(m_bUseForBackgroundImage ? 1 : 0);
    if (m_controls.intensityForAlpha != nullptr)
        m_controls.intensityForAlpha->setState(m_bUseColorIntensityForTransparency ? 1 : 0);
    if (m_controls.intensity != nullptr)
        m_controls.intensity->setFloatValue(m_intensity);
    if (m_controls.placement != nullptr)
        m_controls.placement->selectItemAtIndex(m_positionSelection);
    if (m_controls.location != nullptr)
        m_controls.location->selectItemAtIndex(m_positionLocation);
    if (m_controls.scale != nullptr)
        m_controls.scale->setFloatValue(m_scale);
    if (m_controls.lockAspectRatio != nullptr)
        m_controls.lockAspectRatio->setState(m_bLockAspectRatio ? 1 : 0);
    if (m_controls.imageWell != nullptr)
        m_controls.imageWell->setImageData(m_imageData);
}

CString ScreenImageWizard::imageTitle() const
{
    return m_pWatermark != nullptr ? m_pWatermark->GetName() : CString();
}

// Stores without checking; endEditing calls it only after validateImageTitle has accepted the
// text.
void ScreenImageWizard::setImageTitle(const CString& title)
{
    announce("imageTitle");
    if (m_pWatermark != nullptr)
        m_pWatermark->SetName(title);
}

// Returns 0 for an accepted name, otherwise the string resource id of the message, whose text goes
// to pError if the caller gave one. With validation off every name passes, but endEditing then
// does not store it.
unsigned ScreenImageWizard::validateImageTitle(const CString& title, CString* pError)
{
    if (!shouldValidate)
    {
        m_bValidated = true;
        return 0;
    }
    const UINT error = ValidateWatermarkName(m_pWatermark, title);
    if (error != 0 && pError != nullptr)
        *pError = ResourceString(error);
    m_bValidated = error == 0;
    return error;
}

void ScreenImageWizard::endEditing()
{
    // The title field hands in its text as a bound field with validation would.
    if (m_pTitleField == nullptr || m_pWatermark == nullptr)
        return;
    // The text is compared with the current name first, so an untouched field is neither checked
    // nor written back.
    const CString text(m_pTitleField->stringValue());
    if (text.Compare(m_pWatermark->GetName()) == 0)
        return;
    // Both conditions matter: after a cancel validateImageTitle also returns 0, and only
    // shouldValidate keeps the half-typed name from being stored.
    if (validateImageTitle(text, nullptr) == 0 && shouldValidate)
        setImageTitle(text);
}

// Tells the listeners about the watermark and has the view drawn again. The setters call it last,
// once the new value is in the watermark.
void ScreenImageWizard::changed()
{
    if (m_pWatermark != nullptr)
        PostWatermarkNotification(m_pWatermark, kWatermarkChanged);
    InvalidateActiveView();
}

// Moves the watermark between background and foreground and picks a fresh opacity for its new
// role. Any opacity set before is overwritten, also when the flag equals the one the watermark
// already has.
void ScreenImageWizard::setUseForBackgroundImage(bool flag)
{
    announce("useForBackgroundImage");
    m_bUseForBackgroundImage = flag;
    if (m_pWatermark == nullptr)
        return;
    if (flag != m_pWatermark->IsBackground())
    {
        m_pWatermark->SetBackground(flag);
        CWatermarkManager* pManager = GetActiveWatermarkManager();
        // A watermark the manager does not hold only gets its flag changed; adding it here would
        // put it in the list as a side effect of a check box.
        if (pManager != nullptr && pManager->Contains(m_pWatermark))
        {
            // Into its new group: our reference keeps it alive while the manager lets it go.
            m_pWatermark->AddRef();
            pManager->RemoveWatermark(m_pWatermark);
            pManager->AddWatermark(m_pWatermark);
            m_pWatermark->Release();
        }
    }
    announce("intensity");
    CDib* pDib = m_pWatermark->GetDib();
    // Only an opaque picture in front of the model gets 0.5, since at full strength it would hide
    // what lies behind it. A background, a picture with transparency of its own or a missing
    // picture gets 1.0.
    m_intensity = (flag || pDib == nullptr || !pDib->IsOpaque()) ? 1.0 : 0.5;
    m_pWatermark->SetAlphaScale(m_intensity);
    // The opacity field is on the same page as the check box and would go on showing the old
    // number without this.
    syncFields();
    // The list needs a refresh only when the watermarks panel opened the wizard; another delegate,
    // or none, makes the cast null and the step is skipped.
    if (auto* pPanel = dynamic_cast<WatermarksController*>(delegate()))
        pPanel->updateWatermarkList();
    changed();
}

// An unchanged flag ends here, without a notification or a redraw.
void ScreenImageWizard::setUseColorIntensityForTransparency(bool flag)
{
    announce("useColorIntensityForTransparency");
    m_bUseColorIntensityForTransparency = flag;
    if (m_pWatermark == nullptr || m_pWatermark->GetIntensityForAlpha() == flag)
        return;
    m_pWatermark->SetIntensityForAlpha(flag);
    changed();
}

void ScreenImageWizard::setIntensity(double value)
{
    announce("intensity");
    m_intensity = value;
    if (m_pWatermark == nullptr)
        return;
    m_pWatermark->SetAlphaScale(value);
    changed();
}

// The index of the Placement pop-up arrives here unchanged, so the order of its items must match
// the cases of screenimage::SetPositionSelection.
void ScreenImageWizard::setPositionSelection(int selection)
{
    announce("positionSelection");
    m_positionSelection = selection;
    if (m_pWatermark == nullptr)
        return;
    screenimage::SetPositionSelection(*m_pWatermark, selection);
    changed();
}

void ScreenImageWizard::setLockAspectRatio(bool flag)
{
    announce("lockAspectRatio");
    m_bLockAspectRatio = flag;
    if (m_pWatermark == nullptr)
        return;
    m_pWatermark->SetMaintainAspectRatio(flag);
    changed();
}

// Takes a percentage: 250 is kept as 250 for the field and reaches the watermark as 2.5.
void ScreenImageWizard::setScale(double value)
{
    announce("scale");
    m_scale = value;
    if (m_pWatermark == nullptr)
        return;
    m_pWatermark->SetScale(value / 100.0);
    changed();
}

void ScreenImageWizard::setPositionLocation(int location)
{
    announce("positionLocation");
    m_positionLocation = location;
    if (m_pWatermark == nullptr)
        return;
    m_pWatermark->SetPosition(location);
    changed();
}

// A picture that cannot be set leaves the copy and the well as they were and sends no
// notification. After a success the bytes are fetched from the watermark again, not from the
// chosen file, so the well shows what the watermark holds.
void ScreenImageWizard::selectNewImage(void*)
{
    const CString path = ChosenImageFile();
    if (path.IsEmpty() || m_pWatermark == nullptr)
        return;
    announce("imageData");
    if (!SetWatermarkImageFile(m_pWatermark, path))
        return;
    m_imageData = screenimage::ImageData(*m_pWatermark);
    if (m_controls.imageWell != nullptr)
        m_controls.imageWell->setImageData(m_imageData);
    changed();
}

void ScreenImageWizard::exportScreenImage(void*)
{
    SavePictureAsTiff(m_pWatermark);
}

void ScreenImageWizard::cancel(void* sender)
{
    // Must come before the base call, which ends the editing of the name: with validation off, a
    // name typed but not confirmed is dropped without a check. The next runModal switches it on
    // again.
    shouldValidate = false;
    KvrWizard::cancel(sender);
}

namespace
{

// The controls of the pages hand their values in: a check box its state, a field its number, a pop-up
// its chosen item.
template <void (ScreenImageWizard::*Setter)(bool)>
void TakeState(ScreenImageWizard& wizard, platform::Button* box)
{
    (wizard.*Setter)(box->state() != 0);
}

// The number is passed on as it is read from the field, in the unit the field shows; converting it
// is the setter's task.
template <void (ScreenImageWizard::*Setter)(double)>
void TakeNumber(ScreenImageWizard& wizard, platform::TextField* field)
{
    (wizard.*Setter)(field->floatValue());
}

template <void (ScreenImageWizard::*Setter)(int)>
void TakeChoice(ScreenImageWizard& wizard, platform::PopUpButton* popUp)
{
    (wizard.*Setter)(popUp->indexOfSelectedItem());
}

} // namespace

const platform::ActionTable* ScreenImageWizard::actionTable() const
{
    using W = ScreenImageWizard;
    using platform::Action;
    static const platform::ActionTable table = []
    {
        platform::ActionTable entries = WizardActions();
        // Takes the place of the entry copied from WizardActions, so that Cancel and its shortcut
        // go through the version that switches validation off.
        entries[platform::selector::kCancel] = Action<&W::cancel>;
        entries[selector::kSelectNewImage] = Action<&W::selectNewImage>;
        entries[selector::kExportScreenImage] = Action<&W::exportScreenImage>;
        entries[selector::kTakeBackground] = Action<&TakeState<&W::setUseForBackgroundImage>>;
        entries[selector::kTakeIntensityForAlpha] =
            Action<&TakeState<&W::setUseColorIntensityForTransparency>>;
        entries[selector::kTakeLockAspectRatio] = Action<&TakeState<&W::setLockAspectRatio>>;
        entries[selector::kTakeIntensity] = Action<&TakeNumber<&W::setIntensity>>;
        entries[selector::kTakeScale] = Action<&TakeNumber<&W::setScale>>;
        entries[selector::kTakePositionSelection] = Action<&TakeChoice<&W::setPositionSelection>>;
        entries[selector::kTakePositionLocation] = Action<&TakeChoice<&W::setPositionLocation>>;
        return entries;
    }();
    return &table;
}

// ---------------------------------------------------------------------------- ScreenImageEditor

ScreenImageEditor::ScreenImageEditor(std::shared_ptr<MacWatermark> row) : m_row(std::move(row))
{
    appkit::loadNibNamed("ScreenImageEditor", *this);
    if (m_pNameEdit != nullptr)
    {
        // A missing row and a row without a name both leave the field empty.
        const std::optional<CString> name = m_row ? m_row->name() : std::nullopt;
        m_pNameEdit->setStringValue(name ? name->GetNSString() : platform::String());
    }
    // The controls bind through the editor from here on.
    m_bHasContent = true;
    m_bValidated = true;
    bInDismiss = false;
}

ScreenImageEditor::~ScreenImageEditor() = default;

void ScreenImageEditor::setEditWindowOutlet(std::unique_ptr<platform::Panel> panel)
{
    m_editWindow = std::move(panel);
}

void ScreenImageEditor::setButtonOutlets(platform::Button* ok, platform::Button* cancel)
{
    m_pOkButton = ok;
    m_pCancelButton = cancel;
}

// Asked anew at each use instead of being kept, so the editor follows the row. Null without a row;
// the getters then answer with a neutral value and the setters do nothing.
CWatermark* ScreenImageEditor::watermark() const
{
    return m_row ? m_row->watermark() : nullptr;
}

bool ScreenImageEditor::runModal()
{
    if (!m_editWindow)
        return false;
    return platform::runModalForWindow(*m_editWindow) == platform::kModalResponseStop;
}

void ScreenImageEditor::cleanup()
{
    m_bHasContent = false;
}

// The first value wins. If the opacity goes from 1.0 to 0.5 and then to 0.3, the slot still holds
// 1.0, which is what Cancel must bring back. An empty slot means the property was not changed, and
// restore passes over it.
template <class T> void ScreenImageEditor::save(std::optional<T>& slot, T value)
{
    if (!slot)
        slot = value;
}

void ScreenImageEditor::changed()
{
    if (CWatermark* pWatermark = watermark())
        PostWatermarkNotification(pWatermark, kWatermarkChanged);
    InvalidateActiveView();
}

CString ScreenImageEditor::name() const
{
    return watermark() != nullptr ? watermark()->GetName() : CString();
}

// Goes through the row rather than straight to the watermark; m_row cannot be null here, because
// watermark() would have been null too. A refused name is replaced in the field by the current
// one.
void ScreenImageEditor::setName(const CString& name)
{
    CWatermark* pWatermark = watermark();
    if (pWatermark == nullptr)
        return;
    if (CheckWatermarkName(pWatermark, name))
    {
        save(m_imageTitle, pWatermark->GetName());
        m_row->setName(name);
        m_bValidated = true;
        return;
    }
    if (m_pNameEdit != nullptr)
        m_pNameEdit->setStringValue(pWatermark->GetName().GetNSString());
    // A refusal counts against the panel only while OK is being handled. When the field is merely
    // left, the old name is back in place and nothing needs to be held up.
    m_bValidated = !bInDismiss;
}

void ScreenImageEditor::nameChanged(void*)
{
    if (m_pNameEdit != nullptr)
        setName(CString(m_pNameEdit->stringValue()));
}

bool ScreenImageEditor::useColorIntensityForTransparency() const
{
    return watermark() != nullptr && watermark()->GetIntensityForAlpha();
}

// Returning early on an equal flag also keeps the slot empty, so Cancel has nothing to put back
// for it.
void ScreenImageEditor::setUseColorIntensityForTransparency(bool flag)
{
    CWatermark* pWatermark = watermark();
    if (pWatermark == nullptr || pWatermark->GetIntensityForAlpha() == flag)
        return;
    save(m_useColorIntensityForTransparency, pWatermark->GetIntensityForAlpha());
    pWatermark->SetIntensityForAlpha(flag);
    changed();
}

double ScreenImageEditor::intensity() const
{
    return watermark() != nullptr ? watermark()->GetAlphaScale() : 0.0;
}

void ScreenImageEditor::setIntensity(double value)
{
    CWatermark* pWatermark = watermark();
    if (pWatermark == nullptr)
        return;
    save(m_intensity, pWatermark->GetAlphaScale());
    pWatermark->SetAlphaScale(value);
    changed();
}

int ScreenImageEditor::positionSelection() const
{
    return watermark() != nullptr ? screenimage::PositionSelection(*watermark()) : 0;
}

void ScreenImageEditor::setPositionSelection(int selection)
{
    CWatermark* pWatermark = watermark();
    if (pWatermark == nullptr)
        return;
    // The old mode must be read before the next line changes it, here and in the other setters.
    save(m_positionSelection, screenimage::PositionSelection(*pWatermark));
    screenimage::SetPositionSelection(*pWatermark, selection);
    changed();
}

bool ScreenImageEditor::lockAspectRatio() const
{
    return watermark() != nullptr && watermark()->GetMaintainAspectRatio();
}

void ScreenImageEditor::setLockAspectRatio(bool flag)
{
    CWatermark* pWatermark = watermark();
    if (pWatermark == nullptr)
        return;
    save(m_lockAspectRatio, pWatermark->GetMaintainAspectRatio());
    pWatermark->SetMaintainAspectRatio(flag);
    changed();
}

double ScreenImageEditor::scale() const
{
    return watermark() != nullptr ? watermark()->GetScale() * 100.0 : 0.0;
}

// The slot holds the percentage, not the factor, because restore passes it back through this same
// setter: a factor of 0.5 is saved as 50 and becomes 0.5 again.
void ScreenImageEditor::setScale(double value)
{
    CWatermark* pWatermark = watermark();
    if (pWatermark == nullptr)
        return;
    save(m_scale, pWatermark->GetScale() * 100.0);
    pWatermark->SetScale(value / 100.0);
    changed();
}

int ScreenImageEditor::positionLocation() const
{
    return watermark() != nullptr ? watermark()->GetPosition() : 0;
}

void ScreenImageEditor::setPositionLocation(int location)
{
    CWatermark* pWatermark = watermark();
    if (pWatermark == nullptr)
        return;
    save(m_positionLocation, pWatermark->GetPosition());
    pWatermark->SetPosition(location);
    changed();
}

void ScreenImageEditor::selectNewWatermark(void*)
{
    CWatermark* pWatermark = watermark();
    const CString path = ChosenImageFile();
    if (path.IsEmpty() || pWatermark == nullptr)
        return;
    // What is remembered is the file name, not the picture; restore sets that file again. It has
    // to be saved before the new file takes its place.
    save(imagePath, pWatermark->GetFileName());
    SetWatermarkImageFile(pWatermark, path);
    changed();
}

void ScreenImageEditor::exportScreenImage(void*)
{
    SavePictureAsTiff(watermark());
}

// Called by OK, because the field may still hold text whose action has not been sent. Equal text
// is skipped, so a name already handed in is not checked twice.
void ScreenImageEditor::endEditing()
{
    // The name field's action runs when the editing of it ends with a changed text.
    if (m_pNameEdit != nullptr && watermark() != nullptr &&
        CString(m_pNameEdit->stringValue()).Compare(watermark()->GetName()) != 0)
        nameChanged(m_pNameEdit);
}

// Undoes the edits of this panel, and only those whose slot is filled. The name is set through the
// row directly, without the check in setName, as it was in use before.
void ScreenImageEditor::restore()
{
    CWatermark* pWatermark = watermark();
    if (pWatermark == nullptr)
        return;
    // Put back through the setters, which would save again: the saved values go first.
    const auto title = std::exchange(m_imageTitle, std::nullopt);
    const auto path = std::exchange(imagePath, std::nullopt);
    const auto intensityForAlpha = std::exchange(m_useColorIntensityForTransparency, std::nullopt);
    const auto alpha = std::exchange(m_intensity, std::nullopt);
    const auto selection = std::exchange(m_positionSelection, std::nullopt);
    const auto lock = std::exchange(m_lockAspectRatio, std::nullopt);
    const auto scaleValue = std::exchange(m_scale, std::nullopt);
    const auto location = std::exchange(m_positionLocation, std::nullopt);
    if (title)
        m_row->setName(*title);
    if (path)
        SetWatermarkImageFile(pWatermark, *path);
    if (intensityForAlpha)
        setUseColorIntensityForTransparency(*intensityForAlpha);
    if (alpha)
        setIntensity(*alpha);
    if (selection)
        setPositionSelection(*selection);
    if (lock)
        setLockAspectRatio(*lock);
    if (scaleValue)
        setScale(*scaleValue);
    if (location)
        setPositionLocation(*location);
    InvalidateActiveView();
}

// OK and Cancel share this action and are told apart by the sender; a null sender counts as
// Cancel.
void ScreenImageEditor::dismissPanel(void* sender)
{
    if (sender != nullptr && sender == m_pOkButton)
    {
        // Marks the stretch in which a refused name makes setName clear m_bValidated. It is reset
        // at once, so later refusals in the field do not count as failed attempts to close.
        bInDismiss = true;
        endEditing();
        bInDismiss = false;
        if (m_bValidated)
        {
            platform::stopModal();
            if (m_editWindow)
                m_editWindow->orderOut(nullptr);
        }
        else
        {
            // The panel stays open after a refused name, with the current name back in the field.
            // Since the flag is true again and the text now equals the name, a second click on OK
            // closes it.
            m_bValidated = true;
        }
        return;
    }
    // The loop is stopped and the panel hidden before the old values go back, since restore may
    // load a picture and redraws the view.
    platform::stopModalWithCode(platform::kModalResponseAbort);
    if (m_editWindow)
        m_editWindow->orderOut(nullptr);
    restore();
}

const platform::ActionTable* ScreenImageEditor::actionTable() const
{
    static const platform::ActionTable table = {
        {selector::kDismissPanel, platform::Action<&ScreenImageEditor::dismissPanel>},
        {selector::kNameChanged, platform::Action<&ScreenImageEditor::nameChanged>},
        {selector::kSelectNewWatermark, platform::Action<&ScreenImageEditor::selectNewWatermark>},
        {selector::kExportScreenImage, platform::Action<&ScreenImageEditor::exportScreenImage>},
    };
    return &table;
}

// ---------------------------------------------------------------------------- the nibs

namespace
{

platform::TextField* MakeField(platform::View& parent, platform::Rect frame, platform::Responder* target,
                               const std::string& action)
{
    auto field = std::make_unique<platform::TextField>(frame);
    field->setEditable(true);
    field->setTarget(target);
    field->setAction(action);
    return static_cast<platform::TextField*>(parent.addSubview(std::move(field)));
}

platform::PopUpButton* MakePopup(platform::View& parent, platform::Rect frame,
                                 const std::vector<const char*>& titles, platform::Responder* target,
                                 const std::string& action)
{
    auto popup = std::make_unique<platform::PopUpButton>(frame);
    for (const char* title : titles)
        popup->addItemWithTitle(platform::String::fromUTF8(title));
    popup->setTarget(target);
    popup->setAction(action);
    return static_cast<platform::PopUpButton*>(parent.addSubview(std::move(popup)));
}

// Given to MakeButton for the check boxes; the push buttons take its default type.
constexpr int kSwitchButtonType = 3;
// The index is the value: 0, 1 and 2 as in screenimage::PositionSelection. Reordering the titles
// would change what a choice does.
const std::vector<const char*> kPlacements = {"Stretched", "Tiled", "Positioned"};
// Three rows of three, left to right and top to bottom, so the index is row * 3 + column: "Bottom"
// is 2 * 3 + 1 = 7. That index goes unchanged to the watermark's SetPosition.
const std::vector<const char*> kLocations = {"Top Left", "Top",         "Top Right", "Left",        "Center",
                                             "Right",    "Bottom Left", "Bottom",    "Bottom Right"};

// Returns false for an owner of another class, before anything is built. The backing view takes
// the 256 above a strip of 44 for the buttons, which together fill the height of 300.
bool BuildWizardWindow(platform::Object& owner)
{
    auto* pWizard = dynamic_cast<KvrWizard*>(&owner);
    if (pWizard == nullptr)
        return false;
    auto window = std::make_unique<platform::Panel>(
        platform::Rect{200, 200, 420, 300}, platform::kTitledWindowMask | platform::kClosableWindowMask);
    auto content = std::make_unique<platform::View>(platform::Rect{0, 0, 420, 300});
    platform::View* backing =
        content->addSubview(std::make_unique<platform::View>(platform::Rect{0, 44, 420, 256}));
    platform::Button* cancel =
        MakeButton(*content, {10, 8, 90, 28}, "Cancel", pWizard, platform::selector::kCancel);
    platform::Button* previous =
        MakeButton(*content, {220, 8, 90, 28}, "Previous", pWizard, selector::kPrevious);
    platform::Button* next = MakeButton(*content, {320, 8, 90, 28}, "Next", pWizard, selector::kNext);
    window->setContentView(std::move(content));
    pWizard->setBackingViewOutlet(backing);
    pWizard->setButtonOutlets(previous, next, cancel);
    // Handing over the unique_ptr moves only the ownership; the views stay where they are, so the
    // pointers given to the wizard just before remain good.
    pWizard->setWizardWindowOutlet(std::move(window));
    return true;
}

// A line of text beside or above a control; it takes no clicks.
platform::TextField* MakeLabel(platform::View& parent, platform::Rect frame, const char* text)
{
    auto label = std::make_unique<platform::TextField>(frame);
    label->setStringValue(platform::String::fromUTF8(text));
    return static_cast<platform::TextField*>(parent.addSubview(std::move(label)));
}

// Each page tells on its first line what it sets.
constexpr platform::Rect kPageHeading{20, 222, 380, 20};

// Builds the four pages in the order in which the wizard shows them; a new page needs only its
// place in the vector, as the count and the title of the last button follow from it. The pages
// have the size of the backing view, so turning them does not resize the window.
bool BuildScreenImagePages(platform::Object& owner)
{
    auto* pWizard = dynamic_cast<ScreenImageWizard*>(&owner);
    if (pWizard == nullptr)
        return false;
    const platform::Rect pageFrame{0, 0, 420, 256};
    std::vector<std::unique_ptr<platform::View>> pages;
    ScreenImageWizard::Controls controls;
    // The picture.
    auto picture = std::make_unique<platform::View>(pageFrame);
    MakeLabel(*picture, kPageHeading, "The picture the screen image shows:");
    controls.imageWell = static_cast<ScreenImageWell*>(
        picture->addSubview(std::make_unique<ScreenImageWell>(platform::Rect{20, 40, 220, 170})));
    MakeButton(*picture, {256, 150, 148, 28}, "Choose Picture...", pWizard, selector::kSelectNewImage);
    MakeButton(*picture, {256, 110, 148, 28}, "Save Picture...", pWizard, selector::kExportScreenImage);
    pages.push_back(std::move(picture));
    // The name.
    auto title = std::make_unique<platform::View>(pageFrame);
    MakeLabel(*title, kPageHeading, "The name the list of screen images shows:");
    MakeLabel(*title, {20, 170, 60, 20}, "Name:");
    // Has no target and no action, unlike the other fields: the wizard fetches the text itself in
    // endEditing, where it can check it before storing it.
    platform::TextField* name = MakeField(*title, {84, 168, 316, 22}, nullptr, std::string());
    name->setDrawsBackground(true);
    pWizard->setTitleFieldOutlet(name);
    pages.push_back(std::move(title));
    // How it blends.
    auto blending = std::make_unique<platform::View>(pageFrame);
    MakeLabel(*blending, kPageHeading, "How the screen image blends with the model:");
    controls.background = MakeButton(*blending, {20, 184, 380, 20}, "Use as background image", pWizard,
                                     selector::kTakeBackground, kSwitchButtonType);
    controls.intensityForAlpha =
        MakeButton(*blending, {20, 154, 380, 20}, "Use color intensity for transparency", pWizard,
                   selector::kTakeIntensityForAlpha, kSwitchButtonType);
    MakeLabel(*blending, {20, 118, 140, 20}, "Opacity (0 to 1):");
    controls.intensity = MakeField(*blending, {164, 116, 80, 22}, pWizard, selector::kTakeIntensity);
    controls.intensity->setDrawsBackground(true);
    pages.push_back(std::move(blending));
    // Where it goes.
    auto placement = std::make_unique<platform::View>(pageFrame);
    MakeLabel(*placement, kPageHeading, "Where the screen image shows in the view:");
    MakeLabel(*placement, {20, 184, 90, 20}, "Placement:");
    controls.placement =
        MakePopup(*placement, {114, 182, 200, 24}, kPlacements, pWizard, selector::kTakePositionSelection);
    MakeLabel(*placement, {20, 148, 90, 20}, "Position:");
    controls.location =
        MakePopup(*placement, {114, 146, 200, 24}, kLocations, pWizard, selector::kTakePositionLocation);
    MakeLabel(*placement, {20, 112, 90, 20}, "Scale (%):");
    controls.scale = MakeField(*placement, {114, 110, 80, 22}, pWizard, selector::kTakeScale);
    controls.scale->setDrawsBackground(true);
    controls.lockAspectRatio = MakeButton(*placement, {114, 80, 286, 20}, "Lock aspect ratio", pWizard,
                                          selector::kTakeLockAspectRatio, kSwitchButtonType);
    pages.push_back(std::move(placement));
    // The controls belong to their pages, and the struct only carries pointers to them. They stay
    // good when the vector is moved into the wizard in the next step.
    pWizard->setControlOutlets(controls);
    pWizard->setPageOutlets(std::move(pages));
    return true;
}

// Both buttons get the same action, so the OK pointer handed over below is what lets dismissPanel
// tell them apart.
bool BuildScreenImageEditor(platform::Object& owner)
{
    auto* pEditor = dynamic_cast<ScreenImageEditor*>(&owner);
    if (pEditor == nullptr)
        return false;
    auto panel = std::make_unique<platform::Panel>(
        platform::Rect{220, 220, 380, 240}, platform::kTitledWindowMask | platform::kClosableWindowMask);
    auto content = std::make_unique<platform::View>(platform::Rect{0, 0, 380, 240});
    pEditor->setNameEditOutlet(MakeField(*content, {20, 200, 340, 22}, pEditor, selector::kNameChanged));
    MakeButton(*content, {20, 160, 160, 28}, "Choose Picture...", pEditor, selector::kSelectNewWatermark);
    MakeButton(*content, {200, 160, 160, 28}, "Save Picture...", pEditor, selector::kExportScreenImage);
    platform::Button* cancel =
        MakeButton(*content, {180, 8, 90, 28}, "Cancel", pEditor, selector::kDismissPanel);
    platform::Button* ok = MakeButton(*content, {280, 8, 90, 28}, "OK", pEditor, selector::kDismissPanel);
    panel->setContentView(std::move(content));
    pEditor->setButtonOutlets(ok, cancel);
    pEditor->setEditWindowOutlet(std::move(panel));
    return true;
}

} // namespace

// To be called before the first wizard or editor is created. The first two names share one
// builder: a wizard that names no nib of its own falls back to "KvrWizard", while the pages come
// separately from "ScreenImageSmall".
void RegisterScreenImageWizardNibs()
{
    appkit::registerNib("KvrWizard", BuildWizardWindow);
    appkit::registerNib("ScreenImageWizard", BuildWizardWindow);
    appkit::registerNib("ScreenImageSmall", BuildScreenImagePages);
    appkit::registerNib("ScreenImageEditor", BuildScreenImageEditor);
}
