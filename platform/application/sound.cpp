/*
 * Turns beeps, sound files and sound names into a file path and hands it to one sink, either the
 * one set by setSoundSink or the system's, which loads its libraries at the first sound. Names are
 * looked up in a list of folders first, and a path left empty goes no further. Numbered sound
 * resources take another way: they are printed and counted but reach no sink. The counters, hooks
 * and lists are shared by the whole process and have no lock, unlike the system sink, so calls
 * that touch them belong on one thread.
 */
#include "platform/application/sound.h"

#include <alsa/asoundlib.h>
#include <canberra.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <type_traits>

#include "platform/base/bundle.h"
#include "platform/base/files.h"
#include "platform/base/sharedlibrary.h"

namespace platform
{

const char* const kBeepSoundName = "bell";

namespace
{

// ALSA writes its own lines to the standard error when the machine has no sound card; no device is
// silence here.
void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// libcanberra and ALSA's error hook, loaded with the first sound: most runs play none, and the two
// bring a dozen libraries (Vorbis, Ogg, libltdl, tdb, ALSA) that start-up would otherwise load.
struct CanberraLibrary
{
    // The types come from the libraries' own headers, so each pointer has the signature it is
    // called with; decltype evaluates nothing and so needs no linking to the function.
    decltype(&ca_context_create) create = nullptr;
    decltype(&ca_context_change_props) changeProps = nullptr;
    decltype(&ca_context_open) open = nullptr;
    decltype(&ca_context_destroy) destroy = nullptr;
    decltype(&ca_context_play) play = nullptr;
    decltype(&snd_lib_error_set_handler) setAlsaErrorHandler = nullptr;

    // Null when either library or any of its functions is missing: then there is no sound.
    static const CanberraLibrary* load()
    {
        // Statics, so each library is opened once and outlives this call: the pointers bound below
        // lead into it.
        static std::unique_ptr<SharedLibrary> canberra = SharedLibrary::openInstalled(KV_CANBERRA_LIBRARY);
        static std::unique_ptr<SharedLibrary> alsa = SharedLibrary::openInstalled(KV_ALSA_LIBRARY);
        if (!canberra || !alsa)
            return nullptr;
        static CanberraLibrary api;
        bool all = true;
        // Looks up one function and notes a miss in all. decltype of the parameter is a reference,
        // which has to be stripped to get the pointer type to cast to.
        auto bind = [&all](const SharedLibrary& library, auto& function, const char* name)
        {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.symbol(name));
            all = all && function != nullptr;
        };
        bind(*canberra, api.create, "ca_context_create");
        bind(*canberra, api.changeProps, "ca_context_change_props");
        bind(*canberra, api.open, "ca_context_open");
        bind(*canberra, api.destroy, "ca_context_destroy");
        bind(*canberra, api.play, "ca_context_play");
        bind(*alsa, api.setAlsaErrorHandler, "snd_lib_error_set_handler");
        // A table with a gap is not handed out, so callers need no null check for each function.
        return all ? &api : nullptr;
    }
};

// The system's sound server, opened on the first sound. A machine without one stays silent.
class CanberraSoundSink : public SoundSink
{
public:
    void play(const std::filesystem::path& file) override
    {
        // Held through opening and playing, so that two threads with a first sound do not both
        // open the context.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!open())
            return;
        // Failures are the device's (none, busy, or a file it cannot read): silence.
        m_api->play(m_context, 0, CA_PROP_MEDIA_FILENAME, file.c_str(), CA_PROP_CANBERRA_CACHE_CONTROL,
                    "volatile", nullptr);
    }

private:
    bool open()
    {
        if (m_tried)
            return m_context != nullptr;
        // Set before the attempt, so a failure is remembered too: later sounds return at once and
        // do not load the libraries again.
        m_tried = true;
        m_api = CanberraLibrary::load();
        if (m_api == nullptr)
            return false;
        // Installed before the context exists, so that ALSA's complaints while a device is opened
        // are already dropped.
        m_api->setAlsaErrorHandler(quietAlsaError);
        if (m_api->create(&m_context) != CA_SUCCESS)
        {
            m_context = nullptr;
            return false;
        }
        // Given before the context is opened, so that the sound server knows the application from
        // the start.
        m_api->changeProps(m_context, CA_PROP_APPLICATION_NAME, "Korvanta", CA_PROP_APPLICATION_ID,
                           Bundle::main().bundleIdentifier().c_str(), nullptr);
        if (m_api->open(m_context) != CA_SUCCESS)
        {
            m_api->destroy(m_context);
            // A null context with m_tried set stands for a machine without sound.
            m_context = nullptr;
        }
        return m_context != nullptr;
    }

