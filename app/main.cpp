#include <QApplication>
#include <QIcon>

#include "ui/localization.h"
#include "ui/main_window.h"
#include "ui/qt_platform.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qxgpx"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/qxgpx.png")));
    qxgpx::useTraditionalChinese();
    qxgpx::installMingFontFallback();

    qxgpx::QtPlatform platform;
    qxgpx::MainWindow window(platform.platform());
    window.show();
    return QApplication::exec();
}
