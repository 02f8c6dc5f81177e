#include "ui/main_window.h"

#include <array>
#include <filesystem>
#include <tuple>
#include <utility>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

#include "core/conversion_run.h"
#include "core/defaults.h"
#include "core/number_reading.h"
#include "core/version.h"
#include "core/zone_label.h"
#include "ui/file_selection.h"
#include "ui/link_label.h"
#include "ui/localization.h"

namespace qxgpx {
namespace {

// Positions and sizes are given in twips, 15 to a pixel at 96 dpi; Qt scales the pixels on
// screens of higher density.
constexpr int px(int twips) { return (twips + 7) / 15; }

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void place(QWidget* widget, int left, int top, int width, int height) {
    widget->move(px(left), px(top));
    // Fixed, so that a label's text changes post no layout requests.
    widget->setFixedSize(px(width), px(height));
}

constexpr qint64 kEventIntervalMs = 30;
constexpr std::int32_t kPointsPerClockReading = 32;

const QString kPointSuffix = QStringLiteral(" 航點");
const QString kTrackPrefix = QStringLiteral("正在產生航段:");
const QString kFinished = QStringLiteral("轉換完成!!!");

struct Link {
    const char16_t* caption;
    const char16_t* address;
};

// Public pages about GPS data and the GPX format, written without "https://" to fit their
// labels.
constexpr std::array<Link, 3> kLinks = {{
    {u"開放街圖:", u"wiki.openstreetmap.org/wiki/GPX"},
    {u"作者部落格:", u"en.wikipedia.org/wiki/GPX"},
    {u"GPS 官方網站:", u"www.gps.gov"},
}};

QFont mingFont(qreal points, bool underline = false) {
    QFont font(kMingFamily);
    font.setPointSizeF(points);
    font.setUnderline(underline);
    return font;
}

// Paths go to the run as the file system spells them.
// From UTF-16, so that any name works on every system, whatever the locale or code page.
std::filesystem::path filePath(const QString& text) {
    return std::filesystem::path(text.toStdU16String());
}

// Returns the one local file, not a folder, that a drag carries, or an empty text.
QString droppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
    const QString path = urls.front().toLocalFile();
    return QFileInfo(path).isDir() ? QString() : QDir::toNativeSeparators(path);
}

}  // namespace

