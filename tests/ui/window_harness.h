#pragma once

#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include "tests/support/fake_services.h"
#include "ui/main_window.h"

namespace qxgpx::testing {

// A window on fake services, with its controls found by their names.
struct WindowHarness {
    FakeChooser chooser;
    FakeQuestion question;
    FakeOpener opener;
    MainWindow window{WindowServices{chooser, question, opener}};

    QLineEdit* txtSource = control<QLineEdit>("txtSource");
    QLineEdit* txtTarget = control<QLineEdit>("txtTarget");
    QLineEdit* txtStep = control<QLineEdit>("txtStep");
    QLineEdit* txtMin = control<QLineEdit>("txtMin");
    QLineEdit* txtMax = control<QLineEdit>("txtMax");
    QComboBox* cmbZone = control<QComboBox>("cmbZone");
    QCheckBox* chkPass = control<QCheckBox>("chkPass");
    QLabel* labStatus = control<QLabel>("labStatus");
    QLabel* labPoint = control<QLabel>("labPoint");
    QPushButton* cmdConvert = control<QPushButton>("cmdConvert");
    QPushButton* cmdExit = control<QPushButton>("cmdExit");
    QPushButton* cmdBrowseSource = control<QPushButton>("cmdBrowse_0");
    QPushButton* cmdBrowseTarget = control<QPushButton>("cmdBrowse_1");

    // Returns the control of that name, or nullptr.
    template <typename Widget>
    Widget* control(const char* name) {
        return window.findChild<Widget*>(QString::fromLatin1(name));
    }

    // Tells whether every control above was found.
    bool complete() const {
        return txtSource && txtTarget && txtStep && txtMin && txtMax && cmbZone && chkPass &&
               labStatus && labPoint && cmdConvert && cmdExit && cmdBrowseSource && cmdBrowseTarget;
    }

    // Returns the whole status text, also where the label shows it shortened.
    QString status() const {
        return labStatus->toolTip().isEmpty() ? labStatus->text() : labStatus->toolTip();
    }

    // Shows the window and waits until it has the focus, as keyboard shortcuts need.
    bool showActive();
};

// Writes bytes to a file; false when it cannot.
bool writeBytes(const QString& path, const QByteArray& bytes);
// Returns a file's bytes, or an empty array.
QByteArray readBytes(const QString& path);

// Replaces the text of a box as a person does: select all, then type.
void retype(QLineEdit* box, const QString& text);

}  // namespace qxgpx::testing
