// qxgpx-window-bench: starts the window as the program does, waits until it is on screen,
// converts one log as a press of Convert does, and prints how long the run took. On the
// display that QT_QPA_PLATFORM and DISPLAY name, offscreen when none is set. Compared with
// qxgpx-convert by compare.sh.
//   qxgpx-window-bench SOURCE TARGET

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

#include "ui/localization.h"
#include "ui/main_window.h"
#include "ui/qt_services.h"

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "用法: qxgpx-window-bench 來源檔 目的檔\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    qxgpx::useTraditionalChinese();
    qxgpx::installMingFontFallback();

    qxgpx::QtServices services;
    qxgpx::MainWindow window(services.services());
    window.show();
    // The run starts on a window that is mapped and painted, as a person's press does.
    QElapsedTimer waiting;
    waiting.start();
    while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
        if (waiting.hasExpired(10000)) {
            std::fprintf(stderr, "視窗未能顯示\n");
            return 1;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    auto* source = window.findChild<QLineEdit*>(QStringLiteral("txtSource"));
    auto* target = window.findChild<QLineEdit*>(QStringLiteral("txtTarget"));
    auto* convert = window.findChild<QPushButton*>(QStringLiteral("cmdConvert"));
    auto* status = window.findChild<QLabel*>(QStringLiteral("labStatus"));
    if (!source || !target || !convert || !status) return 1;
    source->setText(QString::fromLocal8Bit(argv[1]));
    target->setText(QString::fromLocal8Bit(argv[2]));
    QApplication::processEvents();

    const auto start = std::chrono::steady_clock::now();
    convert->click();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

    const bool finished = status->text() == QStringLiteral("轉換完成!!!");
    std::printf("%.3f\n", took.count());
    if (!finished) {
        std::fprintf(stderr, "%s\n",
                     status->toolTip().isEmpty() ? qPrintable(status->text())
                                                 : qPrintable(status->toolTip()));
    }
    return finished ? 0 : 1;
}
