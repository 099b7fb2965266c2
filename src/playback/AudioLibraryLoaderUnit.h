#pragma once

// The program's side of the audio library: the calls of AudioLibraryUnit.h go
// to the module (libmarvane-audio.so), which is looked up by the program's run
// path (beside it in the build, its own folder once installed) and loaded
// once, never unloaded. AudioLibrary::Init loads it and waits; StartInit
// does the same on a thread of its own, so that the start can go on
// meanwhile.
namespace AudioLibraryLoader {

// Loads the module and runs its Init on a thread of their own. Any
// AudioLibrary call made meanwhile, on any thread, waits for the outcome.
// Nothing when a start is under way or the library is up.
void StartInit();
// Waits for the start; true when the library is up: the module was found,
// was ours, and opened the output.
bool WaitForInit();

} // namespace AudioLibraryLoader
