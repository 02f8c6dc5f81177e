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
// labels. The run goes on the window's own thread; pending events are handled only while a
// point is reported.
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

    // Tells whether a conversion is going.
    bool isRunning() const { return running_; }

  protected:
    // Stops a run that is going; the window closes, and with it the program.
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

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
    QElapsedTimer sinceEvents_;

    void createControls();
    void applyConvertRule();
    void checkStep();
    void convert();
    void openLink(int index);
    // Shows a text in labStatus, shortened in the middle when it is wider than the label;
    // the whole text is then its tool tip.
    void showStatus(const QString& text);
    void endRun();
};

}  // namespace qxgpx
