// The address lists of a search by address: the forms, the strict dotted
// decimal, the limit on their size and the text they are stored as.

#include "address_spec.h"

#include "sanitizer_slowdown.h"

#include <QElapsedTimer>
#include <QTest>

#include <utility>

using namespace Qt::StringLiterals;

// Checks how typed address lists become IPv4 numbers and back into text. Table rows feed text to
// ParseAddressSpec, and the test functions compare the error, the offending item, the normalised
// items, the addresses and their count. Successful parses must give addresses in typed order
// without repeats; refused ones must give none, though a list that is too large still reports its
// count. AddressSpecText is then checked by parsing its output again. The tests share no state, so
// each can run alone. The error enum is declared a metatype because it is a column type in those
// tables.
Q_DECLARE_METATYPE(TAddressSpecError)

// Failures name the error, not a number.
char* toString(TAddressSpecError error) {
    // Indexed by the enum's numeric value, so the order must follow the declaration of
    // TAddressSpecError, and a new enumerator needs its name added at the matching place.
    static const char* const names[] = {"None",          "Empty",      "BadItem",
                                        "ReversedRange", "NotUnicast", "TooMany"};
    // Qt Test frees the returned string with delete[], so it must be a heap copy and not the
    // literal itself.
    return qstrdup(names[static_cast<int>(error)]);
}

namespace {

// Builds the address with its first part in the highest byte, so numeric order is address order
// and last - first + 1 is a range's size. Parts are not masked: one above 255 would spill into its
// neighbour.
constexpr quint32 Ip(quint32 a, quint32 b, quint32 c, quint32 d) {
    // The unsigned parameters matter here: 223 << 24 does not fit a signed 32-bit int.
    return (a << 24) | (b << 16) | (c << 8) | d;
}

// "a, b, c" repeated: a list of many items.
QString Repeated(const QString& items, int times) {
    QStringList list;
    for (int i = 0; i < times; ++i)
        list.append(items);
    // Joining puts the separator between copies only, so the text has no trailing comma; zero
    // copies give an empty string.
    return list.join(u", "_s);
}

} // namespace

// Qt Test runs each private slot as a test, calling the slot with the _data suffix first and then
// the test once per row. QFETCH finds a column by its name and type, so both must agree between
// the two functions.
class TestAddressSpec : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void forms_data();
    void forms();
    void errors_data();
    void errors();
    void limits_data();
    void limits();
    void hugeListsAreCountedNotListed_data();
    void hugeListsAreCountedNotListed();
    void orderAndDuplicates_data();
    void orderAndDuplicates();
    void text_data();
    void text();
};

