/*
 * Loads Qt's own Chinese translation file from the translations folder Qt reports and installs it
 * on the application. If loading fails, it deletes the translator and returns false.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace QtTranslations {

bool install()
{
    // The application instance is made the parent, so the translator lives as long as the
    // application does.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace QtTranslations
