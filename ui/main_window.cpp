#include "ui/main_window.h"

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
#include <QPushButton>
#include <QShortcutEvent>
#include <QUrl>

#include <string>
#include <vector>

#include "core/base/zone_label.h"
#include "core/terms/defaults.h"
#include "ui/link_label.h"
#include "ui/localization.h"
#include "window/window_layout.h"

namespace qxgpx {
namespace {

// Qt scales the pixels of 96 dpi on screens of higher density.
constexpr int px(int twips) { return pixels(twips, 96); }

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont mingFont(qreal points, bool underline = false) {
    QFont font(kMingFamily);
    font.setPointSizeF(points);
    font.setUnderline(underline);
    return font;
}

Qt::Alignment qtAlignment(TextAlignment alignment) {
    switch (alignment) {
        case TextAlignment::Centre:
            return Qt::AlignHCenter;
        case TextAlignment::Right:
            return Qt::AlignRight;
        case TextAlignment::Left:
            break;
    }
    return Qt::AlignLeft;
}

// Returns the local files, not folders, that a drag carries, in their native form.
QStringList droppedFiles(const QMimeData* data) {
    QStringList files;
    if (data == nullptr || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (!QFileInfo(path).isDir()) files.push_back(QDir::toNativeSeparators(path));
    }
    return files;
}

std::vector<std::string> utf8Paths(const QStringList& paths) {
    std::vector<std::string> result;
    for (const QString& path : paths) result.push_back(path.toStdString());
    return result;
}

}  // namespace

MainWindow::MainWindow(WindowServices services, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      rules_(*this, services) {
    setObjectName(QStringLiteral("frmMain"));
    setFont(mingFont(kDialogPoints));
    setFixedSize(px(kClientWidthTwips), px(kClientHeightTwips));
    setAcceptDrops(true);
    createControls();
    setWindowTitle(QString::fromStdString(windowCaption()));
    rules_.start();
}

MainWindow::~MainWindow() = default;

void MainWindow::createControls() {
    ControlMaking making;
    making.linkPalette = palette();
    making.linkPalette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    // Created in the order the Tab key goes through them.
    for (const ControlPlace& place : windowControls()) {
        QWidget* widget = makeControl(place, making);
        const std::string name(place.name);
        widget->setObjectName(QString::fromStdString(name));
        if (place.font == ControlFont::Status) widget->setFont(mingFont(kStatusPoints));
        if (place.font == ControlFont::Underlined) widget->setFont(mingFont(kDialogPoints, true));
        widget->move(px(place.left), px(place.top));
        // Fixed, so that a label's text changes post no layout requests.
        widget->setFixedSize(px(place.width), px(place.height));
        wire(widget, name);
    }

    // A font taller than its label would lose the tops and tails of its letters.
    for (QLabel* text : findChildren<QLabel*>()) {
        const int lineHeight = text->fontMetrics().height();
        if (text->height() < lineHeight) text->setFixedHeight(lineHeight);
    }
}

QWidget* MainWindow::makeControl(const ControlPlace& place, ControlMaking& making) {
    const QString text = fromView(place.text);
    switch (place.kind) {
        case ControlKind::Label:
        case ControlKind::Link: {
            QLabel* label = nullptr;
            if (place.kind == ControlKind::Link) {
                auto* link = new LinkLabel(text, this);
                link->setPalette(making.linkPalette);
                link->setCursor(Qt::PointingHandCursor);
                connect(link, &LinkLabel::clicked, this,
                        [this, index = making.links] { rules_.openLink(index); });
                ++making.links;
                label = link;
            } else {
                label = new QLabel(text, this);
            }
            label->setAlignment(qtAlignment(place.alignment) | Qt::AlignVCenter);
            label->setTextFormat(Qt::PlainText);
            // A label's access key goes to the box after it.
            if (text.contains(u'&')) making.accessLabel = label;
            return label;
        }
        case ControlKind::TextBox: {
            auto* box = new QLineEdit(text, this);
            // Drops go to the window, which takes a file rather than its address as text.
            box->setAcceptDrops(false);
            box->installEventFilter(this);
            if (making.accessLabel != nullptr) making.accessLabel->setBuddy(box);
            making.accessLabel = nullptr;
            return box;
        }
        case ControlKind::Button: {
            auto* button = new QPushButton(text, this);
            button->setAutoDefault(false);
            button->installEventFilter(this);
            return button;
        }
        case ControlKind::CheckBox: {
            auto* check = new QCheckBox(this);
            check->setChecked(defaults::kFilterEnabled);
            return check;
        }
        case ControlKind::ZoneList: {
            auto* list = new QComboBox(this);
            list->setEditable(false);
            for (const std::string& label : zoneLabels())
                list->addItem(QString::fromStdString(label));
            list->setCurrentText(text);
            return list;
        }
    }
    Q_UNREACHABLE();
}

void MainWindow::wire(QWidget* widget, const std::string& name) {
    if (name == "labStatus") labStatus_ = static_cast<QLabel*>(widget);
    if (name == "labPoint") labPoint_ = static_cast<QLabel*>(widget);
    if (auto* box = qobject_cast<QLineEdit*>(widget)) {
        // The rules are told the control's text, not the signal's: the step check may have
        // changed it again in the meantime.
        if (name == "txtSource" || name == "txtTarget") {
            (name == "txtSource" ? txtSource_ : txtTarget_) = box;
            connect(box, &QLineEdit::textChanged, this, [this] { rules_.pathChanged(); });
        } else if (name == "txtStep") {
            txtStep_ = box;
            connect(box, &QLineEdit::textChanged, this,
                    [this, box] { rules_.stepChanged(box->text().toStdString()); });
        } else if (name == "txtMin") {
            connect(box, &QLineEdit::textChanged, this,
                    [this, box] { rules_.minChanged(box->text().toStdString()); });
        } else if (name == "txtMax") {
            connect(box, &QLineEdit::textChanged, this,
                    [this, box] { rules_.maxChanged(box->text().toStdString()); });
        }
    } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
        connect(list, &QComboBox::currentTextChanged, this,
                [this, list] { rules_.zoneChanged(list->currentText().toStdString()); });
    } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        connect(check, &QCheckBox::toggled, this, [this](bool on) { rules_.filterChanged(on); });
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        if (name == "cmdBrowse_0" || name == "cmdBrowse_1") {
            const int index = name == "cmdBrowse_0" ? 0 : 1;
            connect(button, &QPushButton::clicked, this, [this, index] { rules_.browse(index); });
        } else if (name == "cmdExit") {
            cmdExit_ = button;
            connect(button, &QPushButton::clicked, this, &QWidget::close);
        } else if (name == "cmdConvert") {
            cmdConvert_ = button;
            connect(button, &QPushButton::clicked, this, [this] { rules_.convert(); });
        }
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    rules_.closing();
    event->accept();
}

void MainWindow::openFiles(const QStringList& paths) { rules_.openFiles(utf8Paths(paths)); }

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Refused during a run, which takes no file.
    if (!rules_.isRunning() && !droppedFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QStringList paths = droppedFiles(event->mimeData());
    if (rules_.isRunning() || paths.isEmpty()) return;
    event->acceptProposedAction();
    rules_.filesDropped(utf8Paths(paths), childAt(event->position().toPoint()) == txtTarget_);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // A button shows its access key's press for 100 ms before it clicks; Alt+X pressed while
    // the run's file is flushed to disk would then come after the file replaced the target.
    if (event->type() == QEvent::Shortcut && watched == cmdExit_ &&
        !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
        cmdExit_->click();
        return true;
    }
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

std::string MainWindow::sourceText() const { return txtSource_->text().toStdString(); }
std::string MainWindow::targetText() const { return txtTarget_->text().toStdString(); }

void MainWindow::setSourceText(const std::string& text) {
    txtSource_->setText(QString::fromStdString(text));
}

void MainWindow::setTargetText(const std::string& text) {
    txtTarget_->setText(QString::fromStdString(text));
}

void MainWindow::setStepText(const std::string& text) {
    txtStep_->setText(QString::fromStdString(text));
}

void MainWindow::setConvertEnabled(bool enabled) { cmdConvert_->setEnabled(enabled); }

void MainWindow::showStatus(const std::string& text, bool centred) {
    labStatus_->setAlignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    const QString whole = QString::fromStdString(text);
    const QFontMetrics metrics(labStatus_->font());
    const QString shown =
        metrics.elidedText(whole, Qt::ElideMiddle, labStatus_->contentsRect().width());
    labStatus_->setText(shown);
    labStatus_->setToolTip(shown == whole ? QString() : whole);
}

void MainWindow::showPoints(const std::string& text) {
    labPoint_->setText(QString::fromStdString(text));
}

void MainWindow::handlePendingEvents() { QCoreApplication::processEvents(); }

}  // namespace qxgpx