// Accepted input. The items column holds the normalised text, not what was typed; first and last
// are the ends of the resulting list in typed order, not its smallest and largest address.
void TestAddressSpec::forms_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    // The streamed type must match the column exactly, hence qsizetype(1) in the rows where a
    // plain 1 would be an int.
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<quint32>("first");
    QTest::addColumn<quint32>("last");

    QTest::newRow("one address") << u"10.1.4.7"_s << QStringList{u"10.1.4.7"_s} << qsizetype(1)
                                 << Ip(10, 1, 4, 7) << Ip(10, 1, 4, 7);
    QTest::newRow("zero parts") << u"10.0.0.1"_s << QStringList{u"10.0.0.1"_s} << qsizetype(1)
                                << Ip(10, 0, 0, 1) << Ip(10, 0, 0, 1);
    QTest::newRow("loopback") << u"127.0.0.1"_s << QStringList{u"127.0.0.1"_s} << qsizetype(1)
                              << Ip(127, 0, 0, 1) << Ip(127, 0, 0, 1);
    QTest::newRow("last unicast address")
        << u"223.255.255.255"_s << QStringList{u"223.255.255.255"_s} << qsizetype(1)
        << Ip(223, 255, 255, 255) << Ip(223, 255, 255, 255);
    QTest::newRow("first address after 0.0.0.0")
        << u"0.0.0.1"_s << QStringList{u"0.0.0.1"_s} << qsizetype(1) << Ip(0, 0, 0, 1)
        << Ip(0, 0, 0, 1);

    // Shared by the spellings below, which must all normalise to this one item. Both ends belong
    // to the range: 60 - 10 + 1 = 51 addresses.
    const QStringList range{u"10.1.2.10-10.1.2.60"_s};
    QTest::newRow("range") << u"10.1.2.10-10.1.2.60"_s << range << qsizetype(51) << Ip(10, 1, 2, 10)
                           << Ip(10, 1, 2, 60);
    QTest::newRow("range, blanks around the dash")
        << u"10.1.2.10 - 10.1.2.60"_s << range << qsizetype(51) << Ip(10, 1, 2, 10)
        << Ip(10, 1, 2, 60);
    QTest::newRow("range, blank before the dash")
        << u"10.1.2.10 -10.1.2.60"_s << range << qsizetype(51) << Ip(10, 1, 2, 10)
        << Ip(10, 1, 2, 60);
    QTest::newRow("range, tabs after the dash")
        << u"10.1.2.10-\t\t10.1.2.60"_s << range << qsizetype(51) << Ip(10, 1, 2, 10)
        << Ip(10, 1, 2, 60);
    QTest::newRow("short range") << u"10.1.2.10-60"_s << range << qsizetype(51) << Ip(10, 1, 2, 10)
                                 << Ip(10, 1, 2, 60);
    QTest::newRow("short range, blanks")
        << u"10.1.2.10 - 60"_s << range << qsizetype(51) << Ip(10, 1, 2, 10) << Ip(10, 1, 2, 60);
    // Equal ends are a valid range, not a reversed one, and the item keeps its range form instead
    // of shrinking to a single address.
    QTest::newRow("short range of one address")
        << u"10.1.2.10-10"_s << QStringList{u"10.1.2.10-10.1.2.10"_s} << qsizetype(1)
        << Ip(10, 1, 2, 10) << Ip(10, 1, 2, 10);
    // Six addresses, 250 to 255, then six more, 0 to 5, make 12.
    QTest::newRow("range across bytes")
        << u"10.1.2.250-10.1.3.5"_s << QStringList{u"10.1.2.250-10.1.3.5"_s} << qsizetype(12)
        << Ip(10, 1, 2, 250) << Ip(10, 1, 3, 5);
    QTest::newRow("range keeps network and broadcast addresses")
        << u"10.1.2.0-10.1.2.255"_s << QStringList{u"10.1.2.0-10.1.2.255"_s} << qsizetype(256)
        << Ip(10, 1, 2, 0) << Ip(10, 1, 2, 255);

    // A block leaves out its network and broadcast addresses, 256 - 2 = 254, unlike the range
    // above that spells out the same kind of span.
    QTest::newRow("/24: the hosts") << u"10.1.3.0/24"_s << QStringList{u"10.1.3.0/24"_s}
                                    << qsizetype(254) << Ip(10, 1, 3, 1) << Ip(10, 1, 3, 254);
    QTest::newRow("host bits ignored") << u"10.1.3.77/24"_s << QStringList{u"10.1.3.0/24"_s}
                                       << qsizetype(254) << Ip(10, 1, 3, 1) << Ip(10, 1, 3, 254);
    // The /30 mask clears the low two bits, so 6 becomes 4. The block spans 4 to 7, and its hosts
    // are 5 and 6.
    QTest::newRow("/30: two hosts") << u"10.1.3.6/30"_s << QStringList{u"10.1.3.4/30"_s}
                                    << qsizetype(2) << Ip(10, 1, 3, 5) << Ip(10, 1, 3, 6);
    // With only two addresses in the block, leaving out the ends would leave nothing, so both
    // count.
    QTest::newRow("/31: both addresses") << u"10.1.3.7/31"_s << QStringList{u"10.1.3.6/31"_s}
                                         << qsizetype(2) << Ip(10, 1, 3, 6) << Ip(10, 1, 3, 7);
    QTest::newRow("/32: the address") << u"10.1.3.7/32"_s << QStringList{u"10.1.3.7/32"_s}
                                      << qsizetype(1) << Ip(10, 1, 3, 7) << Ip(10, 1, 3, 7);
    QTest::newRow("/20 across bytes") << u"10.1.31.5/20"_s << QStringList{u"10.1.16.0/20"_s}
                                      << qsizetype(4094) << Ip(10, 1, 16, 1) << Ip(10, 1, 31, 254);
    QTest::newRow("block ending at the last unicast address")
        << u"223.255.255.0/24"_s << QStringList{u"223.255.255.0/24"_s} << qsizetype(254)
        << Ip(223, 255, 255, 1) << Ip(223, 255, 255, 254);

    // Runs of separators, also at the start and end, must not produce empty items.
    QTest::newRow("every separator")
        << u"\n 10.1.4.7,10.1.4.8;10.1.4.9\r\n10.1.4.10\t 10.1.4.11 ,, ;\n;"_s
        << QStringList{u"10.1.4.7"_s, u"10.1.4.8"_s, u"10.1.4.9"_s, u"10.1.4.10"_s, u"10.1.4.11"_s}
        << qsizetype(5) << Ip(10, 1, 4, 7) << Ip(10, 1, 4, 11);
    QTest::newRow("all forms") << u"10.1.2.10 - 60; 10.1.3.0/24\n10.1.4.7"_s
                               << QStringList{u"10.1.2.10-10.1.2.60"_s, u"10.1.3.0/24"_s,
                                              u"10.1.4.7"_s}
                               << qsizetype(51 + 254 + 1) << Ip(10, 1, 2, 10) << Ip(10, 1, 4, 7);
}

