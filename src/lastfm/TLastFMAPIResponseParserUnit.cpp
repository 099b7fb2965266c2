/*
 * Turns the JSON text of the service's answers into typed result objects. Execute parses the body
 * and records an error document as code 2. Otherwise it passes the payload, the first member
 * holding an object, to the ParseResponse override of the method's parser, which fills its result
 * class through the LastFMJSON helpers and the record constructors. Those helpers throw Exception
 * on a missing member or a wrong type. Execute catches it in one place and sets prParseFailed with
 * the message, while fields assigned before the throw keep their values.
 */
#include "lastfm/TLastFMAPIResponseParserUnit.h"

#include "app/helpers/TextUtilsUnit.h"
#include "foundation/BaseTypesUnit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

#include <cmath>

namespace LastFMJSON {

QJsonObject ParseObject(const QString &Text)
{
    // The text is read as UTF-8. A syntax error throws with Qt's own description of it, and a
    // well-formed array or scalar throws the second message, so only an object ever reaches the
    // callers.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(Text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw Exception(QStringLiteral("The answer is not JSON: ") + error.errorString());
    if (!document.isObject())
        throw Exception(QStringLiteral("The answer is not a JSON object"));
    return document.object();
}

// QJsonObject iterates in key order, so "first" means the alphabetically first key whose value is
// an object. Scalar members beside it are passed over, and {"artist": {...}} yields the inner
// object.
QJsonObject Payload(const QJsonObject &Answer)
{
    // The service wraps every answer in one object named after its subject.
    for (auto member = Answer.begin(); member != Answer.end(); ++member)
        if (member.value().isObject())
            return member.value().toObject();
    throw Exception(QStringLiteral("The answer holds no object"));
}

namespace {

QJsonValue Member(const QJsonObject &Object, const QString &Key)
{
    // constFind tells a missing key from one holding null: a present null goes on to ValueText and
    // becomes an empty string, while a missing key throws here with its name.
    const auto found = Object.constFind(Key);
    if (found == Object.constEnd())
        throw Exception(QStringLiteral("The member \"%1\" is missing").arg(Key));
    return found.value();
}

QString ValueText(const QJsonValue &Value, const QString &Key)
{
    // Strings come back as they are, numbers as digits, booleans as words and null as an empty
    // string. Arrays, objects and anything else throw naming Key, so a caller never gets text made
    // from a structure.
    switch (Value.type()) {
    case QJsonValue::String:
        return Value.toString();
    case QJsonValue::Double: {
        const double number = Value.toDouble();
        // Whole numbers print without an exponent; only those inside qint64's
        // range may be converted to it.
        const bool wholeInRange = number >= -0x1p63 && number < 0x1p63 && number == std::trunc(number);
        // The lower bound is inclusive and the upper exclusive because 2^63 itself does not fit
        // qint64. 42.0 gives "42" and 2.5 gives "2.5". 1e20 lies past the range and keeps
        // QString::number's default form, and NaN or infinity fail every comparison and go the
        // same way.
        return wholeInRange ? QString::number(qint64(number)) : QString::number(number);
    }
    case QJsonValue::Bool:
        return Value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
        return {};
    default:
        throw Exception(QStringLiteral("The member \"%1\" holds no text").arg(Key));
    }
}

// A member's text as a decimal integer; 0 when it is none.
int IntegerOf(const QJsonObject &Object, const QString &Key)
{
    // " 25 " gives 25 after trimming; "abc", "2.5" or a null member fail toInt and give 0. A
    // missing member still throws, through Text.
    bool ok = false;
    const int value = Text(Object, Key).trimmed().toInt(&ok);
    return ok ? value : 0;
}

// "total" from "@attr" when the payload has it, else from the payload itself.
int TotalOf(const QJsonObject &Payload)
{
    // Only the presence of "@attr" is tested: when it is there but not an object, Object throws
    // and the whole parse fails rather than falling back to the payload's own "total".
    return Payload.contains(QStringLiteral("@attr"))
        ? IntegerOf(Object(Payload, QStringLiteral("@attr")), QStringLiteral("total"))
        : IntegerOf(Payload, QStringLiteral("total"));
}

QJsonObject AsObject(const QJsonValue &Value)
{
    // Used for every list element, so a single string or number inside an item array fails the
    // whole answer instead of being skipped.
    if (!Value.isObject())
        throw Exception(QStringLiteral("An item is not an object"));
    return Value.toObject();
}

// The list under Key of the object under Guard; an empty list when Guard
// holds no object.
template<class TList> TList GuardedList(const QJsonObject &Payload, const QString &Guard, const QString &Key)
{
    // Guard must be present, else Member throws. When it holds anything but an object, for example
    // a string, the result is an empty list and Key is never looked up. When it is an object, Key
    // must be in it.
    const QJsonValue guard = Member(Payload, Guard);
    return guard.isObject() ? TList(Member(guard.toObject(), Key)) : TList();
}

} // namespace

QString Text(const QJsonObject &Object, const QString &Key)
{
    return ValueText(Member(Object, Key), Key);
}

QJsonObject Object(const QJsonObject &Object, const QString &Key)
{
    const QJsonValue value = Member(Object, Key);
    if (!value.isObject())
        throw Exception(QStringLiteral("The member \"%1\" is not an object").arg(Key));
    return value.toObject();
}

} // namespace LastFMJSON

