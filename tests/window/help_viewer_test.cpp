// Help > User guide opens the guides in the window's own viewer: README.md rendered from its
// Markdown, the guides listed by their titles, a picture loaded from beside the guide, a link to
// another guide followed by a click (to the heading it names), and Back and Forward between them.
// The package's checks run it again over the guides of the unpacked .deb (ZR50_GUIDES): the
// viewer then opens on them as the installed program's Help does.
#include <QAction>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>

#include <memory>

#include "core/instrument/instrument.h"
#include "window/help_viewer.h"
#include "window/main_window.h"

namespace {

// The guides looked at: the clone's, or an unpacked package's /usr/share/doc/zr50-sim.
const QString GUIDES =
    qEnvironmentVariableIsSet("ZR50_GUIDES") ? qEnvironmentVariable("ZR50_GUIDES") : QStringLiteral(ZR50_SOURCE_DIR);

// A piece of the shown guide: a picture's name or a link's target, and where it stands.
struct Piece {
    QString target;
    int position = -1;
};

// The first picture (`images`) or link of the document whose target passes `wanted`.
template <typename Wanted>
Piece find_piece(const QTextDocument& document, bool images, Wanted wanted)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment piece = it.fragment();
            const QTextCharFormat format = piece.charFormat();
            const QString target = images ? (format.isImageFormat() ? format.toImageFormat().name() : QString())
                                          : (format.isAnchor() ? format.anchorHref() : QString());
            if (!target.isEmpty() && wanted(target)) {
                return {target, piece.position() + piece.length() / 2};
            }
        }
    }
    return {};
}

}  // namespace

class HelpViewerTest final : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<HelpViewer> m_installed;

    HelpViewer* openUserGuide()
    {
        if (qEnvironmentVariableIsSet("ZR50_GUIDES")) {
            // A build's window looks for its guides beside itself: over a package's, the viewer
            // is opened on them as the installed window's Help opens it.
            m_installed = std::make_unique<HelpViewer>(GUIDES);
            return m_installed->open(QStringLiteral("README.md")) ? m_installed.get() : nullptr;
        }
        for (QAction* menu : m_window->menuBar()->actions()) {
            if (menu->text() != QLatin1String("&Help")) {
                continue;
            }
            for (QAction* entry : menu->menu()->actions()) {
                if (entry->text() == QLatin1String("&User guide")) {
                    entry->trigger();
                    return m_window->helpViewer();
                }
            }
        }
        return nullptr;
    }

    // Clicks the link the way a user does, scrolled into view first.
    static void clickAt(QTextBrowser& browser, int position)
    {
        QTextCursor at(browser.document());
        at.setPosition(position);
        browser.setTextCursor(at);
        browser.ensureCursorVisible();
        QTest::mouseClick(browser.viewport(), Qt::LeftButton, {}, browser.cursorRect(at).center());
    }