// Size is compared before first() and last() are called, because those need a non-empty list; a
// failed QCOMPARE returns from the function at once.
void TestAddressSpec::forms() {
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QFETCH(qsizetype, count);
    QFETCH(quint32, first);
    QFETCH(quint32, last);

    const TAddressSpec spec = ParseAddressSpec(text);
    QCOMPARE(spec.Error, TAddressSpecError::None);
    QCOMPARE(spec.Item, QString());
    QCOMPARE(spec.Items, items);
    QCOMPARE(spec.Addresses.size(), count);
    QCOMPARE(spec.Count, count);
    QCOMPARE(spec.Addresses.first(), first);
    QCOMPARE(spec.Addresses.last(), last);
}

// Refused input. The item column is the offending piece exactly as typed, blanks included, so the
// user can find it in the text.
void TestAddressSpec::errors_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<TAddressSpecError>("error");
    QTest::addColumn<QString>("item");

    const auto empty = TAddressSpecError::Empty;
    QTest::newRow("nothing") << QString() << empty << QString();
    QTest::newRow("separators only") << u" ,;\n\t ,"_s << empty << QString();

    const auto bad = TAddressSpecError::BadItem;
    // Why each is refused, and the item.
    const std::pair<const char*, QString> badItems[] = {
        {"leading zero (octal to inet_aton)", u"010.1.2.3"_s},
        {"leading zero in the last part", u"10.1.2.03"_s},
        {"double zero", u"10.1.2.00"_s},
        {"hex part", u"0x0A.1.2.3"_s},
        {"one number", u"167838211"_s},
        {"three parts", u"10.1.515"_s},
        {"three parts, no number run together", u"10.1.2"_s},
        {"five parts", u"10.1.2.3.4"_s},
        {"empty part", u"10..2.3"_s},
        {"trailing dot", u"10.1.2.3."_s},
        {"leading dot", u".10.1.2.3"_s},
        {"part above 255", u"10.1.2.256"_s},
        {"four digits", u"10.1.2.1000"_s},
        {"sign", u"+10.1.2.3"_s},
        {"negative part", u"10.1.2.-3"_s},
        {"letter after a part", u"10.1.2.3a"_s},
        {"full-width digits", u"\uFF11\uFF10.1.2.3"_s},
        {"Arabic-Indic digit", u"10.1.2.\u0663"_s},
        {"name", u"host.example"_s},
        {"prefix above 32", u"10.1.2.3/33"_s},
        {"no prefix", u"10.1.2.3/"_s},
        {"no address before the prefix", u"/24"_s},
        {"prefix with a leading zero", u"10.1.2.3/024"_s},
        {"letter in the prefix", u"10.1.2.3/2x"_s},
        {"two prefixes", u"10.1.2.3/24/24"_s},
        {"block with a range end", u"10.1.2.0/24-30"_s},
        {"range with a prefix", u"10.1.2.1-10.1.2.5/24"_s},
        {"range without an end", u"10.1.2.3-"_s},
        {"range without a start", u"-10.1.2.3"_s},
        {"dash alone", u"-"_s},
        {"short end above 255", u"10.1.2.3-256"_s},
        {"short end with a leading zero", u"10.1.2.3-060"_s},
        {"two dashes", u"10.1.2.3--5"_s},
        {"end of three parts", u"10.1.2.3-1.2.5"_s},
        {"range of three addresses", u"10.1.2.3-10.1.2.5-10.1.2.7"_s},
        {"two dashes with blanks", u"10.1.2.3 - - 10.1.2.5"_s},
        {"bad end, item as typed", u"10.1.2.3 - 10.1.2.x"_s},
    };
    for (const auto& [why, item] : badItems)
        QTest::addRow("bad: %s", why) << item << bad << item;
    QTest::newRow("bad item after good ones")
        << u"10.1.2.3, 10.1.2.4-10.1.2.5 x 10.1.2.9"_s << bad << u"x"_s;
    // Blanks may surround a range's dash, but a line break ends the item. The address before it is
    // read as complete and the dash is left as an item of its own.
    QTest::newRow("dash alone at the end of a line") << u"10.1.2.3 -\n10.1.2.9"_s << bad << u"-"_s;
    QTest::newRow("dash with nothing after it") << u"10.1.2.3 - , 10.1.2.9"_s << bad << u"-"_s;
    QTest::newRow("first bad item of several")
        << u"10.1.2.3, 10.1.2, 10.1.2.256"_s << bad << u"10.1.2"_s;
    // The /8 alone is far over the limit, yet the later bad item is what gets reported, so the
    // size verdict has to wait until every item has been read.
    QTest::newRow("bad item reported before too many")
        << u"10.0.0.0/8, 010.1.2.3"_s << bad << u"010.1.2.3"_s;

    const auto reversed = TAddressSpecError::ReversedRange;
    QTest::newRow("reversed range")
        << u"10.1.2.60-10.1.2.10"_s << reversed << u"10.1.2.60-10.1.2.10"_s;
    QTest::newRow("reversed range across bytes")
        << u"10.1.3.0-10.1.2.255"_s << reversed << u"10.1.3.0-10.1.2.255"_s;
    QTest::newRow("reversed short range") << u"10.1.2.60-10"_s << reversed << u"10.1.2.60-10"_s;
    QTest::newRow("reversed range as typed")
        << u"10.1.4.7; 10.1.2.60 - 10.1.2.10"_s << reversed << u"10.1.2.60 - 10.1.2.10"_s;

    const auto notUnicast = TAddressSpecError::NotUnicast;
    const std::pair<const char*, QString> notUnicastItems[] = {
        {"0.0.0.0", u"0.0.0.0"_s},
        {"multicast", u"224.0.0.1"_s},
        {"last multicast", u"239.255.255.250"_s},
        {"reserved", u"240.0.0.1"_s},
        {"broadcast", u"255.255.255.255"_s},
        {"range from 0.0.0.0", u"0.0.0.0-0.0.0.5"_s},
        {"range into multicast", u"223.255.255.250-224.0.0.2"_s},
        {"/0", u"0.0.0.0/0"_s},
        {"0.0.0.0 left out as the network, still refused", u"0.0.0.0/8"_s},
        {"/30 of 0.0.0.0", u"0.0.0.2/30"_s},
        {"multicast block", u"224.0.0.0/4"_s},
        {"block of multicast hosts", u"239.1.2.3/24"_s},
        {"/1 holding multicast", u"192.168.1.0/1"_s},
    };
    for (const auto& [why, item] : notUnicastItems)
        QTest::addRow("not unicast: %s", why) << item << notUnicast << item;
    QTest::newRow("not unicast reported before too many")
        << u"10.0.0.0/8 224.0.0.0/24"_s << notUnicast << u"224.0.0.0/24"_s;
}

