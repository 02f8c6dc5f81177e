#include "ui/localization.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

namespace qxgpx {

void installMingFontFallback() {
    if (QFontDatabase::hasFamily(kMingFamily)) return;
    // The Ming-style fonts of Linux set Latin letters at a fixed half width, too wide for the
    // window's labels; a Times-like serif, as the Latin of the Windows font is, comes first,
    // and the characters it lacks come from the Ming font after it.
    QFont::insertSubstitutions(kMingFamily,
                               {QStringLiteral("PMingLiU"), QStringLiteral("Liberation Serif"),
                                QStringLiteral("AR PL UMing TW"), QStringLiteral("AR PL New Sung"),
                                QStringLiteral("Noto Serif CJK TC")});
}

bool useTraditionalChinese() {
    const QLocale taiwan(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
    QLocale::setDefault(taiwan);
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(taiwan, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

}  // namespace qxgpx
