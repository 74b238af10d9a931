// The tool sounds: a short system sound whenever the active tool changes, chosen per tool by the
// user's "Sounds.plist" (a dictionary of tool keys to sound names). Without that file the player is
// silent and does not listen for tool changes at all.
#pragma once

#include <optional>

#include "app/preferences/soundsfile.h"
#include "platform/views/responder.h"

class SoundsPlayer : public platform::Responder
{
public:
    SoundsPlayer();
    ~SoundsPlayer() override;
    SoundsPlayer(const SoundsPlayer&) = delete;
    SoundsPlayer& operator=(const SoundsPlayer&) = delete;

    // Reads "Sounds.plist" from the first support folder that holds it; with a dictionary, listens for
    // "Tool Notification". Always listens for the application's end.
    bool init();

    // The active tool of the current document, when there is one, plays its sound.
    void onToolChange(void* data);
    // The system sound the file names for the tool, when it names a non-empty one.
    void playSoundForId(int id);
    void applicationWillTerminate();

    // Null when there is no sounds file.
    const ToolSoundMap* sounds() const { return idToSoundDictionary ? &*idToSoundDictionary : nullptr; }

    const platform::ActionTable* actionTable() const override;

private:
    std::optional<ToolSoundMap> idToSoundDictionary;
};

// The application's player, made once (after launching) and kept for the whole run.
void CreateSoundsPlayer();
// Null before CreateSoundsPlayer.
SoundsPlayer* ApplicationSoundsPlayer();
// Plays the sound of an id through a second player of its own, made on first use and released when
// the application ends.
void PlaySoundForId(int id);
// Releases both players (tests; the application keeps them until it ends).
void ReleaseSoundsPlayers();
