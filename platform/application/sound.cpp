#include "platform/application/sound.h"

#include <cstdio>
#include <map>

namespace platform
{

namespace
{
int g_beeps = 0;
int g_soundPlays = 0;
unsigned g_lastSound = 0;
int g_soundFilePlays = 0;

SoundFileHook& CurrentSoundFileHook()
{
    static SoundFileHook hook;
    return hook;
}

NamedSoundHook& CurrentNamedSoundHook()
{
    static NamedSoundHook hook;
    return hook;
}

std::vector<std::string>& NamedSoundsPlayed()
{
    static std::vector<std::string> played;
    return played;
}

std::map<unsigned, int>& playsById()
{
    static std::map<unsigned, int> plays;
    return plays;
}
} // namespace

void beep()
{
    ++g_beeps;
}

int beepCount()
{
    return g_beeps;
}

void playSoundResource(unsigned id)
{
    std::printf("PlaySoundResource:%u\n", id);
    std::fflush(stdout);
    ++g_soundPlays;
    ++playsById()[id];
    g_lastSound = id;
}

int soundResourcePlayCount()
{
    return g_soundPlays;
}

int soundResourcePlayCount(unsigned id)
{
    const auto it = playsById().find(id);
    return it != playsById().end() ? it->second : 0;
}

unsigned lastSoundResource()
{
    return g_lastSound;
}

void playSoundFile(const std::filesystem::path& file)
{
    ++g_soundFilePlays;
    if (const SoundFileHook& hook = CurrentSoundFileHook())
        hook(file);
}

SoundFileHook setSoundFileHook(SoundFileHook hook)
{
    SoundFileHook previous = std::move(CurrentSoundFileHook());
    CurrentSoundFileHook() = std::move(hook);
    return previous;
}

int soundFilePlayCount()
{
    return g_soundFilePlays;
}

void playNamedSound(const std::string& name)
{
    if (name.empty())
        return;
    NamedSoundsPlayed().push_back(name);
    if (const NamedSoundHook& hook = CurrentNamedSoundHook())
        hook(name);
}

NamedSoundHook setNamedSoundHook(NamedSoundHook hook)
{
    NamedSoundHook previous = std::move(CurrentNamedSoundHook());
    CurrentNamedSoundHook() = std::move(hook);
    return previous;
}

const std::vector<std::string>& playedNamedSounds()
{
    return NamedSoundsPlayed();
}

void clearPlayedNamedSounds()
{
    NamedSoundsPlayed().clear();
}

} // namespace platform
