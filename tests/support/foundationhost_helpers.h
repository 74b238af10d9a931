// A foundation host for tests, in place from its making to its end, when the host before it comes back.
// Each call it is given a function for goes to that function; the others go to the host before it
// (or the default one), so a test that records URLs still shows its texts where they went.
#pragma once

#include <functional>
#include <string>

#include "foundation/foundationhost.h"

namespace kvtest
{

class FoundationHostScope : public IFoundationHost
{
public:
    using TextShower = std::function<void(const CString& title, const CString& text)>;
    using URLOpener = std::function<bool(const std::string& url)>;

    explicit FoundationHostScope(TextShower showText = {}, URLOpener openURL = {})
        : m_showText(std::move(showText)), m_openURL(std::move(openURL)), m_pPrevious(SetFoundationHost(this))
    {
    }
    ~FoundationHostScope() override { SetFoundationHost(m_pPrevious); }
    FoundationHostScope(const FoundationHostScope&) = delete;
    FoundationHostScope& operator=(const FoundationHostScope&) = delete;

    void ShowText(const CString& title, const CString& text) override
    {
        if (m_showText)
            m_showText(title, text);
        else if (m_pPrevious != nullptr)
            m_pPrevious->ShowText(title, text);
        else
            IFoundationHost::ShowText(title, text);
    }
    bool OpenURL(const std::string& url, const std::function<void()>& whenItFails) override
    {
        if (m_openURL)
            return m_openURL(url);
        return m_pPrevious != nullptr ? m_pPrevious->OpenURL(url, whenItFails)
                                      : IFoundationHost::OpenURL(url, whenItFails);
    }
    bool ApplyProvider(COptionsProvider* pSource) override
    {
        return m_pPrevious != nullptr ? m_pPrevious->ApplyProvider(pSource)
                                      : IFoundationHost::ApplyProvider(pSource);
    }

private:
    TextShower m_showText;
    URLOpener m_openURL;
    IFoundationHost* m_pPrevious;
};

} // namespace kvtest
