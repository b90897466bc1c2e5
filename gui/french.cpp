#include "french.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <clocale>

bool speak_french(QCoreApplication& app) {
    // Dates and sizes in the file dialog; the program's own numbers keep their point.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
#ifdef LC_MESSAGES
    // Messages only: numbers read and written by the C library keep the C locale's point.
    std::setlocale(LC_MESSAGES, "fr_FR.UTF-8");
#endif
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_fr"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