using namespace LastFMJSON;

// Both the nested "artist" object with its "name" and the track's own "name" are required; any one
// missing or mistyped throws.
TLastFMTrackRecord::TLastFMTrackRecord(const QJsonObject &JSONObject) :
      Artist(Text(Object(JSONObject, QStringLiteral("artist")), QStringLiteral("name"))),
      Title(Text(JSONObject, QStringLiteral("name")))
{
}

TLastFMImageRecord::TLastFMImageRecord(const QJsonObject &JSONObject) :
      Size(Text(JSONObject, QStringLiteral("size"))), URL(Text(JSONObject, QStringLiteral("#text")))
{
}

TLastFMImagesRecord::TLastFMImagesRecord(const QJsonValue &JSONArray)
{
    // Even a null "image" throws here. An empty array gives zero images, and each element goes
    // through AsObject in order.
    if (!JSONArray.isArray())
        throw Exception(QStringLiteral("The images are not a list"));
    for (const QJsonValue &image : JSONArray.toArray())
        FImages.emplace_back(AsObject(image));
}

TLastFMAlbumRecord::TLastFMAlbumRecord(const QJsonObject &JSONObject) :
      Title(Text(JSONObject, QStringLiteral("name"))), CoverImages(Member(JSONObject, QStringLiteral("image")))
{
    // value() rather than Member, so a missing "artist" falls to the second branch, where Text
    // throws that it is missing. The artist is accepted either as an object with "name" or as
    // plain text.
    const QJsonValue artist = JSONObject.value(QStringLiteral("artist"));
    Artist = artist.isObject() ? Text(artist.toObject(), QStringLiteral("name"))
                               : Text(JSONObject, QStringLiteral("artist"));
}

TLastFMArtistRecord::TLastFMArtistRecord(const QJsonObject &JSONObject) :
      Name(Text(JSONObject, QStringLiteral("name"))), Images(Member(JSONObject, QStringLiteral("image")))
{
}

template<class TItem> TLastFMListRecord<TItem>::TLastFMListRecord(const QJsonValue &JSONValue)
{
    // An empty array gives an empty list. Any non-array value, null included, must itself be an
    // object and becomes a one-item list.
    if (JSONValue.isArray()) {
        for (const QJsonValue &item : JSONValue.toArray())
            FItems.emplace_back(AsObject(item));
    } else {
        FItems.emplace_back(AsObject(JSONValue));
    }
}

