#include "view/commands/materialfilemenu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "foundation/notificationcenter.h"
#include "foundation/unitsoptions.h"
#include "platform/application/alert.h"
#include "platform/menus/menu.h"
#include "view/commands/command.h"

namespace fs = std::filesystem;

namespace
{

class MaterialObserver : public IObserver
{
public:
    MaterialObserver() { CNotificationCenter::GetInstance()->AddObserver("Material Notification", this); }
    ~MaterialObserver() override { CNotificationCenter::GetInstance()->RemoveObserver(this); }
    void OnNotify(const char* name, void* data) override
    {
        const auto* record = static_cast<MaterialNotificationData*>(data);
        codes.push_back(record->kind);
        paths.push_back(record->text.ToUTF8());
        EXPECT_EQ(record->pMaterial, nullptr);
    }
    std::vector<int> codes;
    std::vector<std::string> paths;
};

// Runs the item with that title of the menu.
void RunItem(CKorvantaMenu* pMenu, UINT stringId)
{
    std::shared_ptr<platform::Menu> menu = static_cast<CKorvantaMenuMac*>(pMenu)->GetMenu();
    ASSERT_EQ(menu->numberOfItems(), 2);
    const int index = stringId == kDeleteMaterialFileItem ? 0 : 1;
    InvokeCommandById(menu->itemAtIndex(index)->tag());
}

} // namespace

TEST(MaterialFileMenu, DeleteAsksFirstThenTellsThePanels)
{
    EXPECT_EQ(CreateMaterialFileMenu(CString()), nullptr);
    const fs::path file =
        fs::temp_directory_path() / ("kv_materialfile_" + std::to_string(::getpid()) + ".kvm");
    std::ofstream(file) << "package";
    const CString path(platform::String::fromUTF8(file.string()));
    MaterialObserver observer;

    // "No": the file stays, nothing is posted, and the kept path is forgotten all the same.
    std::unique_ptr<CKorvantaMenu> menu(CreateMaterialFileMenu(path));
    ASSERT_TRUE(menu);
    platform::clearAlertAnswers();
    platform::pushAlertAnswer(platform::AlertAlternate);
    RunItem(menu.get(), kDeleteMaterialFileItem);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(observer.codes.empty());
    platform::pushAlertAnswer(platform::AlertDefault);
    RunItem(menu.get(), kDeleteMaterialFileItem); // nothing kept any more: not even asked
    EXPECT_TRUE(fs::exists(file));

    // "Yes": deleted, and code 5 with the file's path posted.
    menu.reset(CreateMaterialFileMenu(path));
    platform::clearAlertAnswers();
    platform::pushAlertAnswer(platform::AlertDefault);
    RunItem(menu.get(), kDeleteMaterialFileItem);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(observer.codes, std::vector<int>({5}));
    EXPECT_EQ(observer.paths, std::vector<std::string>({file.string()}));
    platform::clearAlertAnswers();
}

// Adding a file that holds no material adds nothing and forgets the path.
TEST(MaterialFileMenu, AddingAnUnreadableFileAddsNothing)
{
    std::unique_ptr<CKorvantaMenu> menu(CreateMaterialFileMenu(CString(u"/nonexistent/Oak.kvm")));
    ASSERT_TRUE(menu);
    // With no model open there is no operation either: nothing is recorded, and nothing says so.
    testing::internal::CaptureStderr();
    RunItem(menu.get(), kAddMaterialFileItem);
    RunItem(menu.get(), kAddMaterialFileItem);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("failed assertion"), std::string::npos);
}
