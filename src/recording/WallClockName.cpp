#include "recording/WallClockName.h"

#include "platform/fileNames.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cstdlib>

namespace tetrapan::WallClockName {

namespace {

// Not inside a longer run of digits: "120260301_120000" is a count, not a date. The time may say it is in the
// afternoon (" PM") or where on the earth's clocks it is: "Z", "+01:00", or "+0100" after a "T" (ISO 8601's
// form), since "-0100" after other times is as likely a count as a zone.
const QRegularExpression& dateTimePattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"((?<!\d)(?<y>\d{4})[-_.]?(?<mo>\d{2})[-_.]?(?<d>\d{2})(?<sep>[-_. T]?))"
        R"((?<h>\d{2})[-_.:h]?(?<mi>\d{2})[-_.:m]?(?<s>\d{2}))"
        R"((?: ?(?<half>[AaPp])[Mm](?![A-Za-z]))?)"
        R"((?:(?<z>Z)(?![A-Za-z])|(?<sign>[+-])(?<oh>\d{2})(?<colon>:?)(?<om>\d{2}))?(?!\d))"));
    return pattern;
}

struct Found {
    QDate date;
    QTime time;
    // seconds ahead of UTC, when the name says
    std::optional<int> offset;
    qsizetype from = 0;
    qsizetype length = 0;
};

// "PM" adds twelve hours to 1 to 11, "AM" makes 12 midnight; either with another hour is no time.
std::optional<int> hourOf(const QRegularExpressionMatch& match)
{
    const int hour = match.captured(u"h").toInt();
    const QString half = match.captured(u"half").toUpper();
    if (half.isEmpty())
        return hour;
    if (hour < 1 || hour > 12)
        return std::nullopt;
    return hour % 12 + (half == QLatin1String("P") ? 12 : 0);
}

// An offset a zone has (whole hours up to 14, or a half or a quarter past), in the forms above.
std::optional<int> offsetOf(const QRegularExpressionMatch& match)
{
    if (!match.captured(u"z").isEmpty())
        return 0;
    if (match.captured(u"sign").isEmpty() ||
        (match.captured(u"colon").isEmpty() && match.captured(u"sep") != QLatin1String("T")))
        return std::nullopt;
    const int hours = match.captured(u"oh").toInt();
    const int minutes = match.captured(u"om").toInt();
    if (hours > 14 || minutes % 15 != 0 || minutes > 45)
        return std::nullopt;
    return (match.captured(u"sign") == QLatin1String("-") ? -1 : 1) * (hours * 3600 + minutes * 60);
}

// The name as the patterns can read it: a byte that is not UTF-8, kept in the name (fileNames::fromBytes),
// would make it no text at all to them. One character stands for one, so places in it are places in the name.
QString readable(const QString& fileName)
{
    return fileNames::shown(QFileInfo(fileName).completeBaseName());
}

std::optional<Found> findIn(const QString& name)
{
    QRegularExpressionMatchIterator matches = dateTimePattern().globalMatch(name);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QDate date(match.captured(u"y").toInt(), match.captured(u"mo").toInt(),
                         match.captured(u"d").toInt());
        const std::optional<int> hour = hourOf(match);
        if (!hour)
            continue;
        const QTime time(*hour, match.captured(u"mi").toInt(), match.captured(u"s").toInt());
        if (date.isValid() && time.isValid() && date.year() >= 1970)
            return Found{date, time, offsetOf(match), match.capturedStart(), match.capturedLength()};
    }
    return std::nullopt;
}

} // namespace

std::optional<QDateTime> startIn(const QString& fileName, const QTimeZone& zone)
{
    const std::optional<Found> found = findIn(readable(fileName));
    if (!found)
        return std::nullopt;
    return QDateTime(found->date, found->time, found->offset ? QTimeZone(*found->offset) : zone);
}

std::optional<qint64> startMsIn(const QString& fileName, const QTimeZone& zone, qint64 nearMs)
{
    const std::optional<Found> found = findIn(readable(fileName));
    if (!found)
        return std::nullopt;
    // a time that names its offset is one moment, whatever the zone's clocks did
    if (found->offset)
        return QDateTime(found->date, found->time, QTimeZone(*found->offset)).toMSecsSinceEpoch();
    const QTimeZone utc = QTimeZone::utc();
    const qint64 asUtc = QDateTime(found->date, found->time, utc).toMSecsSinceEpoch();
    qint64 best = QDateTime(found->date, found->time, zone).toMSecsSinceEpoch();
    // the zone's offsets a day before and after: two moments that both show this time are the hour repeated
    constexpr qint64 Day = 24 * 3600 * 1000;
    for (const qint64 probe : {asUtc - Day, asUtc + Day}) {
        const int offset = zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(probe, utc));
        const qint64 moment = asUtc - qint64(offset) * 1000;
        if (zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(moment, utc)) == offset &&
            std::abs(moment - nearMs) < std::abs(best - nearMs))
            best = moment;
    }
    return best;
}

QString cameraOf(const QString& fileName)
{
    QString name = readable(fileName);
    if (const std::optional<Found> found = findIn(name))
        name.replace(found->from, found->length, QStringLiteral("_"));
    static const QRegularExpression separators(QStringLiteral("[-_. ]+"));
    static const QRegularExpression count(QStringLiteral("^\\d{3,}$"));
    // a dashcam's count joined to its camera's letter: "012F" of the front, "013R" of the rear
    static const QRegularExpression countAndLetter(QStringLiteral("^\\d{3,}([A-Za-z]{1,2})$"));
    // a camera's own count after its prefix: "GH010123" (chapter 01 of take 0123), "C0001", "DSCF1234"
    static const QRegularExpression prefixAndCount(QStringLiteral("^([A-Za-z]{1,4})\\d{4,}$"));
    QStringList kept;
    for (const QString& part : name.split(separators, Qt::SkipEmptyParts)) {
        if (const QRegularExpressionMatch joined = countAndLetter.match(part); joined.hasMatch())
            kept.append(joined.captured(1));
        else if (const QRegularExpressionMatch prefixed = prefixAndCount.match(part); prefixed.hasMatch())
            kept.append(prefixed.captured(1));
        else if (!count.match(part).hasMatch())
            kept.append(part);
    }
    return kept.join(QLatin1Char('_'));
}

} // namespace tetrapan::WallClockName
