#include "app/documents/documentglue.h"

#include <cstdio>

#include "app/documents/korvantadocument.h"
#include "app/modelview/documentwindowcontroller.h"
#include "app/preferences/macshortcutmanager.h"
#include "foundation/CString.h"
#include "foundation/guid.h"
#include "foundation/notificationcenter.h"
#include "foundation/optionspersistence.h"
#include "model/entity/layer.h"
#include "model/materials/material.h"
#include "model/options/optionsmanager.h"
#include "platform/base/defaults.h"
#include "platform/base/platformnotifications.h"
#include "view/document/datfile.h"
#include "view/document/preferences.h"

namespace
{

constexpr UINT kDefaultLayerNameId = 20465;
constexpr UINT kMaterialPrefixId = 20491;

// Calls the action for every option of every application option set that the preferences keep.
template <typename Action> void ForEachPreferenceOption(Action action)
{
    COptionsManager* pManager = COptionsManager::GetInstance();
    if (pManager == nullptr)
        return;
    for (int i = 0; i < pManager->GetProviderCount(); ++i)
    {
        COptionsProvider* pProvider = pManager->GetProvider(i);
        if (pProvider == nullptr)
            continue;
        const CString section = pProvider->GetName();
        for (int k = 0; k < pProvider->GetCount(); ++k)
        {
            const CString key = pProvider->GetKeyAt(k);
            if (pProvider->IsStoredInPreferences(key))
                action(*pProvider, section, key);
        }
    }
}

} // namespace

void LoadOptionsFromPreferences()
{
    CString text;
    if (text.LoadString(kDefaultLayerNameId))
        CLayer::SetDefaultLayerName(kDefaultLayerNameId, text);
    if (text.LoadString(kMaterialPrefixId))
        CMaterial::s_displayPrefix = text;

    ForEachPreferenceOption(
        [](COptionsProvider& provider, const CString& section, const CString& key)
        { provider.SetValue(key, ReadOptionPreference(section, key, provider.GetValue(key))); });
}

void SaveOptionsToPreferences()
{
    if (COptionsManager* pManager = COptionsManager::GetInstance())
        pManager->ApplyAll();
    ForEachPreferenceOption([](COptionsProvider& provider, const CString& section, const CString& key)
                            { WriteOptionPreference(section, key, provider.GetValue(key)); });
    COptionsManager::DeleteInstance();
    DestroyLanguageInfo();
    DestroyI18nDatFile();
}

void TestGuidRoundTrip()
{
    CGuid guid;
    guid.Generate();
    std::printf("guid = %s\n", guid.Format().ToUTF8().c_str());
    CGuid guid2;
    if (!guid2.Parse(guid.Format()))
    {
        std::printf("CGuid::FromString failed");
        return;
    }
    if (guid2 == guid)
    {
        std::printf("guid2= %s\n", guid2.Format().ToUTF8().c_str());
        std::printf("Read back in OK");
    }
    else
    {
        std::printf("They are not equal:%s\n", guid2.Format().ToUTF8().c_str());
    }
}

void InvalidateModelViews(CKorvantaModel* pModel)
{
    for (platform::Document* pDocument : platform::DocumentController::shared().documents())
    {
        KorvantaDocument* pKorvanta = dynamic_cast<KorvantaDocument*>(pDocument);
        if (pKorvanta == nullptr || pKorvanta->GetModel() != pModel)
            continue;
        for (platform::WindowController* pController : pKorvanta->windowControllers())
            if (auto* pWindow = dynamic_cast<DocumentWindowController*>(pController))
                pWindow->invalidateView();
    }
}

namespace
{

// Until the application ends: its end saves the options and lets their prototypes go, so that a
// later start in the same process prepares them again.
bool s_bModelLayerPrepared = false;

} // namespace

void InitializeModelLayer()
{
    if (s_bModelLayerPrepared)
        return;
    s_bModelLayerPrepared = true;
    Preferences::Load();
    LoadOptionsFromPreferences();
}

void ApplicationWillTerminate()
{
    // Every option is stored again at the end: one rewrite of the settings for all of them, and none
    // when they hold nothing new.
    platform::UserDefaults::DeferredSave deferred;
    SaveApplicationOptions();
    Preferences::Save();
    s_bModelLayerPrepared = false;
    // Keyboard shortcuts: their manager saves the list when it hears the application end.
    CNotificationCenter::GetInstance()->PostNotification(platform::notification::kApplicationWillTerminate,
                                                         nullptr);
}
