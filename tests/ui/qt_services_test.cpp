// The window's services in Qt: Qt's own file dialog and message box as the window sets them
// up, and the desktop's browser, each in UTF-8 as the rules use them.

#include <functional>
#include <optional>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "tests/ui/window_harness.h"
#include "ui/localization.h"
#include "ui/qt_services.h"

using qxgpx::FileChoiceMode;
using qxgpx::FileChoiceState;
using qxgpx::testing::writeBytes;

namespace {

// Calls `act` with the modal dialog of that type once it shows, as long as `context` lives.
// A dialog that `act` leaves open, after a failed check say, is cancelled.
template <typename Dialog>
void whenShown(QObject* context, std::function<void(Dialog*)> act, int triesLeft = 100) {
    // The service call that opens the dialog does not return until it closes, so this look is
    // queued beforehand and runs from the dialog's own event loop. `act` is copied into each shot,
    // since this function has long returned when the timer fires.
    QTimer::singleShot(10, context, [context, act, triesLeft] {
        // The cast gives null both when no modal widget is up and when it is of another type, so a
        // message box on top makes a wait for a file dialog go on.
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            // `act` may close the dialog or run nested event loops, so the pointer is guarded: it
            // turns null if the dialog is destroyed meanwhile.
            const QPointer<Dialog> shown(dialog);
            act(dialog);
            // A failed QVERIFY inside `act` returns from the lambda alone. Without this reject the
            // modal loop would go on and the test would hang.
            if (shown && shown->isVisible()) shown->reject();
        } else if (triesLeft > 0) {
            // With the default of 100 this makes 101 looks, 10 ms apart, so about a second. Then
            // it stops silently, and the tests notice by the values that `act` never filled in.
            whenShown<Dialog>(context, act, triesLeft - 1);
        }
    });
}

// Presses the dialog's Open or Save button.
void acceptDialog(QFileDialog* dialog) {
    // The button box is found by the object name Qt gives it inside its own widget dialog; a
    // native dialog of the platform has no such child.
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    // A failure here returns from this helper only: the test is marked failed, but the caller's
    // lambda goes on.
    QVERIFY(buttons);
    QAbstractButton* accept =
        buttons->button(dialog->acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                        : QDialogButtonBox::Save);
    QVERIFY(accept);
    // The click is handled before it returns, so whatever accepting the dialog brings up runs
    // inside this call.
    accept->click();
}

// Counts the rows the view's model holds under the folder shown, so files the name filter hides
// are left out. A missing list view gives -1, which cannot be mistaken for an empty folder's 0.
int visibleRows(QFileDialog* dialog) {
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    return view ? view->model()->rowCount(view->rootIndex()) : -1;
}

// Descriptions and patterns alternate between the bars, and semicolons part the patterns. Both
// cases of the extension are listed because file names may differ in case alone.
const QString kSourceFilter = QStringLiteral("Trelvix CSV檔(*.CSV)|*.CSV;*.csv|所有檔案(*.*)|*.*");

// The state of a dialog opened on a folder, with no name proposed.
FileChoiceState inFolder(const char* title, const QString& filter, const QString& folder) {
    // The fields go by position: title, filter, proposed name, folder.
    return FileChoiceState{title, filter.toStdString(), std::string(), folder.toStdString()};
}

}  // namespace

// Qt Test runs the private slots in the order declared, and a slot with a `_data` partner once for
// each row of it. Tests that meet a dialog call whenShown before the service, because the service
// blocks until the dialog is closed.
class QtServicesTest : public QObject {
    Q_OBJECT

  private slots:
    // Nearly every text compared below is Chinese. If this fails, Qt Test skips the test functions
    // altogether.
    void initTestCase() { QVERIFY(qxgpx::useTraditionalChinese()); }

    void pipeFiltersBecomeQtNameFilters() {
        // Each pair becomes the description followed by its patterns in brackets, parted by
        // spaces. The pattern *.* must turn into *, as Qt would otherwise want a dot in the name
        // and hide a file such as README.
        QCOMPARE(qxgpx::qtNameFilters(kSourceFilter),
                 (QStringList{QStringLiteral("Trelvix CSV檔(*.CSV) (*.CSV *.csv)"),
                              QStringLiteral("所有檔案(*.*) (*)")}));
        QCOMPARE(qxgpx::qtNameFilters(QStringLiteral("GPS標準交換檔(*.GPX)|*.GPX")),
                 QStringList{QStringLiteral("GPS標準交換檔(*.GPX) (*.GPX)")});
        // No filter gives an empty list, not a list with one empty entry.
        QVERIFY(qxgpx::qtNameFilters(QString()).isEmpty());
    }

