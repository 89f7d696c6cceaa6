// The communication window's context menu: what it holds, that a right click on the text or its
// box opens it in place of the text's standard menu, "Send to", "Save log..." with the sentences'
// own bytes, "Clear", and "Copy" of the selected text.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextBlock>

#include "serial/comm_window.h"
#include "serial/comm_window_menu.h"
#include "serial/serial_output.h"
#include "window_fixture.h"

namespace {

QStringList entries(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            texts << action->text() + (action->isChecked() ? QStringLiteral("*") : QString());
        }
    }
    return texts;
}

QAction* entry(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    qFatal("no menu entry %s", qPrintable(text));
}

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

}  // namespace

class CommWindowMenuTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        f.open();
        f.stopBlinkTimer();
    }
    void cleanup() { f.close(); }

    void menuHoldsItsEntries()
    {
        QCOMPARE(entries(menu()), QStringList({"Copy", "Send to", "Line settings...", "Save log...", "Clear"}));
        QMenu* send_to = sendTo();
        emit send_to->aboutToShow();
        const QStringList destinations = entries(send_to);
        QVERIFY(destinations.size() >= 2);
        QCOMPARE(destinations.mid(destinations.size() - 2), QStringList({"Pseudo-terminal", "Off*"}));
        // Every serial port found is offered by its path, with its description where it has one.
        for (const QString& port : destinations.mid(0, destinations.size() - 2)) {
            QVERIFY2(port.startsWith(QLatin1String("/dev/")), qPrintable(port));
        }
    }

    void rightClickOpensThisMenuInsteadOfTheTextsOwn_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("text") << "viewport";
        QTest::newRow("box") << "GroupBox1";
    }

    void rightClickOpensThisMenuInsteadOfTheTextsOwn()
    {
        QFETCH(QString, where);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QWidget* target = where == QLatin1String("viewport") ? f.memo()->viewport() : f.find<QWidget>("GroupBox1");
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(target, &event);
        QTRY_VERIFY(menu()->isVisible());
        int open_menus = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            open_menus += qobject_cast<QMenu*>(widget) != nullptr && widget->isVisible() ? 1 : 0;
        }
        QCOMPARE(open_menus, 1);
        menu()->hide();
    }

    void sendToSwitchesTheDestinationAndTheCaption()
    {
        emit sendTo()->aboutToShow();
        entry(sendTo(), QStringLiteral("Pseudo-terminal"))->trigger();
        QCOMPARE(output().destination(), SerialOutput::Destination::PseudoTerminal);
        QCOMPARE(output().line().state(), SerialLine::State::Open);
        QVERIFY(box()->title().startsWith(QStringLiteral(" Communication Window  \u2192 pts/")));
        emit sendTo()->aboutToShow();
        QCOMPARE(entries(sendTo()).mid(entries(sendTo()).size() - 2), QStringList({"Pseudo-terminal*", "Off"}));

        entry(sendTo(), QStringLiteral("Off"))->trigger();
        QCOMPARE(output().line().state(), SerialLine::State::Off);
        QCOMPARE(box()->title(), QStringLiteral(" Communication Window "));
        QVERIFY(box()->toolTip().isEmpty());
    }

    // A device that failed stays offered, checked, so choosing it again tries again.
    void failedDeviceStaysOfferedToTryAgain()
    {
        QString error;
        QVERIFY(!output().openDevice(QStringLiteral("/dev/ttyZR50-missing"), error));
        emit sendTo()->aboutToShow();
        QVERIFY(entries(sendTo()).contains(QStringLiteral("/dev/ttyZR50-missing*")));
        entry(sendTo(), QStringLiteral("/dev/ttyZR50-missing"))->trigger();
        QCOMPARE(output().line().state(), SerialLine::State::Failed);
        QCOMPARE(output().devicePath(), QStringLiteral("/dev/ttyZR50-missing"));
    }

    void saveLogWritesTheSentencesAsSent()
    {
        const QByteArray sentences[] = {
            "\x02"
            "a=01230"
            "\x03",
            "#AL +01230T+25C4\r",
            "ALT 01230\r",
            "back\\slash"};
        for (const QByteArray& sentence : sentences) {
            f.window->append_serial_line(sentence.constData());
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("serial.log"));
        QString asked;
        f.window->setSavePathChooser([&](const QString& caption, const QString&) {
            asked = caption;
            return path;
        });
        entry(menu(), QStringLiteral("Save log..."))->trigger();
        QCOMPARE(asked, QStringLiteral("Save log"));
        QCOMPARE(file_bytes(path),
                 QByteArray("\x02"
                            "a=01230"
                            "\x03\n#AL +01230T+25C4\r\nALT 01230\r\nback\\slash\n"));
    }

    void logKeepsTheSameNewestThousandAsTheWindow()
    {
        for (int line = 1; line <= COMM_WINDOW_LINES + 5; ++line) {
            f.window->append_serial_line(QByteArray::number(line).constData());
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("serial.log"));
        QString error;
        QVERIFY2(f.window->commWindowMenu().saveLog(path, error), qPrintable(error));
        const QList<QByteArray> lines = file_bytes(path).split('\n');
        QCOMPARE(lines.size(), COMM_WINDOW_LINES + 1);  // and an empty piece after the last '\n'
        QCOMPARE(lines.first(), QByteArray("6"));
        QCOMPARE(lines[COMM_WINDOW_LINES - 1], QByteArray::number(COMM_WINDOW_LINES + 5));
        QCOMPARE(f.memo()->document()->firstBlock().text(), QStringLiteral("6"));
    }

    void unwritableLogIsRefusedWithAReason()
    {
        QString error;
        QVERIFY(!f.window->commWindowMenu().saveLog(QStringLiteral("/proc/zr50/serial.log"), error));
        QVERIFY2(error.startsWith(QLatin1String("cannot write /proc/zr50/serial.log")), qPrintable(error));
    }

    void clearEmptiesTheWindowAndTheLog()
    {
        f.switchOnAndRunFirstCycle();
        f.steps(4);
        QCOMPARE(f.memo()->document()->blockCount(), 5);
        entry(menu(), QStringLiteral("Clear"))->trigger();
        QVERIFY(f.memo()->toPlainText().isEmpty());
        QCOMPARE(output().log().size(), 0);
        QTemporaryDir dir;
        QString error;
        QVERIFY(f.window->commWindowMenu().saveLog(dir.filePath(QStringLiteral("empty.log")), error));
        QCOMPARE(file_bytes(dir.filePath(QStringLiteral("empty.log"))), QByteArray());
        // The next cycle starts both again.
        f.steps(1);
        QCOMPARE(f.memo()->toPlainText(), visible_sentence(serial_line));
        QCOMPARE(output().log().text(), QByteArray(serial_line) + '\n');
    }

    void copyTakesTheSelectedText()
    {
        f.window->append_serial_line("ALT 01230\r");
        emit menu()->aboutToShow();
        QVERIFY(!entry(menu(), QStringLiteral("Copy"))->isEnabled());
        f.memo()->selectAll();
        emit menu()->aboutToShow();
        QVERIFY(entry(menu(), QStringLiteral("Copy"))->isEnabled());
        QApplication::clipboard()->clear();
        entry(menu(), QStringLiteral("Copy"))->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ALT 01230\u240D"));
    }

private:
    QMenu* menu() { return f.window->commWindowMenu().menu(); }
    QMenu* sendTo() { return entry(menu(), QStringLiteral("Send to"))->menu(); }
    SerialOutput& output() { return f.window->commWindowMenu().output(); }
    QGroupBox* box() { return f.find<QGroupBox>("GroupBox1"); }

    WindowFixture f;
};

QTEST_MAIN(CommWindowMenuTest)
#include "comm_window_menu_test.moc"
