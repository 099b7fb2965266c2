#include "playback/AudioLibraryLoaderUnit.h"

#include "foundation/InterfaceThreadUnit.h"
#include "playback/AudioLibraryModuleUnit.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <elf.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace {

using AudioLibraryModule::TTable;

enum class TState { Down, Starting, Up };

const AudioLibraryModule::THost GHost {&InterfaceThread::WaitUntil, &InterfaceThread::WakeWaiters};

// Written by the start thread only, before it settles the state.
std::atomic<const TTable *> GModule {nullptr};
// Guards the state and the start thread's handle.
std::mutex GLock;
std::condition_variable GSettled;
TState GState = TState::Down;
std::thread GStart;

// The module where the loader would take it from: in the first folder of the
// program's search path (LD_LIBRARY_PATH, its run path, the system's folders)
// that holds one; empty when none does. Asked by its full path, since a
// library between (a sanitizer's) may make the call with its own run path.
QString FindModule()
{
    void *program = dlopen(nullptr, RTLD_LAZY);
    Dl_serinfo size;
    if (!program || dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0)
        return {};
    const std::unique_ptr<Dl_serinfo, decltype(&std::free)> paths(
        static_cast<Dl_serinfo *>(std::malloc(size.dls_size)), &std::free);
    if (!paths || dlinfo(program, RTLD_DI_SERINFOSIZE, paths.get()) != 0
        || dlinfo(program, RTLD_DI_SERINFO, paths.get()) != 0)
        return {};
    for (unsigned i = 0; i < paths->dls_cnt; ++i) {
        const QString file
            = QFile::decodeName(paths->dls_serpath[i].dls_name) + u'/' + QLatin1String(AudioLibraryModule::FileName);
        if (QFileInfo(file).isFile())
            return file;
    }
    return {};
}

// The loader maps the parts of a library that its headers name without
// looking at the file's size: a file cut short would end the process there.
bool HoldsItsParts(const QString &File)
{
    QFile file(File);
    Elf64_Ehdr header;
    if (!file.open(QIODevice::ReadOnly) || file.read(reinterpret_cast<char *>(&header), sizeof header) != sizeof header
        || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_phentsize != sizeof(Elf64_Phdr) || !file.seek(qint64(header.e_phoff)))
        return false;
    const auto fileSize = static_cast<std::uint64_t>(file.size());
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr part;
        if (file.read(reinterpret_cast<char *>(&part), sizeof part) != sizeof part)
            return false;
        if (part.p_offset > fileSize || part.p_filesz > fileSize - part.p_offset)
            return false;
    }
    return true;
}

// Null when the file is missing, is no library, is cut short, or is not our
// module. What was loaded stays for the rest of the run: GStreamer cannot be
// unloaded.
const TTable *LoadModule()
{
    const QString file = FindModule();
    if (file.isEmpty() || !HoldsItsParts(file))
        return nullptr;
    void *module = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return nullptr;
    const auto entry = reinterpret_cast<AudioLibraryModule::TEntry>(dlsym(module, AudioLibraryModule::EntryPoint));
    return entry ? entry(AudioLibraryModule::Version, &GHost) : nullptr;
}

void Start()
{
    if (!GModule)
        GModule = LoadModule();
    const TTable *module = GModule;
    const bool up = module && module->Init();
    {
        std::lock_guard guard(GLock);
        GState = up ? TState::Up : TState::Down;
    }
    GSettled.notify_all();
}

// The state once no start is under way. The start thread never waits for the
// interface thread, so a plain wait is safe there too, and unlike WaitUntil
// it runs no synchronized call in the middle of an audio call.
TState SettledState()
{
    std::unique_lock lock(GLock);
    GSettled.wait(lock, [] { return GState != TState::Starting; });
    return GState;
}

// The module's calls once the library is up; null when it is not.
const TTable *Library()
{
    return SettledState() == TState::Up ? GModule.load() : nullptr;
}

