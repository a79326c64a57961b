/*
 * Checks the lookup tables that a TDM builds: their sizes, how they refer to each other, and that
 * lookups match codes exactly. One data module is made in initTestCase(), shared by all cases and
 * destroyed in cleanupTestCase(). The tables hold pointers to global text slots, so cases compare
 * addresses to ask whether two entries share a name, and call Text() only for the wording. Loading
 * a language changes the wording behind those pointers, so a case that depends on it loads the
 * language it needs.
 */
#include "catalogue.h"

#include <QRegularExpression>
#include <QTest>

#include <map>
#include <memory>
#include <set>

// Consistency of the lookup tables as the data module builds them from the
// product list, and the exactness of every lookup.
class TestCatalogue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void typeCodes();
    void modelNameSlots();
    void sharedModelName();
    void typeCodeSets();
    void membershipTests();
    void exactLookup();
    void propertyLabels();
    void lantronixTable();
    void lantronixLookup_data();
    void lantronixLookup();
    void globalPointer();

private:
    // Owned here from initTestCase() to cleanupTestCase(); the global DM points at the same object
    // without owning it.
    std::unique_ptr<TDM> FDM;
};

// LoadOnly keeps the destructor from writing the settings file. Building the module also sets DM,
// which is checked at once because globalPointer() relies on it.
void TestCatalogue::initTestCase() {
    FDM = std::make_unique<TDM>(TConfigPersistence::LoadOnly);
    QCOMPARE(DM, FDM.get());
}

// The destructor has to clear DM, or the global would be left pointing at a deleted object.
void TestCatalogue::cleanupTestCase() {
    FDM.reset();
    QCOMPARE(DM, nullptr);
}

void TestCatalogue::typeCodes() {
    QCOMPARE(FDM->DeviceTypeNames.size(), std::size_t{42});
    const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_]+$"));
    std::map<qsizetype, int> byLength;
    for (const auto& [code, slot] : FDM->DeviceTypeNames) {
        QVERIFY2(allowed.match(code).hasMatch(), qPrintable(code));
        QVERIFY2(slot != nullptr, qPrintable(code));
        ++byLength[code.size()];
    }
    // The lengths add up to the whole catalogue: 4 + 6 + 32 = 42. A new product changes one of
    // these counts and the total above.
    const std::map<qsizetype, int> expected = {{2, 4}, {3, 6}, {4, 32}};
    QCOMPARE(byLength, expected);
}

// Compares the slots in use with the slots that exist, by address. This finds both a model name
// that no code uses and a code that points at a slot outside the list.
void TestCatalogue::modelNameSlots() {
    std::set<const TTextSlot*> used;
    int otherDeviceRows = 0;
    for (const auto& [code, slot] : FDM->DeviceTypeNames) {
        used.insert(slot);
        if (slot == &sOtherDevice)
            ++otherDeviceRows;
    }
    // Every model-name slot names at least one row, and nothing else is a name.
    std::set<const TTextSlot*> expected = {&sOtherDevice};
    for (const TTextSlot& slot : sModelNames)
        expected.insert(&slot);
    // 42 codes share 41 slots, so a single slot serves two codes; sharedModelName() looks for that
    // pair.
    QCOMPARE(used.size(), std::size_t{41});
    QVERIFY(used == expected);
    QCOMPARE(otherDeviceRows, 1);
}

// Turns the table round, from slot to codes, to find the two codes with a common name. It then
// checks that they stay equal in both languages, which follows from sharing the slot itself and
// not just equal text.
void TestCatalogue::sharedModelName() {
    std::map<const TTextSlot*, QStringList> codesBySlot;
    for (const auto& [code, slot] : FDM->DeviceTypeNames)
        codesBySlot[slot].append(code);
    QStringList shared;
    for (const auto& [slot, codes] : codesBySlot) {
        QVERIFY2(codes.size() <= 2, qPrintable(codes.join(u',')));
        if (codes.size() == 2)
            shared = codes;
    }
    QCOMPARE(shared.size(), 2);
    const TTextSlot* slot = FDM->FindDeviceTypeName(shared[0]);
    QVERIFY(slot != &sOtherDevice);
    QCOMPARE(FDM->FindDeviceTypeName(shared[1]), slot);

    FDM->LoadEnglishTexts();
    // A copy of the text, taken before the Polish texts replace it in the same slot.
    const QString english = slot->Text();
    QVERIFY(!english.isEmpty());
    QCOMPARE(FDM->FindDeviceTypeName(shared[1])->Text(), english);
    // Polish stays loaded when this case ends, so later cases can't count on English.
    FDM->LoadPolishTexts();
    QVERIFY(slot->Text() != english);
    QCOMPARE(FDM->FindDeviceTypeName(shared[1])->Text(), slot->Text());
}