void TestAddressSpec::errors() {
    QFETCH(QString, text);
    QFETCH(TAddressSpecError, error);
    QFETCH(QString, item);

    const TAddressSpec spec = ParseAddressSpec(text);
    QCOMPARE(spec.Error, error);
    QCOMPARE(spec.Item, item);
    // A refusal must not leave a partial result from the good items before the bad one, and its
    // stored text must be empty too.
    QVERIFY(spec.Addresses.isEmpty());
    QVERIFY(spec.Items.isEmpty());
    QCOMPARE(spec.Count, qsizetype(0));
    QCOMPARE(AddressSpecText(spec), QString());
}

void TestAddressSpec::limits_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<TAddressSpecError>("error");
    QTest::addColumn<qsizetype>("count");

    const auto none = TAddressSpecError::None;
    const auto tooMany = TAddressSpecError::TooMany;
    // The rows below are worked out by hand for this limit, so changing it stops the build here
    // until they are recalculated.
    static_assert(AddressSpec::MaxAddresses == 4096);
    // A /20 has 4096 - 2 = 4094 hosts, so two more addresses reach the limit exactly, which is
    // still accepted.
    QTest::newRow("block and two singles: the limit")
        << u"10.0.0.0/20, 10.1.0.1, 10.1.0.2"_s << none << qsizetype(4096);
    QTest::newRow("block and three singles: one over")
        << u"10.0.0.0/20, 10.1.0.1, 10.1.0.2, 10.1.0.3"_s << tooMany << qsizetype(4097);
    QTest::newRow("range of the limit") << u"10.0.0.0-10.0.15.255"_s << none << qsizetype(4096);
    QTest::newRow("range one over") << u"10.0.0.0-10.0.16.0"_s << tooMany << qsizetype(4097);
    QTest::newRow("the network and broadcast addresses count when named")
        << u"10.0.0.0/20, 10.0.0.0, 10.0.15.255, 10.0.16.0"_s << tooMany << qsizetype(4097);
    QTest::newRow("overlaps count once")
        << u"10.0.0.0/20, 10.0.0.0/21, 10.0.3.1-10.0.9.9, 10.0.0.5"_s << none << qsizetype(4094);
    QTest::newRow("overlaps count once, over the limit")
        << u"10.0.8.0-10.0.16.2, 10.0.0.0/20"_s << tooMany << qsizetype(4098);
    // The limit applies to distinct addresses: adding up the copies would give 500 * 4094, over
    // two million.
    QTest::newRow("one block typed many times")
        << Repeated(u"10.0.0.0/20"_s, 500) << none << qsizetype(4094);
    QTest::newRow("many blocks covering one another")
        << Repeated(u"10.0.0.0/20, 10.0.0.1-10.0.15.254, 10.0.7.7/21"_s, 300) << none
        << qsizetype(4094);
}

