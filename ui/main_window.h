#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <QElapsedTimer>
#include <QWidget>

#include "core/conversion_settings.h"
#include "core/progress_sink.h"
#include "ui/platform.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qxgpx {

class ConversionRun;
class FileSelection;
class LinkLabel;

// The program's one window, frmMain. It is the run's settings and progress: every setting is
// read from its control when the run asks, and the run's notifications go to the status
// labels. The run goes on the window's own thread; pending events are handled while it reports
// a point or a read, about every 30 ms.
class MainWindow final : public QWidget, public ConversionSettings, public ProgressSink {
    Q_OBJECT
  public:
    explicit MainWindow(Platform platform, QWidget* parent = nullptr);
    ~MainWindow() override;

    bool filterEnabled() const override;
    std::string maxSpeed() const override;
    std::string minSpeed() const override;
    std::string stepMinutes() const override;
    std::string zone() const override;
    std::uint64_t revision() const override;

    void runStarted() override;
    void trackStarted(const std::string& name) override;
    void pointWritten(std::int32_t count) override;
    void runFinished() override;
    void runFailed(const std::string& reason) override;
    void sourceRead(std::uint64_t bytesRead, std::uint64_t total) override;

    // Tells whether a conversion is going.
    bool isRunning() const { return running_; }

  protected:
    // Stops a run that is going; the window closes, and with it the program.
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Makes Enter press the focused button, and keeps Alt+letter out of the text boxes.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Platform platform_;
    QLabel* labStatus_ = nullptr;
    QLabel* labPoint_ = nullptr;
    QLineEdit* txtSource_ = nullptr;
    QLineEdit* txtTarget_ = nullptr;
    QLineEdit* txtStep_ = nullptr;
    QLineEdit* txtMin_ = nullptr;
    QLineEdit* txtMax_ = nullptr;
    QComboBox* cmbZone_ = nullptr;
    QCheckBox* chkPass_ = nullptr;
    QPushButton* cmdConvert_ = nullptr;
    std::array<LinkLabel*, 3> labURL_{};
    std::unique_ptr<FileSelection> fileSelection_;

    std::string stepText_;
    std::string minText_;
    std::string maxText_;
    std::string zoneText_;
    // Grows with every change of a setting's control.
    std::uint64_t revision_ = 1;

    bool running_ = false;
    ConversionRun* run_ = nullptr;
    // Started at the run's first handling of events; track starts leave it alone.
    QElapsedTimer sinceEvents_;
    std::int32_t pointsSinceClockReading_ = 0;
    std::int32_t pointCount_ = 0;
    std::string trackName_;
    bool trackShown_ = true;

    void createControls();
    void applyConvertRule();
    void checkStep();
    void convert();
    void openLink(int index);
    // Shows a text in labStatus, shortened in the middle when it is wider than the label;
    // the whole text is then its tool tip.
    void showStatus(const QString& text);
    // Shows the current track and count and handles pending events, when 30 ms have passed
    // since it last did.
    void handleEventsWhenDue();
    void endRun();
};

}  // namespace qxgpx
