// The download progress panel: a floating panel with a progress bar, the percentage and a cancel
// button, and the progress callback that feeds it. The panel shows as soon as its controller is made
// and hides at 100 percent, or when the user confirms the cancel question.
#pragma once

#include <memory>

#include "common/internet/progresscallback.h"
#include "platform/application/document.h"
#include "platform/views/button.h"

namespace platform
{
class Panel;
class ProgressIndicator;
class TextField;
class Button;
} // namespace platform

namespace tavrel::internet
{

class InternetLoaderProgressController;

class InternetLoaderProgressCallback : public utils::IProgressCallback
{
public:
    explicit InternetLoaderProgressCallback(InternetLoaderProgressController* controller)
        : controller_(controller)
    {
    }

    bool IsCancelled() override { return cancelled_; }
    void SetPercentDone(double percent) override;
    void SetStepPercent(double) override {}
    void Step() override {}
    void SetMessage(const unsigned short*) override {}

private:
    friend class InternetLoaderProgressController;
    InternetLoaderProgressController* controller_;
    bool cancelled_ = false;
};

class InternetLoaderProgressController : public platform::WindowController
{
public:
    // Builds the panel ("InternetLoaderProgress") and shows it.
    InternetLoaderProgressController();
    ~InternetLoaderProgressController() override;

    void setPercentDone(double percent);
    void dismissPanel();
    // The cancel button's action: asks string 794; Yes cancels and hides, No changes nothing.
    void cancelDownload(void* sender);
    // Made on the first call, the same afterwards.
    InternetLoaderProgressCallback* progressCallback();

    platform::Panel* window() const { return m_window.get(); }
    platform::ProgressIndicator* progressBar() const { return progressBar_; }
    platform::TextField* progressField() const { return progressTF_; }
    platform::Button* cancelButton() const { return m_pCancel; }

    const platform::ActionTable* actionTable() const override;

private:
    void awakeFromNib();

    std::unique_ptr<platform::Panel> m_window;
    platform::ProgressIndicator* progressBar_ = nullptr;
    platform::TextField* progressTF_ = nullptr;
    platform::Button* m_pCancel = nullptr;
    std::unique_ptr<InternetLoaderProgressCallback> progressCallback_;
};

} // namespace tavrel::internet
