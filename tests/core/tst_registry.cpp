// The language setting where the Windows build keeps it: the DWORD value
// LanguageID under HKEY_CURRENT_USER\Software\QEL Technology\Trovix\2\Config.
// Runs under Wine with a prefix of its own (scripts/test-windows.sh).

#include "app_settings.h"

#include <QSettings>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString ConfigKey = u"HKEY_CURRENT_USER\\Software\\QEL Technology\\Trovix\\2\\Config"_s;

QSettings Registry() {
    return QSettings(ConfigKey, QSettings::NativeFormat);
}

} // namespace

class TestRegistry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void savedAsADwordUnderTheKey();
    void loadedFromTheKey_data();
    void loadedFromTheKey();
    void loadOnlyNeverWrites();
};

void TestRegistry::init() {
    QSettings registry = Registry();
    registry.remove(u"LanguageID"_s);
    registry.sync();
}

void TestRegistry::savedAsADwordUnderTheKey() {
    TAppConfig config(TConfigPersistence::LoadAndSave);
    QCOMPARE(config.LanguageID, 0);
    config.LanguageID = 21;
    config.Save();
    const QVariant stored = Registry().value(u"LanguageID"_s);
    // QSettings gives a REG_DWORD back as a number, a string value as a string.
    QCOMPARE(stored.typeId(), QMetaType::Int);
    QCOMPARE(stored.toInt(), 21);
}

void TestRegistry::loadedFromTheKey_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("loaded");
    QTest::newRow("Polish") << QVariant(21) << 21;
    QTest::newRow("English") << QVariant(9) << 9;
    QTest::newRow("only the low 8 bits count") << QVariant(0x415) << 0x15;
    QTest::newRow("not a number counts as unset") << QVariant(u"abc"_s) << 0;
}

void TestRegistry::loadedFromTheKey() {
    QFETCH(QVariant, stored);
    QFETCH(int, loaded);
    {
        QSettings registry = Registry();
        registry.setValue(u"LanguageID"_s, stored);
        registry.sync();
    }
    TAppConfig config(TConfigPersistence::LoadOnly);
    QCOMPARE(int(config.LanguageID), loaded);
}

void TestRegistry::loadOnlyNeverWrites() {
    {
        TAppConfig config(TConfigPersistence::LoadOnly);
        config.LanguageID = 9;
    }
    QVERIFY(!Registry().contains(u"LanguageID"_s));
}

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
