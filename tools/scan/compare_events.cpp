/*
 * Writes the differences between a search and the record of a site as JSON, either as one line of
 * text per difference or as an array for the report. Both forms take their content from Keys, so a
 * key added there appears in both. The lines are put together by hand to keep the order of the
 * keys.
 */
#include "compare_events.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// A JSON string: the encoder escapes whatever a module or a file sends.
QByteArray JsonText(const QString& text) {
    // The text goes into an array because a JSON document's top level is an array or an object;
    // the brackets are then cut off: ["3.05"] has 8 characters, and the 6 from the second on are
    // "3.05" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Each difference's keys in the order a reader of the lines expects them,
// which a JSON object of Qt's would sort.
QList<std::pair<QString, QJsonValue>> Keys(const TSiteDifference& difference) {
    QList<std::pair<QString, QJsonValue>> keys{
        {u"event"_s, SiteChangeCode(difference.Change)},
        {u"connection"_s, difference.Module.Connection},
        {u"ip"_s, difference.Module.IP},
        {u"mac"_s, difference.Module.Value(TSiteField::MAC)},
    };
    if (difference.Change == TSiteChange::Moved)
        keys.append({u"was"_s, difference.Was});
    // Decided by the list, not by the kind of difference, so a moved module whose values differ
    // too gets both "was" and "changes".
    if (!difference.Changes.isEmpty()) {
        QJsonArray changes;
        for (const TFieldChange& change : difference.Changes)
            changes.append(QJsonObject{{u"field"_s, SiteFieldKey(change.Field)},
                                       {u"was"_s, change.Was},
                                       {u"now"_s, change.Now}});
        keys.append({u"changes"_s, changes});
    }
    return keys;
}

// The changes' array, each change's keys in their documented order.
QByteArray ChangesText(const QJsonArray& changes) {
    QByteArray text = "[";
    for (const QJsonValue& change : changes) {
        // A size of 1 means that only the bracket is there, so the first change gets no comma
        // before it.
        if (text.size() > 1)
            text += ", ";
        text += "{\"field\": " + JsonText(change[u"field"_s].toString()) +
                ", \"was\": " + JsonText(change[u"was"_s].toString()) +
                ", \"now\": " + JsonText(change[u"now"_s].toString()) + '}';
    }
    return text + ']';
}

} // namespace

QByteArray CompareEventLines(const QList<TSiteDifference>& differences) {
    QByteArray out;
    for (const TSiteDifference& difference : differences) {
        QByteArray line = "{";
        for (const auto& [key, value] : Keys(difference)) {
            if (line.size() > 1)
                line += ", ";
            // Keys may hold only strings and arrays of changes: toString() gives an empty text for
            // a number or an object.
            line += JsonText(key) + ": " +
                    (value.isArray() ? ChangesText(value.toArray()) : JsonText(value.toString()));
        }
        out += line + "}\n";
    }
    return out;
}

// Here the order of the keys is left to QJsonObject; the keys and values are those of the lines.
QJsonArray CompareEventsJson(const QList<TSiteDifference>& differences) {
    QJsonArray array;
    for (const TSiteDifference& difference : differences) {
        QJsonObject object;
        for (const auto& [key, value] : Keys(difference))
            object.insert(key, value);
        array.append(object);
    }
    return array;
}
