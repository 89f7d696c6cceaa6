/*
 * Puts a TForm1 inside a main window and fills a menu bar with QAction objects that the form and
 * its helpers already own. The form has to exist first, because the menus are built by looking up
 * entries by object name in the form's face menu and by asking its helpers for the rest. As the
 * actions are shared, a shortcut set here also belongs to the face menu's entry. Closing the
 * window passes through the form, and the guides share one viewer made on first use.
 */
#include "window/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QUrl>

#include "controls/report_controls.h"
#include "controls/sensors_dialog.h"
#include "controls/session_script_controls.h"
#include "controls/source_controls.h"
#include "serial/comm_window_menu.h"
#include "window/help_viewer.h"
#include "window/pcmain.h"

namespace {

// Searches depth first in menu order, so the first match wins. A submenu's own action is compared
// before the entries inside it. Returns null when nothing carries the name.
QAction* find_action(const QMenu& menu, const QString& name)
{
    for (QAction* action : menu.actions()) {
        if (action->objectName() == name) {
            return action;
        }
        if (action->menu() != nullptr) {
            if (QAction* inner = find_action(*action->menu(), name)) {
                return inner;
            }
        }
    }
    return nullptr;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    // Made without a parent: setCentralWidget() below takes ownership of it.
    m_form = new TForm1;
    // The form's own title and fixed border are the window's; as a child it keeps its size.
    const Qt::WindowFlags flags = m_form->windowFlags();
    setWindowTitle(m_form->windowTitle());
    setCentralWidget(m_form);
    // As a child the form is no longer a window itself, so the flags read from it beforehand take
    // effect here.
    setWindowFlags(flags);
    // The window is the bar plus the form, whatever the zoom makes of the form.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    buildMenus();
    // Comes after buildMenus() so that the bar's height counts in the size and in the centring
    // below.
    adjustSize();
    if (const QScreen* s = screen()) {
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, sizeHint(), s->availableGeometry()));
    }
}

// The name must match an object name set where the entry is made. An unknown one stops a debug
// build with the name in the message; a release build returns null.
QAction* MainWindow::faceAction(const char* name) const
{
    QAction* action = find_action(*m_form->faceMenu(), QString::fromLatin1(name));
    Q_ASSERT_X(action != nullptr, "MainWindow", name);
    return action;
}

// Looks through the object tree rather than the action lists, which works because addMenu() makes
// each submenu a child of its menu. Null if there is none.
QMenu* MainWindow::faceSubmenu(const char* name) const
{
    return m_form->faceMenu()->findChild<QMenu*>(QString::fromLatin1(name));
}