MainWindow::MainWindow(Platform platform, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      platform_(platform) {
    setObjectName(QStringLiteral("frmMain"));
    setFont(mingFont(9));
    setFixedSize(px(7770), px(3465));
    setAcceptDrops(true);
    createControls();

    setWindowTitle(QStringLiteral("GPS資料轉檔 for QX-318K  Version %1.%2.%3")
                       .arg(kVersionMajor)
                       .arg(kVersionMinor)
                       .arg(kVersionPatch));
    applyConvertRule();
    for (const std::string& label : zoneLabels()) cmbZone_->addItem(QString::fromStdString(label));
    cmbZone_->setCurrentText(fromView(defaults::kZone));
}

MainWindow::~MainWindow() = default;

void MainWindow::createControls() {
    auto label = [this](const QString& name, const QString& text, Qt::Alignment alignment) {
        auto* widget = new QLabel(text, this);
        widget->setObjectName(name);
        widget->setAlignment(alignment | Qt::AlignVCenter);
        widget->setTextFormat(Qt::PlainText);
        return widget;
    };
    auto lineEdit = [this](const QString& name, const QString& text) {
        auto* widget = new QLineEdit(text, this);
        widget->setObjectName(name);
        // Drops go to the window, which takes a file rather than its address as text.
        widget->setAcceptDrops(false);
        widget->installEventFilter(this);
        return widget;
    };
    auto button = [this](const QString& name, const QString& text) {
        auto* widget = new QPushButton(text, this);
        widget->setObjectName(name);
        widget->setAutoDefault(false);
        widget->installEventFilter(this);
        return widget;
    };

    // A path row: its label, whose access key goes to the box, the box and its "..." button.
    auto pathRow = [&](int index, const QString& caption, const QString& boxName, int labelTop,
                       int boxTop, int buttonHeight) {
        QLabel* title = label(QStringLiteral("Label1_%1").arg(index), caption, Qt::AlignRight);
        place(title, 360, labelTop, 1515, 195);
        QLineEdit* box = lineEdit(boxName, {});
        place(box, 1980, boxTop, 4635, 330);
        title->setBuddy(box);
        QPushButton* browse =
            button(QStringLiteral("cmdBrowse_%1").arg(index), QStringLiteral("..."));
        place(browse, 6660, boxTop, 375, buttonHeight);
        return std::pair(box, browse);
    };

    // Created in the order the Tab key goes through them.
    QPushButton* browseSource = nullptr;
    QPushButton* browseTarget = nullptr;
    std::tie(txtSource_, browseSource) =
        pathRow(0, QStringLiteral("來源檔(&S) *.CSV"), QStringLiteral("txtSource"), 180, 120, 375);
    std::tie(txtTarget_, browseTarget) =
        pathRow(1, QStringLiteral("目的檔(&T) *.GPX"), QStringLiteral("txtTarget"), 600, 540, 315);

    place(label(QStringLiteral("Label1_2"), QStringLiteral("相隔多久(分鐘)以上視為不同航段"),
                Qt::AlignRight),
          330, 990, 2835, 195);
    txtStep_ = lineEdit(QStringLiteral("txtStep"), fromView(defaults::kStepMinutes));
    place(txtStep_, 3330, 930, 615, 330);
    place(label(QStringLiteral("Label1_3"), QStringLiteral("軌跡所在時區"), Qt::AlignRight), 4620,
          990, 1215, 195);
    cmbZone_ = new QComboBox(this);
    cmbZone_->setObjectName(QStringLiteral("cmbZone"));
    cmbZone_->setEditable(false);
    place(cmbZone_, 5910, 930, 1245, 300);

    chkPass_ = new QCheckBox(this);
    chkPass_->setObjectName(QStringLiteral("chkPass"));
    chkPass_->setChecked(defaults::kFilterEnabled);
    place(chkPass_, 1350, 1290, 255, 225);
    place(label(QStringLiteral("Label1_4"), QStringLiteral("自動忽略: 小於"), Qt::AlignRight), 1620,
          1320, 1305, 195);
    txtMin_ = lineEdit(QStringLiteral("txtMin"), fromView(defaults::kMinSpeed));
    place(txtMin_, 2940, 1290, 525, 270);
    place(label(QStringLiteral("Label1_5"), QStringLiteral("km/h   或   大於"), Qt::AlignHCenter),
          3510, 1320, 1245, 195);
    txtMax_ = lineEdit(QStringLiteral("txtMax"), fromView(defaults::kMaxSpeed));
    place(txtMax_, 4800, 1290, 525, 270);
    place(label(QStringLiteral("Label1_6"), QStringLiteral("km/h 的航點資料"), Qt::AlignLeft), 5370,
          1320, 1485, 195);

    labStatus_ = label(QStringLiteral("labStatus"), {}, Qt::AlignLeft);
    labStatus_->setFont(mingFont(11.25));
    place(labStatus_, 540, 1710, 4935, 255);
    labPoint_ = label(QStringLiteral("labPoint"), {}, Qt::AlignRight);
    labPoint_->setFont(mingFont(11.25));
    place(labPoint_, 5580, 1710, 1515, 255);

    place(label(QStringLiteral("labLink_0"), QStringLiteral("相關連結:"), Qt::AlignLeft), 120, 2160,
          795, 195);
    struct LinkRow {
        int captionLeft, captionWidth, top;
    };
    constexpr std::array<LinkRow, 3> rows = {
        {{540, 795, 2400}, {240, 1095, 2700}, {60, 1275, 3000}}};
    QPalette linkPalette = palette();
    linkPalette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QString index = QString::number(i);
        place(label(QStringLiteral("labLink_") + QString::number(i + 1),
                    QString::fromUtf16(kLinks[i].caption), Qt::AlignRight),
              rows[i].captionLeft, rows[i].top, rows[i].captionWidth, 195);
        auto* link = new LinkLabel(QString::fromUtf16(kLinks[i].address), this);
        link->setObjectName(QStringLiteral("labURL_") + index);
        link->setTextFormat(Qt::PlainText);
        link->setFont(mingFont(9, true));
        link->setPalette(linkPalette);
        link->setCursor(Qt::PointingHandCursor);
        place(link, 1440, rows[i].top, 2715, 195);
        connect(link, &LinkLabel::clicked, this, [this, i] { openLink(static_cast<int>(i)); });
        labURL_[i] = link;
    }

    QPushButton* cmdExit = button(QStringLiteral("cmdExit"), QStringLiteral("結束(&X)"));
    place(cmdExit, 4740, 2640, 1155, 435);
    cmdConvert_ = button(QStringLiteral("cmdConvert"), QStringLiteral("開始轉換(&C)"));
    place(cmdConvert_, 6000, 2640, 1635, 435);
    place(
        label(QStringLiteral("Label2"), QStringLiteral("可將檔案直接拖放到視窗上"), Qt::AlignLeft),
        5520, 3180, 2235, 255);

    // A font taller than its label would lose the tops and tails of its letters.
    for (QLabel* text : findChildren<QLabel*>()) {
        const int lineHeight = text->fontMetrics().height();
        if (text->height() < lineHeight) text->setFixedHeight(lineHeight);
    }

    fileSelection_ = std::make_unique<FileSelection>(*txtSource_, *txtTarget_, platform_.fileDialog,
                                                     platform_.question);
    connect(browseSource, &QPushButton::clicked, this, [this] { fileSelection_->browse(0); });
    connect(browseTarget, &QPushButton::clicked, this, [this] { fileSelection_->browse(1); });
    connect(txtSource_, &QLineEdit::textChanged, this, &MainWindow::applyConvertRule);
    connect(txtTarget_, &QLineEdit::textChanged, this, &MainWindow::applyConvertRule);
    connect(txtStep_, &QLineEdit::textChanged, this, &MainWindow::checkStep);
    // Each control's text is kept as the run wants it, refreshed on every change, so that
    // the run's questions for every row cost no conversion. The control is read, not the
    // signal's text: the step check may have changed it again in the meantime.
    auto keep = [this](QLineEdit* box, std::string& text) {
        text = box->text().toStdString();
        connect(box, &QLineEdit::textChanged, this, [this, box, &text] {
            text = box->text().toStdString();
            ++revision_;
        });
    };
    keep(txtStep_, stepText_);
    keep(txtMin_, minText_);
    keep(txtMax_, maxText_);
    connect(cmbZone_, &QComboBox::currentTextChanged, this, [this] {
        zoneText_ = cmbZone_->currentText().toStdString();
        ++revision_;
    });
    connect(chkPass_, &QCheckBox::toggled, this, [this] { ++revision_; });
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdConvert_, &QPushButton::clicked, this, &MainWindow::convert);
}

