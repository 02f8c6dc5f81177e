// Typing, clicking and access keys at rest: the Convert rule, the step check, the zone and
// the links.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTestEventList>

#include "tests/ui/window_harness.h"
#include "ui/localization.h"

using qxgpx::testing::retype;
using qxgpx::testing::WindowHarness;

// Drives a window through simulated keys and mouse clicks, then reads the controls, the settings
// and the recorded calls to see how it answered. Each test builds its own WindowHarness, so
// nothing carries over between tests except process-wide state such as the clipboard and the
// current folder. A slot ending in _data fills a table, and the slot of the same name runs once
// per row, fetching its columns by name. Tests of access keys and focus call showActive() first,
// because shortcuts and focus need an active window.
class WindowInputTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this once before the first test, so the fallback is in place before a window
    // is built.
    void initTestCase() { qxgpx::installMingFontFallback(); }

    // Fills the boxes one after the other, then empties each in turn while the other holds text,
    // so the rule is checked on removal as well as on entry.
    void convertIsEnabledExactlyWhenBothPathsHoldText() {
        WindowHarness ui;
        QVERIFY(!ui.cmdConvert->isEnabled());
        QTest::keyClicks(ui.txtSource, QStringLiteral("a"));
        QVERIFY(!ui.cmdConvert->isEnabled());
        QTest::keyClicks(ui.txtTarget, QStringLiteral("b"));
        QVERIFY(ui.cmdConvert->isEnabled());
        // The box holds a single character, so one Backspace leaves it empty.
        QTest::keyClick(ui.txtSource, Qt::Key_Backspace);
        QVERIFY(!ui.cmdConvert->isEnabled());
        QTest::keyClicks(ui.txtSource, QStringLiteral("c"));
        QVERIFY(ui.cmdConvert->isEnabled());
        QTest::keyClick(ui.txtTarget, Qt::Key_Backspace);
        QVERIFY(!ui.cmdConvert->isEnabled());
    }

    // A blank path is text: the rule asks only whether a box is empty.
    void aBlankPathCountsAsText() {
        WindowHarness ui;
        QTest::keyClicks(ui.txtSource, QStringLiteral(" "));
        QTest::keyClicks(ui.txtTarget, QStringLiteral(" "));
        QVERIFY(ui.cmdConvert->isEnabled());
    }

    // Expected text equal to the pasted text means the check let it stand; "60" means it was
    // replaced. "12abc" stands because it begins with a positive number. "0.5" stands too, which a
    // check that cut the value to a whole number would turn into 0 and replace.
    void stepCheckOnPaste_data() {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << QString() << QStringLiteral("60");
        QTest::newRow("zero") << QStringLiteral("0") << QStringLiteral("60");
        QTest::newRow("negative") << QStringLiteral("-5") << QStringLiteral("60");
        QTest::newRow("negative fraction") << QStringLiteral("-0.1") << QStringLiteral("60");
        QTest::newRow("no number") << QStringLiteral("abc") << QStringLiteral("60");
        QTest::newRow("blanks only") << QStringLiteral("   ") << QStringLiteral("60");
        QTest::newRow("number then letters") << QStringLiteral("12abc") << QStringLiteral("12abc");
        QTest::newRow("fraction") << QStringLiteral("0.5") << QStringLiteral("0.5");
        // The blanks stay in the box: the text is accepted as it is, not trimmed or rewritten.
        QTest::newRow("leading blanks") << QStringLiteral("  7") << QStringLiteral("  7");
        QTest::newRow("positive") << QStringLiteral("90") << QStringLiteral("90");
    }

    // Changes the whole text in one step, so the check sees "-5" complete. Typing the same text
    // passes through "-" first and ends differently, as the "type -5" row below shows.
    void stepCheckOnPaste() {
        QFETCH(QString, pasted);
        QFETCH(QString, expected);
        WindowHarness ui;
        QApplication::clipboard()->setText(pasted);
        ui.txtStep->setFocus();
        QTest::keyClick(ui.txtStep, Qt::Key_A, Qt::ControlModifier);
        // With nothing to paste, Delete on the selected text is what brings the box to an empty
        // text.
        if (pasted.isEmpty()) {
            QTest::keyClick(ui.txtStep, Qt::Key_Delete);
        } else {
            QTest::keyClick(ui.txtStep, Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(ui.txtStep->text(), expected);
        // The settings give back the text of the box unparsed, so "12abc" is still "12abc" here.
        QCOMPARE(ui.window.settingTexts().stepMinutes, expected.toStdString());
    }

    // Typed keys are checked one change at a time.
    void stepCheckWhileTyping_data() {
        QTest::addColumn<QTestEventList>("keys");
        QTest::addColumn<QString>("expected");

        // The box starts with "60". The first Backspace leaves "6", a positive number that stands;
        // the second leaves nothing, and "60" comes back.
        QTestEventList eraseAll;
        eraseAll.addKeyClick(Qt::Key_End);
        eraseAll.addKeyClick(Qt::Key_Backspace);
        eraseAll.addKeyClick(Qt::Key_Backspace);
        QTest::newRow("erase both digits") << eraseAll << QStringLiteral("60");

        QTestEventList zero;
        zero.addKeyClick(Qt::Key_A, Qt::ControlModifier);
        zero.addKeyClicks(QStringLiteral("0"));
        QTest::newRow("type 0") << zero << QStringLiteral("60");

        // The minus alone is no number and is replaced before the 5 arrives.
        QTestEventList minusFive;
        // The caret ends up behind the restored "60", so the 5 is appended and gives "605".
        minusFive.addKeyClick(Qt::Key_A, Qt::ControlModifier);
        minusFive.addKeyClicks(QStringLiteral("-5"));
        QTest::newRow("type -5") << minusFive << QStringLiteral("605");

        // The first key leaves "1", which is positive and stands, so the 5 can follow it.
        QTestEventList fifteen;
        fifteen.addKeyClick(Qt::Key_A, Qt::ControlModifier);
        fifteen.addKeyClicks(QStringLiteral("15"));
        QTest::newRow("type 15") << fifteen << QStringLiteral("15");

        // The text passes through "60a" and "60ab"; these still begin with a positive number, so
        // nothing is replaced on the way.
        QTestEventList letters;
        letters.addKeyClick(Qt::Key_End);
        letters.addKeyClicks(QStringLiteral("abc"));
        QTest::newRow("letters after the number") << letters << QStringLiteral("60abc");
    }

    void stepCheckWhileTyping() {
        QFETCH(QTestEventList, keys);
        QFETCH(QString, expected);
        WindowHarness ui;
        ui.txtStep->setFocus();
        keys.simulate(ui.txtStep);
        QCOMPARE(ui.txtStep->text(), expected);
    }

    // The access keys go to the window, but the text goes to whichever widget then has the focus,
    // so the final contents show that each key reached its own box. The QTRY checks poll, leaving
    // time for a focus change or a close to be handled.
    void accessKeysFocusTheBoxesAndPressTheButtons() {
        WindowHarness ui;
        QVERIFY(ui.showActive());
        QTest::keyClick(&ui.window, Qt::Key_T, Qt::AltModifier);
        QTRY_COMPARE(QApplication::focusWidget(), ui.txtTarget);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("out.gpx"));
        QTest::keyClick(&ui.window, Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE(QApplication::focusWidget(), ui.txtSource);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("in.csv"));
        QCOMPARE(ui.txtSource->text(), QStringLiteral("in.csv"));
        QCOMPARE(ui.txtTarget->text(), QStringLiteral("out.gpx"));

        QTest::keyClick(&ui.window, Qt::Key_X, Qt::AltModifier);
        QTRY_VERIFY(!ui.window.isVisible());
    }

    // Alt+C with Convert disabled once typed "c" into the focused box, which enabled Convert.
    void accessKeyOfADisabledButtonDoesNothing() {
        // The paths typed here are relative. With this folder as the current one, a run started by
        // mistake would leave its output here, where the last check finds it.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        WindowHarness ui;
        QTest::keyClicks(ui.txtSource, QStringLiteral("in.csv"));
        QVERIFY(ui.showActive());
        ui.txtTarget->setFocus();
        // Two presses are needed to show the whole effect: a "c" typed by the first would enable
        // Convert, and the second would then start a run.
        for (int i = 0; i < 2; ++i) QTest::keyClick(ui.txtTarget, Qt::Key_C, Qt::AltModifier);
        // Repeats the press in the box that already holds text, where a stray letter would make
        // "in.csvc".
        QTest::keyClick(ui.txtSource, Qt::Key_C, Qt::AltModifier);
        QApplication::processEvents();
        // Restored ahead of the comparisons, because a failing one returns at once and would leave
        // later tests in a folder that is about to be deleted.
        QVERIFY(QDir::setCurrent(before));

        QCOMPARE(ui.txtTarget->text(), QString());
        QCOMPARE(ui.txtSource->text(), QStringLiteral("in.csv"));
        QVERIFY(!ui.cmdConvert->isEnabled());
        QVERIFY(ui.labStatus->text().isEmpty());
        QVERIFY(QDir(folder.path()).isEmpty());
    }

    // Four buttons with three keys each give twelve rows. Return and the keypad's Enter are
    // different key codes in Qt, so each has its own row.
    void enterAndSpacePressTheFocusedButton_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        for (const char* name : {"cmdBrowse_0", "cmdBrowse_1", "cmdConvert", "cmdExit"}) {
            const QString button = QString::fromLatin1(name);
            QTest::newRow(qPrintable(button + QStringLiteral(" Return")))
                << button << int(Qt::Key_Return);
            QTest::newRow(qPrintable(button + QStringLiteral(" Enter")))
                << button << int(Qt::Key_Enter);
            QTest::newRow(qPrintable(button + QStringLiteral(" Space")))
                << button << int(Qt::Key_Space);
        }
    }

    void enterAndSpacePressTheFocusedButton() {
        QFETCH(QString, button);
        QFETCH(int, key);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        WindowHarness ui;
        // A source that is missing makes Convert's press show at once in the status.
        QTest::keyClicks(ui.txtSource, folder.filePath(QStringLiteral("missing.csv")));
        // Both boxes must hold text, or Convert would be disabled and could take neither the focus
        // nor the key.
        QTest::keyClicks(ui.txtTarget, folder.filePath(QStringLiteral("out.gpx")));
        QVERIFY(ui.showActive());
        auto* pressed = ui.control<QPushButton>(button.toLatin1().constData());
        QVERIFY(pressed);
        pressed->setFocus();
        // A real keypad Enter arrives with the keypad modifier, so the simulated one carries it
        // too.
        const Qt::KeyboardModifiers modifiers =
            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        QTest::keyClick(pressed, Qt::Key(key), modifiers);

        if (button == u"cmdExit") {
            QTRY_VERIFY(!ui.window.isVisible());
        } else if (button == u"cmdConvert") {
            // Compares the beginning alone, since the path in the temporary folder follows it.
            QTRY_VERIFY(ui.status().startsWith(QStringLiteral("找不到來源檔")));
        } else {
            // Exactly one dialog must have been asked for, so a key that pressed the button twice
            // fails here. The source's button asks to open a file, the target's to save one.
            QCOMPARE(ui.chooser.shown.size(), std::size_t(1));
            QCOMPARE(ui.chooser.shown.front().mode, button == u"cmdBrowse_0"
                                                        ? qxgpx::FileChoiceMode::Open
                                                        : qxgpx::FileChoiceMode::Save);
        }
    }

    // Twelve names are recorded: eleven controls, then the first again, which shows that the focus
    // wraps round. Both paths are filled in because Tab passes over a disabled Convert.
    void tabGoesThroughTheControlsInTheirOrderOnScreen() {
        WindowHarness ui;
        QTest::keyClicks(ui.txtSource, QStringLiteral("in.csv"));
        QTest::keyClicks(ui.txtTarget, QStringLiteral("out.gpx"));
        QVERIFY(ui.showActive());
        ui.txtSource->setFocus();
        QStringList order;
        for (int i = 0; i < 12; ++i) {
            // The name is noted before Tab is pressed, so the list begins with the box focused
            // above.
            order << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(order, (QStringList{QStringLiteral("txtSource"), QStringLiteral("cmdBrowse_0"),
                                     QStringLiteral("txtTarget"), QStringLiteral("cmdBrowse_1"),
                                     QStringLiteral("txtStep"), QStringLiteral("cmbZone"),
                                     QStringLiteral("chkPass"), QStringLiteral("txtMin"),
                                     QStringLiteral("txtMax"), QStringLiteral("cmdExit"),
                                     QStringLiteral("cmdConvert"), QStringLiteral("txtSource")}));
    }

    // Changes the controls by hand and reads the settings straight after, with no run between. The
    // zone starts at +08:00, so Down gives +08:30, and Home then jumps to the first entry, -12:00.
    // The filter starts ticked, so one click turns it off.
    void settingsAnswerWhatTheControlsShowNow() {
        WindowHarness ui;
        retype(ui.txtMin, QStringLiteral("3.5"));
        retype(ui.txtMax, QStringLiteral("120"));
        QTest::mouseClick(ui.chkPass, Qt::LeftButton);
        ui.cmbZone->setFocus();
        QTest::keyClick(ui.cmbZone, Qt::Key_Down);
        QCOMPARE(ui.window.settingTexts().minSpeed, std::string("3.5"));
        QCOMPARE(ui.window.settingTexts().maxSpeed, std::string("120"));
        QVERIFY(!ui.window.settingTexts().filterEnabled);
        QCOMPARE(ui.window.settingTexts().zone, std::string("+08:30"));
        QTest::keyClick(ui.cmbZone, Qt::Key_Home);
        QCOMPARE(ui.window.settingTexts().zone, std::string("-12:00"));
    }

    void exitClosesTheWindow() {
        WindowHarness ui;
        QVERIFY(ui.showActive());
        QTest::mouseClick(ui.cmdExit, Qt::LeftButton);
        QVERIFY(!ui.window.isVisible());
    }

    // The list of opened addresses must grow by one with each click and end with the text of the
    // label just clicked. A successful opening leaves the status empty.
    void linkOpensItsAddress() {
        WindowHarness ui;
        for (int i = 0; i < 3; ++i) {
            auto* link = ui.window.findChild<QLabel*>(QStringLiteral("labURL_%1").arg(i));
            QVERIFY(link);
            QTest::mouseClick(link, Qt::LeftButton);
            QCOMPARE(ui.opener.opened.size(), std::size_t(i + 1));
            QCOMPARE(QString::fromStdString(ui.opener.opened.back()), link->text());
        }
        QVERIFY(ui.labStatus->text().isEmpty());
    }

    // The opener is set to refuse at the click itself, so the message names the address and gives
    // no reason.
    void linkThatCannotBeOpenedIsReported() {
        WindowHarness ui;
        ui.opener.opens = false;
        auto* link = ui.control<QLabel>("labURL_2");
        QVERIFY(link);
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(ui.status(), QStringLiteral("無法開啟網址「%1」").arg(link->text()));
    }

    // The opener started, and said later that the browser failed.
    void linkWhoseOpenerFailsIsReported() {
        WindowHarness ui;
        auto* link = ui.control<QLabel>("labURL_1");
        QVERIFY(link);
        QTest::mouseClick(link, Qt::LeftButton);
        QVERIFY(ui.labStatus->text().isEmpty());
        // The click must leave a callback with the opener. Calling it plays the late failure,
        // whose text then follows the address after a colon.
        QVERIFY(ui.opener.reportFailure);
        ui.opener.reportFailure("瀏覽器無法開啟網址");
        QCOMPARE(ui.status(),
                 QStringLiteral("無法開啟網址「%1」：瀏覽器無法開啟網址").arg(link->text()));
    }
};

// The class has Q_OBJECT in a .cpp file, so its moc output must be included below it, or its
// meta-object would be undefined at link time.
QTEST_MAIN(WindowInputTest)
#include "window_input_test.moc"