void TestAddressSpec::limits() {
    QFETCH(QString, text);
    QFETCH(TAddressSpecError, error);
    QFETCH(qsizetype, count);

    const TAddressSpec spec = ParseAddressSpec(text);
    QCOMPARE(spec.Error, error);
    QCOMPARE(spec.Count, count);
    // Only the count survives when there are too many; the list stays empty. Item is empty as
    // well, since no single item is at fault.
    QCOMPARE(spec.Addresses.size(), error == TAddressSpecError::None ? count : 0);
    QCOMPARE(spec.Item, QString());
}

void TestAddressSpec::hugeListsAreCountedNotListed_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("count");

    // 2^24 addresses less the two ends; the /7 below is expected to count its full 2^25.
    QTest::newRow("/8 instead of /24") << u"10.0.0.0/8"_s << qsizetype(16777214);
    QTest::newRow("/7: no address left out") << u"10.0.0.0/7"_s << qsizetype(33554432);
    QTest::newRow("all unicast") << u"0.0.0.1-223.255.255.255"_s << qsizetype(Ip(224, 0, 0, 0) - 1);
    // The first range already contains both blocks, so a hundred repeats still count 127 * 2^24
    // addresses.
    QTest::newRow("big blocks overlapping")
        << Repeated(u"1.0.0.0-127.255.255.255, 64.0.0.0/2, 10.0.0.0/8"_s, 100)
        << qsizetype(Ip(128, 0, 0, 0) - Ip(1, 0, 0, 0));
}

// Listing such a list before refusing it would take seconds and gigabytes.
void TestAddressSpec::hugeListsAreCountedNotListed() {
    QFETCH(QString, text);
    QFETCH(qsizetype, count);

    QElapsedTimer timer;
    timer.start();
    const TAddressSpec spec = ParseAddressSpec(text);
    QCOMPARE(spec.Error, TAddressSpecError::TooMany);
    QCOMPARE(spec.Count, count);
    QVERIFY(spec.Addresses.isEmpty());
    // One second, stretched by the slowdown factor for sanitizer builds; a failure prints the time
    // taken.
    QVERIFY2(timer.elapsed() < 1000 * SanitizerSlowdown,
             qPrintable(u"%1 ms"_s.arg(timer.elapsed())));
}

