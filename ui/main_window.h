#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <QPalette>
#include <QStringList>
#include <QWidget>

#include "window/window_layout.h"
#include "window/window_rules.h"
#include "window/window_services.h"
#include "window/window_view.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qxgpx {

// The program's one window, frmMain, in Qt: its controls, built from the window's table, and
// their wiring to the window's rules, which decide everything else and run the conversion on
// the window's own thread.
class MainWindow final : public QWidget, private WindowView {
    Q_OBJECT
  public:
    explicit MainWindow(WindowServices services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The settings' controls as the run reads them.
    const SettingTexts& settingTexts() const { return rules_.settingTexts(); }

    // Tells whether a conversion is going.
    bool isRunning() const { return rules_.isRunning(); }

    // Takes the files the program was started with: the first is the source and the target
    // is proposed beside it (WindowRules::openFiles).
    void openFiles(const QStringList& paths);

  protected:
    // Stops a run that is going; the window closes, and with it the program.
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Makes Enter press the focused button, Exit's access key leave at once, and keeps
    // Alt+letter out of the text boxes.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    WindowRules rules_;
    QLabel* labStatus_ = nullptr;
    QLabel* labPoint_ = nullptr;
    QLineEdit* txtSource_ = nullptr;
    QLineEdit* txtTarget_ = nullptr;
    QLineEdit* txtStep_ = nullptr;
    QPushButton* cmdConvert_ = nullptr;
    QPushButton* cmdExit_ = nullptr;

    // What making the controls in the table's order carries from one to the next.
    struct ControlMaking {
        QPalette linkPalette;
        QLabel* accessLabel = nullptr;  // waiting for the box its access key goes to
        int links = 0;
    };
    void createControls();
    QWidget* makeControl(const ControlPlace& place, ControlMaking& making);
    void wire(QWidget* widget, const std::string& name);

    std::string sourceText() const override;
    std::string targetText() const override;
    void setSourceText(const std::string& text) override;
    void setTargetText(const std::string& text) override;
    void setStepText(const std::string& text) override;
    void setConvertEnabled(bool enabled) override;
    // Shortens the text in the middle when it is wider than the label; the whole text is
    // then its tool tip.
    void showStatus(const std::string& text, bool centred) override;
    void showPoints(const std::string& text) override;
    void handlePendingEvents() override;
};

}  // namespace qxgpx