private slots:
    void init()
    {
        firmware_reset_all();
        m_window = std::make_unique<MainWindow>();
    }
    void cleanup()
    {
        m_installed.reset();
        m_window.reset();
    }

    void theUserGuideOpensRenderedWithTheGuidesListed()
    {
        HelpViewer* viewer = openUserGuide();
        QVERIFY(viewer != nullptr);
        QVERIFY(viewer->isVisible());
        QCOMPARE(viewer->currentGuide(), QStringLiteral("README.md"));
        QTextBrowser* browser = viewer->browser();
        // Rendered: the Markdown's marks are gone, its heading is a heading.
        QVERIFY(!browser->toPlainText().contains(QStringLiteral("](")));
        QVERIFY(browser->document()->begin().blockFormat().headingLevel() == 1);
        QStringList guides;
        for (int i = 0; i < viewer->guideList()->count(); ++i) {
            guides << viewer->guideList()->item(i)->data(Qt::UserRole).toString();
        }
        QCOMPARE(guides.first(), QStringLiteral("README.md"));
        QVERIFY(guides.contains(QStringLiteral("docs/window.md")));
        QVERIFY(guides.contains(QStringLiteral("docs/bench.md")));
        QVERIFY(viewer->guideList()->currentItem() != nullptr);
        QCOMPARE(viewer->guideList()->currentItem()->data(Qt::UserRole).toString(), QStringLiteral("README.md"));
        const auto window_guide =
            viewer->guideList()->findItems(QStringLiteral("The window: zr50-sim"), Qt::MatchExactly);
        QCOMPARE(window_guide.size(), 1);
    }

    void aPictureLoadsFromBesideTheGuide()
    {
        HelpViewer* viewer = openUserGuide();
        QVERIFY(viewer != nullptr);
        const Piece picture =
            find_piece(*viewer->browser()->document(), true, [](const QString& name) { return name.endsWith(".png"); });
        QVERIFY2(!picture.target.isEmpty(), "the README shows no picture");
        const QVariant loaded =
            viewer->browser()->document()->resource(QTextDocument::ImageResource, QUrl(picture.target));
        const QImage image =
            loaded.value<QImage>().isNull() ? loaded.value<QPixmap>().toImage() : loaded.value<QImage>();
        QVERIFY2(!image.isNull(), qPrintable(picture.target));
        QCOMPARE(image.size(), QImage(GUIDES + QLatin1Char('/') + picture.target).size());
    }

    void aLinkToAnotherGuideIsFollowedAndBackAndForwardWork()
    {
        HelpViewer* viewer = openUserGuide();
        QVERIFY(viewer != nullptr);
        QTextBrowser* browser = viewer->browser();
        QVERIFY(!viewer->backAction()->isEnabled());
        const Piece link = find_piece(
            *browser->document(), false, [](const QString& href) { return href == QLatin1String("docs/window.md"); });
        QVERIFY2(link.position >= 0, "the README does not link the window's guide");
        clickAt(*browser, link.position);
        QTRY_COMPARE(viewer->currentGuide(), QStringLiteral("docs/window.md"));
        QCOMPARE(browser->document()->begin().text(), QStringLiteral("The window: zr50-sim"));
        QVERIFY(viewer->guideList()->currentItem() != nullptr);
        QCOMPARE(viewer->guideList()->currentItem()->data(Qt::UserRole).toString(), QStringLiteral("docs/window.md"));
        // Its own picture, from its own folder.
        const Piece picture =
            find_piece(*browser->document(), true, [](const QString& name) { return name == "window.png"; });
        QVERIFY(!picture.target.isEmpty());
        QVERIFY(!browser->document()->resource(QTextDocument::ImageResource, QUrl(picture.target)).isNull());

        QVERIFY(viewer->backAction()->isEnabled());
        viewer->backAction()->trigger();
        QCOMPARE(viewer->currentGuide(), QStringLiteral("README.md"));
        QVERIFY(viewer->forwardAction()->isEnabled());
        viewer->forwardAction()->trigger();
        QCOMPARE(viewer->currentGuide(), QStringLiteral("docs/window.md"));
    }

    void aLinkToAHeadingScrollsToIt()
    {
        HelpViewer* viewer = openUserGuide();
        QVERIFY(viewer != nullptr);
        QTextBrowser* browser = viewer->browser();
        const Piece link = find_piece(*browser->document(), false, [](const QString& href) {
            return href == QLatin1String("docs/instrument.md#zeroing-the-vsi");
        });
        QVERIFY2(link.position >= 0, "the README does not link the zeroing");
        clickAt(*browser, link.position);
        QTRY_COMPARE(viewer->currentGuide(), QStringLiteral("docs/instrument.md"));
        const QTextBlock at = browser->textCursor().block();
        QVERIFY(at.blockFormat().headingLevel() > 0);
        QCOMPARE(at.text(), QStringLiteral("Zeroing the VSI"));
        QVERIFY(browser->verticalScrollBar()->value() > 0);
    }

    void aGuideNotThereIsRefused()
    {
        HelpViewer viewer(GUIDES);
        QVERIFY(!viewer.open(QStringLiteral("docs/no-such-guide.md")));
        QCOMPARE(viewer.currentGuide(), QString());
    }
};

QTEST_MAIN(HelpViewerTest)
#include "help_viewer_test.moc"
