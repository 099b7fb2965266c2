#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

// What the frame headers of an MP3 tell without decoding it: how long a run
// of its frames plays, and where a time falls among them.
namespace MpegFrames {

// A run of whole frames in a piece of the file.
struct TSpan
{
    // Where in the piece the first frame starts; -1 when none was found.
    std::int64_t First = -1;
    // Where the counting stopped: after the last whole frame, or at the frame
    // that starts at the time asked for.
    std::int64_t End = 0;
    // How long the frames from First to End play.
    std::int64_t Nanoseconds = 0;
};

// Counts the frames of Data, which may begin inside a frame or with an ID3v2
// tag, up to the first frame that starts at Until nanoseconds after the first
// frame or later.
TSpan Scan(const char *Data, std::size_t Length, std::int64_t Until = std::numeric_limits<std::int64_t>::max());

// The first frame of the file that Data begins carries a Xing, Info or VBRI
// header: a map from time to bytes that the decoder's parser uses.
bool HasSeekHeader(const char *Data, std::size_t Length);

} // namespace MpegFrames
