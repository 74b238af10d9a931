/*
 * Drives the colour editor from outside: a colour goes in with setColor, edits arrive through
 * field actions or the shared colour panel, and results are read from the colour, its bound
 * material and the undo stack. The headless fixture owns a model with one textured material, and
 * binding a colour to it is what carries edits into the model. Panel, run loop and active model
 * are shared state, so set-up and teardown order matters. Closing caused by tools or model changes
 * is deferred, so that test turns the run loop before looking. The last test uses off-screen Qt,
 * with the editor's view inside the panel.
 */
#include "app/colors/coloreditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/colors/colorsinmodellist.h"
#include "app/common/korvantacolor.h"
#include "app/common/materialutils.h"
#include "foundation/CString.h"
#include "model/components/component.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/texture.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "platform/application/backend.h"
#include "platform/application/sound.h"
#include "platform/base/notifications.h"
#include "platform/base/runloop.h"
#include "platform/colors/colorlist.h"
#include "platform/colors/colorpanel.h"
#include "platform/colors/colors.h"
#include "platform/colors/colorwell.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/menus/menu.h"
#include "platform/qt/qtbackend.h"
#include "platform/views/textfield.h"
#include "platform/views/window.h"
#include "tests/support/document_helpers.h"
#include "tests/support/offscreenqt_helpers.h"
#include "tools/camera/cameratools.h"
#include "view/document/kvrnotificationcenter.h"
#include "view/tool.h"
#include "view/toolmanager.h"

namespace
{

using tavrel::utils::CColor;

// Fills an opaque 8-bit RGB bitmap with one colour and encodes it as PNG. Because the image is
// uniform, its average is exactly the given colour, which the average checks below depend on.
std::vector<unsigned char> UniformPNG(int width, int height, unsigned char r, unsigned char g,
                                      unsigned char b)
{
    auto bitmap = platform::BitmapImageRep::create(
        width, height, 8, 3, false, false, platform::BitmapImageRep::ColorSpace::CalibratedRGB, 0, 0, 0);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // Rows are stepped by the bitmap's own bytesPerRow, since a row may be longer than 3 *
            // width; within a row, pixel x starts at byte 3 * x.
            unsigned char* p = bitmap->bitmapData() + y * bitmap->bytesPerRow() + 3 * x;
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    }
    return bitmap->representationUsingType(platform::BitmapImageRep::FileType::PNG, {});
}

