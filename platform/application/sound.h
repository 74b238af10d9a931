// Sounds of the platform: the system beep, the application's numbered sound resources, sound files
// and the system's named sounds. What is heard goes to the sound sink: the system's sound server
// through libcanberra, or a test's recording. Every request is also counted so that tests can see it,
// and a sound resource writes its number to the standard output as the application always has.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform
{

// Where a sound file goes to be heard.
class SoundSink
{
public:
    virtual ~SoundSink() = default;
    // Starts the file and returns at once; a file or device that cannot play is silence, never an error.
    virtual void play(const std::filesystem::path& file) = 0;
};

// Keeps what would have been heard, oldest first.
class RecordingSoundSink : public SoundSink
{
public:
    void play(const std::filesystem::path& file) override { m_played.push_back(file); }
    const std::vector<std::filesystem::path>& played() const { return m_played; }
    void clear() { m_played.clear(); }

private:
    std::vector<std::filesystem::path> m_played;
};

// Replaces the sink (null: the system's again); answers the previous one, null for the system's.
std::shared_ptr<SoundSink> setSoundSink(std::shared_ptr<SoundSink> sink);

// The name of the system sound the beep plays.
extern const char* const kBeepSoundName;

// The file of a named system sound: "<name>" with the extension .wav, .oga or .ogg, looked for in the
// user's sounds folder (<data home>/sounds), the application's "Sounds" resources, then the system's
// sound theme (<data dir>/sounds and its "freedesktop/stereo"). A name that could leave those folders
// (empty, with a "/", or starting with ".") names nothing; so does one no folder holds.
std::filesystem::path soundFileForName(const std::string& name);

// Plays the system's beep sound; counted even when no file or device makes it heard.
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

// Plays a sound file through the sink; the hook, when there is one, hears of it first. Every request is
// counted.
void playSoundFile(const std::filesystem::path& file);
using SoundFileHook = std::function<void(const std::filesystem::path& file)>;
// Replaces the hook (empty: none); answers the previous one.
SoundFileHook setSoundFileHook(SoundFileHook hook);
int soundFilePlayCount();

// Plays the system sound of the name (soundFileForName) through the sink; the hook, when there is one,
// hears of it first. An empty name is no sound and is not counted; every other request is recorded in
// order, also one that names no file.
void playNamedSound(const std::string& name);
using NamedSoundHook = std::function<void(const std::string& name)>;
// Replaces the hook (empty: none); answers the previous one.
NamedSoundHook setNamedSoundHook(NamedSoundHook hook);
// The names played since the start (or the last clear), oldest first.
const std::vector<std::string>& playedNamedSounds();
void clearPlayedNamedSounds();

} // namespace platform
