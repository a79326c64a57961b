// Property values as the user reads them: every kind a codec stores, in both
// languages, and a record decoded before a language switch read after it.

#include "catalogue.h"
#include "controller_query_codec.h"
#include "device_tree.h"
#include "presentation_fixture.h"
#include "property_values.h"
#include "qel_codec.h"
#include "texts.h"

#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// The texts under test come from the data module behind the global DM, whose loaded language
// decides what a value reads as. Tests therefore start in English and cleanup() brings English
// back.
class TestPropertyValues : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void values_data();
    void values();
    void rowText_data();
    void rowText();
    void decodedBeforeLanguageSwitch();

private:
    // Owns the data module for the whole run. DM is a plain pointer to it, set in initTestCase(),
    // so this must stay alive as long as a test uses DM.
    std::unique_ptr<TDM> FDM;
    TCatalogueCodes FCodes;
    // The first catalogue code whose speed is on/off, and below it the first whose speed is a
    // range. The speed rows need one of each, since the same number reads differently for the two.
    QString FOnOffCode;
    QString FRangedCode;
};

namespace {

// Switches the shared language to Polish for one lookup and leaves English loaded, whatever was
// loaded before. The name is taken before the switch back, since a later lookup would give the
// English one.
QString PolishModelName(const QString& code) {
    DM->LoadPolishTexts();
    const QString name = DM->ModelNameOrCode(code);
    DM->LoadEnglishTexts();
    return name;
}

} // namespace

// Qt Test runs this before the data functions, so the codes picked here are ready when the rows
// are built. If a check here fails, no test runs.
void TestPropertyValues::initTestCase() {
    // Has to precede the data module: from here on QStandardPaths gives test locations instead of
    // the user's own.
    QStandardPaths::setTestModeEnabled(true);
    FDM = std::make_unique<TDM>(TConfigPersistence::LoadOnly);
    DM = FDM.get();
    FCodes = PickCatalogueCodes();
    QVERIFY2(!FCodes.CodeB.isEmpty(), "the catalogue needs two models named differently in Polish");
    QVERIFY(!FCodes.ProductId.isEmpty());
    for (const QString& code : DM->TypesWithMemoryAndSpeed) {
        // The reference selects which of the two members this code may fill, and the emptiness
        // test keeps the first code of each kind.
        QString& slot = DM->IsTypeWithOnOffSpeed(code) ? FOnOffCode : FRangedCode;
        if (slot.isEmpty())
            slot = code;
    }
    QVERIFY2(!FOnOffCode.isEmpty() && !FRangedCode.isEmpty(),
             "the catalogue needs both kinds of speed");
}

// Runs after each data row, also after a failed comparison, so a row that ended in Polish does not
// make the next row's English check fail.
void TestPropertyValues::cleanup() {
    DM->LoadEnglishTexts();
}

