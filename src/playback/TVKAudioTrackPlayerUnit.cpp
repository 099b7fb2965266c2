/*
 * Runs on the threaded object's thread: opens a stream channel for the URL, checks that both file
 * positions can be read and registers the end sync, and leaves the outcome in FResultCode and
 * FChannel. AbortConnection may come from any thread while StreamCreateURL is still connecting.
 */
#include "playback/TVKAudioTrackPlayerUnit.h"

#include "playback/AudioLibraryUnit.h"
#include "playback/TAudioPlayerUnit.h"

void TVKAudioTrackPlayer::AbortConnection()
{
    // The abort flag is set first, so that when the cut connection makes StreamCreateURL return 0,
    // IsAborted already holds and the result is trAborted rather than trFailed.
    Abort();
    FConnectionAbort.Abort();
}

void TVKAudioTrackPlayer::Execute()
{
    // The player counts only the blocks of the track player it started last.
    FChannel = AudioLibrary::StreamCreateURL(FURL, &DownloadProcCallBack, ID(), &FConnectionAbort, FVolume);
    if (FChannel == 0) {
        FResultCode = IsAborted() ? TTrackPlayerResult::trAborted : TTrackPlayerResult::trFailed;
        return;
    }
    const std::int64_t start = AudioLibrary::StreamGetFilePosition(FChannel, AudioLibrary::TFilePosition::fpStart);
    const std::int64_t end = AudioLibrary::StreamGetFilePosition(FChannel, AudioLibrary::TFilePosition::fpEnd);
    if (start == -1 || end == -1 || AudioLibrary::ChannelSetSyncEnd(FChannel, &SyncEndCallBack, 0) == 0) {
        FResultCode = TTrackPlayerResult::trFailed;
        AudioLibrary::StreamFree(FChannel);
        return;
    }
    FFileSize = start + end;
    if (IsAborted()) {
        FResultCode = TTrackPlayerResult::trAborted;
        AudioLibrary::StreamFree(FChannel);
        return;
    }
    FResultCode = TTrackPlayerResult::trOpened;
}
