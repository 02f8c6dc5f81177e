/*
 * Drives the window under test by waiting for focus and sending key events, and moves whole files
 * between disk and memory for the checks.
 */
#include "tests/ui/window_harness.h"

#include <QFile>
#include <QTest>

namespace qxgpx::testing {

bool WindowHarness::showActive() {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void retype(QLineEdit* box, const QString& text) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    // Typing an empty string sends no key and would leave the selected text in place, so Backspace
    // removes it.
    if (text.isEmpty()) {
        QTest::keyClick(box, Qt::Key_Backspace);
    } else {
        QTest::keyClicks(box, text);
    }
}

}  // namespace qxgpx::testing