bool MainWindow::filterEnabled() const { return chkPass_->isChecked(); }
std::string MainWindow::maxSpeed() const { return maxText_; }
std::string MainWindow::minSpeed() const { return minText_; }
std::string MainWindow::stepMinutes() const { return stepText_; }
std::string MainWindow::zone() const { return zoneText_; }
std::uint64_t MainWindow::revision() const { return revision_; }

void MainWindow::runStarted() {
    cmdConvert_->setEnabled(false);
    labStatus_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    showStatus({});
    labPoint_->clear();
}

void MainWindow::trackStarted(const std::string& name) {
    trackName_ = name;
    trackShown_ = false;
    pointCount_ = 0;
}

void MainWindow::pointWritten(std::int32_t count) {
    // The clock is read every few points of the run, whatever the tracks: painting the count
    // and handling events for every point cost 225 ns a point, 1.75x the command line's time.
    pointCount_ = count;
    if (sinceEvents_.isValid() && ++pointsSinceClockReading_ < kPointsPerClockReading) return;
    pointsSinceClockReading_ = 0;
    handleEventsWhenDue();
}

void MainWindow::sourceRead(std::uint64_t bytesRead, std::uint64_t total) {
    // Keeps the window answering through stretches of lines that write no point.
    (void)bytesRead;
    (void)total;
    handleEventsWhenDue();
}