// Headless fixture with one model, one material "Brick" with a 40 x 20 texture, and one editor.
// Tests that need edits to reach the material use boundColor(); a colour made without it stays
// apart from the model.
class ColorEditorTest : public kvtest::DocumentTest
{
protected:
    // The order counts: the backend is swapped before the editor and its panel are used, the
    // colour and editor classes are registered before an editor is made, and the model is active
    // by the time the editor exists.
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        m_previousBackend = platform::installBackend(platform::makeHeadlessBackend());
        platform::RunLoop::main().reset();
        RegisterKorvantaColor();
        RegisterColorEditor();
        m_pModel = new CKorvantaModel;
        CKorvantaModel::SetActiveModel(m_pModel);
        m_pUndo = m_pModel->GetUndoManager();
        {
            // The material is built with undo suspended, so that the steps the tests count and
            // take back are their own edits and not this preparation.
            CUndoSuspend suspend(true);
            m_pMaterial = new CMaterial;
            m_pMaterial->SetName(u"Brick");
            auto* pDib = new CDib;
            // 8 x 4 pixels at 3 bytes each make 96 bytes, all 90. A row is 24 bytes, already a
            // multiple of four, and the uniform grey is what a reset must later find as the
            // texture's average.
            const std::vector<unsigned char> pixels(8 * 4 * 3, 90);
            pDib->Create(8, 4, 24, pixels.data(), 1.0);
            m_pMaterial->SetTexture(new CTexture(u"Brick.png", pDib, 40, 20));
            m_pMaterial->SetType(kMaterialTexture);
            m_pModel->GetRootComponent()->GetMaterialManager()->AddMaterial(m_pMaterial);
        }
        // Made here rather than as a field initializer, because the registrations above have to
        // come first.
        m_editor = std::make_unique<ColorEditor>();
        ASSERT_NE(m_editor->editColorView(), nullptr);
    }
    // Undoes SetUp roughly backwards. The editor goes first, as it may still hold a colour bound
    // to a material of the model; the model stops being the active one before it is deleted, so no
    // active pointer is left dangling; the saved backend returns once the panel and run loop are
    // reset.
    void TearDown() override
    {
        m_editor.reset();
        platform::ColorPanel::reset();
        CKorvantaModel::SetActiveModel(nullptr);
        delete m_pModel;
        platform::RunLoop::main().reset();
        platform::installBackend(std::move(m_previousBackend));
        kvtest::DocumentTest::TearDown();
    }

    // A texture colour of the material (40 x 20 unless changed), bound to it.
    std::shared_ptr<KorvantaColor> boundColor()
    {
        // Type 1 is a plain texture and 0.35 is close to the image's grey, 90 / 255 = 0.353. A new
        // colour is returned on each call, so a test that checks the colour afterwards must keep
        // the pointer.
        auto color = KorvantaColor::colorWithName("Brick", 1, m_png, 40.0, 20.0, 1, 0.35, 0.35, 0.35, 1.0);
        color->setMaterial(m_pMaterial);
        return color;
    }
    // Imitates a user's entry: the text is put in the field, then the action is sent to the editor
    // by name with the field as sender. A failed ASSERT here leaves only this helper, and the
    // calling test runs on.
    void type(platform::TextField* pField, const std::string& text, const char* action)
    {
        pField->setStringValue(platform::String::fromUTF8(text));
        ASSERT_TRUE(static_cast<platform::Responder&>(*m_editor).performSelector(action, pField));
    }
    const ColorEditor::Outlets& o() { return m_editor->outlets(); }
    std::string writePNG(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        const std::filesystem::path path = m_dir / name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the path is handed out for reading.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path.string();
    }

    std::unique_ptr<platform::Backend> m_previousBackend;
    // Owned by the fixture and deleted by hand in TearDown; the undo manager and material pointers
    // below are borrowed from it and die with it.
    CKorvantaModel* m_pModel = nullptr;
    CUndoManager* m_pUndo = nullptr;
    CMaterial* m_pMaterial = nullptr;
    // The same 8 x 4 grey as the material's texture, encoded when the fixture is constructed, so
    // before SetUp installs the headless backend. Colours share this one read-only buffer.
    KorvantaColor::ImageData m_png =
        std::make_shared<const std::vector<unsigned char>>(UniformPNG(8, 4, 90, 90, 90));
    std::unique_ptr<ColorEditor> m_editor;
};

} // namespace

// Follows a 2:1 texture through locked edits from either side, then checks the undo step and the
// unlocked case. Model and fields are checked along with the colour, since an edit has to reach
// all three.
TEST_F(ColorEditorTest, TheAspectLockKeepsTheRatioAndSizeEditsAreOneUndoStep)
{
    auto color = boundColor();
    m_editor->setColor(color, "Brick", nullptr);
    ASSERT_TRUE(m_editor->lockAspectRatio());
    EXPECT_TRUE(o().widthField->isEnabled());
    const int before = m_pUndo->GetUndoStackSize();

    // With the ratio 40 / 20 = 2, a width of 10 gives a height of 10 / 2 = 5.
    type(o().widthField, "10", "onWidthChanged:");
    EXPECT_DOUBLE_EQ(color->xScale(), 10.0);
    EXPECT_DOUBLE_EQ(color->yScale(), 5.0);
    EXPECT_DOUBLE_EQ(o().heightField->floatValue(), 5.0);
    EXPECT_DOUBLE_EQ(m_pMaterial->GetTexture()->GetYScale(), 5.0);

    // The same ratio the other way: a height of 10 gives a width of 10 * 2 = 20.
    type(o().heightField, "10", "onHeightChanged:");
    EXPECT_DOUBLE_EQ(color->xScale(), 20.0);
    EXPECT_DOUBLE_EQ(color->yScale(), 10.0);
    EXPECT_DOUBLE_EQ(o().widthField->floatValue(), 20.0);
    EXPECT_DOUBLE_EQ(m_pMaterial->GetTexture()->GetXScale(), 20.0);

    // Both edits fall into one step, so a single undo goes back past 10 x 5 straight to 40 x 20.
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), before + 1);
    EXPECT_EQ(m_pUndo->GetUndoNameId(), 20089u);
    m_pUndo->Undo();
    EXPECT_DOUBLE_EQ(m_pMaterial->GetTexture()->GetXScale(), 40.0);
    EXPECT_DOUBLE_EQ(m_pMaterial->GetTexture()->GetYScale(), 20.0);

    // The colour follows the undo; unlocked, each side goes alone; with no height the ratio is 1.
    EXPECT_DOUBLE_EQ(color->yScale(), 20.0);
    o().lockAspectButton->setState(0);
    type(o().widthField, "7", "onWidthChanged:");
    EXPECT_DOUBLE_EQ(color->yScale(), 20.0);
    o().lockAspectButton->setState(1);
    // 8 over 0 gives no usable ratio. With the fallback of 1, a width of 3 must give a height of
    // 3, even though the lock is on.
    color->setXScale(8.0, 0.0);
    type(o().widthField, "3", "onWidthChanged:");
    EXPECT_DOUBLE_EQ(color->yScale(), 3.0);
}