void TestAddressSpec::orderAndDuplicates_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<quint32>>("addresses");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("in the order typed, not sorted")
        << u"10.1.4.9, 10.1.4.7, 10.1.3.200"_s
        << QList<quint32>{Ip(10, 1, 4, 9), Ip(10, 1, 4, 7), Ip(10, 1, 3, 200)}
        << QStringList{u"10.1.4.9"_s, u"10.1.4.7"_s, u"10.1.3.200"_s};
    QTest::newRow("repeated address: first place kept, item once")
        << u"10.1.4.9, 10.1.4.7, 10.1.4.9"_s << QList<quint32>{Ip(10, 1, 4, 9), Ip(10, 1, 4, 7)}
        << QStringList{u"10.1.4.9"_s, u"10.1.4.7"_s};
    // The range adds only what is new, in ascending order: 8 keeps its first place, followed by 6,
    // 7 and 9.
    QTest::newRow("range after a single inside it")
        << u"10.1.4.8, 10.1.4.6-10.1.4.9"_s
        << QList<quint32>{Ip(10, 1, 4, 8), Ip(10, 1, 4, 6), Ip(10, 1, 4, 7), Ip(10, 1, 4, 9)}
        << QStringList{u"10.1.4.8"_s, u"10.1.4.6-10.1.4.9"_s};
    QTest::newRow("item adding nothing new is kept")
        << u"10.1.4.5-10.1.4.7, 10.1.4.6/31, 10.1.4.1"_s
        << QList<quint32>{Ip(10, 1, 4, 5), Ip(10, 1, 4, 6), Ip(10, 1, 4, 7), Ip(10, 1, 4, 1)}
        << QStringList{u"10.1.4.5-10.1.4.7"_s, u"10.1.4.6/31"_s, u"10.1.4.1"_s};
    QTest::newRow("same block typed two ways")
        << u"10.1.4.0/30 10.1.4.3/30"_s << QList<quint32>{Ip(10, 1, 4, 1), Ip(10, 1, 4, 2)}
        << QStringList{u"10.1.4.0/30"_s};
    QTest::newRow("same range typed three ways")
        << u"10.1.2.10-12; 10.1.2.10 - 10.1.2.12, 10.1.2.10-10.1.2.12"_s
        << QList<quint32>{Ip(10, 1, 2, 10), Ip(10, 1, 2, 11), Ip(10, 1, 2, 12)}
        << QStringList{u"10.1.2.10-10.1.2.12"_s};
    // The block contributes 5 and 6 at its own place; its ends, named later, go after them instead
    // of being sorted in.
    QTest::newRow("block keeps its hosts even when named after it")
        << u"10.1.4.4/30, 10.1.4.4, 10.1.4.7"_s
        << QList<quint32>{Ip(10, 1, 4, 5), Ip(10, 1, 4, 6), Ip(10, 1, 4, 4), Ip(10, 1, 4, 7)}
        << QStringList{u"10.1.4.4/30"_s, u"10.1.4.4"_s, u"10.1.4.7"_s};
}

void TestAddressSpec::orderAndDuplicates() {
    QFETCH(QString, text);
    QFETCH(QList<quint32>, addresses);
    QFETCH(QStringList, items);

    const TAddressSpec spec = ParseAddressSpec(text);
    QCOMPARE(spec.Error, TAddressSpecError::None);
    QCOMPARE(spec.Addresses, addresses);
    QCOMPARE(spec.Items, items);
    QCOMPARE(spec.Count, addresses.size());
}

void TestAddressSpec::text_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");

    QTest::newRow("one item") << u" 10.1.4.7\n"_s << u"10.1.4.7"_s;
    QTest::newRow("normalised and joined")
        << u"10.1.2.10 - 60;10.1.3.77/24\n\n10.1.4.7,10.1.2.10-10.1.2.60"_s
        << u"10.1.2.10-10.1.2.60, 10.1.3.0/24, 10.1.4.7"_s;
    // The range covers the whole block, but items are neither merged nor dropped for overlapping,
    // only for equal normalised text.
    QTest::newRow("block and overlapping range stay apart")
        << u"10.1.3.0/24 10.1.3.0-10.1.3.255"_s << u"10.1.3.0/24, 10.1.3.0-10.1.3.255"_s;
}

// The stored text is read back by the same parser: it must give the same list.
void TestAddressSpec::text() {
    QFETCH(QString, typed);
    QFETCH(QString, text);

    const TAddressSpec spec = ParseAddressSpec(typed);
    QCOMPARE(spec.Error, TAddressSpecError::None);
    QCOMPARE(AddressSpecText(spec), text);

    // Comparing the address lists also checks their order, and the second AddressSpecText call
    // shows that normalised text no longer changes when parsed and written again.
    const TAddressSpec again = ParseAddressSpec(text);
    QCOMPARE(again.Error, TAddressSpecError::None);
    QCOMPARE(again.Addresses, spec.Addresses);
    QCOMPARE(AddressSpecText(again), text);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAddressSpec)
#include "tst_addressspec.moc"