// The constructor is defined only in this file, so these explicit instantiations supply the three
// list types the header's aliases name; any other item type needs a line of its own here.
template struct TLastFMListRecord<TLastFMTrackRecord>;
template struct TLastFMListRecord<TLastFMAlbumRecord>;
template struct TLastFMListRecord<TLastFMArtistRecord>;

std::unique_ptr<TCloneable> TLastFMAPIResponseParserResult::Clone() const
{
    // Copy-constructs the dynamic type, so the clone carries every field of its class. Each result
    // class overrides Clone so that cloning through a base pointer does not drop fields.
    return std::make_unique<TLastFMAPIResponseParserResult>(*this);
}

std::unique_ptr<TCloneable> TLastFMAlbumGetInfoResponseParserResult::Clone() const
{
    return std::make_unique<TLastFMAlbumGetInfoResponseParserResult>(*this);
}

std::unique_ptr<TCloneable> TLastFMArtistGetTopAlbumsResponseParserResult::Clone() const
{
    return std::make_unique<TLastFMArtistGetTopAlbumsResponseParserResult>(*this);
}

std::unique_ptr<TCloneable> TLastFMArtistGetInfoResponseParserResult::Clone() const
{
    return std::make_unique<TLastFMArtistGetInfoResponseParserResult>(*this);
}

std::unique_ptr<TCloneable> TLastFMArtistGetTopTracksResponseParserResult::Clone() const
{
    return std::make_unique<TLastFMArtistGetTopTracksResponseParserResult>(*this);
}

std::unique_ptr<TCloneable> TLastFMAlbumSearchResponseParserResult::Clone() const
{
    return std::make_unique<TLastFMAlbumSearchResponseParserResult>(*this);
}

std::unique_ptr<TCloneable> TLastFMArtistSearchResponseParserResult::Clone() const
{
    return std::make_unique<TLastFMArtistSearchResponseParserResult>(*this);
}

std::unique_ptr<TAPIResponseParserResult> TLastFMAPIResponseParser::CreateResult() const
{
    return std::make_unique<TLastFMAPIResponseParserResult>();
}

void TLastFMAPIResponseParser::Execute()
{
    TAPIResponseParserResult &result = Result();
    try {
        const QJsonObject answer = ParseObject(JSONString());
        // The presence of "error" alone decides. Both "message" and "error" must then be readable
        // as text: if either is missing or structured, Text throws and the catch below replaces
        // code 2 with prParseFailed.
        if (answer.contains(QStringLiteral("error"))) {
            result.ResultCode = 2;
            result.APIErrorMessage = Text(answer, QStringLiteral("message"));
            // A code past a byte is unknown (0), never read modulo 256 as another one.
            const int code = Text(answer, QStringLiteral("error")).toInt();
            // "error": 6 gives 6, while 300, 0, negatives and non-numeric text all give 0. The
            // return skips the payload, so an error document never reaches ParseResponse.
            result.APIErrorCode = code > 0 && code <= 255 ? static_cast<std::uint8_t>(code) : 0;
            return;
        }
        // Payload throws when no member holds an object, which yields prParseFailed like any other
        // malformed answer.
        ParseResponse(Payload(answer));
    } catch (const Exception &error) {
        result.ResultCode = prParseFailed;
        result.ErrorMessage = error.Message();
    }
}

void TLastFMAlbumGetInfoResponseParser::ParseResponse(const QJsonObject &Payload)
{
    auto &result = GetResult();
    // Here "artist" must be plain text, unlike an album list item: an object in this member makes
    // Text throw.
    result.Artist = Text(Payload, QStringLiteral("artist"));
    result.Title = Text(Payload, QStringLiteral("name"));
    result.CoverImages = TLastFMImagesRecord(Member(Payload, QStringLiteral("image")));
    // The track list may arrive as an array or as a lone object, and a non-object "tracks" guard
    // leaves it empty.
    result.Tracks = GuardedList<TLastFMTracksRecord>(Payload, QStringLiteral("tracks"), QStringLiteral("track"));
}

