/*
 * Execute opens the file as a channel at FVolume and attaches SyncEndCallBack to its end. The
 * caller reads the outcome: trOpened with the channel kept, otherwise trFailed or trAborted with
 * the stream freed.
 */
#include "playback/TLocalTrackPlayerUnit.h"

#include "playback/AudioLibraryUnit.h"
#include "playback/TAudioPlayerUnit.h"

void TLocalTrackPlayer::Execute()
{
    FChannel = AudioLibrary::StreamCreateFile(FFilePath, FVolume);
    if (FChannel == 0) {
        FResultCode = TTrackPlayerResult::trFailed;
        return;
    }
    if (AudioLibrary::ChannelSetSyncEnd(FChannel, &SyncEndCallBack, 0) == 0) {
        FResultCode = TTrackPlayerResult::trFailed;
        AudioLibrary::StreamFree(FChannel);
        return;
    }
    // Checked after opening, so an abort during the open frees the stream rather than handing it
    // on.
    if (IsAborted()) {
        FResultCode = TTrackPlayerResult::trAborted;
        AudioLibrary::StreamFree(FChannel);
        return;
    }
    FResultCode = TTrackPlayerResult::trOpened;
}
