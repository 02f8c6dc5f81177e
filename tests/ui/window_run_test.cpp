// Conversions started from the window: what it shows while a run goes and after, what it
// writes, its failures, and Exit in the middle of a run.

#include <optional>

#include <QDateTime>
#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/test_data.h"
#include "tests/ui/during_run.h"
#include "tests/ui/fed_source.h"
#include "tests/ui/in_the_flush.h"
#include "tests/ui/window_harness.h"
#include "ui/localization.h"

using qxgpx::testing::DuringRun;
using qxgpx::testing::FedSource;
using qxgpx::testing::InTheFlush;
using qxgpx::testing::readBytes;
using qxgpx::testing::retype;
using qxgpx::testing::WindowHarness;
using qxgpx::testing::writeBytes;

namespace {

// Two tracks: the third row is slow and dropped, the fourth comes after a pause.
const QByteArray kLog = QByteArray::fromStdString(qxgpx::testing::workedExampleLog());
const QByteArray kGpx = QByteArray::fromStdString(qxgpx::testing::workedExampleGpx());

struct Seen {
    QString status;
    QString point;
    bool convertEnabled;
};

// A folder with the log in it, and the window's boxes typed in.
struct RunSetup {
    QTemporaryDir folder;
    QString source = folder.filePath(QStringLiteral("log.csv"));
    QString target = folder.filePath(QStringLiteral("track.gpx"));

    bool prepare(WindowHarness& ui, const QByteArray& log = kLog) {
        return folder.isValid() && writeBytes(source, log) && typePaths(ui);
    }

    // Types the two paths into the window, whatever the source is.
    bool typePaths(WindowHarness& ui) {
        QTest::keyClicks(ui.txtSource, source);
        QTest::keyClicks(ui.txtTarget, target);
        return ui.cmdConvert->isEnabled();
    }

