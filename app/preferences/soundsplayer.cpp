/*
 * Plays the system sound that the user's file assigns to a tool. Up to two players exist, each in
 * its own static slot: one made by CreateSoundsPlayer, the other by the first PlaySoundForId. Both
 * go through init, which loads the map and then registers the observers, and both look sounds up
 * in playSoundForId. The destructor undoes the registrations.
 */
#include "app/preferences/soundsplayer.h"

#include <memory>
#include <utility>

#include "app/actions/applicationselectors.h"
#include "foundation/supportfolders.h"
#include "platform/application/application.h"
#include "platform/application/sound.h"
#include "platform/base/notifications.h"
#include "platform/base/platformnotifications.h"
#include "platform/base/string.h"
#include "view/document/kvrnotificationcenter.h"
#include "view/toolmanager.h"
#include "view/viewnotifications.h"

namespace
{

std::unique_ptr<SoundsPlayer>& SharedSoundsPlayer()
{
    static std::unique_ptr<SoundsPlayer> player;
    return player;
}

std::unique_ptr<SoundsPlayer>& SecondSoundsPlayer()
{
    static std::unique_ptr<SoundsPlayer> player;
    return player;
}

} // namespace

SoundsPlayer::SoundsPlayer() = default;

SoundsPlayer::~SoundsPlayer()
{
    // The termination handler captures this, so no registration may outlive the object.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    KVRNotificationCenter::defaultCenter()->removeObserver(this);
}

bool SoundsPlayer::init()
{
    const CString path = FindSupportFolder(u"Sounds.plist", nullptr);
    if (!path.IsEmpty())
        idToSoundDictionary = ReadToolSoundsFile(platform::String(static_cast<LPCTSTR>(path)).utf8());
    // The test is on the optional, not its contents: a file that names no sound still makes the
    // player listen.
    if (idToSoundDictionary)
        KVRNotificationCenter::defaultCenter()->addObserver(this, selector::kOnToolChange,
                                                            notification::kTool);
    platform::NotificationCenter::defaultCenter().addObserver(
        this, [this](const platform::Notification&) { applicationWillTerminate(); },
        platform::notification::kApplicationWillTerminate);
    // A missing or unreadable file is no failure: the player is kept without a map and stays
    // silent.
    return true;
}

void SoundsPlayer::onToolChange(void*)
{
    const int id = static_cast<int>(CToolManager::GetActiveToolId(CToolManager::GetCurrent()));
    if (id != 0)
        playSoundForId(id);
}

void SoundsPlayer::playSoundForId(int id)
{
    if (!idToSoundDictionary)
        return;
    const auto found = idToSoundDictionary->find(id);
    if (found != idToSoundDictionary->end() && !found->second.empty())
        platform::playNamedSound(found->second);
}

// When the second player is the one notified, the reset destroys this object inside its own
// handler, so no member may be touched afterwards.
void SoundsPlayer::applicationWillTerminate()
{
    // Only the second player goes: the application's own stays to the very end.
    SecondSoundsPlayer().reset();
}

const platform::ActionTable* SoundsPlayer::actionTable() const
{
    // The tool observer is registered by selector, and this row leads that selector to its method.
    static const platform::ActionTable table = {
        {selector::kOnToolChange, platform::Action<&SoundsPlayer::onToolChange>},
    };
    return &table;
}

void CreateSoundsPlayer()
{
    std::unique_ptr<SoundsPlayer>& shared = SharedSoundsPlayer();
    if (shared)
        return;
    auto player = std::make_unique<SoundsPlayer>();
    if (player->init())
        shared = std::move(player);
}

SoundsPlayer* ApplicationSoundsPlayer()
{
    return SharedSoundsPlayer().get();
}

void PlaySoundForId(int id)
{
    std::unique_ptr<SoundsPlayer>& second = SecondSoundsPlayer();
    if (!second)
    {
        auto player = std::make_unique<SoundsPlayer>();
        if (!player->init())
            return;
        second = std::move(player);
    }
    second->playSoundForId(id);
}

void ReleaseSoundsPlayers()
{
    SecondSoundsPlayer().reset();
    SharedSoundsPlayer().reset();
}
