#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "fonts.h"
#include "main_window.h"
#include "qt_platform.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qxgpx"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/qxgpx.png")));

    // Everything the user sees is Traditional Chinese, the dialogs' own buttons included,
    // whatever the desktop's language.
    const QLocale taiwan(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
    QLocale::setDefault(taiwan);
    QTranslator qtTranslations;
    if (qtTranslations.load(taiwan, QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTranslations);
    }
    qxgpx::installMingFontFallback();

    qxgpx::QtPlatform platform;
    qxgpx::MainWindow window(platform.platform());
    window.show();
    return QApplication::exec();
}
