#pragma once

#include "playback/AudioLibraryUnit.h"

#include <cstdint>
#include <functional>

// What the program and the audio module (libmarvane-audio.so, the library
// over GStreamer) hand each other when the module is loaded: the module's one
// exported C function takes the program's calls it needs and gives back its
// own. Both sides are built from this header; a module of another build is
// refused by the version.
namespace AudioLibraryModule {

inline constexpr char FileName[] = "libmarvane-audio.so";
inline constexpr char EntryPoint[] = "marvane_audio_library";
// Raised whenever THost or TTable changes.
inline constexpr std::uint32_t Version = 1;

// The program's own waiting and waking of its interface thread: the module
// must wait in the program's queue, not in a copy of its own.
struct THost
{
    void (*WaitUntil)(const std::function<bool()> &Done);
    void (*WakeWaiters)();
};

// The calls of AudioLibraryUnit.h, as the module makes them.
struct TTable
{
    decltype(&AudioLibrary::Init) Init;
    decltype(&AudioLibrary::Free) Free;
    decltype(&AudioLibrary::SetConfig) SetConfig;
    decltype(&AudioLibrary::StreamCreateURL) StreamCreateURL;
    decltype(&AudioLibrary::StreamCreateFile) StreamCreateFile;
    decltype(&AudioLibrary::StreamGetFilePosition) StreamGetFilePosition;
    decltype(&AudioLibrary::StreamFree) StreamFree;
    decltype(&AudioLibrary::ChannelSetSyncEnd) ChannelSetSyncEnd;
    decltype(&AudioLibrary::ChannelPlay) ChannelPlay;
    decltype(&AudioLibrary::ChannelPause) ChannelPause;
    decltype(&AudioLibrary::ChannelSetVolume) ChannelSetVolume;
    decltype(&AudioLibrary::ChannelGetVolume) ChannelGetVolume;
    decltype(&AudioLibrary::ChannelGetPosition) ChannelGetPosition;
    decltype(&AudioLibrary::ChannelGetLength) ChannelGetLength;
    decltype(&AudioLibrary::ChannelSetPosition) ChannelSetPosition;
    decltype(&AudioLibrary::ChannelBytes2Seconds) ChannelBytes2Seconds;
    decltype(&AudioLibrary::ChannelSeconds2Bytes) ChannelSeconds2Bytes;
};

// The entry point: null when Version is not the module's own.
using TEntry = const TTable *(*)(std::uint32_t Version, const THost *Host);

} // namespace AudioLibraryModule
