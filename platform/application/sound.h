// Sounds of the platform: the system beep, the application's numbered sound resources and the
// system's named sounds. All are silent here; they are counted so that tests can see them, and a sound
// resource writes its number to the standard output as the application always has.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform
{

void beep();
// Beeps since the start.
int beepCount();

// Plays the application's sound resource with the id: writes "PlaySoundResource:<id>" and a line
// feed to the standard output and counts the play.
void playSoundResource(unsigned id);
// Sound resources played since the start, all ids together or of one id.
int soundResourcePlayCount();
int soundResourcePlayCount(unsigned id);
// The id of the latest play; 0 before the first.
unsigned lastSoundResource();

// Plays a sound file through the sound hook (the sound player sets it; without one the file is not
// played). Every request is counted, with or without a hook.
void playSoundFile(const std::filesystem::path& file);
using SoundFileHook = std::function<void(const std::filesystem::path& file)>;
// Replaces the hook (empty: none); answers the previous one.
SoundFileHook setSoundFileHook(SoundFileHook hook);
int soundFilePlayCount();

// Plays the system sound of the name through the named-sound hook (without one nothing sounds). An
// empty name is no sound and is not counted; every other request is recorded in order.
void playNamedSound(const std::string& name);
using NamedSoundHook = std::function<void(const std::string& name)>;
// Replaces the hook (empty: none); answers the previous one.
NamedSoundHook setNamedSoundHook(NamedSoundHook hook);
// The names played since the start (or the last clear), oldest first.
const std::vector<std::string>& playedNamedSounds();
void clearPlayedNamedSounds();

} // namespace platform
