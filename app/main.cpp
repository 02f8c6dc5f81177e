#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QApplication>
#include <QIcon>
#include <QStringList>

#include "core/terms/version.h"
#include "ui/localization.h"
#include "ui/main_window.h"
#include "ui/qt_services.h"

namespace {

constexpr const char* kHelp =
    "用法：qxgpx [選項] [來源檔]\n"
    "\n"
    "開啟「GPS資料轉檔 for QX-318K」視窗，把 QX-318K GPS 記錄器的 CSV 軌跡記錄轉成\n"
    "GPX 1.1 軌跡檔。給了來源檔時，視窗開啟時就填好來源檔，目的檔是同一資料夾裡\n"
    "同名的 .gpx；按「開始轉換」才轉檔。視窗需要桌面（DISPLAY 或 WAYLAND_DISPLAY）；\n"
    "沒有桌面時，轉檔可以改用 qxgpx-convert。\n"
    "\n"
    "選項：\n"
    "  -h, --help     顯示這段說明\n"
    "      --version  顯示版本\n";

constexpr const char* kNoDesktop =
    "找不到可以開啟視窗的桌面(DISPLAY 或 WAYLAND_DISPLAY)；轉檔可以改用 qxgpx-convert\n";

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Tells whether Qt will find no screen to open the window on, where it would end the program
// with a message in English. A platform named to Qt (offscreen, vnc ...) needs no desktop.
bool lacksDesktop([[maybe_unused]] int argc, [[maybe_unused]] char* argv[]) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM")) return false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-platform", 9) == 0) return false;
    }
    return true;
#else
    return false;
#endif
}

}  // namespace

int main(int argc, char* argv[]) {
    // Answered before Qt starts, so that they work without a desktop too; after "--" every
    // argument is a file.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs(("qxgpx " + std::string(qxgpx::kVersion) + "\n").c_str(), stdout);
            return 0;
        }
    }
    if (lacksDesktop(argc, argv)) {
        std::fputs(kNoDesktop, stderr);
        return 1;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qxgpx"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/qxgpx.png")));
    qxgpx::useTraditionalChinese();
    qxgpx::installMingFontFallback();

    qxgpx::QtServices services;
    qxgpx::MainWindow window(services.services());
    services.setOwner(&window);
    window.show();
    // What Qt leaves of the command line, its own options taken out, are the files given.
    QStringList files = QApplication::arguments().mid(1);
    if (!files.isEmpty() && files.front() == QStringLiteral("--")) files.removeFirst();
    window.openFiles(files);
    return QApplication::exec();
}
