#pragma once

#include <QString>

#include <vector>

enum TMetaDataTabControlActiveTab { atArtistSearch, atNone, atAlbumSearch, atArtist, atAlbum };

// A page of the history: which page, its subject (the query, the artist, or
// the album's artist and title) and how far down it was scrolled.
struct TMetaDataHistoryEntry
{
    TMetaDataTabControlActiveTab Page = atNone;
    QString Subject;
    QString Title;
    int Scroll = 0;

    bool IsSearch() const { return Page == atArtistSearch || Page == atAlbumSearch; }
    bool SameSubject(const TMetaDataHistoryEntry &Other) const
    {
        return Page == Other.Page && Subject == Other.Subject && Title == Other.Title;
    }
};

// The pages seen, as a browser keeps them: a visit after going back drops
// the pages ahead; a search typed on while its results are showing replaces
// them, unless they were come back to.
class TMetaDataHistory
{
public:
    // The page shown anew (not by Back or Forward); the same page again changes nothing.
    void Visit(const TMetaDataHistoryEntry &Entry);
    bool CanGoBack() const { return FIndex > 0; }
    bool CanGoForward() const { return FIndex + 1 < static_cast<int>(FEntries.size()); }
    // The entry gone to, or null at either end.
    const TMetaDataHistoryEntry *Back();
    const TMetaDataHistoryEntry *Forward();
    // Null before the first visit.
    TMetaDataHistoryEntry *Current() { return FIndex < 0 ? nullptr : &FEntries[static_cast<std::size_t>(FIndex)]; }
    int Count() const { return static_cast<int>(FEntries.size()); }

private:
    std::vector<TMetaDataHistoryEntry> FEntries;
    int FIndex = -1;
    // The current entry is a search still being typed.
    bool FTyping = false;
};