// Covers one editing session from setColor to endEditing: panel choices reach the bound material
// only in between, and together they form one undo step.
TEST_F(ColorEditorTest, StartingAnEditFollowsThePanelUntilItEnds)
{
    auto color = boundColor();
    {
        CUndoSuspend suspend(true);
        // Gives the material a known grey outside the undo history, so the green, blue and red
        // choices below are clearly told apart from the starting value.
        m_pMaterial->SetColor(CColor(90, 90, 90, 255));
    }
    const int before = m_pUndo->GetUndoStackSize();
    // The model's colour list observes the centre as well (made on first use); the editor leaves only
    // its own.
    ColorListManager::sharedInstance();
    // Has to be counted after the list manager exists; otherwise its observers would look like
    // ones the editor left behind.
    const int observersBefore = KVRNotificationCenter::defaultCenter()->observerCount();
    m_editor->setColor(color, "Brick", nullptr);
    EXPECT_TRUE(m_editor->isActive());
    // The editor's own setting of the panel is no edit.
    EXPECT_TRUE(platform::ColorPanel::shared().color()->isEqualTo(color));
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), before);

    // Setting the shared panel's colour stands for a user's choice. Tinting a texture turns the
    // colour from type 1 into type 2, a colorized texture.
    platform::ColorPanel::shared().setColor(platform::Color::colorWithCalibratedRed(0.0, 1.0, 0.0, 1.0));
    EXPECT_EQ(color->materialType(), 2);
    EXPECT_DOUBLE_EQ(color->greenComponent(), 1.0);
    EXPECT_EQ(m_pMaterial->GetColor().GetGreen(), 255);
    platform::ColorPanel::shared().setColor(platform::Color::colorWithCalibratedRed(0.0, 0.0, 1.0, 1.0));
    EXPECT_EQ(m_pMaterial->GetColor().GetBlue(), 255);
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), before + 1);

    m_editor->endEditing();
    EXPECT_FALSE(m_editor->isActive());
    EXPECT_EQ(m_editor->color(), nullptr);
    // The session is over, so red must not arrive: the material keeps the blue 0, 0, 255 and its
    // red stays 0.
    platform::ColorPanel::shared().setColor(platform::Color::colorWithCalibratedRed(1.0, 0.0, 0.0, 1.0));
    EXPECT_EQ(m_pMaterial->GetColor().GetRed(), 0);
    EXPECT_EQ(KVRNotificationCenter::defaultCenter()->observerCount(), observersBefore);

    // After an end, the next edit is a step of its own.
    m_editor->setColor(color, "Brick", nullptr);
    platform::ColorPanel::shared().setColor(platform::Color::colorWithCalibratedRed(1.0, 0.0, 0.0, 1.0));
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), before + 2);
    // Takes back only the red of the second session. Landing on blue and not on the original grey
    // shows that the two sessions are separate steps.
    m_pUndo->Undo();
    EXPECT_EQ(m_pMaterial->GetColor().GetBlue(), 255);
}

