#include "view/textprovider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/notificationcenter.h"
#include "platform/views/event.h"
#include "platform/views/view.h"
#include "platform/views/window.h"
#include "tests/support/recordingview_helpers.h"
#include "tests/support/viewhost_helpers.h"
#include "view/document/shellservices.h"

using tavrel::geometry::CPoint3d;

namespace
{

// What the providers announced, with the text each had then.
class Announcements : public IObserver
{
public:
    Announcements()
    {
        CNotificationCenter::GetInstance()->AddObserver("EndEditingNotificaiton", this);
        CNotificationCenter::GetInstance()->AddObserver("CancelEditingNotificaiton", this);
    }
    ~Announcements() override { CNotificationCenter::GetInstance()->RemoveObserver(this); }
    void OnNotify(const char* name, void* data) override
    {
        heard.push_back(std::string(name) + ": " + static_cast<IUserText*>(data)->GetText().ToUTF8());
    }
    std::vector<std::string> heard;
};

void Type(std::u16string_view keys)
{
    platform::Window* pWindow = TextEditor::sharedTextEditor()->window();
    for (char16_t key : keys)
    {
        const platform::String characters(std::u16string(1, key));
        for (auto type : {platform::Event::Type::KeyDown, platform::Event::Type::KeyUp})
            pWindow->sendEvent(
                platform::Event::keyEvent(type, {}, 0, 0.0, pWindow, characters, characters, false, 0));
    }
}

platform::View* g_pResolvedView = nullptr;

platform::View* ResolveTestView(ISketchView*)
{
    return g_pResolvedView;
}

} // namespace

// A modeless edit announces its end with the typed text, or its cancellation with none, and the
// provider goes away (the sanitizers see it freed once).
TEST(TextProviderTest, AModelessEditAnnouncesItsEndWithTheTypedText)
{
    kvtest::RecordingView view;
    Announcements announcements;
    IUserText* pUserText = CreateTextProvider();
    EXPECT_TRUE(pUserText->GetText().IsEmpty());
    EXPECT_FALSE(pUserText->QueryFlag());
    EXPECT_TRUE(pUserText->StartEditing(&view, CPoint3d(10, 20, 0), 0, 0, CString(u"Old"), nullptr, false));
    EXPECT_EQ(pUserText->GetText(), CString(u"Old"));
    Type(u"New\r");
    CreateTextProvider()->StartEditing(&view, CPoint3d(10, 20, 0), 0, 0, CString(u"Gone"), nullptr, true);
    Type(u"x\x1b");
    EXPECT_EQ(announcements.heard,
              (std::vector<std::string>{"EndEditingNotificaiton: New", "CancelEditingNotificaiton: "}));
}

// A second edit started while one runs accepts the first, so that its tool hears of it.
TEST(TextProviderTest, ANewEditAcceptsTheOneRunning)
{
    kvtest::RecordingView view;
    Announcements announcements;
    CreateTextProvider()->StartEditing(&view, CPoint3d(), 0, 0, CString(u"First"), nullptr, false);
    Type(u"One");
    CreateTextProvider()->StartEditing(&view, CPoint3d(), 0, 0, CString(u"Second"), nullptr, false);
    Type(u"Two\r");
    EXPECT_EQ(announcements.heard,
              (std::vector<std::string>{"EndEditingNotificaiton: One", "EndEditingNotificaiton: Two"}));
}

// The view's pixel (rounded, from the top) goes to the screen through the view's window; without a
// platform view the pixel is used as it is.
TEST(TextProviderTest, TheEditorOpensAtTheScreenPointOfTheModelPoint)
{
    kvtest::RecordingView view;
    EXPECT_EQ(ScreenPointForEditing(&view, CPoint3d(10.4, 20.6, 0)), (platform::Point{10, 21}));

    platform::Window window({300, 400, 200, 100}, platform::kTitledWindowMask);
    platform::View glView({20, 10, 150, 80});
    window.contentView()->addSubview(&glView);
    g_pResolvedView = &glView;
    {
        kvtest::PlatformViewHost host(&ResolveTestView);
        // 80 high: pixel row 21 from the top is 59 up from the view's bottom, 69 in the window.
        EXPECT_EQ(ScreenPointForEditing(&view, CPoint3d(10.4, 20.6, 0)), (platform::Point{330, 469}));
    }
    g_pResolvedView = nullptr;
    glView.removeFromSuperview();
}
