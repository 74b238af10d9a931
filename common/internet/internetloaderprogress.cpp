#include "common/internet/internetloaderprogress.h"

#include <cmath>

#include "common/internet/internetselectors.h"
#include "foundation/msgbox.h"
#include "foundation/strres.h"
#include "platform/base/bundle.h"
#include "platform/views/button.h"
#include "platform/views/event.h"
#include "platform/views/progressindicator.h"
#include "platform/views/textfield.h"
#include "platform/views/view.h"
#include "platform/views/window.h"

namespace tavrel::internet
{

namespace
{

constexpr unsigned kCancelQuestion = 794;

// A button that sends its action to its target when a click is released inside it.
class ActionButton : public platform::Button
{
public:
    ActionButton(platform::Rect frame, platform::Responder* target, std::string action)
        : platform::Button(frame), m_pTarget(target), m_action(std::move(action))
    {
    }
    void mouseUp(const platform::Event& event) override
    {
        const platform::Point point = convertPointFromView(event.locationInWindow(), nullptr);
        const platform::Rect box = bounds();
        if (point.x >= box.x && point.y >= box.y && point.x < box.x + box.width &&
            point.y < box.y + box.height)
            platform::sendAction(m_action, m_pTarget, this);
    }

private:
    platform::Responder* m_pTarget;
    std::string m_action;
};

} // namespace

void InternetLoaderProgressCallback::SetPercentDone(double percent)
{
    if (controller_ != nullptr)
        controller_->setPercentDone(percent);
}

InternetLoaderProgressController::InternetLoaderProgressController()
{
    // The nib: a small utility panel, the bar across it, the percentage and the cancel button below.
    m_window = std::make_unique<platform::Panel>(platform::Rect{0.0, 0.0, 300.0, 90.0},
                                                 platform::kTitledWindowMask | platform::kUtilityWindowMask);
    auto content = std::make_unique<platform::View>(platform::Rect{0.0, 0.0, 300.0, 90.0});
    auto bar = std::make_unique<platform::ProgressIndicator>(platform::Rect{20.0, 54.0, 260.0, 16.0});
    bar->setIndeterminate(false);
    bar->setMinValue(0.0);
    bar->setMaxValue(100.0);
    progressBar_ = bar.get();
    auto field = std::make_unique<platform::TextField>(platform::Rect{20.0, 20.0, 80.0, 20.0});
    field->setEditable(false);
    field->setDrawsBackground(false);
    progressTF_ = field.get();
    auto cancel = std::make_unique<ActionButton>(platform::Rect{200.0, 16.0, 80.0, 28.0}, this,
                                                 selector::kCancelDownload);
    cancel->setTitle(platform::Bundle::main().localizedString(u"Cancel").utf8());
    m_pCancel = cancel.get();
    content->addSubview(std::move(bar));
    content->addSubview(std::move(field));
    content->addSubview(std::move(cancel));
    m_window->setContentView(std::move(content));
    awakeFromNib();
}

InternetLoaderProgressController::~InternetLoaderProgressController()
{
    progressCallback_.reset();
}

void InternetLoaderProgressController::awakeFromNib()
{
    progressBar_->setDoubleValue(0.0);
    m_window->center();
    m_window->setLevel(platform::kFloatingWindowLevel);
    m_window->makeKeyAndOrderFront(this);
}

void InternetLoaderProgressController::setPercentDone(double percent)
{
    progressBar_->setDoubleValue(percent);
    progressBar_->display();
    progressTF_->setStringValue(platform::String::fromUTF8(
        std::isfinite(percent) ? std::to_string(static_cast<long long>(percent)) : "0"));
    progressTF_->display();
    if (percent >= 100.0)
        dismissPanel();
}

void InternetLoaderProgressController::dismissPanel()
{
    m_window->orderOut(this);
}

void InternetLoaderProgressController::cancelDownload(void*)
{
    if (AfxMessageBox(kCancelQuestion, MB_YESNO) != IDYES)
        return;
    if (progressCallback_)
        progressCallback_->cancelled_ = true;
    dismissPanel();
}

InternetLoaderProgressCallback* InternetLoaderProgressController::progressCallback()
{
    if (!progressCallback_)
        progressCallback_ = std::make_unique<InternetLoaderProgressCallback>(this);
    return progressCallback_.get();
}

const platform::ActionTable* InternetLoaderProgressController::actionTable() const
{
    static const platform::ActionTable table = {
        {selector::kCancelDownload, platform::Action<&InternetLoaderProgressController::cancelDownload>},
    };
    return &table;
}

} // namespace tavrel::internet
