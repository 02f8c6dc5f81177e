// Choosing the two paths: the proposed name, the dialogs' titles and filters, cancel, the
// overwrite question, and files handed to the window: its command line and drops.

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "tests/support/test_data.h"
#include "tests/ui/during_run.h"
#include "tests/ui/window_harness.h"
#include "ui/file_selection.h"
#include "ui/localization.h"

using qxgpx::Exist;
using qxgpx::FileChoiceMode;
using qxgpx::fName;
using qxgpx::testing::DuringRun;
using qxgpx::testing::WindowHarness;
using qxgpx::testing::workedExampleGpx;
using qxgpx::testing::workedExampleLog;
using qxgpx::testing::writeBytes;

namespace {

const QString kSourceFilter = QStringLiteral("Trelvix CSV檔(*.CSV)|*.CSV;*.csv|所有檔案(*.*)|*.*");
const QString kTargetFilter = QStringLiteral("GPS標準交換檔(*.GPX)|*.GPX;*.gpx");

// Drops local files on the window at a point inside the given control.
void dropFiles(QWidget& window, QWidget* on, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls.push_back(QUrl::fromLocalFile(path));
    data.setUrls(urls);
    const QPointF at = on->mapTo(&window, on->rect().center());
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
}

void dropFile(QWidget& window, QWidget* on, const QString& path) { dropFiles(window, on, {path}); }

}  // namespace

class FileSelectionTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { qxgpx::installMingFontFallback(); }

    void fileNameWithoutFolderAndLastExtension_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("windows path, two dots")
            << QStringLiteral("C:\\gps\\log.0128.csv") << QStringLiteral("log.0128");
        QTest::newRow("no dot") << QStringLiteral("C:\\gps\\track") << QStringLiteral("track");
        QTest::newRow("only a leading dot") << QStringLiteral(".csv") << QString();
        QTest::newRow("slash path with dotted folder")
            << QStringLiteral("/home/me/gps.logs/track") << QStringLiteral("track");
        QTest::newRow("slash path") << QStringLiteral("/home/me/log.CSV") << QStringLiteral("log");
        QTest::newRow("mixed separators")
            << QStringLiteral("C:/gps\\day.1/log.csv") << QStringLiteral("log");
        QTest::newRow("bare name") << QStringLiteral("log.csv") << QStringLiteral("log");
        QTest::newRow("ends in a separator") << QStringLiteral("C:\\gps\\") << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void fileNameWithoutFolderAndLastExtension() {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(fName(path), name);
    }

    void existIsTrueForEveryFileThatIsNoFolder() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString plain = folder.filePath(QStringLiteral("track.gpx"));
        const QString hidden = folder.filePath(QStringLiteral(".hidden.gpx"));
        QVERIFY(writeBytes(plain, "x"));
        QVERIFY(writeBytes(hidden, "x"));
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub.gpx")));
        QVERIFY(Exist(plain));
        QVERIFY(Exist(hidden));
        QVERIFY(!Exist(folder.filePath(QStringLiteral("sub.gpx"))));
        QVERIFY(!Exist(folder.filePath(QStringLiteral("missing.gpx"))));
        QVERIFY(!Exist(folder.filePath(QStringLiteral("missing/track.gpx"))));
        QVERIFY(!Exist(QString()));
        QVERIFY(QFile::setPermissions(plain, QFileDevice::Permissions()));
        QVERIFY(Exist(plain));
    }

    void sourceDialogStartsEmptyAndFillsTheBox() {
        WindowHarness ui;
        ui.chooser.answers.push_back("/data/gps/log.0128.csv");
        QTest::mouseClick(ui.cmdBrowseSource, Qt::LeftButton);
        QCOMPARE(ui.chooser.shown.size(), std::size_t(1));
        const auto& shown = ui.chooser.shown.front();
        QVERIFY(shown.mode == FileChoiceMode::Open);
        QCOMPARE(QString::fromStdString(shown.state.title), QStringLiteral("開啟資料來源"));
        QCOMPARE(QString::fromStdString(shown.state.filter), kSourceFilter);
        QVERIFY(shown.state.fileName.empty());
        QCOMPARE(ui.txtSource->text(), QStringLiteral("/data/gps/log.0128.csv"));
        QVERIFY(ui.question.asked.empty());
    }

    void targetDialogProposesTheSourceNameWithoutItsFolder_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("two dots") << QStringLiteral("C:\\gps\\log.0128.csv")
                                  << QStringLiteral("log.0128.gpx");
        QTest::newRow("no dot") << QStringLiteral("C:\\gps\\track") << QStringLiteral("track.gpx");
        QTest::newRow("only a dot") << QStringLiteral(".csv") << QStringLiteral(".gpx");
        QTest::newRow("dotted folder")
            << QStringLiteral("/home/me/gps.logs/track") << QStringLiteral("track.gpx");
    }

    void targetDialogProposesTheSourceNameWithoutItsFolder() {
        QFETCH(QString, source);
        QFETCH(QString, proposed);
        WindowHarness ui;
        QTest::keyClicks(ui.txtSource, source);
        ui.chooser.answers.push_back("/nowhere/chosen.gpx");
        QTest::mouseClick(ui.cmdBrowseTarget, Qt::LeftButton);
        QCOMPARE(ui.chooser.shown.size(), std::size_t(1));
        const auto& shown = ui.chooser.shown.front();
        QVERIFY(shown.mode == FileChoiceMode::Save);
        QCOMPARE(QString::fromStdString(shown.state.title), QStringLiteral("設定輸出檔案"));
        QCOMPARE(QString::fromStdString(shown.state.filter), kTargetFilter);
        QCOMPARE(QString::fromStdString(shown.state.fileName), proposed);
        QCOMPARE(ui.txtTarget->text(), QStringLiteral("/nowhere/chosen.gpx"));
        // A target that does not exist is taken without a question.
        QVERIFY(ui.question.asked.empty());
        QVERIFY(ui.cmdConvert->isEnabled());
    }

    void withAnEmptySourceTheTargetDialogKeepsItsLastName() {
        WindowHarness ui;
        ui.chooser.answers.push_back("/data/gps/first.csv");
        QTest::mouseClick(ui.cmdBrowseSource, Qt::LeftButton);
        QTest::keyClick(ui.txtSource, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(ui.txtSource, Qt::Key_Backspace);
        QVERIFY(ui.txtSource->text().isEmpty());

        ui.chooser.answers.push_back("/out/one.gpx");
        QTest::mouseClick(ui.cmdBrowseTarget, Qt::LeftButton);
        ui.chooser.answers.push_back(std::nullopt);
        QTest::mouseClick(ui.cmdBrowseTarget, Qt::LeftButton);

        QCOMPARE(ui.chooser.shown.size(), std::size_t(3));
        QCOMPARE(QString::fromStdString(ui.chooser.shown[1].state.fileName),
                 QStringLiteral("/data/gps/first.csv"));
        QCOMPARE(QString::fromStdString(ui.chooser.shown[2].state.fileName),
                 QStringLiteral("/out/one.gpx"));
    }

    void cancelEmptiesTheBoxAndDisablesConvert_data() {
        QTest::addColumn<int>("button");
        QTest::newRow("source") << 0;
        QTest::newRow("target") << 1;
    }

    void cancelEmptiesTheBoxAndDisablesConvert() {
        QFETCH(int, button);
        WindowHarness ui;
        QTest::keyClicks(ui.txtSource, QStringLiteral("in.csv"));
        QTest::keyClicks(ui.txtTarget, QStringLiteral("out.gpx"));
        QVERIFY(ui.cmdConvert->isEnabled());
        ui.chooser.answers.push_back(std::nullopt);
        QTest::mouseClick(button == 0 ? ui.cmdBrowseSource : ui.cmdBrowseTarget, Qt::LeftButton);
        QCOMPARE(ui.chooser.shown.size(), std::size_t(1));
        QLineEdit* emptied = button == 0 ? ui.txtSource : ui.txtTarget;
        QLineEdit* kept = button == 0 ? ui.txtTarget : ui.txtSource;
        QVERIFY(emptied->text().isEmpty());
        QVERIFY(!kept->text().isEmpty());
        QVERIFY(!ui.cmdConvert->isEnabled());
    }

    void anExistingTargetIsKeptOnlyAfterYes_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes keeps the path") << true;
        QTest::newRow("no empties the box") << false;
    }

    void anExistingTargetIsKeptOnlyAfterYes() {
        QFETCH(bool, answer);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString existing = folder.filePath(QStringLiteral("track.gpx"));
        QVERIFY(writeBytes(existing, "old"));
        WindowHarness ui;
        QTest::keyClicks(ui.txtSource, QStringLiteral("in.csv"));
        ui.chooser.answers.push_back(existing.toStdString());
        ui.question.answers.push_back(answer);
        QTest::mouseClick(ui.cmdBrowseTarget, Qt::LeftButton);

        QCOMPARE(ui.question.asked.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(ui.question.asked.front().title),
                 QStringLiteral("檔案已存在"));
        QCOMPARE(QString::fromStdString(ui.question.asked.front().text),
                 QStringLiteral("是否要覆蓋此檔?"));
        QCOMPARE(ui.txtTarget->text(), answer ? existing : QString());
        QCOMPARE(ui.cmdConvert->isEnabled(), answer);
        QCOMPARE(qxgpx::testing::readBytes(existing), QByteArray("old"));
    }

    void aHiddenExistingTargetIsAskedAboutToo() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString hidden = folder.filePath(QStringLiteral(".track.gpx"));
        QVERIFY(writeBytes(hidden, "old"));
        WindowHarness ui;
        ui.chooser.answers.push_back(hidden.toStdString());
        QTest::mouseClick(ui.cmdBrowseTarget, Qt::LeftButton);
        QCOMPARE(ui.question.asked.size(), std::size_t(1));
        QVERIFY(ui.txtTarget->text().isEmpty());
    }

    void aFileTheProgramIsStartedWithIsTheSourceWithTheTargetBesideIt() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString log = folder.filePath(QStringLiteral("我的 旅行.csv"));
        QVERIFY(writeBytes(log, QByteArray::fromStdString(workedExampleLog())));
        WindowHarness ui;
        ui.window.openFiles({log});
        QCOMPARE(ui.txtSource->text(), QDir::toNativeSeparators(log));
        const QString target = folder.filePath(QStringLiteral("我的 旅行.gpx"));
        QCOMPARE(ui.txtTarget->text(), QDir::toNativeSeparators(target));
        QVERIFY(ui.cmdConvert->isEnabled());
        QVERIFY(ui.status().isEmpty());
        // Nothing is converted until Convert is pressed.
        QVERIFY(!QFile::exists(target));
        QTest::mouseClick(ui.cmdConvert, Qt::LeftButton);
        QCOMPARE(ui.status(), QStringLiteral("轉換完成!!!"));
        QCOMPARE(qxgpx::testing::readBytes(target), QByteArray::fromStdString(workedExampleGpx()));
    }

    void aFileArgumentThatCannotBeOpenedIsToldInTheStatus() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString missing = folder.filePath(QStringLiteral("缺少.csv"));
        WindowHarness ui;
        ui.window.openFiles({missing});
        QCOMPARE(ui.status(), QStringLiteral("找不到來源檔「%1」").arg(missing));
        QVERIFY(ui.txtSource->text().isEmpty());
        QVERIFY(ui.txtTarget->text().isEmpty());
        QVERIFY(!ui.cmdConvert->isEnabled());
    }

    void aFileDroppedOnTheWindowIsTheSourceWithTheTargetBesideIt() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString log = folder.filePath(QStringLiteral("log.csv"));
        const QString other = folder.filePath(QStringLiteral("航跡.csv"));
        QVERIFY(writeBytes(log, "x"));
        QVERIFY(writeBytes(other, "x"));
        WindowHarness ui;
        dropFile(ui.window, ui.control<QWidget>("Label2"), log);
        QCOMPARE(ui.txtSource->text(), QDir::toNativeSeparators(log));
        QCOMPARE(ui.txtTarget->text(),
                 QDir::toNativeSeparators(folder.filePath(QStringLiteral("log.gpx"))));
        QVERIFY(ui.cmdConvert->isEnabled());
        dropFile(ui.window, ui.txtSource, other);
        QCOMPARE(ui.txtSource->text(), QDir::toNativeSeparators(other));
        QCOMPARE(ui.txtTarget->text(),
                 QDir::toNativeSeparators(folder.filePath(QStringLiteral("航跡.gpx"))));
        QVERIFY(ui.question.asked.empty());
    }

    void ofSeveralFilesDroppedTheFirstIsTakenAndTheRestTold() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QStringList logs;
        for (const char* name : {"一.csv", "二.csv", "三.csv"}) {
            logs.push_back(folder.filePath(QString::fromUtf8(name)));
            QVERIFY(writeBytes(logs.back(), "x"));
        }
        WindowHarness ui;
        dropFiles(ui.window, ui.labStatus, logs);
        QCOMPARE(ui.txtSource->text(), QDir::toNativeSeparators(logs.front()));
        QCOMPARE(ui.txtTarget->text(),
                 QDir::toNativeSeparators(folder.filePath(QStringLiteral("一.gpx"))));
        QCOMPARE(ui.status(),
                 QStringLiteral("一次轉換一個檔案：已開啟「一.csv」，其餘 2 個未開啟"));
    }

    void aDropDuringARunIsRefused() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString log = folder.filePath(QStringLiteral("測試.csv"));
        const QString other = folder.filePath(QStringLiteral("另一個.csv"));
        QVERIFY(writeBytes(log, QByteArray::fromStdString(workedExampleLog())));
        QVERIFY(writeBytes(other, "x"));
        WindowHarness ui;
        ui.window.openFiles({log});
        const QString target = ui.txtTarget->text();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(other)});
        bool enterAccepted = true;
        {
            DuringRun drop(ui.window, [&] {
                const QPoint at = ui.labStatus->geometry().center();
                QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                enter.ignore();
                QApplication::sendEvent(&ui.window, &enter);
                enterAccepted = enter.isAccepted();
                QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(&ui.window, &dropped);
            });
            QTest::mouseClick(ui.cmdConvert, Qt::LeftButton);
            QVERIFY(drop.calls() >= 1);
        }
        QVERIFY(!enterAccepted);
        QCOMPARE(ui.status(), QStringLiteral("轉換完成!!!"));
        QCOMPARE(ui.txtSource->text(), QDir::toNativeSeparators(log));
        QCOMPARE(ui.txtTarget->text(), target);
        QCOMPARE(qxgpx::testing::readBytes(target), QByteArray::fromStdString(workedExampleGpx()));
    }

    void aFileDroppedOnTheTargetBoxAsksWhenItExists_data() {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("kept");
        QTest::newRow("new file") << false << false << true;
        QTest::newRow("existing, yes") << true << true << true;
        QTest::newRow("existing, no") << true << false << false;
    }

    void aFileDroppedOnTheTargetBoxAsksWhenItExists() {
        QFETCH(bool, exists);
        QFETCH(bool, answer);
        QFETCH(bool, kept);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString target = folder.filePath(QStringLiteral("track.gpx"));
        if (exists) QVERIFY(writeBytes(target, "old"));
        WindowHarness ui;
        ui.question.answers.push_back(answer);
        dropFile(ui.window, ui.txtTarget, target);
        QCOMPARE(ui.question.asked.size(), std::size_t(exists ? 1 : 0));
        QCOMPARE(ui.txtTarget->text(), kept ? QDir::toNativeSeparators(target) : QString());
        QVERIFY(ui.txtSource->text().isEmpty());
    }

    void aDroppedFolderIsRefused() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        WindowHarness ui;
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(folder.path())});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        enter.ignore();
        QApplication::sendEvent(&ui.window, &enter);
        QVERIFY(!enter.isAccepted());
    }
};

QTEST_MAIN(FileSelectionTest)
#include "file_selection_test.moc"
