#pragma once

#include <QString>

// A VK track as the web client reads it and as the lists and playlists pass it on.
struct TVKAudioRecord
{
    int AID = 0;
    int OwnerID = 0;
    QString Artist;
    QString Title;
    int Duration = 0;
    QString URL;
    QString LyricsID;
    QString AlbumID;
    QString Hashes; // the site's action tokens, separated by "/"
};

// What every form of a track keeps of a VK track: the VK record (which
// places its URL among them), a saved or downloading track, a list's row and
// a playlist's item all hold these fields under these names.
struct TVKTrackFields
{
    int AID = 0;
    int OwnerID = 0;
    QString Artist;
    QString Title;
    int Duration = 0;
    QString LyricsID;
    QString AlbumID;
};

// One row of the saved-tracks table.
struct TSavedTrackRecord : TVKTrackFields
{
    QString FilePath;
};

// The conversions between the forms of a track, written once: the forms of
// the layers above need not be known here, only their field names.
template<class TTarget, class TSource> void CopyVKTrackFields(TTarget &Target, const TSource &Source)
{
    Target.AID = Source.AID;
    Target.OwnerID = Source.OwnerID;
    Target.Artist = Source.Artist;
    Target.Title = Source.Title;
    Target.Duration = Source.Duration;
    Target.LyricsID = Source.LyricsID;
    Target.AlbumID = Source.AlbumID;
}

// Also the stream URL and the action tokens, which only the VK forms hold.
template<class TTarget, class TSource> void CopyVKAudioFields(TTarget &Target, const TSource &Source)
{
    CopyVKTrackFields(Target, Source);
    Target.URL = Source.URL;
    Target.Hashes = Source.Hashes;
}

template<class TSource> TVKTrackFields VKTrackFieldsOf(const TSource &Source)
{
    TVKTrackFields fields;
    CopyVKTrackFields(fields, Source);
    return fields;
}

template<class TSource> TVKAudioRecord VKAudioRecordOf(const TSource &Source)
{
    TVKAudioRecord record;
    CopyVKAudioFields(record, Source);
    return record;
}

// How the site names a track: owner, underscore, track ("5_42", "-5_42").
QString GetVKAudioFullID(int OwnerID, int AID);