// An undo or redo of the edited material shows in the editor at once: the colour, its well, the size
// fields and the panel; taking it in is no edit, and the next choice in the panel is a step of its own.
TEST_F(ColorEditorTest, TheWellAndTheFieldsFollowAnUndoOrRedoOfTheEditedMaterial)
{
    auto color = boundColor();
    {
        CUndoSuspend suspend(true);
        m_pMaterial->SetColor(CColor(90, 90, 90, 255));
    }
    m_editor->setColor(color, "Brick", nullptr);
    platform::ColorPanel& panel = platform::ColorPanel::shared();
    // Reduces a colour to whole 0 to 255 components, so 90 / 255 compares as 90 despite rounding.
    // A missing or unconvertible colour gives an empty list, which fails the comparison instead of
    // crashing the test.
    auto shown = [&](const platform::ColorRef& c)
    {
        const platform::ColorRef rgb = c != nullptr ? c->colorUsingCalibratedRGB() : nullptr;
        if (rgb == nullptr)
            return std::vector<long>{};
        return std::vector<long>{std::lround(rgb->redComponent() * 255),
                                 std::lround(rgb->greenComponent() * 255),
                                 std::lround(rgb->blueComponent() * 255)};
    };
    const std::vector<long> grey{90, 90, 90};
    const std::vector<long> green{0, 255, 0};
    const int before = m_pUndo->GetUndoStackSize();
    panel.setColor(platform::Color::colorWithCalibratedRed(0.0, 1.0, 0.0, 1.0));
    type(o().widthField, "10", "onWidthChanged:");
    // The colour choice and the size edit share this one step, so the single undo below has to
    // bring back both. The later counts rest on it, hence the ASSERT.
    ASSERT_EQ(m_pUndo->GetUndoStackSize(), before + 1);
    EXPECT_EQ(shown(o().colorWell->color()), green);

    m_pUndo->Undo();
    // Compares pointers: the undo updates the colour being edited in place and does not swap in
    // another object.
    EXPECT_EQ(m_editor->color(), color);
    EXPECT_EQ(shown(color), grey);
    EXPECT_EQ(shown(o().colorWell->color()), grey);
    EXPECT_EQ(shown(panel.color()), grey);
    EXPECT_DOUBLE_EQ(o().widthField->floatValue(), 40.0);
    EXPECT_DOUBLE_EQ(o().heightField->floatValue(), 20.0);
    // Writing grey back into the panel could look like a user's choice; the unchanged count shows
    // that it recorded nothing.
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), before);

    m_pUndo->Redo();
    EXPECT_EQ(shown(o().colorWell->color()), green);
    EXPECT_DOUBLE_EQ(o().widthField->floatValue(), 10.0);
    m_pUndo->Undo();
    EXPECT_EQ(shown(o().colorWell->color()), grey);

    // Another material's undo leaves the editor be.
    platform::ColorPanel::shared().setColor(platform::Color::colorWithCalibratedRed(0.0, 0.0, 1.0, 1.0));
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), before + 1);
    CMaterial* pOther = nullptr;
    {
        // Adding the second material stays out of the history, so the undo below takes back just
        // its colour change.
        CUndoSuspend suspend(true);
        pOther = new CMaterial;
        pOther->SetName(u"Other");
        m_pModel->GetRootComponent()->GetMaterialManager()->AddMaterial(pOther);
    }
    m_pUndo->StartOperation(20089);
    pOther->SetColor(CColor(1, 2, 3, 255));
    m_pUndo->CommitOperation(3);
    m_pUndo->Undo();
    // Blue is the editor's own latest choice. Neither the other material's 1, 2, 3 nor Brick's
    // grey may show after that undo.
    EXPECT_EQ(shown(o().colorWell->color()), (std::vector<long>{0, 0, 255}));
}