void MainWindow::handleEventsWhenDue() {
    if (run_ == nullptr) return;
    if (sinceEvents_.isValid() && !sinceEvents_.hasExpired(kEventIntervalMs)) return;
    // The labels change only here, the only moments they can be painted.
    if (!trackShown_) {
        labStatus_->setText(kTrackPrefix + QString::fromStdString(trackName_));
        trackShown_ = true;
    }
    labPoint_->setText(pointCount_ > 0 ? QString::number(pointCount_) + kPointSuffix : QString());
    // Timed from the start, so that a long handling (a dialog, a slow paint) is not
    // followed by 30 ms of a dead window.
    sinceEvents_.start();
    QCoreApplication::processEvents();
}

void MainWindow::runFinished() {
    labStatus_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    showStatus(kFinished);
    labPoint_->clear();
    endRun();
}

void MainWindow::runFailed(const std::string& reason) {
    showStatus(QString::fromStdString(reason));
    labPoint_->clear();
    endRun();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A stopped run handles no more events.
    if (run_ != nullptr) run_->stop();
    run_ = nullptr;
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString path = droppedFile(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    if (childAt(event->position().toPoint()) == txtTarget_) {
        fileSelection_->setTarget(path);
    } else {
        txtSource_->setText(path);
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (auto* button = qobject_cast<QPushButton*>(watched)) {
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            modifiers == Qt::NoModifier) {
            button->click();
            return true;
        }
    } else if (qobject_cast<QLineEdit*>(watched) != nullptr) {
        // Alt+letter is an access key: when its control is disabled it does nothing, and the
        // letter must not be typed.
        if (modifiers.testFlag(Qt::AltModifier) && !modifiers.testFlag(Qt::ControlModifier) &&
            !key->text().isEmpty()) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::applyConvertRule() {
    cmdConvert_->setEnabled(!running_ && !txtSource_->text().isEmpty() &&
                            !txtTarget_->text().isEmpty());
}

void MainWindow::checkStep() {
    if (leadingNumber(txtStep_->text().toStdString()) <= 0)
        txtStep_->setText(fromView(defaults::kStepMinutes));
}

void MainWindow::convert() {
    if (running_) return;
    ConversionRun run(filePath(txtSource_->text()), filePath(txtTarget_->text()), *this, *this);
    running_ = true;
    run_ = &run;
    sinceEvents_.invalidate();
    pointsSinceClockReading_ = 0;
    pointCount_ = 0;
    trackShown_ = true;
    const RunOutcome outcome = run.run();
    run_ = nullptr;
    if (outcome == RunOutcome::Stopped) endRun();
}

void MainWindow::endRun() {
    running_ = false;
    applyConvertRule();
}

void MainWindow::openLink(int index) {
    const QString address = labURL_[static_cast<std::size_t>(index)]->text();
    const QString failure = QStringLiteral("無法開啟網址「%1」").arg(address);
    const bool handedOver = platform_.browser.open(
        address, [window = QPointer<MainWindow>(this), failure](const QString& reason) {
            if (window) window->showStatus(failure + QStringLiteral("：") + reason);
        });
    if (!handedOver) showStatus(failure);
}

void MainWindow::showStatus(const QString& text) {
    const QFontMetrics metrics(labStatus_->font());
    const QString shown =
        metrics.elidedText(text, Qt::ElideMiddle, labStatus_->contentsRect().width());
    labStatus_->setText(shown);
    labStatus_->setToolTip(shown == text ? QString() : text);
}

}  // namespace qxgpx
