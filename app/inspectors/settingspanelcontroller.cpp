#include "app/inspectors/settingspanelcontroller.h"

#include <typeinfo>

#include "app/actions/applicationselectors.h"
#include "app/inspectors/displaypanelcontroller.h"
#include "app/inspectors/fogsettingscontroller.h"
#include "appkit/inspectorpanel.h"
#include "appkit/nib.h"
#include "platform/base/bundle.h"
#include "platform/menus/menu.h"
#include "platform/views/button.h"
#include "platform/views/view.h"
#include "platform/views/window.h"

namespace
{

bool settingsViewTreeHolds(const platform::View* pView, const void* pWanted)
{
    if (pView == nullptr)
        return false;
    if (static_cast<const void*>(pView) == pWanted)
        return true;
    for (const platform::View* pChild : pView->subviews())
    {
        if (settingsViewTreeHolds(pChild, pWanted))
            return true;
    }
    return false;
}

} // namespace

SettingsPanelController::SettingsPanelController() = default;

SettingsPanelController::~SettingsPanelController()
{
    m_titleFromWindow.clear();
    m_pNibWindow.reset();
    m_pNibContentView.reset();
}

void SettingsPanelController::setWindowOutlet(std::unique_ptr<platform::Window> window,
                                              std::unique_ptr<platform::View> contentView)
{
    m_pNibWindow = std::move(window);
    m_pNibContentView = std::move(contentView);
    if (m_pNibWindow && m_pNibContentView)
        m_pNibWindow->setContentView(m_pNibContentView.get());
}

bool SettingsPanelController::loadNIBFile()
{
    if (isMainViewLoaded())
        return true;
    m_pNibWindow.reset();
    m_pNibContentView.reset();
    const std::string nib = nibName();
    if (nib.empty() || !appkit::loadNibNamed(nib, *this) || !m_pNibWindow)
    {
        m_pNibWindow.reset();
        m_pNibContentView.reset();
        return false;
    }
    platform::Window& window = *m_pNibWindow;
    // The window shows the content without owning it: out of the window, it becomes the main view.
    platform::View* pContent =
        window.contentView() == m_pNibContentView.get() ? m_pNibContentView.get() : nullptr;
    window.setContentView(static_cast<platform::View*>(nullptr));
    m_titleFromWindow = window.title().utf8();
    if (window.styleMask() & platform::kResizableWindowMask)
    {
        m_bIsResizable = true;
        m_minSizeFromWindow = window.minSize();
        if (pContent != nullptr)
            pContent->setAutoresizingMask(platform::kViewWidthSizable | platform::kViewHeightSizable);
    }
    if (pContent != nullptr)
        setMainViewOutlet(std::move(m_pNibContentView));
    m_pNibContentView.reset();
    m_pNibWindow.reset();
    if (appkit::RKInspectorPanel* pPanel = inspectorPanel())
        pPanel->setTitle(platform::String::fromUTF8(m_titleFromWindow));
    if (pContent != nullptr)
        setMainViewSize(pContent->frame().size());
    awakeFromNib();
    return pContent != nullptr;
}

platform::String SettingsPanelController::localizedText(const char* key)
{
    return platform::Bundle::main().localizedString(platform::String::fromUTF8(key));
}

std::string SettingsPanelController::name() const
{
    if (!m_titleFromWindow.empty())
        return m_titleFromWindow;
    // The name is asked for before anything else: the nib loads then.
    if (!isMainViewLoaded())
        const_cast<SettingsPanelController*>(this)->loadNIBFile();
    if (!m_titleFromWindow.empty())
        return m_titleFromWindow;
    return className().empty() ? std::string(typeid(*this).name()) : className();
}

platform::Size SettingsPanelController::minSize() const
{
    if (!m_bIsResizable)
        return RKInspector::minSize();
    platform::Size size = m_minSizeFromWindow;
    if (isDetailViewShown())
        size.height += detailViewSize().height;
    return size;
}

bool SettingsPanelController::validateMenuItem(platform::MenuItem& item)
{
    if (item.action() != selector::kToggleDetail)
        return true;
    const platform::Bundle& bundle = platform::Bundle::main();
    item.setTitle(bundle.localizedString(
        platform::String::fromUTF8(isDetailViewShown() ? "Hide Details" : "Show Details"),
        platform::String()));
    item.setState(platform::kOffState);
    return hasDetailView();
}

void SettingsPanelController::toggleDetail(platform::Button* sender)
{
    toggleDetailView(sender);
}

platform::View* SettingsPanelController::senderView(void* sender) const
{
    if (sender == nullptr)
        return nullptr;
    auto* self = const_cast<SettingsPanelController*>(this);
    for (platform::View* pRoot : {self->isMainViewLoaded() ? self->mainView() : nullptr,
                                  self->hasDetailView() ? self->detailView() : nullptr})
    {
        if (settingsViewTreeHolds(pRoot, sender))
            return static_cast<platform::View*>(sender);
    }
    return nullptr;
}

platform::ActionTable SettingsPanelController::withBaseActions(platform::ActionTable own)
{
    own.emplace(selector::kToggleDetail,
                platform::Action<&FromOwnControl<&SettingsPanelController::toggleDetail>>);
    return own;
}

const platform::ActionTable* SettingsPanelController::actionTable() const
{
    static const platform::ActionTable table = withBaseActions({});
    return &table;
}

void RegisterSettingsPanelClass(const std::string& className, appkit::RKInspectorManager::Factory factory)
{
    appkit::RKInspectorManager::registerInspectorClass(className, std::move(factory));
}

void RegisterSettingsPanels()
{
    DisplayPanelController_VIEWER_ONLY::registerClass();
    FogSettingsController::registerClass();
}