// Walks through the events that close the editor and those that don't. The editor reacts on a
// later run loop turn, so runUntilIdle comes before the checks that it closed or stayed open.
TEST_F(ColorEditorTest, ModelChangesAndOtherToolsCloseTheEditorOnTheNextTurn)
{
    m_editor->setColor(boundColor(), "Brick", nullptr);
    CToolManager tools;
    CToolManager* pPrevious = CToolManager::GetCurrent();
    // The manager lives on this test's stack, so the previous one is put back at the end, before
    // this one is destroyed.
    CToolManager::SetCurrent(&tools);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(m_editor->isActive()) << "a manager without a tool";
    m_editor->setColor(boundColor(), "Brick", nullptr);

    tools.PushTool(new CTool, 21255, false);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(m_editor->isActive()) << "the paint tool";
    tools.PushTool(new CCameraOrbitTool(false), 21000, false);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(m_editor->isActive()) << "a camera tool";
    // Takes the camera tool off again, so the next tool lies directly on the paint tool.
    tools.PopTool();
    tools.PushTool(new CTool, 21020, false);
    EXPECT_TRUE(m_editor->isActive()) << "closed only on the next turn";
    platform::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(m_editor->isActive()) << "another tool";
    tools.PopTool();

    // Closing pops the paint tool.
    m_editor->setColor(boundColor(), "Brick", nullptr);
    // The earlier close came while another tool was on top and left the paint tool on the stack.
    // With that tool popped, the paint tool is active again, which the next close needs.
    ASSERT_TRUE(tools.IsActiveTool(21255));
    platform::NotificationCenter::defaultCenter().postNotificationName("ModelChangedNotification", nullptr);
    EXPECT_TRUE(m_editor->isActive());
    platform::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(m_editor->isActive());
    EXPECT_FALSE(tools.HasToolWithId(21255));
    CToolManager::SetCurrent(pPrevious);
}

// Takes textures through loading onto a plain colour, replacing one on a bound colour, and
// clearing by a bad name. The size fields and the external edit button are enabled only while
// there is a texture.
TEST_F(ColorEditorTest, TexturesLoadClearAndReset)
{
    const std::string green = writePNG("green.png", UniformPNG(16, 8, 0, 200, 0));
    SetDefaultTextureSize(36.0);
    // A plain colour takes the default size; a texture keeps its own.
    auto plain = KorvantaColor::colorWithName("Plain", 0.5, 0.5, 0.5, 0.5);
    m_editor->setColor(plain, "Plain", nullptr);
    EXPECT_FALSE(o().widthField->isEnabled());
    EXPECT_EQ(o().widthField->stringValue().utf8(), "");
    // The image is 16 x 8, so the default width of 36 gives a height of 36 * 8 / 16 = 18.
    ASSERT_TRUE(m_editor->loadTextureFile(green));
    EXPECT_EQ(plain->materialType(), 1);
    EXPECT_DOUBLE_EQ(plain->xScale(), 36.0);
    EXPECT_DOUBLE_EQ(plain->yScale(), 18.0);
    EXPECT_TRUE(o().widthField->isEnabled());
    EXPECT_EQ(o().textureNameField->stringValue().utf8(), "green.png");
    EXPECT_FALSE(m_editor->loadTextureFile((m_dir / "none.png").string()));

    auto texture = boundColor();
    m_editor->setColor(texture, "Brick", nullptr);
    EXPECT_TRUE(o().textureExternalEditButton_->isEnabled());
    ASSERT_TRUE(m_editor->loadTextureFile(green));
    // Replacing an existing texture keeps 40 x 20; the default of 36 x 18 would mean it was
    // treated as a first texture.
    EXPECT_DOUBLE_EQ(texture->xScale(), 40.0);
    EXPECT_DOUBLE_EQ(texture->yScale(), 20.0);
    ASSERT_NE(m_pMaterial->GetTexture(), nullptr);
    EXPECT_EQ(m_pMaterial->GetTexture()->GetAverageColor().GetGreen(), 200);

    // A typed name that is no file clears the texture with a beep.
    const int beeps = platform::beepCount();
    // Goes through the field's action and not loadTextureFile, because clearing the texture and
    // beeping is the answer to a typed name.
    type(o().textureNameField, "nowhere.png", "onTextureChanged:");
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    EXPECT_EQ(texture->materialType(), 0);
    EXPECT_EQ(texture->imageFileRep(), nullptr);
    EXPECT_EQ(m_pMaterial->GetTexture(), nullptr);
    EXPECT_FALSE(o().heightField->isEnabled());
    EXPECT_FALSE(o().textureExternalEditButton_->isEnabled());
}