    void openDialogShowsTheDescriptionsAndFindsLowerCaseNames() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // One name for each pattern and one that only the all-files filter lets through: 2 rows
        // under the first filter, 3 under the second.
        for (const char* name : {"LOG.CSV", "day.csv", "notes.txt"}) {
            QVERIFY(writeBytes(folder.filePath(QString::fromLatin1(name)), "x"));
        }
        // Not const, because choose writes the folder back into it, as the last check shows.
        FileChoiceState state = inFolder("開啟資料來源", kSourceFilter, folder.path());
        QString title;
        QStringList descriptions;
        int csvRows = -1;
        int allRows = -1;
        whenShown<QFileDialog>(this, [&](QFileDialog* dialog) {
            title = dialog->windowTitle();
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            // Without the combo box the list stays empty, and the comparison after the dialog
            // fails instead of a null pointer being used.
            for (int i = 0; types && i < types->count(); ++i) descriptions << types->itemText(i);
            // The file system model reads the folder in the background, so the count is retried
            // while events are handled.
            QTRY_COMPARE(visibleRows(dialog), 2);
            csvRows = visibleRows(dialog);
            dialog->selectNameFilter(dialog->nameFilters().last());

            QTRY_COMPARE(visibleRows(dialog), 3);
            // The counts are kept for checks after the dialog; they stay at -1 if the lambda ended
            // early or never ran.
            allRows = visibleRows(dialog);
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(QStringLiteral("day.csv"));
            acceptDialog(dialog);
        });
        qxgpx::QtServices services;
        const std::optional<std::string> chosen = services.choose(FileChoiceMode::Open, state);

