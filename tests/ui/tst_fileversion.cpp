#include "file_version.h"

#include <QTest>

// The version text of the About window: which numbers it shows and how they join.
class TestFileVersion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void format_data();
    void format();
    void buildVersion();
};

void TestFileVersion::format_data() {
    QTest::addColumn<quint16>("major");
    QTest::addColumn<quint16>("minor");
    QTest::addColumn<quint16>("patch");
    QTest::addColumn<quint16>("tweak");
    QTest::addColumn<QString>("expected");

    auto row = [](const char* name, quint16 major, quint16 minor, quint16 patch, quint16 tweak,
                  const char16_t* expected) {
        QTest::newRow(name) << major << minor << patch << tweak << QString::fromUtf16(expected);
    };
    row("2.0.9.33", 2, 0, 9, 33, u"2.09");
    row("1.2.3.4", 1, 2, 3, 4, u"1.23");
    // No padding and no separator: the patch number just follows the minor one.
    row("1.10.3.0", 1, 10, 3, 0, u"1.103");
    row("3.1.4.7", 3, 1, 4, 7, u"3.14");
    row("all zero", 0, 0, 0, 0, u"0.00");
    row("tweak alone", 0, 0, 0, 65535, u"0.00");
    row("two-digit patch", 1, 0, 12, 0, u"1.012");
    // Words are unsigned: the largest value must not turn negative.
    row("all maximal", 65535, 65535, 65535, 65535, u"65535.6553565535");
}

void TestFileVersion::format() {
    QFETCH(quint16, major);
    QFETCH(quint16, minor);
    QFETCH(quint16, patch);
    QFETCH(quint16, tweak);
    QFETCH(QString, expected);

    QCOMPARE(FormatFileVersion(TFileVersion{major, minor, patch, tweak}), expected);
}

// The running program reports the version the build was configured with.
void TestFileVersion::buildVersion() {
    const TFileVersion version = BuildFileVersion();
    QCOMPARE(version.Major, quint16(TROVIX_VERSION_MAJOR));
    QCOMPARE(version.Minor, quint16(TROVIX_VERSION_MINOR));
    QCOMPARE(version.Patch, quint16(TROVIX_VERSION_PATCH));
    QCOMPARE(version.Tweak, quint16(TROVIX_VERSION_TWEAK));

    const QString expected = QString::number(TROVIX_VERSION_MAJOR) + u'.' +
                             QString::number(TROVIX_VERSION_MINOR) +
                             QString::number(TROVIX_VERSION_PATCH);
    QCOMPARE(FileVersionText(), expected);
    QCOMPARE(FileVersionText() == u"2.09",
             TROVIX_VERSION_MAJOR == 2 && TROVIX_VERSION_MINOR == 0 && TROVIX_VERSION_PATCH == 9);
}

QTEST_GUILESS_MAIN(TestFileVersion)

#include "tst_fileversion.moc"
