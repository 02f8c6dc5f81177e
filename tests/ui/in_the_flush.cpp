#include "tests/ui/in_the_flush.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <QFile>
#include <QMetaObject>

namespace qxgpx::testing {
namespace {

// A FIFO of the gate, held open at both ends here so that no open of the run's waits.
int makeFifo(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (mkfifo(name.constData(), 0600) != 0) return -1;
    return open(name.constData(), O_RDWR | O_CLOEXEC);
}

}  // namespace

InTheFlush::InTheFlush(const QString& folder, QObject& receiver, std::function<void()> action)
    : reachedFifo_(makeFifo(folder + QStringLiteral("/reached"))),
      releaseFifo_(makeFifo(folder + QStringLiteral("/release"))) {
    // Set before the helper starts and the run calls fsync, which reads them.
    qputenv("QXGPX_TEST_GATE_CALL", "fsync");
    qputenv("QXGPX_TEST_GATE", QFile::encodeName(folder));
    helper_ = std::thread([this, &receiver, action = std::move(action)] {
        if (reachedFifo_ < 0 || releaseFifo_ < 0) return;
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        pollfd wait{reachedFifo_, POLLIN, 0};
        while (!finished_ && std::chrono::steady_clock::now() < guard) {
            if (poll(&wait, 1, 10) != 1) continue;
            char byte = 0;
            if (read(reachedFifo_, &byte, 1) != 1) break;
            QMetaObject::invokeMethod(&receiver, action, Qt::QueuedConnection);
            reached_ = true;
            break;
        }
        // Lets the call go, or a later one that comes once this gives up.
        if (write(releaseFifo_, "!", 1) != 1) reached_ = false;
    });
}

InTheFlush::~InTheFlush() {
    finished_ = true;
    helper_.join();
    qunsetenv("QXGPX_TEST_GATE_CALL");
    qunsetenv("QXGPX_TEST_GATE");
    if (reachedFifo_ >= 0) close(reachedFifo_);
    if (releaseFifo_ >= 0) close(releaseFifo_);
}

}  // namespace qxgpx::testing
