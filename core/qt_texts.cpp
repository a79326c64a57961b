/*
 * Swaps the application's Qt translator: the one in use is removed and deleted first, then the
 * folders are tried in order and the first file that loads is installed. Installed carries this
 * state from call to call and is null while Qt's texts are English.
 */
#include "qt_texts.h"

#include "texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace {

// The translator installed now; owned by the application object.
QTranslator* Installed = nullptr;

QStringList TranslationFolders() {
    return {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
            QCoreApplication::applicationDirPath() + u"/translations"_s};
}

} // namespace

bool UseQtTexts(std::uint8_t languageId) {
    // Done before the search, so a failed one leaves English and not the former language.
    if (Installed) {
        QCoreApplication::removeTranslator(Installed);
        delete Installed;
        Installed = nullptr;
    }
    if (languageId != LangPolish)
        return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    for (const QString& folder : TranslationFolders()) {
        if (translator->load(u"qtbase_pl"_s, folder)) {
            QCoreApplication::installTranslator(translator);
            Installed = translator;
            return true;
        }
    }
    // Never installed, so nothing but this function uses it.
    delete translator;
    qWarning("Qt's Polish texts (qtbase_pl.qm) are in none of %s: Qt's own buttons and dialogs "
             "stay English",
             qPrintable(TranslationFolders().join(u", "_s)));
    return false;
}

QString QtTextsFile() {
    return Installed ? Installed->filePath() : QString();
}
