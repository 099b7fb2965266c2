/*
 * Keeps a vector of visited pages and a current index: Visit drops the entries ahead and then
 * appends or overwrites, while Back and Forward only move the index.
 */
#include "metadata/views/TMetaDataHistoryUnit.h"

void TMetaDataHistory::Visit(const TMetaDataHistoryEntry &Entry)
{
    TMetaDataHistoryEntry *current = Current();
    if (current && current->SameSubject(Entry))
        return;
    // Shrinking never reallocates, so current stays valid; at FIndex -1 this empties the vector.
    FEntries.resize(static_cast<std::size_t>(FIndex) + 1);
    // Each letter typed is a new query, not a page to come back to.
    if (FTyping && current->Page == Entry.Page)
        *current = Entry;
    else {
        FEntries.push_back(Entry);
        FIndex = static_cast<int>(FEntries.size()) - 1;
    }
    FTyping = Entry.IsSearch();
}

const TMetaDataHistoryEntry *TMetaDataHistory::Back()
{
    if (!CanGoBack())
        return nullptr;
    --FIndex;
    FTyping = false;
    return Current();
}

const TMetaDataHistoryEntry *TMetaDataHistory::Forward()
{
    if (!CanGoForward())
        return nullptr;
    ++FIndex;
    FTyping = false;
    return Current();
}