// A reset drops the tint and goes back from type 2 to type 1, taking the colour from the texture
// while leaving the alpha alone.
TEST_F(ColorEditorTest, ResettingAColorizedMaterialGivesTheTexturesAverageAndKeepsAlpha)
{
    {
        CUndoSuspend suspend(true);
        m_pMaterial->SetType(kMaterialColorizedTexture);
        m_pMaterial->SetColor(CColor(0, 0, 255, 255));
    }
    auto color = boundColor();
    color->setMaterialType(2);
    // The alpha of 0.4 differs from the material's full 255, so the check below can tell a kept
    // alpha from one copied out of the material.
    color->setRed(0.0, 0.0, 1.0, 0.4);
    m_editor->setColor(color, "Brick", nullptr);
    ASSERT_TRUE(static_cast<platform::Responder&>(*m_editor).performSelector("onResetColor:", nullptr));
    EXPECT_EQ(m_pMaterial->GetType(), kMaterialTexture);
    EXPECT_EQ(m_pMaterial->GetColor().GetRGB(), CColor(90, 90, 90, 255).GetRGB());
    EXPECT_EQ(color->materialType(), 1);
    // The tolerance is tight enough to reject the 0.35 that boundColor passes in: 90 / 255 is
    // about 0.3529, so the value must come from the texture itself.
    EXPECT_NEAR(color->redComponent(), 90.0 / 255.0, 1e-6);
    EXPECT_DOUBLE_EQ(color->alphaComponent(), 0.4);
    EXPECT_TRUE(platform::ColorPanel::shared().color()->isEqualTo(color));

    // An unbound colorized colour takes its image's average.
    auto unbound = KorvantaColor::colorWithName("Loose", 2, m_png, 1, 1, 1, 1.0, 0.0, 0.0, 0.7);
    m_editor->setColor(unbound, "Loose", nullptr);
    m_editor->onResetColor(nullptr);
    EXPECT_EQ(unbound->materialType(), 1);
    EXPECT_NEAR(unbound->greenComponent(), 90.0 / 255.0, 1e-6);
    EXPECT_DOUBLE_EQ(unbound->alphaComponent(), 0.7);
}

// Runs a table of colour kinds against menu tags. Tag 1 needs a texture or colorized texture, tag
// 2 a colorized one, tag 3 a texture bound to a material, and another tag just needs a colour in
// the editor.
TEST_F(ColorEditorTest, MenuItemsFollowTheColoursKind)
{
    platform::MenuItem item(platform::String(), "onResetColor:", platform::String());
    struct Case
    {
        const char* what;
        std::shared_ptr<KorvantaColor> color;
        bool tag1, tag2, tag3, other;
    };
    auto colorized = KorvantaColor::colorWithName("C", 2, m_png, 1, 1, 1, 0, 0, 0, 1);
    const Case cases[] = {
        {"none", nullptr, false, false, false, false},
        {"plain", KorvantaColor::colorWithRed(0, 0, 0, 1), false, false, false, true},
        {"texture", KorvantaColor::colorWithName("T", 1, m_png, 1, 1, 1, 0, 0, 0, 1), true, false, false,
         true},
        {"colorized", colorized, true, true, false, true},
        {"bound texture", boundColor(), true, false, true, true},
    };
    for (const Case& c : cases)
    {
        if (c.color)
            m_editor->setColor(c.color, "X", nullptr);
        else
            m_editor->endEditing();
        const bool expected[] = {c.tag1, c.tag2, c.tag3, c.other};
        // Runs parallel to the expected answers above; 9 stands for a tag without a rule of its
        // own.
        const int tags[] = {1, 2, 3, 9};
        for (int i = 0; i < 4; ++i)
        {
            item.setTag(tags[i]);
            EXPECT_EQ(m_editor->validateMenuItem(item), expected[i]) << c.what << " tag " << tags[i];
        }
    }
}