    // Guards the three members below.
    std::mutex m_mutex;
    bool m_tried = false;
    const CanberraLibrary* m_api = nullptr;
    // Kept to the end of the process: the server's thread may still be playing at exit.
    ca_context* m_context = nullptr;
};

SoundSink& systemSoundSink()
{
    // Allocated and never deleted, so no destructor runs at exit while the server's thread may
    // still use the context.
    static CanberraSoundSink* sink = new CanberraSoundSink();
    return *sink;
}

// Null stands for the system's sink.
std::shared_ptr<SoundSink>& replacedSink()
{
    static std::shared_ptr<SoundSink> sink;
    return sink;
}

void playThroughSink(const std::filesystem::path& file)
{
    if (file.empty())
        return;
    // The copy keeps the sink alive until play returns, even if setSoundSink replaces it
    // meanwhile.
    if (const std::shared_ptr<SoundSink> sink = replacedSink())
        sink->play(file);
    else
        systemSoundSink().play(file);
}

// The folders named sounds are looked for in, the user's first.
std::vector<std::filesystem::path> soundFolders()
{
    // The order is the precedence: soundFileForName takes the first match. The list is made anew
    // for each lookup, so a changed environment counts from the next sound.
    std::vector<std::filesystem::path> folders;
    const std::filesystem::path user = applicationSupportDirectory();
    if (!user.empty())
        folders.push_back(user / "sounds");
    const std::filesystem::path& resources = Bundle::main().resourcePath();
    if (!resources.empty())
        folders.push_back(resources / "Sounds");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string dirs = dataDirs != nullptr && *dataDirs != '\0' ? dataDirs : "/usr/local/share:/usr/share";
    size_t start = 0;
    // The last part ends at dirs.size(), which moves start one past it and stops the loop. Empty
    // and relative parts are skipped: "/a::b" adds /a/sounds and /a/sounds/freedesktop/stereo and
    // nothing else.
    while (start <= dirs.size())
    {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && dir[0] == '/')
        {
            folders.push_back(std::filesystem::path(dir) / "sounds");
            folders.push_back(std::filesystem::path(dir) / "sounds" / "freedesktop" / "stereo");
        }
        start = end + 1;
    }
    return folders;
}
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

std::shared_ptr<SoundSink> setSoundSink(std::shared_ptr<SoundSink> sink)
{
    // Moved out and then set anew, so a caller can hand the answer back later to restore what was
    // there.
    std::shared_ptr<SoundSink> previous = std::move(replacedSink());
    replacedSink() = std::move(sink);
    return previous;
}

std::filesystem::path soundFileForName(const std::string& name)
{
    // A zero byte would cut the path short where it is passed on as a C string, and so name
    // another file.
    if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return {};
    static const std::array<const char*, 3> extensions = {".wav", ".oga", ".ogg"};
    // The folder counts before the extension: a bell.ogg in the user's folder wins over a bell.wav
    // in the system's.
    for (const std::filesystem::path& folder : soundFolders())
    {
        for (const char* extension : extensions)
        {
            std::filesystem::path file = folder / (name + extension);
            std::error_code error;
            // With the error code, a missing or unreadable folder is simply no match; the other
            // overload would throw.
            if (std::filesystem::is_regular_file(file, error))
                return file;
        }
    }
    return {};
}

void beep()
{
    ++g_beeps;
    // Goes past playNamedSound, so a beep is neither in playedNamedSounds nor told to the named
    // sound hook.
    playThroughSink(soundFileForName(kBeepSoundName));
}

int beepCount()
{
    return g_beeps;
}

void playSoundResource(unsigned id)
{
    std::printf("PlaySoundResource:%u\n", id);
    // Standard output may be buffered when it is not a terminal; flushing lets a reader see the
    // line at once.
    std::fflush(stdout);
    ++g_soundPlays;
    // A new id starts at 0. After ids 7, 7 and 9 the total is 3, the count for 7 is 2 and the last
    // is 9.
    ++playsById()[id];
    g_lastSound = id;
}

int soundResourcePlayCount()
{
    return g_soundPlays;
}

int soundResourcePlayCount(unsigned id)
{
    // find, as indexing would add an entry for each id merely asked about.
    const auto it = playsById().find(id);
    return it != playsById().end() ? it->second : 0;
}

unsigned lastSoundResource()
{
    return g_lastSound;
}

void playSoundFile(const std::filesystem::path& file)
{
    // An empty path is counted and told to the hook as well, though playThroughSink then drops it.
    ++g_soundFilePlays;
    if (const SoundFileHook& hook = CurrentSoundFileHook())
        hook(file);
    playThroughSink(file);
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
    // Recorded before the lookup, so a name without a file is listed too; its empty path then
    // plays nothing.
    NamedSoundsPlayed().push_back(name);
    if (const NamedSoundHook& hook = CurrentNamedSoundHook())
        hook(name);
    playThroughSink(soundFileForName(name));
}

NamedSoundHook setNamedSoundHook(NamedSoundHook hook)
{
    NamedSoundHook previous = std::move(CurrentNamedSoundHook());
    CurrentNamedSoundHook() = std::move(hook);
    return previous;
}

const std::vector<std::string>& playedNamedSounds()
{
    // This is the live list: later sounds add to it and clearPlayedNamedSounds empties it, so copy
    // it to keep a state.
    return NamedSoundsPlayed();
}

void clearPlayedNamedSounds()
{
    NamedSoundsPlayed().clear();
}

} // namespace platform
