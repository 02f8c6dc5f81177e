// The Qt window after a run whose zone label is not the one in force where the trip was: the
// status shows the command line's warning after 轉換完成!!!, shortened to fit and whole in its
// tool tip, and no control moves, appears or changes; with a label that agrees nothing shows.

#include <QLabel>
#include <QList>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/test_data.h"
#include "tests/ui/window_harness.h"
#include "ui/localization.h"

using qxgpx::testing::readBytes;
using qxgpx::testing::twoPointsAt;
using qxgpx::testing::WindowHarness;
using qxgpx::testing::writeBytes;

namespace {

const QString kFinished = QStringLiteral("轉換完成!!!");
const QByteArray kBerlinInJuly =
    QByteArray::fromStdString(twoPointsAt("2024-07-10", "52.5200", "13.4050"));

// What a person sees of every control but the status, which the cases look at themselves.
struct Control {
    QString name;
    QRect place;
    bool visible;
    bool enabled;
    QString text;
    QString toolTip;
    bool operator==(const Control&) const = default;
};

QList<Control> otherControls(WindowHarness& ui) {
    QList<Control> controls;
    for (QWidget* widget : ui.window.findChildren<QWidget*>()) {
        if (widget == ui.labStatus || widget->objectName().isEmpty()) continue;
        const auto* label = qobject_cast<QLabel*>(widget);
        controls.append({widget->objectName(), widget->geometry(), widget->isVisible(),
                         widget->isEnabled(), label != nullptr ? label->text() : QString(),
                         widget->toolTip()});
    }
    return controls;
}

// Readies a conversion of `log` with the zone list at `zone`, chosen as a person does.
bool prepare(WindowHarness& ui, QTemporaryDir& folder, const QByteArray& log, const QString& zone) {
    const QString source = folder.filePath(QStringLiteral("行程.csv"));
    if (!writeBytes(source, log)) return false;
    ui.txtSource->setText(source);
    ui.txtTarget->setText(folder.filePath(QStringLiteral("行程.gpx")));
    const int index = ui.cmbZone->findText(zone);
    if (index < 0) return false;
    ui.cmbZone->setCurrentIndex(index);
    return ui.cmdConvert->isEnabled();
}

// Presses Convert; tells whether the run wrote its file.
bool convert(WindowHarness& ui, QTemporaryDir& folder) {
    QTest::mouseClick(ui.cmdConvert, Qt::LeftButton);
    return !readBytes(folder.filePath(QStringLiteral("行程.gpx"))).isEmpty();
}

}  // namespace

class ZoneNoticeTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        qxgpx::installMingFontFallback();
        QLocale::setDefault(QLocale::c());
    }

    void aWrongLabelIsToldAfterTheCompletionAndNothingElseChanges() {
        WindowHarness ui;
        ui.window.show();
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(prepare(ui, folder, kBerlinInJuly, QStringLiteral("+08:00")));
        const QRect statusPlace = ui.labStatus->geometry();
        const QList<Control> before = otherControls(ui);
        QVERIFY(convert(ui, folder));

        const QString whole = QStringLiteral(
            "轉換完成!!!；軌跡位於 Europe/Berlin（當時 UTC+02:00），與所選時區 +08:00 "
            "不同，時間可能差 6 小時");
        QCOMPARE(ui.status(), whole);
        // Longer than the label: shortened in its middle, keeping the completion and the hours.
        QCOMPARE(ui.labStatus->toolTip(), whole);
        QVERIFY(ui.labStatus->text() != whole);
        QVERIFY(ui.labStatus->text().startsWith(kFinished + QStringLiteral("；軌跡位於")));
        QVERIFY(ui.labStatus->text().endsWith(QStringLiteral("6 小時")));
        QVERIFY(ui.labStatus->fontMetrics().horizontalAdvance(ui.labStatus->text()) <=
                ui.labStatus->contentsRect().width());
        QCOMPARE(ui.labStatus->geometry(), statusPlace);
        QCOMPARE(ui.labStatus->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(otherControls(ui), before);
    }

    void aLabelThatAgreesLeavesTheCompletionAsItWas() {
        WindowHarness ui;
        ui.window.show();
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // A warned run first: what it said goes with the next run.
        QVERIFY(prepare(ui, folder, kBerlinInJuly, QStringLiteral("+08:00")));
        QVERIFY(convert(ui, folder));
        QVERIFY(ui.labStatus->toolTip().contains(QStringLiteral("Europe/Berlin")));
        QVERIFY(prepare(ui, folder, kBerlinInJuly, QStringLiteral("+02:00")));
        const QRect statusPlace = ui.labStatus->geometry();
        const QList<Control> before = otherControls(ui);
        QVERIFY(convert(ui, folder));

        QCOMPARE(ui.labStatus->text(), kFinished);
        QCOMPARE(ui.labStatus->toolTip(), QString());
        QCOMPARE(ui.labStatus->geometry(), statusPlace);
        QCOMPARE(ui.labStatus->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(otherControls(ui), before);
    }
};

QTEST_MAIN(ZoneNoticeTest)
#include "zone_notice_test.moc"
