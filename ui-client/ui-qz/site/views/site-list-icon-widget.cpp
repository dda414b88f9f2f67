/*
 * Builds the icon-view tile for one site entry: a 64-pixel file-type icon above a name that may
 * wrap onto a second line. scaledTileSize gives the DPI-scaled tile size, which the tile and the
 * list's rows both use. tileNameLines splits a name that is too wide for the tile. The tile gets
 * its icon label, text label and entry from SiteEntryWidget, and updateLayout refills icon, text
 * and tooltip each time the entry or name changes. Each move emits sigCheckMisMove so the owning
 * view can put the tile back on its row.
 */
#include "site-list-icon-widget.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "file-type-icon.h"
#include "site-table-cells.h"
#include "tool_tip.h"

QSize scaledTileSize()
{
    return QSize(scaledPixels(kTileWidth), scaledPixels(kTileHeight));
}

// Returns the name as is when it fits or the width is not positive. Otherwise the first line is
// the longest start that fits, pulled back to just after a separator found in that start's second
// half, and the rest is elided on the second line. Example: if "report_final_v2.pdf" fits 12
// characters, the start is "report_final", the '_' at index 6 gives the lines "report_" and
// "final_v2.pdf".
QString tileNameLines(const QString& name, const QFontMetrics& metrics, int width)
{
    if (width <= 0 || metrics.horizontalAdvance(name) <= width)
        return name;
    // The longest start that fits, never halving a surrogate pair.
    int low = 0, high = name.size();
    while (low < high) {
        // Rounding up keeps mid above low, so each step shrinks the range and the loop ends with
        // low as the longest fitting length.
        const int mid = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(name.left(mid)) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    int cut = low;
    if (cut > 0 && name.at(cut - 1).isHighSurrogate())
        --cut;
    // Not even one character fits: the whole name goes on one elided line.
    if (cut == 0)
        return metrics.elidedText(name, Qt::ElideRight, width);
    // The search stops at half the cut, so the first line never shrinks below half of what fits.
    for (int i = cut - 1; i >= cut / 2; --i) {
        const QChar c = name.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.')) {
            cut = i + 1;
            break;
        }
    }
    return name.left(cut) + QLatin1Char('\n') + metrics.elidedText(name.mid(cut), Qt::ElideRight, width);
}

SiteListIconWidget::SiteListIconWidget(const SiteFileInfo& info, QWidget* parent) : SiteEntryWidget(info, parent)
{
    setFixedSize(scaledTileSize());
    m_icon->setFixedSize(scaledPixels(64), scaledPixels(64));
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_main_v_layout = new QVBoxLayout(this);
    // The name takes the tile's whole width; the icon stays centred.
    m_main_v_layout->setContentsMargins(scaledPixels(2), scaledPixels(6), scaledPixels(2), scaledPixels(2));
    m_main_v_layout->setSpacing(scaledPixels(2));
    m_main_v_layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_main_v_layout->addWidget(m_label, 1);
    updateLayout();
}

SiteListIconWidget::~SiteListIconWidget() = default;

void SiteListIconWidget::updateLayout()
{
    QString type;
    QPixmap pixmap;
    getFileTypeIcon(m_info.name, m_info.is_dir, false, true, type, pixmap);
    m_icon->setPixmap(pixmap);
    // The tile already has its fixed size here, so width() is the tile width, less the two side
    // margins.
    m_label->setText(tileNameLines(m_info.name, m_label->fontMetrics(), width() - scaledPixels(4)));
    // Without a time (the top level's entries) the tip is the bare name.
    const QString tip = m_info.mtime.isNull() ? m_info.name : siteEntryToolTipText(m_info);
    setToolTip(getHtmlEscapedStringForToolTip(tip));
}

void SiteListIconWidget::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Emitted after the base handling, so the view sees the new position.
    emit sigCheckMisMove();
}