void TLastFMArtistGetTopAlbumsResponseParser::ParseResponse(const QJsonObject &Payload)
{
    auto &result = GetResult();
    result.TotalAlbumsCount = TotalOf(Payload);
    // "album" is read only for a positive total, so an answer with total 0 and no "album" member
    // still parses, while a positive total without it throws.
    if (result.TotalAlbumsCount > 0)
        result.Albums = TLastFMAlbumsRecord(Member(Payload, QStringLiteral("album")));
}

void TLastFMArtistGetInfoResponseParser::ParseResponse(const QJsonObject &Payload)
{
    auto &result = GetResult();
    result.Name = Text(Payload, QStringLiteral("name"));
    result.Images = TLastFMImagesRecord(Member(Payload, QStringLiteral("image")));
    // Both "similar" and the "bio" object with its "summary" are required; only the artist list
    // inside "similar" may be absent.
    result.SimilarArtists
        = GuardedList<TLastFMArtistsRecord>(Payload, QStringLiteral("similar"), QStringLiteral("artist"));
    const QString summary = Text(Object(Payload, QStringLiteral("bio")), QStringLiteral("summary")).trimmed();
    result.Bio = StripHTMLTags(summary);
    // Compiled once as a function-level static. The href may be double- or single-quoted; group 1
    // is null only when the single-quote alternative matched, so an empty double-quoted href still
    // yields group 1 as an empty string.
    static const QRegularExpression link(
        QString::fromLatin1(R"re(<a\s[^>]*?href\s*=\s*(?:"([^"]*)"|'([^']*)')[^>]*>(.*?)</a\s*>)re"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // The links are searched in the summary before tags are stripped. Each match overwrites both
    // fields, so the last link wins, and with no link both fields keep their initial values.
    for (QRegularExpressionMatchIterator links = link.globalMatch(summary); links.hasNext();) {
        const QRegularExpressionMatch match = links.next();
        result.BioLinkURL = UnEntity(match.captured(1).isNull() ? match.captured(2) : match.captured(1)).trimmed();
        result.BioLinkText = StripHTMLTags(match.captured(3)).trimmed();
    }
}

void TLastFMArtistGetTopTracksResponseParser::ParseResponse(const QJsonObject &Payload)
{
    auto &result = GetResult();
    result.TotalTracksCount = TotalOf(Payload);
    if (result.TotalTracksCount > 0)
        result.Tracks = TLastFMTracksRecord(Member(Payload, QStringLiteral("track")));
}

void TLastFMAlbumSearchResponseParser::ParseResponse(const QJsonObject &Payload)
{
    auto &result = GetResult();
    // Both counts go through IntegerOf, so non-numeric text gives 0 but a missing member or a
    // missing "opensearch:Query" object throws.
    result.TotalAlbumsCount = IntegerOf(Payload, QStringLiteral("opensearch:totalResults"));
    result.Page = IntegerOf(Object(Payload, QStringLiteral("opensearch:Query")), QStringLiteral("startPage"));
    // A non-object "albummatches" gives an empty list even when the total is positive.
    result.Albums = GuardedList<TLastFMAlbumsRecord>(Payload, QStringLiteral("albummatches"), QStringLiteral("album"));
}

void TLastFMArtistSearchResponseParser::ParseResponse(const QJsonObject &Payload)
{
    auto &result = GetResult();
    result.TotalArtistsCount = IntegerOf(Payload, QStringLiteral("opensearch:totalResults"));
    result.Page = IntegerOf(Object(Payload, QStringLiteral("opensearch:Query")), QStringLiteral("startPage"));
    result.Artists
        = GuardedList<TLastFMArtistsRecord>(Payload, QStringLiteral("artistmatches"), QStringLiteral("artist"));
}