void TestCatalogue::typeCodeSets() {
    QCOMPARE(FDM->TypesWithMemoryAndSpeed.size(), std::size_t{8});
    QCOMPARE(FDM->TypesWithOnOffSpeed.size(), std::size_t{2});
    QCOMPARE(FDM->TypesNamedOnModule.size(), std::size_t{1});
    QCOMPARE(FDM->ModuleTypesWithoutConfig.size(), std::size_t{3});
    QCOMPARE(FDM->DeviceTypesWithoutConfig.size(), std::size_t{3});

    // A type with on/off speed must also be in the memory and speed set, so a code added to the
    // smaller set belongs in the larger one too.
    for (const QString& code : FDM->TypesWithOnOffSpeed)
        QVERIFY2(FDM->TypesWithMemoryAndSpeed.contains(code), qPrintable(code));

    // A code in a set but not in the catalogue would be a slip of spelling that no real device
    // matches. The list holds pointers, so the sets aren't copied.
    for (const std::set<QString>* set :
         {&FDM->TypesWithMemoryAndSpeed, &FDM->TypesWithOnOffSpeed, &FDM->TypesNamedOnModule,
          &FDM->ModuleTypesWithoutConfig, &FDM->DeviceTypesWithoutConfig}) {
        for (const QString& code : *set)
            QVERIFY2(FDM->DeviceTypeNames.contains(code), qPrintable(code));
    }
}

// Goes through all catalogue codes, not just the members, so each test function has to give the
// right no as well as the right yes.
void TestCatalogue::membershipTests() {
    for (const auto& [code, slot] : FDM->DeviceTypeNames) {
        QCOMPARE(FDM->IsTypeWithMemoryAndSpeed(code), FDM->TypesWithMemoryAndSpeed.contains(code));
        QCOMPARE(FDM->IsTypeWithOnOffSpeed(code), FDM->TypesWithOnOffSpeed.contains(code));
        QCOMPARE(FDM->IsTypeNamedOnModule(code), FDM->TypesNamedOnModule.contains(code));
        QCOMPARE(FDM->IsModuleTypeWithoutConfig(code),
                 FDM->ModuleTypesWithoutConfig.contains(code));
        QCOMPARE(FDM->IsDeviceTypeWithoutConfig(code),
                 FDM->DeviceTypesWithoutConfig.contains(code));
    }
    // Membership compares as exactly as the catalogue does.
    for (const QString& code : FDM->TypesWithMemoryAndSpeed) {
        QVERIFY(!FDM->IsTypeWithMemoryAndSpeed(code + u' '));
        // A code without capital letters is its own lower-case form and really is a member, so it
        // is left out.
        if (code.toLower() != code)
            QVERIFY(!FDM->IsTypeWithMemoryAndSpeed(code.toLower()));
    }
    QVERIFY(!FDM->IsTypeNamedOnModule(QString()));
}

void TestCatalogue::exactLookup() {
    for (const auto& [code, slot] : FDM->DeviceTypeNames) {
        QCOMPARE(FDM->FindDeviceTypeName(code), slot);
        // A variant may equal the code itself, as when a code in capitals is upper-cased, or
        // happen to be another valid code. Only variants absent from the catalogue have to give a
        // null pointer.
        for (const QString& variant : {code.toLower(), code.toUpper(), code + u' ', u' ' + code,
                                       code.left(code.size() - 1)}) {
            if (!FDM->DeviceTypeNames.contains(variant))
                QVERIFY2(FDM->FindDeviceTypeName(variant) == nullptr, qPrintable(variant));
        }
    }
    QCOMPARE(FDM->FindDeviceTypeName(QString()), nullptr);
    // Lookups never insert.
    QCOMPARE(FDM->DeviceTypeNames.size(), std::size_t{42});
}

