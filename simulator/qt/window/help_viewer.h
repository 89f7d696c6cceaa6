// Help > User guide: the guides (README.md and docs/*.md) rendered from their Markdown in a window
// of their own, with their pictures, links between guides followed (to the heading a link names),
// Back and Forward, and the guides listed beside. It reads the installed guides
// (share/doc/zr50-sim beside the program, as the package installs them) or, run from a build, the
// clone's. Links out of the guides (web pages, mail) go to the desktop's browser.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class QAction;
class QListWidget;
class QTextBrowser;

class HelpViewer final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpViewer)

public:
    // Where the guides are looked for, in order: the installed ones, then the clone's.
    static QStringList guideFolders();
    // The first of them that holds README.md; empty when none does.
    static QString guideFolder();

    // Over the guides of `folder` (README.md, docs/...).
    explicit HelpViewer(const QString& folder, QWidget* parent = nullptr);

    // Shows `file` of the folder ("README.md", "docs/window.md") and brings the window up; false
    // when it is not there.
    bool open(const QString& file);
    // The guide shown, as the folder names it ("docs/window.md"); empty before any.
    QString currentGuide() const;

    QTextBrowser* browser() const { return m_browser; }
    QListWidget* guideList() const { return m_list; }
    QAction* backAction() const { return m_back; }
    QAction* forwardAction() const { return m_forward; }

private:
    void listGuides();
    void sourceChanged(const QUrl& source);
    void scrollToHeading(const QString& fragment);

    QString m_folder;
    QTextBrowser* m_browser = nullptr;
    QListWidget* m_list = nullptr;
    QAction* m_back = nullptr;
    QAction* m_forward = nullptr;
};
