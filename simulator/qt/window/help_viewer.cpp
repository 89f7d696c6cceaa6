/*
 * Shows a folder of Markdown guides in a text browser beside a list of their titles. A choice in
 * the list goes through open() to the browser, and links, Back and Forward move the browser
 * directly. Both ways end in sourceChanged(), which brings the list selection and window title
 * into line and scrolls to a heading if the address names one. List items carry the file's path
 * relative to the folder, and that string is what ties a page to its item.
 */
#include "window/help_viewer.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QListWidget>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int LIST_WIDTH = 240;
constexpr int VIEW_WIDTH = 760;
constexpr int VIEW_HEIGHT = 640;

// A guide's title: its first "# " heading, else its name.
QString guide_title(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // The heading is on the first lines; a guide without one is named by its file.
        for (int i = 0; i < 5 && !file.atEnd(); ++i) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            // The space matters: a "## " subheading does not match and is passed over.
            if (line.startsWith(QLatin1String("# "))) {
                return line.mid(2).trimmed();
            }
        }
    }
    // Also reached when the file cannot be opened: "docs/window.md" gives "window".
    return QFileInfo(path).completeBaseName();
}

// The anchor a heading has on the project's pages: lower case, spaces to hyphens, punctuation
// dropped ("Zeroing the VSI" -> "zeroing-the-vsi").
QString heading_anchor(const QString& heading)
{
    QString anchor;
    // Each space yields its own hyphen and nothing is merged, so "Back & Forward" becomes
    // "back--forward".
    for (const QChar c : heading.toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')) {
            anchor += c;
        } else if (c == QLatin1Char(' ')) {
            anchor += QLatin1Char('-');
        }
    }
    return anchor;
}

}  // namespace

QStringList HelpViewer::guideFolders()
{
    // The path is relative to the program, so a package installed under another prefix still finds
    // its guides.
    const QString installed =
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../share/doc/zr50-sim"));
    return {QDir::cleanPath(installed), QStringLiteral(ZR50_SOURCE_DIR)};
}

QString HelpViewer::guideFolder()
{
    for (const QString& folder : guideFolders()) {
        // README.md is the mark of a usable folder; one that exists without it is skipped.
        if (QFileInfo(QDir(folder).filePath(QStringLiteral("README.md"))).isFile()) {
            return folder;
        }
    }
    return {};
}

HelpViewer::HelpViewer(const QString& folder, QWidget* parent) : QWidget(parent, Qt::Window), m_folder(folder)
{
    setObjectName(QStringLiteral("helpViewer"));
    setWindowTitle(QStringLiteral("zr50-sim guides"));

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    m_browser->setOpenExternalLinks(true);
    m_browser->setSearchPaths({folder});
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("helpGuides"));
    m_list->setAccessibleName(QStringLiteral("Guides"));
    listGuides();

    auto* bar = new QToolBar(this);
    m_back = bar->addAction(QStringLiteral("Back"), m_browser, &QTextBrowser::backward);
    m_back->setObjectName(QStringLiteral("helpBack"));
    m_back->setShortcut(QKeySequence::Back);
    // There is no history yet. From here on the browser's own signals switch both actions.
    m_back->setEnabled(false);
    m_forward = bar->addAction(QStringLiteral("Forward"), m_browser, &QTextBrowser::forward);
    m_forward->setObjectName(QStringLiteral("helpForward"));
    m_forward->setShortcut(QKeySequence::Forward);
    m_forward->setEnabled(false);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, &HelpViewer::sourceChanged);
    // Enter on an item arrives as itemActivated and a plain click as itemClicked. Where the
    // desktop activates on a single click both arrive, and open() runs twice with the same file.
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        open(item->data(Qt::UserRole).toString());
    });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        open(item->data(Qt::UserRole).toString());
    });

    auto* split = new QSplitter(this);
    split->addWidget(m_list);
    split->addWidget(m_browser);
    // Extra width goes to the browser when the window grows.
    split->setStretchFactor(1, 1);
    split->setSizes({LIST_WIDTH, VIEW_WIDTH});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(split);
    resize(LIST_WIDTH + VIEW_WIDTH, VIEW_HEIGHT);
}

void HelpViewer::listGuides()
{
    // README.md comes first, the rest follow by file name and not by title.
    QStringList files{QStringLiteral("README.md")};
    const QDir docs(QDir(m_folder).filePath(QStringLiteral("docs")));
    for (const QString& name : docs.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name)) {
        files << QStringLiteral("docs/") + name;
    }
    for (const QString& file : files) {
        const QString path = QDir(m_folder).filePath(file);
        if (!QFileInfo(path).isFile()) {
            continue;
        }
        // Passing the list as parent both appends the item and hands over its ownership.
        auto* item = new QListWidgetItem(guide_title(path), m_list);
        // Must have the form relativeFilePath() gives, such as "docs/window.md", or
        // sourceChanged() will not find the item.
        item->setData(Qt::UserRole, file);
        item->setToolTip(file);
    }
}

bool HelpViewer::open(const QString& file)
{
    const QString path = QDir(m_folder).filePath(file);
    // Checked first, so a missing file leaves the page shown and the window as they were. The name
    // is taken whole: a "#heading" at its end would count as part of the file name.
    if (!QFileInfo(path).isFile()) {
        return false;
    }
    m_browser->setSource(QUrl::fromLocalFile(path), QTextDocument::MarkdownResource);
    show();
    raise();
    activateWindow();
    return true;
}

QString HelpViewer::currentGuide() const
{
    const QUrl source = m_browser->source();
    // toLocalFile() leaves out the fragment, so a page reached by a link to a heading still
    // reports its plain file name.
    return source.isLocalFile() ? QDir(m_folder).relativeFilePath(source.toLocalFile()) : QString();
}

void HelpViewer::sourceChanged(const QUrl& source)
{
    // The browser tells before its own source() has moved on.
    const QString guide = source.isLocalFile() ? QDir(m_folder).relativeFilePath(source.toLocalFile()) : QString();
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        // A page that is not in the list leaves the earlier selection standing.
        if (item->data(Qt::UserRole).toString() == guide) {
            // Keeps the list silent while its selection follows the browser.
            const QSignalBlocker quiet(m_list);
            m_list->setCurrentItem(item);
        }
    }
    const QString title = guide_title(source.toLocalFile());
    setWindowTitle(QStringLiteral("%1 - zr50-sim guides").arg(title));
    if (source.hasFragment()) {
        scrollToHeading(source.fragment());
    }
}

// Markdown gives its headings no anchors: find the one whose anchor the link names.
void HelpViewer::scrollToHeading(const QString& fragment)
{
    for (QTextBlock block = m_browser->document()->begin(); block.isValid(); block = block.next()) {
        // Anchors are lower case and compared exactly, so a link has to be written in lower case
        // too. Of two headings with the same anchor the first wins, and without a match the page
        // stays where it is.
        if (block.blockFormat().headingLevel() > 0 && heading_anchor(block.text()) == fragment) {
            QTextCursor at(block);
            m_browser->setTextCursor(at);
            // The heading at the top, not merely somewhere in view.
            m_browser->verticalScrollBar()->setValue(m_browser->verticalScrollBar()->maximum());
            m_browser->ensureCursorVisible();
            return;
        }
    }
}
