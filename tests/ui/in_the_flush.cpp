#include "tests/ui/in_the_flush.h"

#include <chrono>

#include <QFile>
#include <QMetaObject>

namespace qxgpx::testing {
namespace {

void createFile(const QString& path) {
    QFile file(path);
    (void)file.open(QIODevice::WriteOnly);
}

}  // namespace

InTheFlush::InTheFlush(const QString& folder, QObject& receiver, std::function<void()> action)
    : mark_(folder + QStringLiteral("/held")), release_(folder + QStringLiteral("/released")) {
    // Set before the helper starts and the run calls fsync, which reads them.
    qputenv("QXGPX_TEST_SLOW_CALL", "fsync");
    qputenv("QXGPX_TEST_SLOW_MARK", mark_.toLocal8Bit());
    qputenv("QXGPX_TEST_SLOW_RELEASE", release_.toLocal8Bit());
    helper_ = std::thread([this, &receiver, action = std::move(action)] {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!finished_ && !QFile::exists(mark_) && std::chrono::steady_clock::now() < guard) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (QFile::exists(mark_)) {
            QMetaObject::invokeMethod(&receiver, action, Qt::QueuedConnection);
            reached_ = true;
        }
        createFile(release_);
    });
}

InTheFlush::~InTheFlush() {
    finished_ = true;
    helper_.join();
    qunsetenv("QXGPX_TEST_SLOW_CALL");
    qunsetenv("QXGPX_TEST_SLOW_MARK");
    qunsetenv("QXGPX_TEST_SLOW_RELEASE");
}

}  // namespace qxgpx::testing