// Calls the module's Member, or gives Failure when the library is not up.
template<auto Member, class TResult, class... TArgs> TResult Forward(TResult Failure, TArgs &&...Args)
{
    const TTable *module = Library();
    return module ? (module->*Member)(std::forward<TArgs>(Args)...) : Failure;
}

} // namespace

namespace AudioLibraryLoader {

void StartInit()
{
    std::lock_guard guard(GLock);
    if (GState != TState::Down)
        return;
    // A start that failed has settled: its thread only waits to be joined.
    if (GStart.joinable())
        GStart.join();
    GState = TState::Starting;
    GStart = std::thread(Start);
}

bool WaitForInit()
{
    const bool up = SettledState() == TState::Up;
    std::thread ended;
    {
        std::lock_guard guard(GLock);
        ended = std::move(GStart);
    }
    if (ended.joinable())
        ended.join();
    return up;
}

} // namespace AudioLibraryLoader

namespace AudioLibrary {

bool Init()
{
    AudioLibraryLoader::StartInit();
    return AudioLibraryLoader::WaitForInit();
}

void Free()
{
    if (!AudioLibraryLoader::WaitForInit())
        return;
    GModule.load()->Free();
    std::lock_guard guard(GLock);
    GState = TState::Down;
}

bool SetConfig(TConfigOption Option, std::uint32_t Value)
{
    return Forward<&TTable::SetConfig>(false, Option, Value);
}

THandle StreamCreateURL(
    const QString &URL, TDownloadProc Proc, std::uint32_t User, TConnectionAbort *Abort, float Volume)
{
    return Forward<&TTable::StreamCreateURL>(THandle(0), URL, Proc, User, Abort, Volume);
}

THandle StreamCreateFile(const QString &FilePath, float Volume)
{
    return Forward<&TTable::StreamCreateFile>(THandle(0), FilePath, Volume);
}

std::int64_t StreamGetFilePosition(THandle Channel, TFilePosition Mode)
{
    return Forward<&TTable::StreamGetFilePosition>(std::int64_t(-1), Channel, Mode);
}

bool StreamFree(THandle Channel)
{
    return Forward<&TTable::StreamFree>(false, Channel);
}

THandle ChannelSetSyncEnd(THandle Channel, TSyncProc Proc, std::uint32_t User)
{
    return Forward<&TTable::ChannelSetSyncEnd>(THandle(0), Channel, Proc, User);
}

bool ChannelPlay(THandle Channel)
{
    return Forward<&TTable::ChannelPlay>(false, Channel);
}

bool ChannelPause(THandle Channel)
{
    return Forward<&TTable::ChannelPause>(false, Channel);
}

bool ChannelSetVolume(THandle Channel, float Volume)
{
    return Forward<&TTable::ChannelSetVolume>(false, Channel, Volume);
}

float ChannelGetVolume(THandle Channel)
{
    return Forward<&TTable::ChannelGetVolume>(-1.0f, Channel);
}

std::int64_t ChannelGetPosition(THandle Channel)
{
    return Forward<&TTable::ChannelGetPosition>(std::int64_t(-1), Channel);
}

std::int64_t ChannelGetLength(THandle Channel)
{
    return Forward<&TTable::ChannelGetLength>(std::int64_t(-1), Channel);
}

bool ChannelSetPosition(THandle Channel, std::int64_t Bytes)
{
    return Forward<&TTable::ChannelSetPosition>(false, Channel, Bytes);
}

double ChannelBytes2Seconds(THandle Channel, std::int64_t Bytes)
{
    return Forward<&TTable::ChannelBytes2Seconds>(-1.0, Channel, Bytes);
}

std::int64_t ChannelSeconds2Bytes(THandle Channel, double Seconds)
{
    return Forward<&TTable::ChannelSeconds2Bytes>(std::int64_t(-1), Channel, Seconds);
}

} // namespace AudioLibrary