void MainWindow::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->addAction(faceAction("replayFlight"));
    file->addAction(faceAction("stopReplay"));
    file->addAction(m_form->sensors().runProfileAction());
    file->addSeparator();
    file->addAction(faceAction("recordLcd"));
    file->addAction(faceAction("stopRecording"));
    file->addSeparator();
    file->addAction(faceAction("copyLcd"));
    file->addAction(faceAction("copyLcdText"));
    file->addAction(faceAction("saveLcd"));
    file->addAction(faceAction("saveWindowPicture"));
    file->addSeparator();
    file->addAction(m_form->report().saveAction());
    file->addAction(m_form->sessionScript().saveAction());
    file->addSeparator();
    // Quit closes the form's window(), which is this window now that the form is its child, so it
    // ends in closeEvent().
    file->addAction(m_form->quitAction());

    QMenu* instrument = bar->addMenu(QStringLiteral("&Instrument"));
    instrument->addAction(m_form->switchOnAction());
    instrument->addAction(m_form->switchOffAction());
    instrument->addSeparator();
    instrument->addAction(faceAction("zeroVsi"));
    instrument->addAction(faceAction("sensors"));
    instrument->addAction(faceAction("forgetMemory"));
    instrument->addSeparator();
    instrument->addAction(faceAction("pause"));
    instrument->addAction(faceAction("stepOnce"));

    QMenu* connect_menu = bar->addMenu(QStringLiteral("&Connect"));
    const QMenu* comm = m_form->commWindowMenu().menu();
    // These two live in the communication window's own menu, where faceAction() does not look.
    connect_menu->addMenu(comm->findChild<QMenu*>(QStringLiteral("sendToMenu")));
    connect_menu->addAction(find_action(*comm, QStringLiteral("lineSettings")));
    connect_menu->addSeparator();
    for (const SourceKind kind : LIVE_SOURCE_KINDS) {
        // The temporary byte array lives until the whole statement ends, so the pointer stays
        // valid during the lookup.
        connect_menu->addAction(faceAction(SourceControls::liveActionName(kind).toLatin1().constData()));
    }
    connect_menu->addAction(faceAction("stopFeed"));

    // The entries that have no shortcut where they are made get theirs here, for the bar.
    static constexpr struct {
        const char* action;
        QKeyCombination keys;
    } shortcuts[] = {
        {"replayFlight", Qt::CTRL | Qt::Key_O},
        {"stopReplay", Qt::CTRL | Qt::SHIFT | Qt::Key_O},
        {"liveFeed", Qt::CTRL | Qt::Key_L},
        {"liveXplane", Qt::CTRL | Qt::SHIFT | Qt::Key_L},
        {"stopFeed", Qt::CTRL | Qt::Key_K},
        {"pause", Qt::CTRL | Qt::Key_Space},
        {"stepOnce", Qt::CTRL | Qt::Key_Period},
        {"sensors", Qt::CTRL | Qt::Key_I},
        {"saveWindowPicture", Qt::CTRL | Qt::SHIFT | Qt::Key_S},
    };
    for (const auto& s : shortcuts) {
        faceAction(s.action)->setShortcut(QKeySequence(s.keys));
    }
    // Ctrl+1 to Ctrl+4 for the zoom factors, in their order.
    int digit = 0;
    for (QAction* zoom : faceSubmenu("zoomMenu")->actions()) {
        // Qt's digit key codes are consecutive: the third entry has digit 2 and gets Key_1 + 2,
        // which is Key_3. A tenth entry would run past Key_9.
        zoom->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + digit++)));
    }

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    // The same submenu object as in the face menu, so its aboutToShow handler refreshes the zoom
    // choices when it opens from the bar too.
    view->addMenu(faceSubmenu("zoomMenu"));
    view->addMenu(faceSubmenu("speedMenu"));
    view->addSeparator();
    view->addAction(faceAction("readScreen"));

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    addGuide(*help, QStringLiteral("&User guide"), QStringLiteral("README.md"));
    addGuide(*help, QStringLiteral("&Developer guide"), QStringLiteral("docs/DEVELOPING.md"));
    help->addSeparator();
    QAction* about = help->addAction(QStringLiteral("&About zr50-sim"), this, [this] {
        QMessageBox::about(this,
                           QStringLiteral("About zr50-sim"),
                           QStringLiteral("zr50-sim %1\nA simulator of the ZR-50 panel instrument: its firmware in a "
                                          "window, with replays, live feeds and a serial line.")
                               .arg(QCoreApplication::applicationVersion()));
    });
    // No F1 for help: F1 is the instrument's key.
    about->setObjectName(QStringLiteral("about"));
}

QStringList MainWindow::guideFolders()
{
    return HelpViewer::guideFolders();
}

// The guide opens in the help viewer; guides not on this machine say where to look.
void MainWindow::addGuide(QMenu& help, const QString& title, const QString& file)
{
    // Title and file are captured by value because the handler runs long after addGuide() has
    // returned.
    help.addAction(title, this, [this, title, file] {
        const QString folder = HelpViewer::guideFolder();
        if (!folder.isEmpty()) {
            // One viewer serves both guides and keeps the folder it was first made with; as a
            // child, it is deleted with this window.
            if (m_help == nullptr) {
                m_help = new HelpViewer(folder, this);
            }
            if (m_help->open(file)) {
                return;
            }
        }
        // Reached when there is no guide folder or the viewer could not open the file. The menu's
        // mnemonic mark is taken out, so "&User guide" becomes "User guide".
        QMessageBox::information(this,
                                 QString(title).remove(QLatin1Char('&')),
                                 QStringLiteral("%1 is not on this machine; the project's source has it.").arg(file));
    });
}

// The form stops the instrument and writes a recording still running; the program then ends.
void MainWindow::closeEvent(QCloseEvent* event)
{
    // The result of close() is not looked at: the window accepts its own close event either way.
    m_form->close();
    event->accept();
}
