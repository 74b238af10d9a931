/*
 * Runs the message box and alert panel functions against prepared answers instead of a user. A
 * test pushes a raw answer, calls the function, then compares the returned code and the request
 * kept by lastAlert(). Answers, key window hooks and resource path are global state, so the
 * fixture resets what a test depends on, and tests that change the hooks or the path put them back
 * at their end.
 */
#include "foundation/msgbox.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/CString.h"
#include "platform/application/alert.h"
#include "platform/base/bundle.h"

namespace
{

class MessageBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The expected titles and button texts are English, so the language is fixed first; the 1
        // overwrites a value already in the environment.
        setenv("LANGUAGE", "en", 1);
        platform::Bundle::main().setResourcePath(KV_TEST_DATA "/platform/Resources");
        platform::clearAlertAnswers();
        // GoogleTest allows one capture of standard error at a time, so the call in TearDown has
        // to end this one.
        testing::internal::CaptureStderr();
    }
    void TearDown() override { testing::internal::GetCapturedStderr(); }
};

TEST_F(MessageBoxTest, ButtonSetsAnswerWindowsCodes)
{
    // rawAnswer is a button position, not a label: AlertOther means Ignore in one set and No in
    // another. An AlertError answer yields IDOK even for a Yes/No box, which has no such button.
    struct Case
    {
        UINT type;
        int rawAnswer;
        int expected;
    } cases[] = {
        {MB_OK, platform::AlertDefault, IDOK},
        {0x31, platform::AlertAlternate, IDCANCEL}, // high bits ignored: OK and Cancel
        {MB_ABORTRETRYIGNORE, platform::AlertOther, IDIGNORE},
        {MB_YESNOCANCEL, platform::AlertOther, IDNO},
        {MB_YESNOCANCEL, platform::AlertAlternate, IDCANCEL},
        {MB_YESNOCANCEL, platform::AlertDefault, IDYES},
        {MB_YESNO, platform::AlertAlternate, IDNO},
        {MB_RETRYCANCEL, platform::AlertDefault, IDRETRY},
        {9, platform::AlertAlternate, IDCANCEL},
        {MB_YESNO, platform::AlertError, IDOK},
    };
    for (const Case& c : cases)
    {
        platform::pushAlertAnswer(c.rawAnswer);
        EXPECT_EQ(AfxMessageBox(u"Question", c.type), c.expected) << "type " << c.type;
    }
}

TEST_F(MessageBoxTest, PanelShowsProductTitleLocalisedButtonsAndTheTextUnchanged)
{
    // The percent signs would be altered if the text were used as a format string.
    AfxMessageBox(u"100%d done %s", MB_YESNOCANCEL);
    const platform::AlertRequest& r = platform::lastAlert();
    EXPECT_EQ(r.title.utf8(), "Korvanta");
    EXPECT_EQ(r.message.utf8(), "100%d done %s");
    EXPECT_EQ(r.defaultButton.utf8(), "Yes");
    EXPECT_EQ(r.alternateButton.utf8(), "Cancel");
    EXPECT_EQ(r.otherButton.utf8(), "No");
    // With no answer queued the default button is pressed.
    EXPECT_EQ(AfxMessageBox(1234u, MB_OKCANCEL), IDOK);
    EXPECT_EQ(platform::lastAlert().message.utf8(), "Resource text 1234");
    EXPECT_TRUE(platform::lastAlert().defaultButton.empty());
}

TEST_F(MessageBoxTest, AlertPanelsFromResourceIds)
{
    platform::pushAlertAnswer(platform::AlertOther);
    // Panels return a position counted from 1: default 1, alternate 2, other 3. An error answer
    // gives 1 as well.
    EXPECT_EQ(AlertPanelFromIDs(1234, 2001, 2002, 2003), 3);
    EXPECT_EQ(platform::lastAlert().title.utf8(), "Korvanta");
    platform::pushAlertAnswer(platform::AlertAlternate);
    EXPECT_EQ(AlertPanelWithTitleFromIDs(2005, 1234, 2001, 2002), 2);
    EXPECT_EQ(platform::lastAlert().title.utf8(), "Café €");
    EXPECT_TRUE(platform::lastAlert().otherButton.empty());
    platform::pushAlertAnswer(platform::AlertError);
    EXPECT_EQ(AlertPanelFromIDs(1234, 2001), 1);
}

TEST_F(MessageBoxTest, KeyWindowIsRestoredAfterTheAlert)
{
    int window = 0;
    void* key = &window;
    std::vector<void*> madeKey;
    platform::setKeyWindowHooks({[&] { return key; }, [&](void* w) { madeKey.push_back(w); }});
    AfxMessageBox(u"x", MB_OK);
    // The hooks capture locals by reference, so they are removed before the assertion below can
    // leave the function.
    platform::setKeyWindowHooks({});
    ASSERT_EQ(madeKey.size(), 1u);
    EXPECT_EQ(madeKey[0], &window);
}

} // namespace

TEST_F(MessageBoxTest, MergeWarningsShareOneBox)
{
    const std::filesystem::path fixtures = platform::Bundle::main().resourcePath();
    // The path is relative to the working directory, so the test has to start where bin/Resources
    // exists.
    platform::Bundle::main().setResourcePath(std::filesystem::absolute("bin/Resources"));
    const auto loaded = [](UINT nID)
    {
        CString text;
        text.LoadString(nID);
        return text;
    };
    // An empty string would turn a row below into one that expects no box.
    ASSERT_FALSE(loaded(58090).IsEmpty());
    ASSERT_FALSE(loaded(58091).IsEmpty());
    const struct
    {
        BOOL bHidden;
        BOOL bOnHiddenLayer;
        CString text; // empty: no box
    } cases[] = {
        {TRUE, TRUE, loaded(58091) + u"\n\n" + loaded(58090)},
        {FALSE, TRUE, loaded(58090)},
        {TRUE, FALSE, loaded(58091)},
        {FALSE, FALSE, CString()},
    };
    for (const auto& c : cases)
    {
        // An answer is queued even for the row without a box; the clear at the end of the loop
        // keeps it from the next row.
        platform::pushAlertAnswer(platform::AlertDefault);
        const int shown = platform::alertCount();
        ShowMergeWarnings(c.bHidden, c.bOnHiddenLayer);
        EXPECT_EQ(platform::alertCount(), shown + (c.text.IsEmpty() ? 0 : 1))
            << c.bHidden << c.bOnHiddenLayer;
        if (!c.text.IsEmpty())
        {
            EXPECT_EQ(platform::lastAlert().message, platform::String(static_cast<LPCTSTR>(c.text)));
        }
        platform::clearAlertAnswers();
    }
    platform::Bundle::main().setResourcePath(fixtures);
}
