// The program's window: a menu bar over the instrument's area (TForm1), as desktop programs have.
// The area keeps its 621 x 434 client size (times the zoom) and its layout pixel for pixel: the
// bar lies outside it, as a form's menu lies outside its client area. The bar reaches every entry
// of the face's context menu through the same QAction, so a shortcut, a check mark or an enabled
// state is one and the same in both:
//   File        Replay flight..., Stop replay, Run profile..., Record LCD..., Stop recording,
//               Copy LCD picture, Save LCD picture..., Save window picture..., Save report...,
//               Save session as script..., Quit
//   Instrument  Zero VSI at rest, Sensors..., Forget instrument memory, Pause, Step one cycle
//   Connect     the serial line (Send to, Line settings...) and the live feeds
//   View        Zoom, Speed
//   Help        the guides on disk, About
#pragma once

#include <QMainWindow>
#include <QStringList>

class QAction;
class QMenu;
class HelpViewer;
class TForm1;

class MainWindow final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    explicit MainWindow(QWidget* parent = nullptr);

    TForm1& form() const { return *m_form; }
    // The files Help opens, in the order looked for: the installed documentation, then the
    // source tree the program was built from.
    static QStringList guideFolders();
    // The guides' viewer, once Help has opened it; null before.
    HelpViewer* helpViewer() const { return m_help; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    // The face menu's entry called `name` (its object name), searched through its submenus.
    QAction* faceAction(const char* name) const;
    QMenu* faceSubmenu(const char* name) const;
    void addGuide(QMenu& help, const QString& title, const QString& file);

    TForm1* m_form = nullptr;
    HelpViewer* m_help = nullptr;
};
