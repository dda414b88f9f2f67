/*
 * Draws one tab as a row holding a certificate icon or a disconnected marker, the server name and
 * a close button, and forwards clicks on the two icons as its own signals. Widths are kept in
 * unscaled units: getFullWidth adds the name's text width to kFixedWidth, and adjustWidth elides
 * the name to fit m_max_width while keeping a trailing port whole. Selection and attention choose
 * the style sheets and the bold font, and a selected tab never shows attention. The certificate
 * tooltip is rebuilt from m_verified and m_server whenever either changes.
 */
#include "tab-button.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

#include "dpi_info.h"
#include "image_manager.h"
#include "scaled-size.h"
#include "str_table.h"
#include "style_manager.h"
#include "tool_tip.h"
#include "vexo_icon_button.h"

namespace {

QPixmap certificateImage(bool verified)
{
    return getGlobalImage(verified ? "icon_ssl" : "icon_ssl_warning", ImageManager::IT_NORMAL);
}

// The name cut to width. An address keeps its port whole ("alice@files.ex…
// :3362"): two tabs of one host would look alike with it cut off.
QString elideKeepingPort(const QFontMetrics& metrics, const QString& name, int width)
{
    const int colon = name.lastIndexOf(QLatin1Char(':'));
    // Only a colon that is neither first nor last, followed by digits alone, starts a port:
    // "host:8080" gives ":8080", while "host:" and "host:ab" give none.
    bool is_port = colon > 0 && colon < name.size() - 1;
    for (int i = colon + 1; is_port && i < name.size(); ++i)
        is_port = name.at(i).isDigit();
    const QString port = is_port ? name.mid(colon) : QString();
    const int head_room = width - metrics.horizontalAdvance(port);
    // With no port, or with less than two ellipsis widths left for the host, the whole name is
    // elided plainly.
    if (port.isEmpty() || head_room < metrics.horizontalAdvance(QChar(0x2026)) * 2)
        return metrics.elidedText(name, Qt::ElideRight, width);
    // Only the host part is cut to the remaining room, and the port is appended whole.
    return metrics.elidedText(name.left(colon), Qt::ElideRight, head_room) + port;
}

}  // namespace

TabButton::TabButton(bool verified, QWidget* parent) : QPushButton(parent)
{
    setFixedHeight(scaledSize(40));

    m_certificate_button = new VexoIconButton(certificateImage(verified));
    m_certificate_button->setFixedSize(scaledSize(16), scaledSize(16));

    m_disconnected_label = new QLabel;
    m_disconnected_label->setPixmap(getGlobalImage("icon_disconnected", ImageManager::IT_NORMAL));
    m_disconnected_label->setFixedSize(scaledSize(16), scaledSize(16));

    m_spacing_frame = new QFrame;
    m_spacing_frame->setFixedWidth(scaledSize(6));

    // Server names are shown as they are, never as markup.
    m_name_label = new QLabel;
    m_name_label->setTextFormat(Qt::PlainText);
    m_name_label->setWordWrap(false);

    m_close_button = new VexoIconButton("tab_close");
    m_close_button->setFixedSize(scaledSize(24), scaledSize(24));
    m_close_button->setToolTip(StrTable::LoadStr(StrTable::button_close));

    m_main_h_layout = new QHBoxLayout(this);
    m_main_h_layout->setContentsMargins(scaledSize(14), scaledSize(0), scaledSize(3), scaledSize(0));
    m_main_h_layout->setSpacing(scaledSize(0));
    m_main_h_layout->addWidget(m_certificate_button, 0);
    m_main_h_layout->addWidget(m_disconnected_label, 0);
    m_main_h_layout->addWidget(m_spacing_frame, 0);
    m_main_h_layout->addWidget(m_name_label, 0);
    m_main_h_layout->addSpacing(scaledSize(10));
    m_main_h_layout->addWidget(m_close_button, 0);

    // Qt then lays out the children by the widget rectangle rather than by the style's layout-item
    // rectangle.
    setAttribute(Qt::WA_LayoutUsesWidgetRect);

    connect(m_certificate_button, &VexoIconButton::clicked, this, &TabButton::sigCertificateClicked);
    connect(m_close_button, &VexoIconButton::clicked, this, &TabButton::sigCloseButtonClicked);

    // Starts as connected: the certificate icon shows and the marker is hidden.
    setDisconnected(false);
    // Zero means no limit, and adjustWidth then shows the full name.
    m_max_width = 0;
    m_verified = verified;
    // m_server is still empty here, so the first tip carries an empty address until setServer is
    // called.
    updateCertificateTip();
}

