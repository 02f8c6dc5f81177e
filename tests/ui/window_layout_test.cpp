// The window as it opens: its controls, their places, texts and fonts, and that every text
// shows whole.

#include <QAbstractButton>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QTest>

#include "core/terms/version.h"
#include "tests/ui/window_harness.h"
#include "ui/localization.h"
#include "window/window_layout.h"

using qxgpx::testing::WindowHarness;

namespace {

// Checks the window as it opens, before any run: caption, flags, the place, text and font of the
// controls, and start values. Expected places are written in twips and divided by 15, the number
// of twips in a pixel at 96 dpi. The controls are held both to the rows written out here and to
// the table from windowControls(), so a change of place has to be made in both. Whether text fits
// is measured by drawing labels onto an image and by font metrics for buttons, so the result
// depends on the installed fonts.
QRect fromTwips(int left, int top, int width, int height) {
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

// Tells whether any of the label's text falls outside it: the text is drawn as the label
// draws it, but on a larger canvas, and ink outside the label's box would be cut away.
bool textIsClipped(const QLabel* label) {
    // The space inside the label's frame and margins, which is where its text may appear.
    const QRect box = label->contentsRect();
    // The border added on each side of the box, in pixels, where ink that runs over is caught.
    constexpr int kMargin = 24;
    QImage canvas(box.size() + QSize(2 * kMargin, 2 * kMargin), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    const QRect drawn(kMargin, kMargin, box.width(), box.height());
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&canvas);
        painter.setFont(label->font());
        painter.setPen(Qt::black);
        // Without TextDontClip the painter would cut the overflow itself and there would be
        // nothing to find. A label with a buddy draws "&S" as an underlined S, while one without
        // draws the ampersand, so the flag must follow the buddy or the measured width would be
        // wrong.
        const int flags = int(label->alignment()) | Qt::TextDontClip |
                          (label->buddy() ? Qt::TextShowMnemonic : 0);
        painter.drawText(drawn, flags, label->text());
    }
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            // Partly shaded edge pixels count as ink too, since they differ from pure white. In a
            // box 101 pixels wide, columns 24 to 124 are inside, and ink in column 125 means the
            // text is cut.
            if (!drawn.contains(x, y) && canvas.pixel(x, y) != qRgb(255, 255, 255)) return true;
        }
    }
    return false;
}

}  // namespace

// Qt Test runs the private slots as tests; controls_data is not a test but supplies the rows for
// controls.
class WindowLayoutTest : public QObject {
    Q_OBJECT

  private slots:
    // Must come before the first window, because label heights and text widths depend on the font
    // that is found.
    void initTestCase() { qxgpx::installMingFontFallback(); }

    void captionCarriesTheProjectVersion() {
        WindowHarness ui;
        // The version is passed with its length, so it needs no terminating zero.
        QCOMPARE(ui.window.windowTitle(),
                 QStringLiteral("GPS資料轉檔 for QX-318K  Version ") +
                     QString::fromUtf8(qxgpx::kVersion.data(),
                                       static_cast<qsizetype>(qxgpx::kVersion.size())));
        QCOMPARE(ui.window.objectName(), QStringLiteral("frmMain"));
    }

    void windowIsAFixedDialogWithoutMinimizeOrMaximize() {
        WindowHarness ui;
        const Qt::WindowFlags flags = ui.window.windowFlags();
        // Qt::Dialog includes the bit of Qt::Window, so the whole type field is compared; testing
        // for a single bit would accept a plain window as well.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        // Equal minimum and maximum sizes are what keep the window from being resized: 518 by 231
        // pixels.
        QCOMPARE(ui.window.minimumSize(), QSize(7770 / 15, 3465 / 15));
        QCOMPARE(ui.window.maximumSize(), QSize(7770 / 15, 3465 / 15));
    }

    // One row per control, with its place in twips. The address labels and those whose text is
    // merely required to be non-empty are left to linkLabelsAreBlueUnderlinedAddresses. The
    // alignment is compared for labels alone, so 0 stands for controls where it has no meaning.
    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("alignment");

