// The technician's notes: kept per hardware address, plain one-line text of at
// most 200 characters, in the user's settings, where a later run finds them.

#include "notes.h"

#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

class TestNoteBook : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void key_data();
    void key();
    void plainNote_data();
    void plainNote();
    void notesSurviveARestart();
};

void TestNoteBook::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
}

void TestNoteBook::key_data() {
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("key");
    QTest::newRow("colons") << u"00:1a:2B:3c:4D:5e"_s << u"001A2B3C4D5E"_s;
    QTest::newRow("dashes") << u"00-1A-2B-3C-4D-5E"_s << u"001A2B3C4D5E"_s;
    QTest::newRow("odd length kept") << u"00:1A:2B:"_s << u"001A2B"_s;
    QTest::newRow("none") << QString() << QString();
    // Only ASCII hex digits: nothing a device sends can reach another key.
    QTest::newRow("other digits") << u"٠١:/..\\ZZ"_s << QString();
}

void TestNoteBook::key() {
    QFETCH(QString, mac);
    QFETCH(QString, key);
    QCOMPARE(TNoteBook::Key(mac), key);
}

void TestNoteBook::plainNote_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("note");
    QTest::newRow("plain") << u"Platform 3, left"_s << u"Platform 3, left"_s;
    QTest::newRow("trimmed") << u"  peron 3 \t"_s << u"peron 3"_s;
    QTest::newRow("line breaks become one space") << u"a\r\nb\n\nc"_s << u"a b c"_s;
    QTest::newRow("escape sequences lose their escape") << u"x\x1b[31my"_s << u"x [31my"_s;
    QTest::newRow("unicode line separator") << u"a\u2028b"_s << u"a b"_s;
    QTest::newRow("Polish kept") << u"Żółta tablica"_s << u"Żółta tablica"_s;
    QTest::newRow("cut at 200") << QString(250, u'x') << QString(200, u'x');
    // A character outside the BMP is never cut in half.
    QTest::newRow("cut before a surrogate pair")
        << QString(199, u'x') + u"\U0001F600yy"_s << QString(199, u'x');
    QTest::newRow("only controls") << u"\n\t\r"_s << QString();
}

void TestNoteBook::plainNote() {
    QFETCH(QString, text);
    QFETCH(QString, note);
    QCOMPARE(TNoteBook::PlainNote(text), note);
}

void TestNoteBook::notesSurviveARestart() {
    const QString mac = u"00:1A:2B:3C:4D:10"_s;
    {
        TNoteBook book;
        QVERIFY(book.SetNote(mac, u"Peron 3\nlewa"_s));
        QVERIFY(!book.SetNote(QString(), u"nowhere"_s));
        QVERIFY(book.SetNote(u"00:1A:2B:3C:4D:11"_s, u"gone soon"_s));
        QVERIFY(book.SetNote(u"00:1A:2B:3C:4D:11"_s, QString()));
    }
    // Another run, another spelling of the same address.
    const TNoteBook again(TConfigPersistence::LoadOnly);
    QCOMPARE(again.Note(u"00-1a-2b-3c-4d-10"_s), u"Peron 3 lewa"_s);
    QCOMPARE(again.Note(u"00:1A:2B:3C:4D:11"_s), QString());

    // A tool that only reads changes nothing for the next run.
    {
        TNoteBook readOnly(TConfigPersistence::LoadOnly);
        QVERIFY(readOnly.SetNote(mac, u"not kept"_s));
        QCOMPARE(readOnly.Note(mac), u"not kept"_s);
    }
    TNoteBook last;
    QCOMPARE(last.Note(mac), u"Peron 3 lewa"_s);
    QVERIFY(last.SetNote(mac, QString()));
}

QTEST_GUILESS_MAIN(TestNoteBook)
#include "tst_notebook.moc"