TabButton::~TabButton() = default;

void TabButton::setName(const QString& name)
{
    m_name = name;
    m_name_label->setText(name);
    // adjustWidth may replace the label text with an elided name; the tooltip keeps the full one,
    // escaped.
    m_name_label->setToolTip(getHtmlEscapedStringForToolTip(name));
    adjustWidth();
}

int TabButton::getFullWidth() const
{
    // The text width is divided by the DPI factor to get unscaled units, which callers scale back:
    // 150 pixels at 1.5 gives 100, plus kFixedWidth.
    const double scale = DPIinfo::getInstance()->getDPI();
    const int text = QFontMetrics(m_name_label->font()).horizontalAdvance(m_name);
    return static_cast<int>(text / scale) + kFixedWidth;
}

void TabButton::setMaxWidth(int width)
{
    m_max_width = width;
    adjustWidth();
}

void TabButton::adjustWidth()
{
    const int full = getFullWidth();
    // With no limit, the tab grows to fit the whole name.
    if (m_max_width == 0) {
        m_name_label->setText(m_name);
        setMinimumWidth(scaledSize(full));
        return;
    }
    if (full <= m_max_width) {
        m_name_label->setText(m_name);
    } else {
        const QFontMetrics metrics(m_name_label->font());
        // Only the name's share of the limit, m_max_width less kFixedWidth, goes to the elision,
        // scaled to pixels.
        m_name_label->setText(elideKeepingPort(metrics, m_name, scaledSize(m_max_width - kFixedWidth)));
    }
    // With a limit set, the tab's minimum width is the limit even when the name is shorter.
    setMinimumWidth(scaledSize(m_max_width));
}

void TabButton::setSelected(bool selected)
{
    m_selected = selected;
    // Selecting clears attention, and setNeedsAttention refuses attention while the tab is
    // selected.
    if (selected)
        m_attention = false;
    applyLook();
}

void TabButton::setNeedsAttention(bool attention)
{
    m_attention = attention && !m_selected;
    applyLook();
}

void TabButton::applyLook()
{
    QFont font = QApplication::font();
    if (m_selected) {
        setStyleSheet(getStyleSheet("selected_tab", false));
        m_name_label->setStyleSheet(getStyleSheet("selected_tab_label", false));
        font.setWeight(QFont::Bold);
    } else if (m_attention) {
        setStyleSheet(getStyleSheet("attention_tab", false));
        m_name_label->setStyleSheet(getStyleSheet("attention_tab_label", false));
        font.setWeight(QFont::Bold);
    } else {
        setStyleSheet(getStyleSheet("nonselected_tab", false));
        m_name_label->setStyleSheet(QString());
        font.setWeight(QFont::Normal);
    }
    m_name_label->setFont(font);
    // Bold text is wider, so the width and the elision are recomputed after every change of look.
    adjustWidth();
}

void TabButton::setDisconnected(bool disconnected)
{
    m_disconnected = disconnected;
    m_certificate_button->setVisible(!disconnected);
    m_disconnected_label->setVisible(disconnected);
}

void TabButton::setVerified(bool verified)
{
    m_verified = verified;
    m_certificate_button->setDefaultIcon(certificateImage(verified));
    updateCertificateTip();
}

void TabButton::setServer(const QString& server)
{
    m_server = server;
    updateCertificateTip();
}

void TabButton::updateCertificateTip()
{
    const int text = m_verified ? StrTable::tab_certificate_verified : StrTable::tab_certificate_untrusted;
    // The address keeps its port on its line: a word joiner after each colon.
    QString server = m_server;
    server.replace(QLatin1Char(':'), QStringLiteral(":\u2060"));
    m_certificate_button->setToolTip(getHtmlEscapedStringForToolTip(StrTable::LoadStr(text).arg(server)));
}
