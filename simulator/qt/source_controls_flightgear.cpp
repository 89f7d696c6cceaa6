// FlightGear's web server as the window's live feed: the face menu's "Live from FlightGear
// web...", --flightgear-web and the strip's line. The client is the core's, the one zr50-run uses.
#include <QInputDialog>
#include <QLineEdit>

#include "source_controls.h"

void SourceControls::chooseAndStartFlightgearWeb()
{
    std::optional<QString> host;
    if (m_chooseFlightgearWebHost) {
        host = m_chooseFlightgearWebHost(m_flightgearWebHost);
    } else {
        bool ok = false;
        const QString text = QInputDialog::getText(
            &m_window,
            QStringLiteral("Live from FlightGear web"),
            QStringLiteral("FlightGear's web server (started with fgfs --httpd=5400), [HOST][:PORT]:"),
            QLineEdit::Normal,
            m_flightgearWebHost,
            &ok);
        if (ok) {
            host = text.trimmed();
        }
    }
    if (!host) {
        return;
    }
    // Kept even when it fails, so the next try starts from what was typed.
    m_flightgearWebHost = host->isEmpty() ? QString::fromLatin1(DEFAULT_FLIGHTGEAR_WEB_HOST) : *host;
    QString error;
    startFlightgearWeb(m_flightgearWebHost, error);
}

bool SourceControls::startFlightgearWeb(const QString& host, QString& error)
{
    FlightgearWebHost parsed;
    std::string why;
    const bool read = parse_flightgear_web_host(host.toStdString(), parsed, why);
    const FlightgearWebInput* open = flightgearWeb();
    return startLiveAt(
        read ? std::string() : flightgear_error(why),
        flightgear_web_host_text(parsed),
        open != nullptr ? open->client().host_text() : std::string(),
        [&host] { return opening_as<LiveFeed>(open_flightgear_web(host.toStdString())); },
        error);
}