    QStringList files() const {
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
};

int count(const QByteArray& text, const char* part) { return int(text.count(part)); }

// The first point of a stop, written.
const QByteArray kStopStart = "2008-01-28 07:00:00,121.5000,,25.0000,,12.0,35.0\r\n";

// `rows` rows at a standstill, a second apart from `first` seconds after the stop's start,
// that the filter drops.
QByteArray stoppedRows(int first, int rows) {
    QByteArray log;
    QDateTime time = QDateTime(QDate(2008, 1, 28), QTime(7, 0), Qt::UTC).addSecs(first);
    for (int row = 0; row < rows; ++row) {
        log += time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1() +
               ",121.5000,,25.0000,,12.0,0.0\r\n";
        time = time.addSecs(1);
    }
    return log;
}

// The `index`th piece of a stretch that writes no point: rows of a stop, or lines that are
// no rows at all.
QByteArray stretchPiece(bool stopped, int index) {
    constexpr int kRows = 64;
    if (stopped) return stoppedRows(1 + index * kRows, kRows);
    return QByteArray("no point here, only a line of the log that is passed over\r\n")
        .repeated(kRows);
}

}  // namespace

class WindowRunTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        qxgpx::installMingFontFallback();
        QLocale::setDefault(QLocale::c());
    }

    void runShowsEachTrackAndItsPointsThenTheCompletion() {
        WindowHarness ui;
        RunSetup run;
        QVERIFY(run.prepare(ui));
        std::vector<Seen> seen;
        DuringRun watch(ui.window, [&] {
            seen.push_back({ui.labStatus->text(), ui.labPoint->text(), ui.cmdConvert->isEnabled()});
            // Makes the clock due at the end of the file's read.
            if (seen.size() == 1) QTest::qSleep(35);
        });
        QTest::mouseClick(ui.cmdConvert, Qt::LeftButton);

        QCOMPARE(readBytes(run.target), kGpx);
        QCOMPARE(ui.labStatus->text(), QStringLiteral("轉換完成!!!"));
        QCOMPARE(ui.labStatus->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QVERIFY(ui.labPoint->text().isEmpty());
        QVERIFY(ui.cmdConvert->isEnabled());

        // Events are handled at the run's first point, then on the 30 ms clock, here at the
        // end of the read, and once more when the file is written out, which shows nothing new.
        QCOMPARE(seen.size(), std::size_t(3));
        QCOMPARE(seen[0].status, QStringLiteral("正在產生航段:ZUVLOG_2008012801"));
        QCOMPARE(seen[0].point, QStringLiteral("1 航點"));
        QCOMPARE(seen[1].status, QStringLiteral("正在產生航段:ZUVLOG_2008012802"));
        QCOMPARE(seen[1].point, QStringLiteral("1 航點"));
        QCOMPARE(seen[2].status, seen[1].status);
        QCOMPARE(seen[2].point, seen[1].point);
        for (const Seen& moment : seen) QVERIFY(!moment.convertEnabled);
    }

    // With tracks shorter than the clock, each track start once restarted it and only
    // "1 航點" was ever shown.
    void pointCounterShowsTheCurrentCountOnAClockThatTracksDoNotReset() {
        WindowHarness ui;
        RunSetup run;
        QVERIFY(run.prepare(ui, QByteArray::fromStdString(qxgpx::testing::shortTracks(60, 50))));
        std::vector<Seen> seen;
        DuringRun watch(ui.window, [&] {
            seen.push_back({ui.labStatus->text(), ui.labPoint->text(), ui.cmdConvert->isEnabled()});
            // Makes the clock due at its next reading.
            QTest::qSleep(35);
        });
        QTest::mouseClick(ui.cmdConvert, Qt::LeftButton);

        QCOMPARE(ui.labStatus->text(), QStringLiteral("轉換完成!!!"));
        QVERIFY2(seen.size() >= 20, qPrintable(QString::number(seen.size())));
        QCOMPARE(seen.front().point, QStringLiteral("1 航點"));
        QSet<QString> tracks;
        std::size_t ones = 0;
        for (const Seen& moment : seen) {
            QVERIFY2(moment.point.endsWith(QStringLiteral(" 航點")), qPrintable(moment.point));
            const int count = moment.point.chopped(3).toInt();
            QVERIFY2(count >= 1 && count <= 50, qPrintable(moment.point));
            if (count == 1) ++ones;
            QVERIFY(moment.status.startsWith(QStringLiteral("正在產生航段:ZUVLOG_2008")));
            tracks.insert(moment.status);
        }
        // The clock meets a track's first point about once in fifty readings.
        QVERIFY2(ones <= seen.size() / 10, qPrintable(QString::number(ones)));
        QVERIFY(tracks.size() >= 10);
    }

    // Lines that write no point, and a long stop with the filter on, once left the window
    // dead until the end of the file. The run is held in such a stretch by its source, a FIFO
    // fed a piece at a time: once the clock is due, the window must handle events at the next
    // read, with no more of the source than one piece, and Exit then must end the run at once,
    // its source still open. The 30 ms of the clock keep it within 200 ms of a press.
    void exitEndsARunOnTheClockInAStretchThatWritesNoPoints_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("no point in the file") << QByteArray() << false;
        QTest::newRow("one long stop") << kStopStart << true;
    }

    void exitEndsARunOnTheClockInAStretchThatWritesNoPoints() {
        QFETCH(QByteArray, head);
        QFETCH(bool, stopped);
        WindowHarness ui;
        RunSetup run;
        QVERIFY(run.folder.isValid());
        QVERIFY(writeBytes(run.target, "previous contents"));
        FedSource source(run.source);
        QVERIFY(source.isValid());
        QVERIFY(run.typePaths(ui));
        QVERIFY(ui.showActive());
        int pieces = 0;
        QVERIFY(source.feed(head + stretchPiece(stopped, pieces++)));
        // The first handling comes at the first point or read, the second only from the clock,
        // which the first makes due; the piece it feeds is the last.
        int handlings = 0;
        bool fed = false;
        DuringRun leave(ui.window, [&] {
            if (++handlings == 1) {
                QTest::qSleep(35);
                fed = source.feed(stretchPiece(stopped, pieces++));
            } else if (handlings == 2) {
                QTest::mouseClick(ui.cmdExit, Qt::LeftButton);
            }
        });
        QTest::mouseClick(ui.cmdConvert, Qt::LeftButton);

        QVERIFY(fed);
        QVERIFY2(!source.endedByGuard(),
                 "the window handled no events in the stretch: the run waited for more of it");
        QCOMPARE(handlings, 2);
        QVERIFY(!ui.window.isVisible());
        QVERIFY(!ui.window.isRunning());
        QCOMPARE(readBytes(run.target), QByteArray("previous contents"));
        QCOMPARE(run.files(),
                 (QStringList{QStringLiteral("log.csv"), QStringLiteral("track.gpx")}));
    }

    void accessKeyStartsTheRun() {
        WindowHarness ui;
        RunSetup run;
        QVERIFY(run.prepare(ui));
        QVERIFY(ui.showActive());
        QTest::keyClick(&ui.window, Qt::Key_C, Qt::AltModifier);
        QTRY_COMPARE(ui.labStatus->text(), QStringLiteral("轉換完成!!!"));
        QCOMPARE(readBytes(run.target), kGpx);
    }

    void runUsesTheSettingsShownInTheWindow() {
        WindowHarness ui;
        RunSetup run;
        QVERIFY(run.prepare(ui));
        retype(ui.txtStep, QStringLiteral("1"));
        ui.cmbZone->setCurrentIndex(ui.cmbZone->findText(QStringLiteral("-03:30")));
        QTest::mouseClick(ui.chkPass, Qt::LeftButton);
        QTest::mouseClick(ui.cmdConvert, Qt::LeftButton);

        const QByteArray gpx = readBytes(run.target);
        // The log is Taipei's: the label it was read in is told as wrong.
        QCOMPARE(ui.status(), QStringLiteral("轉換完成!!!；軌跡位於 Asia/Taipei（當時 UTC+08:00），"
                                             "與所選時區 -03:30 不同，時間可能差 11 小時 30 分"));
        QCOMPARE(count(gpx, "<trkpt "), 4);
        for (const char* name :
             {"ZUVLOG_2008012801", "ZUVLOG_2008012802", "ZUVLOG_2008012803", "ZUVLOG_2008012804"}) {
            QVERIFY2(gpx.contains(name), name);
        }
        QVERIFY(gpx.contains("<time>2008-01-28T10:30:00Z</time>"));
        QVERIFY(gpx.contains("<time>2008-01-28T13:00:00Z</time>"));
    }

    // Turning the filter off at the first point lets the slow rows after it through.
    void settingsChangedDuringARunApplyFromTheNextRow() {
        WindowHarness ui;
        RunSetup run;
        QVERIFY(run.prepare(ui));
        DuringRun untick(ui.window, [&] {
            if (ui.chkPass->isChecked()) QTest::mouseClick(ui.chkPass, Qt::LeftButton);
        });
        QTest::mouseClick(ui.cmdConvert, Qt::LeftButton);
        QVERIFY(!ui.chkPass->isChecked());
        QCOMPARE(count(readBytes(run.target), "<trkpt "), 4);
    }

    void editingThePathsDuringARunNeverEnablesConvert_data() {
        QTest::addColumn<QString>("sourceAfter");
        QTest::addColumn<bool>("enabledAfter");
        QTest::newRow("retyped") << QStringLiteral("other.csv") << true;
        QTest::newRow("left empty") << QString() << false;
    }

    void editingThePathsDuringARunNeverEnablesConvert() {
        QFETCH(QString, sourceAfter);
        QFETCH(bool, enabledAfter);
        WindowHarness ui;
        RunSetup run;
        QVERIFY(run.prepare(ui));
        std::vector<bool> enabled;
        DuringRun edit(ui.window, [&] {
            if (ui.txtSource->text() != run.source) return;
            retype(ui.txtSource, QString());
            enabled.push_back(ui.cmdConvert->isEnabled());
            retype(ui.txtSource, sourceAfter.isEmpty() ? QStringLiteral("x") : sourceAfter);
            enabled.push_back(ui.cmdConvert->isEnabled());
            retype(ui.txtTarget, QString());
            retype(ui.txtTarget, QStringLiteral("other.gpx"));
            enabled.push_back(ui.cmdConvert->isEnabled());
            if (sourceAfter.isEmpty()) retype(ui.txtSource, QString());
        });
        QTest::mouseClick(ui.cmdConvert, Qt::LeftButton);

        QCOMPARE(enabled, (std::vector<bool>{false, false, false}));
        QCOMPARE(ui.labStatus->text(), QStringLiteral("轉換完成!!!"));
        QCOMPARE(ui.cmdConvert->isEnabled(), enabledAfter);
        // The paths were read once, at the press.
        QCOMPARE(readBytes(run.target), kGpx);
    }

    void failureShowsTheReason_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QString>("maximum");
        QTest::addColumn<QString>("reason");
        // In the paths, {dir} stands for the test's folder.
        const QString log = QStringLiteral("{dir}/log.csv");
        const QString gpx = QStringLiteral("{dir}/track.gpx");
        QTest::newRow("missing source") << QStringLiteral("{dir}/missing.csv") << gpx << "2"
                                        << "80" << QStringLiteral("找不到來源檔「{source}」");
        QTest::newRow("source is a folder") << QStringLiteral("{dir}/logs") << gpx << "2"
                                            << "80" << QStringLiteral("來源檔「{source}」不是檔案");
        QTest::newRow("target is a folder") << log << QStringLiteral("{dir}/out") << "2"
                                            << "80" << QStringLiteral("目的檔「{target}」是資料夾");
        QTest::newRow("target is the source")
            << log << log << "2"
            << "80" << QStringLiteral("來源檔與目的檔是同一個檔案「{target}」");
        QTest::newRow("target folder missing")
            << log << QStringLiteral("{dir}/none/track.gpx") << "2"
            << "80" << QStringLiteral("無法建立目的檔「{target}」：找不到資料夾");
        // The system's reason, not a guess: the device is full.
        QTest::newRow("disk full")
            << log << QStringLiteral("/dev/full") << "2"
            << "80" << QStringLiteral("寫入目的檔「{target}」時發生錯誤：磁碟已滿");
        // Nothing to convert is no success: no file, and the reason in place of 轉換完成!!!.
        QTest::newRow("source is no log")
            << QStringLiteral("{dir}/notes.txt") << gpx << "2"
            << "80"
            << QStringLiteral("來源檔「{source}」不是 QX-318K 的軌跡記錄(沒有任何一行是航點資料)");
        QTest::newRow("maximum no number") << log << gpx << "2"
                                           << "fast" << QStringLiteral("最高速度「fast」不是數字");
        QTest::newRow("minimum no number") << log << gpx << "2,5"
                                           << "80" << QStringLiteral("最低速度「2,5」不是數字");
    }

    void failureShowsTheReason() {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, minimum);
        QFETCH(QString, maximum);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(writeBytes(folder.filePath(QStringLiteral("log.csv")), kLog));
        QVERIFY(writeBytes(folder.filePath(QStringLiteral("notes.txt")), "時間,地點\n今天\n"));
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("logs")));
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("out")));
        source.replace(QStringLiteral("{dir}"), folder.path());
        target.replace(QStringLiteral("{dir}"), folder.path());
        const QStringList before = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden);

        WindowHarness ui;
        QTest::keyClicks(ui.txtSource, source);
        QTest::keyClicks(ui.txtTarget, target);
        retype(ui.txtMin, minimum);
        retype(ui.txtMax, maximum);
        QTest::mouseClick(ui.cmdConvert, Qt::LeftButton);

        reason.replace(QStringLiteral("{source}"), source)
            .replace(QStringLiteral("{target}"), target);
        QCOMPARE(ui.status(), reason);
        QVERIFY(ui.labPoint->text().isEmpty());
        QVERIFY(ui.cmdConvert->isEnabled());
        // Nothing was written, no temporary file left behind.
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden), before);
    }

    void longReasonIsShortenedToFitAndKeptWholeInTheToolTip() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString source =
            folder.filePath(QStringLiteral("a-very-long-folder-name-for-gps-logs/"
                                           "and-a-long-file-name.csv"));
        WindowHarness ui;
        QTest::keyClicks(ui.txtSource, source);
        QTest::keyClicks(ui.txtTarget, folder.filePath(QStringLiteral("t.gpx")));
        QTest::mouseClick(ui.cmdConvert, Qt::LeftButton);

        const QString reason = QStringLiteral("找不到來源檔「%1」").arg(source);
        QCOMPARE(ui.labStatus->toolTip(), reason);
        QVERIFY(ui.labStatus->text() != reason);
        QVERIFY(ui.labStatus->text().startsWith(QStringLiteral("找不到來源檔「")));
        QVERIFY(ui.labStatus->text().endsWith(QStringLiteral(".csv」")));
        QVERIFY(ui.labStatus->fontMetrics().horizontalAdvance(ui.labStatus->text()) <=
                ui.labStatus->width());
    }

    void anExistingTargetIsOverwrittenByTheRun() {
        WindowHarness ui;
        RunSetup run;
        QVERIFY(writeBytes(run.target, "previous contents"));
        QVERIFY(run.prepare(ui));
        QTest::mouseClick(ui.cmdConvert, Qt::LeftButton);
        QCOMPARE(readBytes(run.target), kGpx);
        QCOMPARE(run.files(),
                 (QStringList{QStringLiteral("log.csv"), QStringLiteral("track.gpx")}));
    }

    // Left at the run's first point, or while its file is flushed to disk before it would
    // replace the target: the window is held there by the call gate, and what is done
    // meanwhile is handled as it flushes.
    void leavingDuringARunKeepsThePreviousTarget_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("inTheFlush");
        for (const auto& [name, how] :
             {std::pair{"Exit clicked", "click"}, std::pair{"Alt+X", "key"},
              std::pair{"window closed", "close"}}) {
            QTest::addRow("%s at the first point", name) << QString::fromLatin1(how) << false;
            QTest::addRow("%s in the flush to disk", name) << QString::fromLatin1(how) << true;
        }
    }

    void leavingDuringARunKeepsThePreviousTarget() {
        QFETCH(QString, how);
        QFETCH(bool, inTheFlush);
        WindowHarness ui;
        RunSetup run;
        QVERIFY(writeBytes(run.target, "previous contents"));
        QVERIFY(run.prepare(ui));
        QVERIFY(ui.showActive());
        const auto leave = [&] {
            if (how == u"click") {
                QTest::mouseClick(ui.cmdExit, Qt::LeftButton);
            } else if (how == u"key") {
                QTest::keyClick(&ui.window, Qt::Key_X, Qt::AltModifier);
            } else {
                ui.window.close();
            }
        };
        QTemporaryDir marks;
        QVERIFY(marks.isValid());
        std::optional<DuringRun> atFirstPoint;
        std::optional<InTheFlush> flush;
        if (inTheFlush) {
            flush.emplace(marks.path(), ui.window, leave);
        } else {
            atFirstPoint.emplace(ui.window, leave);
        }
        QTest::mouseClick(ui.cmdConvert, Qt::LeftButton);

        if (inTheFlush) {
            QVERIFY2(flush->reached(), "the run's flush to disk was never held");
        } else {
            // Stopped at the first point: the second track was never reached.
            QCOMPARE(atFirstPoint->calls(), 1);
        }
        QVERIFY(!ui.window.isVisible());
        QVERIFY(!ui.window.isRunning());
        QVERIFY(ui.labStatus->text() != QStringLiteral("轉換完成!!!"));
        QCOMPARE(readBytes(run.target), QByteArray("previous contents"));
        QCOMPARE(run.files(),
                 (QStringList{QStringLiteral("log.csv"), QStringLiteral("track.gpx")}));
    }
};

QTEST_MAIN(WindowRunTest)
#include "window_run_test.moc"
