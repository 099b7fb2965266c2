/*
 * Answers Last.fm-style /2.0/ JSON calls from data built once out of the catalogue, and serves the
 * cover pictures those answers link to. AddLastFMHandlers builds TLastFMData; Answer then picks
 * the method by its query parameter and shapes items with List, Images and Search: lone items as
 * objects, a missing large picture for some artists, a line feed for no matches. TDownMethods,
 * switched by POST /standin/down and /standin/up, is checked before every /2.0/ call and turns
 * chosen methods into 503 answers. Cover URLs carry a short hash of a title, and /covers/ draws a
 * coloured square for any such name.
 */
#include "standin/LastFMHandlers.h"

#include <mutex>
#include <set>
#include <string>

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QStringList>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace Standin {
namespace {

// What answers 503: every method, or some by name.
class TDownMethods
{
public:
    // An empty method stands for all of them.
    void Set(const std::string &Method, bool Down)
    {
        // The switch requests and /2.0/ calls may run on different server threads, so both sides
        // take the lock.
        const std::lock_guard lock(FLock);
        // Setting the whole service up or down clears the names too, so after Set("", false)
        // nothing is down; while FAll is set, bringing one name up changes nothing.
        if (Method.empty()) {
            FAll = Down;
            FMethods.clear();
        } else if (Down)
            FMethods.insert(Method);
        else
            FMethods.erase(Method);
    }
    bool IsDown(const std::string &Method) const
    {
        const std::lock_guard lock(FLock);
        return FAll || FMethods.count(Method) > 0;
    }

private:
    mutable std::mutex FLock;
    bool FAll = false;
    std::set<std::string> FMethods;
};

// An artist's biography as the service writes it: markup, a line feed,
// references, and the link to the artist's page; a long one in paragraphs.
QString Bio(const QString &Artist, bool Long)
{
    // Leading spaces, the <b> tag, a raw line feed and &quot; entities are kept in the text as it
    // goes out.
    QString bio = u"  <b>"_s + Artist + u"</b> plays\n&quot;music&quot; on the stand-in."_s;
    if (Long)
        bio += u"\n\nThe band formed in a small town by the river and played its first concerts in the "
               u"school hall, then in every club that would have it, for years on end.\n\n"
               u"Its records mix old songs and new ones; the later ones are quieter and longer, "
               u"and the last one was written and recorded in one winter."_s;
    // The artist is percent-encoded in the link, so spaces and non-ASCII letters appear as %XX
    // bytes.
    const QString link = u"https://www.last.fm/music/"_s + QString::fromLatin1(QUrl::toPercentEncoding(Artist));
    return bio + u" <a href=\""_s + link + u"\">Read more on Last.fm</a> "_s;
}

struct TAlbum
{
    QString Artist;
    QString Title;
    QStringList Tracks;
};

// The artists and albums, built once from the catalogue's plain text.
struct TLastFMData
{
    QStringList Artists;
    QMap<QString, QList<TAlbum>> Albums; // by artist, lower case

    explicit TLastFMData(const TCatalogue &Catalogue)
    {
        // Keyed by lower-case artist, so artists differing only in case share one entry and the
        // first spelling seen goes into Artists.
        QMap<QString, QStringList> titles;
        for (const TTrack &track : Catalogue.Tracks()) {
            const QString artist = TCatalogue::PlainText(track.Artist);
            if (!titles.contains(artist.toLower()))
                Artists << artist;
            titles[artist.toLower()] << TCatalogue::PlainText(track.Title);
        }
        // Appended last with no catalogue tracks: its Single album is empty and its Best holds
        // only "Missing Song".
        Artists << u"Nobody Known"_s;
        for (const QString &artist : Artists) {
            // Titles keep catalogue order: for t1..t7 the Single gets [t1] and the Best [t2, t3,
            // t4, t5, Missing Song]; mid clamps, so with one title the Best is just Missing Song.
            const QStringList known = titles.value(artist.toLower());
            // The first album has a single track: the service then sends it without its array.
            Albums[artist.toLower()] = {{artist, artist + u" Single"_s, known.mid(0, 1)},
                {artist, artist + u" Best"_s, known.mid(1, 4) << u"Missing Song"_s}};
        }
    }

    QString Find(const QString &Artist) const
    {
        // Case-insensitive, returning the catalogue's own spelling; empty when none matches, which
        // Answer turns into error 6.
        for (const QString &artist : Artists)
            if (artist.compare(Artist, Qt::CaseInsensitive) == 0)
                return artist;
        return {};
    }
};

QString CoverName(const QString &Title)
{
    // First twelve hex digits of the title's MD5, which fit the [0-9a-f]+ pattern of the /covers/
    // route.
    return QString::fromLatin1(QCryptographicHash::hash(Title.toUtf8(), QCryptographicHash::Md5).toHex().left(12));
}

// Small, medium and extralarge pictures; the "large" one only when asked, as
// some artists have none.
QJsonArray Images(const QString &Origin, const QString &Title, bool WithLarge)
{
    QJsonArray images;
    // Every size points at the same file, and the order small, medium, large, extralarge holds
    // when large is left out.
    for (const QString &size : {u"small"_s, u"medium"_s, u"large"_s, u"extralarge"_s})
        if (WithLarge || size != u"large")
            images.append(
                QJsonObject {{u"#text"_s, Origin + u"/covers/"_s + CoverName(Title) + u".png"_s}, {u"size"_s, size}});
    return images;
}

// One item as a lone object, several as an array: the service's way.
QJsonValue List(const QJsonArray &Items)
{
    // Only exactly one item is unwrapped; an empty array stays an array.
    return Items.size() == 1 ? Items.first() : QJsonValue(Items);
}

QJsonObject Track(const QString &Artist, const QString &Title)
{
    return {{u"name"_s, Title}, {u"duration"_s, u"180"_s}, {u"artist"_s, QJsonObject {{u"name"_s, Artist}}}};
}

QJsonObject AlbumItem(const TAlbum &Album, const QString &Origin)
{
    return {{u"name"_s, Album.Title}, {u"artist"_s, QJsonObject {{u"name"_s, Album.Artist}}},
        {u"image"_s, Images(Origin, Album.Title, true)}};
}

QJsonObject Error(int Code, const QString &Message)
{
    return {{u"error"_s, Code}, {u"message"_s, Message}, {u"links"_s, QJsonArray()}};
}

QJsonObject Search(const QString &Subject, const QJsonArray &Matches, qsizetype Total)
{
    // totalResults is the count before limiting, no matches gives the string "\n" in place of the
    // object, and the key is Subject plus "matches", e.g. "albummatches".
    return {{u"results"_s,
        QJsonObject {{u"opensearch:Query"_s, QJsonObject {{u"startPage"_s, u"1"_s}}},
            {u"opensearch:totalResults"_s, QString::number(Total)},
            {Subject + u"matches"_s,
                Matches.isEmpty() ? QJsonValue(u"\n"_s) : QJsonValue(QJsonObject {{Subject, List(Matches)}})}}}};
}

QJsonObject Answer(const TLastFMData &Data, const QString &Origin, const httplib::Request &Request)
{
    const auto param = [&Request](const char *Name) { return QString::fromStdString(Request.get_param_value(Name)); };
    const QString method = param("method");
    // As the service: at most "limit" items (when one is given), the total counting them all.
    const auto limited = [limit = param("limit").toInt()](const QJsonArray &Items) {
        QJsonArray kept;
        for (const QJsonValue &item : Items)
            if (limit <= 0 || kept.size() < limit)
                kept.append(item);
        return kept;
    };
    // Resolved before the method is looked at, so an unknown method with an unknown artist answers
    // 6, not 3.
    const QString artist = Data.Find(param("artist"));
    if (method == u"artist.search" || method == u"album.search") {
        const bool artists = method == u"artist.search";
        const QString query = param(artists ? "artist" : "album");
        QJsonArray matches;
        // album.search walks every artist's two albums in Artists order and matches titles by
        // substring.
        for (const QString &name : Data.Artists) {
            if (artists && name.contains(query, Qt::CaseInsensitive))
                matches.append(QJsonObject {{u"name"_s, name}, {u"image"_s, Images(Origin, name, true)}});
            if (!artists)
                for (const TAlbum &album : Data.Albums[name.toLower()])
                    if (album.Title.contains(query, Qt::CaseInsensitive))
                        matches.append(AlbumItem(album, Origin));
        }
        return Search(artists ? u"artist"_s : u"album"_s, limited(matches), matches.size());
    }
    if (artist.isEmpty())
        return Error(6, u"The artist you supplied could not be found"_s);
    const QList<TAlbum> &albums = Data.Albums[artist.toLower()];
    if (method == u"artist.getInfo") {
        // Artists always holds at least "Nobody Known", so the modulo is defined. Similar artists
        // are the next two, wrapping: with four artists, index 3 gets 0 and 1. The biography is
        // long at odd indexes, such as the second artist.
        const qsizetype index = Data.Artists.indexOf(artist);
        QJsonArray similar;
        for (qsizetype i = 1; i <= 2; ++i) {
            const QString other = Data.Artists[(index + i) % Data.Artists.size()];
            similar.append(QJsonObject {{u"name"_s, other}, {u"image"_s, Images(Origin, other, true)}});
        }
        // Every third artist lacks the "large" picture.
        return {{u"artist"_s,
            QJsonObject {{u"name"_s, artist}, {u"image"_s, Images(Origin, artist, index % 3 != 2)},
                {u"similar"_s, QJsonObject {{u"artist"_s, similar}}},
                {u"bio"_s, QJsonObject {{u"summary"_s, Bio(artist, index % 2 == 1)}}}}}};
    }
    if (method == u"artist.getTopAlbums") {
        QJsonArray items;
        // total is the album count before limiting; with limit=1 the one kept album goes out as an
        // object.
        for (const TAlbum &album : albums)
            items.append(AlbumItem(album, Origin));
        return {{u"topalbums"_s,
            QJsonObject {{u"album"_s, List(limited(items))},
                {u"@attr"_s, QJsonObject {{u"artist"_s, artist}, {u"total"_s, QString::number(items.size())}}}}}};
    }
    if (method == u"artist.getTopTracks") {
        // The "Best" album's tracks lead, so that the one the site lacks is among the first five.
        QJsonArray items;
        for (auto album = albums.rbegin(); album != albums.rend(); ++album)
            for (const QString &title : album->Tracks)
                items.append(Track(artist, title));
        // total counts every track of both albums, "Missing Song" included, before the limit
        // applies.
        return {{u"toptracks"_s,
            QJsonObject {{u"track"_s, List(limited(items))}, {u"total"_s, QString::number(items.size())}}}};
    }
    if (method == u"album.getInfo") {
        for (const TAlbum &album : albums) {
            // Only this artist's albums are searched, by case-insensitive title; a one-track
            // album's track goes out as an object and an empty album's as an empty array.
            if (album.Title.compare(param("album"), Qt::CaseInsensitive) != 0)
                continue;
            QJsonArray tracks;
            for (const QString &title : album.Tracks)
                tracks.append(Track(artist, title));
            return {{u"album"_s,
                QJsonObject {{u"name"_s, album.Title}, {u"artist"_s, artist},
                    {u"image"_s, Images(Origin, album.Title, true)},
                    {u"tracks"_s, QJsonObject {{u"track"_s, List(tracks)}}}}}};
        }
        return Error(6, u"Album not found"_s);
    }
    // Reached only with a known artist.
    return Error(3, u"Invalid Method - No method with that name in this package"_s);
}

QByteArray CoverPng(const QString &Name)
{
    // A plain square in a colour of its own, so that pictures can be told apart.
    QImage image(64, 64, QImage::Format_RGB32);
    // The hue comes from qHash of the name, 0 to 359, with fixed saturation and value, so equal
    // names give equal colours.
    image.fill(QColor::fromHsv(int(qHash(Name) % 360), 120, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

void AddLastFMHandlers(httplib::Server &Server, const TCatalogue &Catalogue, const QString &Origin)
{
    // The data and the down switch live in shared pointers held by the handlers, so they last as
    // long as the server keeps those.
    auto data = std::make_shared<const TLastFMData>(Catalogue);
    auto down = std::make_shared<TDownMethods>();
    // A missing method parameter reads as empty and so switches every method; the response keeps
    // its defaults.
    Server.Post("/standin/down", [down](const httplib::Request &Request, httplib::Response &) {
        down->Set(Request.get_param_value("method"), true);
    });
    Server.Post("/standin/up", [down](const httplib::Request &Request, httplib::Response &) {
        down->Set(Request.get_param_value("method"), false);
    });
    // Origin is captured by reference and must outlive the server.
    Server.Get("/2.0/", [data, down, &Origin](const httplib::Request &Request, httplib::Response &Response) {
        if (down->IsDown(Request.get_param_value("method"))) {
            Response.status = 503;
            Response.set_content("Service Unavailable", "text/plain");
            return;
        }
        Response.set_content(QJsonDocument(Answer(*data, Origin, Request)).toJson(QJsonDocument::Compact).toStdString(),
            "application/json; charset=utf-8");
    });
    // Any hex name is drawn, known or not; matches[1] is the part between /covers/ and .png.
    Server.Get(R"(/covers/([0-9a-f]+)\.png)", [](const httplib::Request &Request, httplib::Response &Response) {
        const QByteArray png = CoverPng(QString::fromStdString(Request.matches[1]));
        Response.set_content(png.toStdString(), "image/png");
    });
}

} // namespace Standin