void TestPropertyValues::values_data() {
    QTest::addColumn<TProperty>("property");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("polish");

    using namespace PropertyId;
    const QString unknownEnglish = u"Unknown device"_s;
    const QString unknownPolish = u"Nieznane urządzenie"_s;

    // The _s literal keeps its full length, so this is three characters with a zero in the middle.
    // The value must come back whole, unlike a property row, where rowText() expects the cut at
    // the zero.
    QTest::newRow("text as sent, zero kept")
        << TProperty{Hardware, u"A\0\u00E9"_s} << u"A\0\u00E9"_s << u"A\0\u00E9"_s;
    QTest::newRow("number") << NumberProperty(Port, 9098) << u"9098"_s << u"9098"_s;
    QTest::newRow("number, signed") << NumberProperty(MemoryCapacity, -1) << u"-1"_s << u"-1"_s;
    // The minor number is padded to two digits, so 1 and 5 read 1.05 and not 1.5. With three
    // digits it stays as it is: 255 and 123 read 255.123.
    QTest::newRow("version, two-digit minor")
        << VersionProperty(Firmware, 1, 5) << u"1.05"_s << u"1.05"_s;
    QTest::newRow("version, three-digit minor")
        << VersionProperty(ControllerFirmware, 255, 123) << u"255.123"_s << u"255.123"_s;
    QTest::newRow("version 0.00") << VersionProperty(Firmware, 0, 0) << u"0.00"_s << u"0.00"_s;
    QTest::newRow("known model code") << CodeProperty(ID, TValueKind::ModelCode, FCodes.CodeA)
                                      << FCodes.NameA << PolishModelName(FCodes.CodeA);
    QTest::newRow("unknown model code shows itself")
        << CodeProperty(ID, TValueKind::ModelCode, UnknownTypeCode) << UnknownTypeCode
        << UnknownTypeCode;
    // An empty code gives an empty text, not the code or a message about an unknown device.
    QTest::newRow("empty model code")
        << CodeProperty(ID, TValueKind::ModelCode, QString()) << QString() << QString();
    QTest::newRow("known controller")
        << CodeProperty(Name, TValueKind::ControllerModel, FCodes.CodeB) << FCodes.NameB
        << PolishModelName(FCodes.CodeB);
    // The same unknown code that a ModelCode value shows as itself becomes a translated message
    // when the value is a ControllerModel.
    QTest::newRow("unknown controller")
        << CodeProperty(Name, TValueKind::ControllerModel, UnknownTypeCode) << unknownEnglish
        << unknownPolish;
    QTest::newRow("Lantronix product")
        << CodeProperty(Name, TValueKind::LantronixProduct, FCodes.ProductId) << FCodes.ProductName
        << FCodes.ProductName;
    QTest::newRow("unknown Lantronix product: the maker and the id")
        << CodeProperty(Name, TValueKind::LantronixProduct, u"ZZ"_s) << u"Lantronix ZZ"_s
        << u"Lantronix ZZ"_s;
    QTest::newRow("no Lantronix product id: the maker")
        << CodeProperty(Name, TValueKind::LantronixProduct, QString()) << u"Lantronix"_s
        << u"Lantronix"_s;
    // For an on/off type the ends of the byte are the two speeds: 0 is M1 and 255 is M2.
    QTest::newRow("on/off speed 0")
        << SpeedProperty(CommSpeed, FOnOffCode, 0) << u"M1"_s << u"M1"_s;
    QTest::newRow("on/off speed 255")
        << SpeedProperty(CommSpeed, FOnOffCode, 255) << u"M2"_s << u"M2"_s;
    // For a ranged type 1 is M1 and 2 is M2, but 3 is M1 again, so the text cannot be made by
    // putting the number after the M.
    QTest::newRow("ranged speed 1")
        << SpeedProperty(CommSpeed, FRangedCode, 1) << u"M1"_s << u"M1"_s;
    QTest::newRow("ranged speed 2")
        << SpeedProperty(CommSpeed, FRangedCode, 2) << u"M2"_s << u"M2"_s;
    QTest::newRow("ranged speed 3")
        << SpeedProperty(CommSpeed, FRangedCode, 3) << u"M1"_s << u"M1"_s;
    QTest::newRow("maker") << MakerProperty(Producer) << CompanyName << CompanyName;
}

// One property object is read in both languages, which shows that its text is made at the time of
// reading. English goes first because that is what is loaded when a row starts.
void TestPropertyValues::values() {
    QFETCH(TProperty, property);
    QFETCH(QString, english);
    QFETCH(QString, polish);

    QCOMPARE(PropertyValueText(property), english);
    DM->LoadPolishTexts();
    QCOMPARE(PropertyValueText(property), polish);
}