        const int left = Qt::AlignLeft;
        const int right = Qt::AlignRight;
        const int centre = Qt::AlignHCenter;
        // The name serves twice, as the row's tag in the test output and as the object name used
        // to find the control.
        auto row = [](const char* name, const char* kind, QRect place, const QString& text,
                      int alignment) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind) << place
                                << text << alignment;
        };
        // In pixels this is a label at (24, 12), 101 wide and 13 high.
        row("Label1_0", "QLabel", fromTwips(360, 180, 1515, 195),
            QStringLiteral("來源檔(&S) *.CSV"), right);
        row("txtSource", "QLineEdit", fromTwips(1980, 120, 4635, 330), QString(), left);
        row("cmdBrowse_0", "QPushButton", fromTwips(6660, 120, 375, 375), QStringLiteral("..."), 0);
        row("Label1_1", "QLabel", fromTwips(360, 600, 1515, 195),
            QStringLiteral("目的檔(&T) *.GPX"), right);
        row("txtTarget", "QLineEdit", fromTwips(1980, 540, 4635, 330), QString(), left);
        row("cmdBrowse_1", "QPushButton", fromTwips(6660, 540, 375, 315), QStringLiteral("..."), 0);
        row("Label1_2", "QLabel", fromTwips(330, 990, 2835, 195),
            QStringLiteral("相隔多久(分鐘)以上視為不同航段"), right);
        row("txtStep", "QLineEdit", fromTwips(3330, 930, 615, 330), QStringLiteral("60"), left);
        row("Label1_3", "QLabel", fromTwips(4620, 990, 1215, 195), QStringLiteral("軌跡所在時區"),
            right);
        row("cmbZone", "QComboBox", fromTwips(5910, 930, 1245, 300), QStringLiteral("+08:00"), 0);
        row("chkPass", "QCheckBox", fromTwips(1350, 1290, 255, 225), QString(), 0);
        row("Label1_4", "QLabel", fromTwips(1620, 1320, 1305, 195),
            QStringLiteral("自動忽略: 小於"), right);
        row("txtMin", "QLineEdit", fromTwips(2940, 1290, 525, 270), QStringLiteral("2"), left);
        row("Label1_5", "QLabel", fromTwips(3510, 1320, 1245, 195),
            QStringLiteral("km/h   或   大於"), centre);
        row("txtMax", "QLineEdit", fromTwips(4800, 1290, 525, 270), QStringLiteral("80"), left);
        row("Label1_6", "QLabel", fromTwips(5370, 1320, 1485, 195),
            QStringLiteral("km/h 的航點資料"), left);
        row("labStatus", "QLabel", fromTwips(540, 1710, 4935, 255), QString(), left);
        row("labPoint", "QLabel", fromTwips(5580, 1710, 1515, 255), QString(), right);
        row("labLink_0", "QLabel", fromTwips(120, 2160, 795, 195), QStringLiteral("相關連結:"),
            left);
        row("labLink_2", "QLabel", fromTwips(240, 2700, 1095, 195), QStringLiteral("作者部落格:"),
            right);
        row("cmdExit", "QPushButton", fromTwips(4740, 2640, 1155, 435), QStringLiteral("結束(&X)"),
            0);
        row("cmdConvert", "QPushButton", fromTwips(6000, 2640, 1635, 435),
            QStringLiteral("開始轉換(&C)"), 0);
    }

    void controls() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        QFETCH(int, alignment);

        WindowHarness ui;
        // Looked up as a plain QWidget, so a control of the wrong class is found and fails at the
        // class check, not as a missing one.
        QWidget* widget = ui.window.findChild<QWidget*>(name);
        QVERIFY2(widget, qPrintable(name));
        QVERIFY(widget->inherits(kind.toLatin1().constData()));
        QCOMPARE(widget->pos(), place.topLeft());
        QCOMPARE(widget->width(), place.width());
        // A label may be a little taller than its place where its font needs it.
        if (qobject_cast<QLabel*>(widget)) {
            QVERIFY(widget->height() >= place.height());
            // For a label 13 pixels high in the table, 13 to 17 are accepted; the position and
            // width have no such leeway.
            QVERIFY(widget->height() <= place.height() + 4);
        } else {
            QCOMPARE(widget->height(), place.height());
        }

        if (auto* label = qobject_cast<QLabel*>(widget)) {
            QCOMPARE(label->text(), text);
            // The mask drops the vertical bits, so a label may be centred vertically without
            // failing here.
            QCOMPARE(int(label->alignment() & Qt::AlignHorizontal_Mask), alignment);
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            // QAbstractButton covers both the push buttons and the check box, so one branch reads
            // the text of either.
            QCOMPARE(edit->text(), text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            QCOMPARE(button->text(), text);
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            QCOMPARE(combo->currentText(), text);
        }
    }

    // The Win32 window's test holds its controls to the same table at the same pixels.
    void everyControlIsAtThePixelOfTheWindowsTable() {
        WindowHarness ui;
        // Uses the shared table and its own conversion at 96 dpi, unlike controls(), which relies
        // on the numbers written in this test.
        for (const qxgpx::ControlPlace& place : qxgpx::windowControls()) {
            const QString name = QString::fromUtf8(place.name.data(), qsizetype(place.name.size()));
            QWidget* widget = ui.window.findChild<QWidget*>(name);
            QVERIFY2(widget, qPrintable(name));
            QCOMPARE(widget->pos(),
                     QPoint(qxgpx::pixels(place.left, 96), qxgpx::pixels(place.top, 96)));
            QCOMPARE(widget->width(), qxgpx::pixels(place.width, 96));
            const int height = qxgpx::pixels(place.height, 96);
            if (qobject_cast<QLabel*>(widget)) {
                QVERIFY2(widget->height() >= height && widget->height() <= height + 4,
                         qPrintable(name));
            } else {
                QCOMPARE(widget->height(), height);
            }
        }
        // A control added to the window without a row in the table fails here. Direct children
        // alone are counted, because a widget such as the combo box has inner widgets of its own.
        QCOMPARE(ui.window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(),
                 qsizetype(qxgpx::kControlCount));
    }

    // Reads the start values from the controls and again through settingTexts(), which must agree
    // before anything has been edited.
    void startValues() {
        WindowHarness ui;
        QVERIFY(ui.complete());
        QVERIFY(ui.chkPass->isChecked());
        QVERIFY(ui.chkPass->text().isEmpty());
        QVERIFY(!ui.cmdConvert->isEnabled());
        QVERIFY(!ui.cmbZone->isEditable());
        QVERIFY(ui.window.settingTexts().filterEnabled);
        QCOMPARE(ui.window.settingTexts().stepMinutes, std::string("60"));
        QCOMPARE(ui.window.settingTexts().minSpeed, std::string("2"));
        QCOMPARE(ui.window.settingTexts().maxSpeed, std::string("80"));
        QCOMPARE(ui.window.settingTexts().zone, std::string("+08:00"));
    }

    // Each hour is followed by its half hour, also below zero, so the list is not sorted by
    // offset: -12:00 comes before -12:30. Twelve negative hours take entries 0 to 23 and the
    // fourteen from +00 to +13 take 24 to 51, making 52. The start entry +08:00 is therefore 24 +
    // 2 * 8 = 40.
    void zoneListRunsFromMinusTwelveToPlusThirteenThirty() {
        WindowHarness ui;
        QCOMPARE(ui.cmbZone->count(), 52);
        QCOMPARE(ui.cmbZone->itemText(0), QStringLiteral("-12:00"));
        QCOMPARE(ui.cmbZone->itemText(1), QStringLiteral("-12:30"));
        QCOMPARE(ui.cmbZone->itemText(23), QStringLiteral("-01:30"));
        QCOMPARE(ui.cmbZone->itemText(24), QStringLiteral("+00:00"));
        QCOMPARE(ui.cmbZone->itemText(51), QStringLiteral("+13:30"));
        // findText gives -1 for a text that is not in the list: the negative part stops at -01:30.
        QCOMPARE(ui.cmbZone->findText(QStringLiteral("-00:30")), -1);
        QCOMPARE(ui.cmbZone->currentIndex(), 40);
        QCOMPARE(ui.cmbZone->currentText(), QStringLiteral("+08:00"));
    }

    void linkLabelsAreBlueUnderlinedAddresses() {
        WindowHarness ui;
        for (int i = 0; i < 3; ++i) {
            auto* link = ui.window.findChild<QLabel*>(QStringLiteral("labURL_%1").arg(i));
            QVERIFY(link);
            QVERIFY(link->font().underline());
            QCOMPARE(link->font().pointSizeF(), 9.0);
            QCOMPARE(link->font().family(), qxgpx::kMingFamily);
            QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
            // The three labels stand 300 twips apart, at 160, 180 and 200 pixels from the top. The
            // width and height given here play no part, as the corner alone is compared.
            QCOMPARE(link->pos(), fromTwips(1440, 2400 + 300 * i, 2715, 195).topLeft());
            // The addresses are not repeated in the test; their form is checked instead: no
            // placeholder, at least one dot and no blank.
            QVERIFY2(!link->text().contains(QStringLiteral("example")), qPrintable(link->text()));
            QVERIFY2(link->text().contains(u'.') && !link->text().contains(u' '),
                     qPrintable(link->text()));
        }
        for (const char* name : {"labLink_1", "labLink_3", "Label2"}) {
            auto* label = ui.control<QLabel>(name);
            QVERIFY(label);
            QVERIFY2(!label->text().isEmpty(), name);
        }
    }

    void statusFieldsUseTheLargerMingFont() {
        WindowHarness ui;
        for (QLabel* label : {ui.labStatus, ui.labPoint}) {
            QCOMPARE(label->font().family(), qxgpx::kMingFamily);
            // Read as a fraction because pointSize() would round it to 11. At 96 dpi, 11.25 points
            // are exactly 15 pixels.
            QCOMPARE(label->font().pointSizeF(), 11.25);
        }
        QCOMPARE(ui.window.font().family(), qxgpx::kMingFamily);
        QCOMPARE(ui.txtSource->font().family(), qxgpx::kMingFamily);
    }

    void everyTextShowsWhole() {
        // Either PMingLiU or both of the listed families must be installed. Otherwise the text
        // would be measured in some other font, so the test fails with a hint on what to install
        // and does not go on to a meaningless result.
        for (const char* family : {"Liberation Serif", "AR PL UMing TW"}) {
            if (!QFontDatabase::hasFamily(QString::fromLatin1(family)) &&
                !QFontDatabase::hasFamily(QStringLiteral("PMingLiU"))) {
                QFAIL(qPrintable(QStringLiteral("缺少字型 %1:請安裝 fonts-liberation2 與 "
                                                "fonts-arphic-uming")
                                     .arg(QString::fromLatin1(family))));
            }
        }
        WindowHarness ui;
        // Both fields start empty, and an empty label can never be cut, so they get long sample
        // texts first.
        ui.labStatus->setText(QStringLiteral("正在產生航段:ZUVLOG_2008012801"));
        ui.labPoint->setText(QStringLiteral("9999999 航點"));
        for (QLabel* label : ui.window.findChildren<QLabel*>()) {
            QVERIFY2(!textIsClipped(label),
                     qPrintable(label->objectName() + QStringLiteral(": ") + label->text()));
        }
        // A button's text is drawn by the style, so it is measured by font metrics and not through
        // textIsClipped. The check box has no text, which leaves the margin and the line height to
        // fit.
        for (QAbstractButton* button : ui.window.findChildren<QAbstractButton*>()) {
            const QFontMetrics metrics(button->font());
            QString shown = button->text();
            // The ampersand marks the access key and takes no width of its own: "結束(&X)" is
            // measured as "結束(X)".
            shown.remove(u'&');
            const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin);
            QVERIFY2(metrics.horizontalAdvance(shown) + margin <= button->width(),
                     qPrintable(button->objectName()));
            QVERIFY2(metrics.height() <= button->height(), qPrintable(button->objectName()));
        }
    }
};

// Supplies this file's own main() with a QApplication, which must exist before a widget or font is
// used.
QTEST_MAIN(WindowLayoutTest)
#include "window_layout_test.moc"