void TestCatalogue::propertyLabels() {
    QCOMPARE(FDM->PropertyLabels.size(), std::size_t{16});
    std::set<const TTextSlot*> slots;
    for (std::uint8_t id = 0; id <= 15; ++id) {
        const TTextSlot* label = FDM->PropertyLabel(id);
        QVERIFY(label != nullptr);
        slots.insert(label);
    }
    // Sixteen ids give sixteen separate slots, even where two labels read the same, as for ids 5
    // and 10 below.
    QCOMPARE(slots.size(), std::size_t{16});
    QCOMPARE(FDM->PropertyLabel(0), &sLabelName);
    QCOMPARE(FDM->PropertyLabel(5), &sLabelFirmware);
    QCOMPARE(FDM->PropertyLabel(9), &sLabelProtocolVersion);
    QCOMPARE(FDM->PropertyLabel(10), &sLabelControllerFirmware);
    QCOMPARE(FDM->PropertyLabel(15), &sLabelStandaloneDevice);
    // 16 is the first id past the table and 255 the largest an 8-bit id can hold; both give null.
    QCOMPARE(FDM->PropertyLabel(16), nullptr);
    QCOMPARE(FDM->PropertyLabel(255), nullptr);

    // Back from a label in either language, whichever is loaded; two ids share one.
    FDM->LoadPolishTexts();
    // Polish is loaded, yet the English label still finds id 3, as the Polish one does on the next
    // line.
    QCOMPARE(FDM->PropertyIdsLabelled(QStringLiteral("Mask")), QList<std::uint8_t>{3});
    QCOMPARE(FDM->PropertyIdsLabelled(QStringLiteral("Maska podsieci")), QList<std::uint8_t>{3});
    // Both firmware labels read the same, so the answer is a list with both ids, in rising order.
    QCOMPARE(FDM->PropertyIdsLabelled(QStringLiteral("Firmware")), (QList<std::uint8_t>{5, 10}));
    QCOMPARE(FDM->PropertyIdsLabelled(QStringLiteral("Notatka")), QList<std::uint8_t>());
    QCOMPARE(FDM->PropertyIdsLabelled(QString()), QList<std::uint8_t>());
    FDM->LoadEnglishTexts();
}

// Compares the whole map, so a missing, changed or extra entry fails. The 15 ids carry 13
// different names, as X1 and X4 share one and X5 and X2 another.
void TestCatalogue::lantronixTable() {
    const std::map<QString, QString> expected = {
        {QStringLiteral("XC"), QStringLiteral("XChip")},
        {QStringLiteral("XD"), QStringLiteral("XChip Direct")},
        {QStringLiteral("A1"), QStringLiteral("XPort AR")},
        {QStringLiteral("X7"), QStringLiteral("XPort Direct")},
        {QStringLiteral("X8"), QStringLiteral("XPort Direct+")},
        {QStringLiteral("E5"), QStringLiteral("XPort Pro")},
        {QStringLiteral("X1"), QStringLiteral("XPort - 01")},
        {QStringLiteral("X4"), QStringLiteral("XPort - 01")},
        {QStringLiteral("X5"), QStringLiteral("XPort - 03/04")},
        {QStringLiteral("X2"), QStringLiteral("XPort - 03/04")},
        {QStringLiteral("X3"), QStringLiteral("XPort 485")},
        {QStringLiteral("XA"), QStringLiteral("XPort - IAP")},
        {QStringLiteral("W8"), QStringLiteral("MatchPort - b/g")},
        {QStringLiteral("A8"), QStringLiteral("MatchPort AR")},
        {QStringLiteral("A9"), QStringLiteral("MatchPort b/g Pro")},
    };
    QCOMPARE(FDM->LantronixProductNames, expected);
}

void TestCatalogue::lantronixLookup_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::newRow("X1") << QStringLiteral("X1") << QStringLiteral("XPort - 01");
    QTest::newRow("X4 shares X1's name") << QStringLiteral("X4") << QStringLiteral("XPort - 01");
    QTest::newRow("X5") << QStringLiteral("X5") << QStringLiteral("XPort - 03/04");
    QTest::newRow("X2 shares X5's name") << QStringLiteral("X2") << QStringLiteral("XPort - 03/04");
    QTest::newRow("A9") << QStringLiteral("A9") << QStringLiteral("MatchPort b/g Pro");
    // From here on the ids are near misses or unknown, and each has to give an empty name.
    // QCOMPARE treats null and empty strings as equal, so either will do.
    QTest::newRow("lower case") << QStringLiteral("x1") << QString();
    QTest::newRow("trailing space") << QStringLiteral("X1 ") << QString();
    QTest::newRow("one character") << QStringLiteral("X") << QString();
    QTest::newRow("unknown") << QStringLiteral("ZZ") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestCatalogue::lantronixLookup() {
    QFETCH(QString, id);
    QFETCH(QString, name);
    QCOMPARE(FDM->LantronixProductName(id), name);
    // Checked after each row, so a failed lookup that added an entry would show up.
    QCOMPARE(FDM->LantronixProductNames.size(), std::size_t{15});
}

void TestCatalogue::globalPointer() {
    // The first data module of the process becomes DM; a second one leaves it alone.
    {
        TDM second(TConfigPersistence::LoadOnly);
        QCOMPARE(DM, FDM.get());
        // The map values are pointers, so equality means that both modules refer to the same
        // global slots, not to copies with equal text.
        QCOMPARE(second.DeviceTypeNames, FDM->DeviceTypeNames);
    }
    // Destroying the second module must not clear DM, since that still belongs to the first.
    QCOMPARE(DM, FDM.get());
}

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