        QCOMPARE(title, QStringLiteral("開啟資料來源"));
        QCOMPARE(descriptions, (QStringList{QStringLiteral("Trelvix CSV檔(*.CSV)"),
                                            QStringLiteral("所有檔案(*.*)")}));
        QCOMPARE(csvRows, 2);
        QCOMPARE(allRows, 3);
        QVERIFY(chosen.has_value());
        QCOMPARE(QString::fromStdString(*chosen),
                 QDir::toNativeSeparators(folder.filePath(QStringLiteral("day.csv"))));
        QCOMPARE(QString::fromStdString(state.folder), QDir(folder.path()).absolutePath());
    }

    void fileSizesReadAsInTheDialogs_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << qint64(0) << QStringLiteral("0 位元組");
        // The last size still told in bytes: one less than 1024, and written without a thousands
        // comma.
        QTest::newRow("below a kilobyte") << qint64(1023) << QStringLiteral("1023 位元組");
        // 1536 / 1024 = 1.5.
        QTest::newRow("kilobytes") << qint64(1536) << QStringLiteral("1.5 KB");
        // Units are powers of 1024: 123456789 / 1048576 = 117.74, shown with one decimal.
        QTest::newRow("megabytes") << qint64(123456789) << QStringLiteral("117.7 MB");
        // 3 × 2^50 bytes are 3072 × 2^40. Terabytes are the largest unit, so the number grows past
        // 1024 and gets its comma.
        QTest::newRow("beyond terabytes") << (qint64(3) << 50) << QStringLiteral("3,072.0 TB");
    }

    void fileSizesReadAsInTheDialogs() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(qxgpx::fileSizeText(bytes), text);
    }

    // The tests run under the C locale, whose dates, sizes and folder type are English.
    void dialogShowsSizesDatesAndFoldersInChinese() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(writeBytes(folder.filePath(QStringLiteral("day.csv")), QByteArray(1536, 'x')));
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("logs")));
        // An evening hour and one-digit month and minute show the 12-hour clock with its day half,
        // and which parts are padded: 19:05 reads 下午 7:05, January reads 1.
        const QDateTime modified(QDate(2008, 1, 28), QTime(19, 5));
        QFile day(folder.filePath(QStringLiteral("day.csv")));
        // setFileTime works only on an open file.
        QVERIFY(day.open(QIODevice::ReadWrite));
        QVERIFY(day.setFileTime(modified, QFileDevice::FileModificationTime));
        day.close();
        FileChoiceState state = inFolder("開啟資料來源", kSourceFilter, folder.path());
        QMap<QString, QStringList> rows;
        whenShown<QFileDialog>(this, [&](QFileDialog* dialog) {
            // Sizes, types and dates are columns of the detail tree; the list view shows names
            // alone.
            dialog->setViewMode(QFileDialog::Detail);
            auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            QVERIFY(view);
            QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 2);
            for (int row = 0; row < 2; ++row) {
                QStringList cells;
                for (int column = 0; column < 4; ++column) {
                    // The columns of Qt's file system model are name, size, type and date, in that
                    // order.
                    cells << view->model()
                                 ->index(row, column, view->rootIndex())
                                 .data(Qt::DisplayRole)
                                 .toString();
                }
                // Keyed by name, so the checks do not depend on how the dialog sorts folders and
                // files.
                rows.insert(cells.front(), cells);
            }
        });
        qxgpx::QtServices services;
        // The lambda leaves the dialog open, so whenShown cancels it and nothing is chosen.
        QVERIFY(!services.choose(FileChoiceMode::Open, state).has_value());

        QCOMPARE(rows.value(QStringLiteral("day.csv")).value(1), QStringLiteral("1.5 KB"));
        QCOMPARE(rows.value(QStringLiteral("day.csv")).value(3),
                 QStringLiteral("2008/1/28 下午 7:05"));
        // A missing row would give an empty text as well; the type checked next proves that the
        // folder was listed.
        QCOMPARE(rows.value(QStringLiteral("logs")).value(1), QString());
        QCOMPARE(rows.value(QStringLiteral("logs")).value(2), QStringLiteral("資料夾"));
    }

    // Qt sizes the detail columns for English samples; the Chinese sizes and dates are wider.
    void detailColumnsShowEveryTextWholeAtTheFirstSize() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(writeBytes(folder.filePath(QStringLiteral("day.csv")), QByteArray(1023, 'x')));
        // 28 × 1024 bytes, a size told in kilobytes, beside the 1023 told in the longer word for
        // bytes.
        QVERIFY(writeBytes(folder.filePath(QStringLiteral("long.csv")), QByteArray(28672, 'x')));
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("logs")));
        for (const char* name : {"day.csv", "long.csv"}) {
            QFile file(folder.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Month, day, hour and minute all have two digits, which makes the date text as long
            // as it gets.
            QVERIFY(file.setFileTime(QDateTime(QDate(2026, 12, 28), QTime(12, 59)),
                                     QFileDevice::FileModificationTime));
        }
        FileChoiceState state = inFolder("開啟資料來源", kSourceFilter, folder.path());
        QStringList cut;
        int rows = 0;
        whenShown<QFileDialog>(this, [&](QFileDialog* dialog) {
            auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            QVERIFY(view);
            // The view mode is not set here: the detail tree must be what the dialog opens with,
            // at the widths it chose itself.
            QVERIFY(view->isVisible());
            const QModelIndex root = view->rootIndex();
            QTRY_COMPARE(view->model()->rowCount(root), 3);
            // The sizes and dates come in a moment after the names.
            QTRY_VERIFY(!view->model()->index(0, 3, root).data().toString().isEmpty());
            // Only the first row's date was waited for; this leaves time for the other rows and
            // the column widths to follow.
            QTest::qWait(100);
            QHeaderView* header = view->header();
            for (int column = 0; column < 4; ++column) {
                if (header->isSectionHidden(column)) continue;
                const QString title = view->model()->headerData(column, Qt::Horizontal).toString();
                // The heading has to fit as well as the cells below it.
                if (header->sectionSizeHint(column) > header->sectionSize(column)) cut << title;
                for (int row = 0; row < view->model()->rowCount(root); ++row) {
                    const QModelIndex index = view->model()->index(row, column, root);
                    QStyleOptionViewItem option;
                    option.initFrom(view);
                    option.features |= QStyleOptionViewItem::HasDisplay;
                    // Only the name column has an icon, whose width counts towards the cell's.
                    if (column == 0) option.features |= QStyleOptionViewItem::HasDecoration;
                    option.decorationSize = view->iconSize();
                    // The first column's cells are set in by the tree's indentation.
                    const int room =
                        header->sectionSize(column) -
                        (column == 0 && view->rootIsDecorated() ? view->indentation() : 0);
                    // The delegate that paints the cell tells the width it needs; with less room
                    // the text would be shortened.
                    if (view->itemDelegateForIndex(index)->sizeHint(option, index).width() > room) {
                        cut << index.data().toString();
                    }
                    // Counts cells, not rows, over all the columns shown.
                    ++rows;
                }
            }
        });
        qxgpx::QtServices services;
        QVERIFY(!services.choose(FileChoiceMode::Open, state).has_value());

        // An empty `cut` proves nothing unless cells were measured.
        QVERIFY(rows > 0);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
    }

    // The overwrite question is the window's own: Qt's dialog asks nothing and adds nothing.
    void saveDialogTakesAnExistingFileOrABareNameAsItIs_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("existing file") << QStringLiteral("old.gpx");
        QTest::newRow("no extension") << QStringLiteral("track");
    }

    void saveDialogTakesAnExistingFileOrABareNameAsItIs() {
        QFETCH(QString, typed);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(writeBytes(folder.filePath(QStringLiteral("old.gpx")), "old"));
        FileChoiceState state{"設定輸出檔案", "GPS標準交換檔(*.GPX)|*.GPX;*.gpx", "proposed.gpx",
                              folder.path().toStdString()};
        QString proposed;
        // These start at values the checks below reject, so a lambda that never ran cannot pass
        // for a good dialog.
        bool confirms = true;
        bool askedItsOwn = false;
        QString suffix = QStringLiteral("unset");
        whenShown<QFileDialog>(this, [&](QFileDialog* dialog) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            proposed = name ? name->text() : QString();
            confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            suffix = dialog->defaultSuffix();
            if (name) name->setText(typed);
            // A question of Qt's own would come up inside the press; it is answered No.
            whenShown<QMessageBox>(dialog, [&](QMessageBox* box) {
                // This watch has the file dialog as its context, so it ends with that dialog and
                // cannot answer a box of a later test.
                askedItsOwn = true;
                box->reject();
            });
            // Comes after the watch is set, because a question raised by the click would block
            // here until answered.
            acceptDialog(dialog);
        });
        qxgpx::QtServices services;
        const std::optional<std::string> chosen = services.choose(FileChoiceMode::Save, state);

        QCOMPARE(proposed, QStringLiteral("proposed.gpx"));
        QVERIFY(!confirms);
        QVERIFY(!askedItsOwn);
        QVERIFY(suffix.isEmpty());
        QVERIFY(chosen.has_value());
        // The path is the name exactly as typed: old.gpx although it exists, and track without
        // .gpx added.
        QCOMPARE(QString::fromStdString(*chosen), QDir::toNativeSeparators(folder.filePath(typed)));
    }

    void cancelledDialogChoosesNothing() {
        FileChoiceState state = inFolder("開啟資料來源", kSourceFilter, QString());
        whenShown<QFileDialog>(this, [](QFileDialog* dialog) { dialog->reject(); });
        qxgpx::QtServices services;
        QVERIFY(!services.choose(FileChoiceMode::Open, state).has_value());
    }

    void questionHasTitleTextAndTranslatedYesNo_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void questionHasTitleTextAndTranslatedYesNo() {
        QFETCH(bool, yes);
        QString title;
        QString text;
        QStringList buttons;
        whenShown<QMessageBox>(this, [&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            for (QAbstractButton* button : box->buttons()) buttons << button->text();
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        qxgpx::QtServices services;
        QCOMPARE(services.askYesNo("檔案已存在", "是否要覆蓋此檔?"), yes);
        QCOMPARE(title, QStringLiteral("檔案已存在"));
        QCOMPARE(text, QStringLiteral("是否要覆蓋此檔?"));
        QCOMPARE(buttons.size(), 2);
        // Qt's own texts are in Chinese too.
        QVERIFY(!buttons.contains(QStringLiteral("&Yes")));
        QVERIFY(!buttons.contains(QStringLiteral("&No")));
        // The expected text is looked up where Qt keeps its standard button texts. Untranslated,
        // the lookup would return &Yes itself, which the checks above rule out.
        QVERIFY(buttons.contains(QCoreApplication::translate("QPlatformTheme", "&Yes")));
    }

    void questionBelongsToTheOwnerWhereNoWindowIsActive() {
        QWidget owner;  // never shown, so never active
        // The precondition of this test: with an active window about, the parent would not show
        // that the owner is used.
        QVERIFY(QApplication::activeWindow() == nullptr);
        QWidget* parent = nullptr;
        whenShown<QMessageBox>(this, [&](QMessageBox* box) {
            parent = box->parentWidget();
            box->button(QMessageBox::No)->click();
        });
        qxgpx::QtServices services;
        services.setOwner(&owner);
        QVERIFY(!services.askYesNo("檔案已存在", "是否要覆蓋此檔?"));
        QCOMPARE(parent, &owner);
    }

    void browserRefusesWhatIsNoAddress() {
        qxgpx::QtServices services;
        bool failed = false;
        // A refusal is told by the return value, while this callback is for failures that come
        // after the address was handed over. The two must not both report.
        auto onFailure = [&failed](const std::string&) { failed = true; };
        QVERIFY(!services.open("", onFailure));
        QVERIFY(!services.open("http://[not an address", onFailure));
        QVERIFY(!failed);
    }

    // xdg-open stands in for the desktop's opener; its exit status is what it reports.
    void browserReportsWhatTheOpenerSays_data() {
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QString>("reason");
        QTest::newRow("opened") << 0 << QString();
        // 3 and 4 are the statuses xdg-open uses for a missing tool and a failed action, and each
        // has its own reason; 1 gets the general one that names the program.
        QTest::newRow("no browser") << 3 << QStringLiteral("找不到可開啟網址的瀏覽器");
        QTest::newRow("browser failed") << 4 << QStringLiteral("瀏覽器無法開啟網址");
        QTest::newRow("other failure") << 1 << QStringLiteral("開啟網址的程式 xdg-open 失敗");
    }

    void browserReportsWhatTheOpenerSays() {
        QFETCH(int, exitStatus);
        QFETCH(QString, reason);
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QString seen = bin.filePath(QStringLiteral("seen"));
        // The script writes to a temporary name and then renames it, so once `seen` exists it is
        // complete. mv is given by its full path because PATH will hold this folder alone, and
        // printf adds no newline that would upset the comparison.
        QVERIFY(qxgpx::testing::writeBytes(
            bin.filePath(QStringLiteral("xdg-open")),
            QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > %1.tmp\n/bin/mv %1.tmp %1\nexit %2\n")
                .arg(seen)
                .arg(exitStatus)
                .toUtf8()));
        QVERIFY(QFile::setPermissions(bin.filePath(QStringLiteral("xdg-open")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toLocal8Bit());

        qxgpx::QtServices services;
        std::optional<QString> reported;
        const bool handedOver = services.open(
            "example.org/gpx?a=1",
            [&reported](const std::string& why) { reported = QString::fromStdString(why); });
        // Success reports nothing, so there the file written by the script is the sign to wait
        // for; a failure is awaited through its callback.
        if (exitStatus == 0) {
            QTRY_VERIFY(QFile::exists(seen));
            // The opener's end is handled a moment after it has written.
            QTest::qWait(200);
        } else {
            QTRY_VERIFY(reported.has_value());
        }
        // Put back before the checks below, since one that fails leaves the test at once.
        qputenv("PATH", path);

        // True for a failing opener too: it says that the program was started, not how it ended.
        QVERIFY(handedOver);
        QCOMPARE(qxgpx::testing::readBytes(seen), QByteArray("https://example.org/gpx?a=1"));
        QCOMPARE(reported.value_or(QString()), reason);
    }

    void browserWithoutAnOpenerRefuses() {
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", empty.path().toLocal8Bit());
        qxgpx::QtServices services;
        // With no opener on the path nothing can be started, so the refusal comes at once as the
        // return value.
        const bool handedOver = services.open("example.org", [](const std::string&) {});
        qputenv("PATH", path);
        QVERIFY(!handedOver);
    }
};

// Supplies main with the application object that the dialogs need. The moc file is included below
// because the class with Q_OBJECT is declared in this source file, not in a header.
QTEST_MAIN(QtServicesTest)
#include "qt_services_test.moc"
