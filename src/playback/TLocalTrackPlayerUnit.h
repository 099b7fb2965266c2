#pragma once

#include "foundation/TThreadedObjectUnit.h"
#include "playback/TAudioPlayerUnit.h"

#include <cstdint>

// Opens a saved track's file at the player's volume and attaches its end
// notification.
class TLocalTrackPlayer : public TThreadedObject
{
public:
    TLocalTrackPlayer(QString AFilePath, float AVolume) : FFilePath(std::move(AFilePath)), FVolume(AVolume) { }

    std::uint32_t Channel() const { return FChannel; }
    TTrackPlayerResult ResultCode() const { return FResultCode; }

protected:
    void Execute() override;

private:
    QString FFilePath;
    float FVolume;
    std::uint32_t FChannel = 0;
    TTrackPlayerResult FResultCode = TTrackPlayerResult::trFailed;
};
