// Sounds of the platform: the system beep and the application's numbered sound resources. Both are
// silent here; they are counted so that tests can see them, and a sound resource writes its number
// to the standard output as the application always has.
#pragma once

#include <filesystem>
#include <functional>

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

} // namespace platform