TEST_F(ColorEditorTest, NamesChangeThroughTheList)
{
    auto list = std::make_shared<platform::ColorList>("Mine");
    auto color = KorvantaColor::colorWithName("Red", 1, 0, 0, 1);
    list->setColor(color, "Red");
    // The list is passed along so that a rename can go through it; the tests that pass nullptr
    // here have no list to update.
    m_editor->setColor(color, "Red", list);
    EXPECT_EQ(o().nameField->stringValue().utf8(), "Red");

    const int beeps = platform::beepCount();
    // An empty name is refused: one beep, and the field goes back to the name still in force.
    type(o().nameField, "", "onNameChanged:");
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    EXPECT_EQ(o().nameField->stringValue().utf8(), "Red");

    type(o().nameField, "Crimson", "onNameChanged:");
    EXPECT_EQ(m_editor->colorName(), "Crimson");
    EXPECT_EQ(color->materialName(), "Crimson");
    // Exactly one key shows that the entry was renamed in place and not added beside the old
    // "Red".
    EXPECT_EQ(list->allKeys(), std::vector<std::string>{"Crimson"});

    // A list that refuses keeps the name.
    auto fixed = platform::ColorList::colorListNamed("Basic");
    ASSERT_TRUE(fixed);
    m_editor->setColor(color, "Crimson", fixed);
    type(o().nameField, "Scarlet", "onNameChanged:");
    EXPECT_EQ(m_editor->colorName(), "Crimson");
    EXPECT_EQ(color->materialName(), "Crimson");
}

// ---- on Qt's off-screen platform: the editor shows below the colour panel's page

namespace
{

// Runs without the document fixture, so there is no model and colours stay unbound. The panel is
// reset before the base class ends Qt, because it has a Qt peer that must not outlive the
// application.
class ColorEditorOnQtTest : public UnderOffscreenQt<testing::Test>
{
protected:
    static void TearDownTestSuite()
    {
        platform::ColorPanel::reset();
        UnderOffscreenQt::TearDownTestSuite();
    }
};

} // namespace

// Checks the hosting side: the editor's view makes the panel taller while it is the accessory
// view, and ending the edit removes it and restores the height.
TEST_F(ColorEditorOnQtTest, TheEditorLivesInThePanelUntilItCloses)
{
    RegisterKorvantaColor();
    RegisterColorEditor();
    auto editor = std::make_unique<ColorEditor>();
    platform::View* pView = editor->editColorView();
    ASSERT_NE(pView, nullptr);
    platform::ColorPanel& panel = platform::ColorPanel::shared();
    panel.orderFront(nullptr);
    // Measured before the view goes in, as the base for both the growth check and the final check
    // that the panel shrank back.
    const double heightBefore = panel.frame().height;
    panel.setAccessoryView(pView);
    ASSERT_EQ(pView->window(), &panel);
    EXPECT_NE(panel.peer(), nullptr);
    EXPECT_NE(pView->peer(), nullptr);
    EXPECT_DOUBLE_EQ(panel.frame().height, heightBefore + pView->frame().height);

    auto color = KorvantaColor::colorWithName("Sand", 0.8, 0.7, 0.5, 1.0);
    editor->setColor(color, "Sand", nullptr);
    EXPECT_TRUE(editor->isActive());
    EXPECT_EQ(editor->outlets().nameField->stringValue().utf8(), "Sand");
    EXPECT_TRUE(panel.color()->isEqualTo(color));
    panel.setColor(platform::Color::colorWithCalibratedRed(0.1, 0.6, 0.2, 1.0));
    platform::RunLoop::main().runUntilIdle();
    EXPECT_NEAR(color->greenComponent(), 0.6, 1e-9);
    EXPECT_TRUE(editor->outlets().colorWell->color()->isEqualTo(color));

    // Sent by name, as a button would send it. Unlike a tool change, it takes effect at once, so
    // no run loop turn is needed before the checks.
    ASSERT_TRUE(static_cast<platform::Responder&>(*editor).performSelector("onEndEditing:", nullptr));
    EXPECT_FALSE(editor->isActive());
    EXPECT_EQ(panel.accessoryView(), nullptr);
    EXPECT_DOUBLE_EQ(panel.frame().height, heightBefore);
    panel.orderOut(nullptr);
}