void TestPropertyValues::rowText_data() {
    QTest::addColumn<QString>("deviceType");
    QTest::addColumn<TProperty>("property");
    QTest::addColumn<bool>("deviceList");
    QTest::addColumn<QString>("text");

    using namespace PropertyId;
    // The record's module type is CodeA throughout.
    const TProperty stored{Name, u"stored"_s};
    // The same stored text and record give two answers: with deviceList false the row names the
    // module, with true the controller. The word "stored" must not appear in either.
    QTest::newRow("module's name row: the module's model")
        << FCodes.CodeB << stored << false << FCodes.NameA;
    QTest::newRow("device's name row: the controller's model")
        << FCodes.CodeB << stored << true << FCodes.NameB;
    QTest::newRow("device's name row, no controller: the module's model")
        << QString() << stored << true << FCodes.NameA;
    // The property carries an unknown code, yet the row shows the name of CodeA: the record's
    // module type decides, not the property.
    QTest::newRow("ID row, whatever its code")
        << QString() << CodeProperty(ID, TValueKind::ModelCode, UnknownTypeCode) << false
        << FCodes.NameA;
    // PropertyValueText() turns this property into "Unknown device", while the row falls back to
    // the controller's code, which tells the user more.
    QTest::newRow("controller unknown to the catalogue: its code")
        << UnknownTypeCode << CodeProperty(Name, TValueKind::ControllerModel, UnknownTypeCode)
        << true << UnknownTypeCode;
    QTest::newRow("device text cut at a zero")
        << QString() << TProperty{Hardware, u"rev\0 hidden"_s} << false << u"rev"_s;
    QTest::newRow("other rows: the value")
        << QString() << VersionProperty(Firmware, 2, 7) << true << u"2.07"_s;
}

void TestPropertyValues::rowText() {
    QFETCH(QString, deviceType);
    QFETCH(TProperty, property);
    QFETCH(bool, deviceList);
    QFETCH(QString, text);

    TDevice device =
        MakeDevice(u"10.0.0.5"_s, u"10.0.0.1"_s, DiscoveryKind::QEL, 0, FCodes.CodeA, deviceType);
    QCOMPARE(PropertyRowText(device, property, deviceList), text);
}

void TestPropertyValues::decodedBeforeLanguageSwitch() {
    // Decoded in English: a module of a known type with its firmware, and behind
    // it a controller the catalogue does not know.
    const QString polishName = PolishModelName(FCodes.CodeA);
    const QByteArray code = FCodes.CodeA.toLatin1();
    // The code goes in after a single byte holding its length. The last two bytes of the tail, 1
    // and 5, are the version that must read 1.05 below.
    const QByteArray reply = QByteArray(1, char(1)) + QByteArray(1, char(code.size())) + code +
                             QByteArray("\x08\x02\x01\x05", 4);
    std::optional<TDevice> device = DecodeQELReply(reply, u"10.0.0.5"_s, u"10.0.0.1"_s);
    QVERIFY(device.has_value());
    QByteArray identification = UnknownTypeCode.toLatin1().leftJustified(4, '\0');
    // The explicit size is needed because the literal holds zero bytes. Without it the array would
    // end at the first one, after a single byte.
    identification += QByteArray("\x01\x00\x01\x00", 4);
    const std::optional<TIdentification> answer =
        DecodeIdentificationReply(identification.leftJustified(ShortIdentificationLength, '\0'));
    QVERIFY(answer.has_value());
    ApplyIdentification(*device, *answer);
    // A copy from before the switch, to compare the whole record with afterwards.
    const TDevice decoded = *device;

    DM->LoadPolishTexts();

    QCOMPARE(*device, decoded); // a language switch leaves the record alone
    QStringList values;
    // The rows are made after the switch, so the model decoded in English must now carry its
    // Polish name, while the labels ID and Firmware and the version read the same.
    for (const TPropertyRow& row : ModulePropertyRows(*device))
        values.append(row.Label + u'=' + row.Value);
    QVERIFY2(values.contains(u"ID="_s + polishName), qPrintable(values.join(u'|')));
    QVERIFY2(values.contains(u"Firmware=1.05"_s), qPrintable(values.join(u'|')));
    // The controller's property was also stored in English, and must read as the Polish message
    // now.
    QCOMPARE(PropertyValueText(device->DeviceProperties.first()), u"Nieznane urządzenie"_s);
    QCOMPARE(DHCPText(true), u"Tak"_s);
    QCOMPARE(DHCPText(false), u"Nie"_s);
    // An unknown DHCP state gives an empty text and is not taken for "No".
    QCOMPARE(DHCPText(std::nullopt), QString());
}

QTEST_GUILESS_MAIN(TestPropertyValues)
#include "tst_propertyvalues.moc"
