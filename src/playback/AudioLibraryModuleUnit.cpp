#include "playback/AudioLibraryModuleUnit.h"

#include "foundation/InterfaceThreadUnit.h"

#include <type_traits>

namespace {

AudioLibraryModule::THost GHost {};

const AudioLibraryModule::TTable GTable {
    &AudioLibrary::Init,
    &AudioLibrary::Free,
    &AudioLibrary::SetConfig,
    &AudioLibrary::StreamCreateURL,
    &AudioLibrary::StreamCreateFile,
    &AudioLibrary::StreamGetFilePosition,
    &AudioLibrary::StreamFree,
    &AudioLibrary::ChannelSetSyncEnd,
    &AudioLibrary::ChannelPlay,
    &AudioLibrary::ChannelPause,
    &AudioLibrary::ChannelSetVolume,
    &AudioLibrary::ChannelGetVolume,
    &AudioLibrary::ChannelGetPosition,
    &AudioLibrary::ChannelGetLength,
    &AudioLibrary::ChannelSetPosition,
    &AudioLibrary::ChannelBytes2Seconds,
    &AudioLibrary::ChannelSeconds2Bytes,
};

} // namespace

// The module links no interface-thread queue of its own: the library's waits
// and wake-ups go to the program's, handed over at load.
namespace InterfaceThread {

void WaitUntil(const std::function<bool()> &Done)
{
    GHost.WaitUntil(Done);
}

void WakeWaiters()
{
    GHost.WakeWaiters();
}

} // namespace InterfaceThread

extern "C" __attribute__((visibility("default"))) const AudioLibraryModule::TTable *marvane_audio_library(
    std::uint32_t Version, const AudioLibraryModule::THost *Host)
{
    if (Version != AudioLibraryModule::Version || !Host || !Host->WaitUntil || !Host->WakeWaiters)
        return nullptr;
    GHost = *Host;
    return &GTable;
}

// The program calls it as a TEntry.
static_assert(std::is_same_v<AudioLibraryModule::TEntry, decltype(&marvane_audio_library)>);
