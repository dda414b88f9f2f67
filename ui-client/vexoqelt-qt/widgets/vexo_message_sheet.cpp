/*
 * Shows a message sheet: an icon, an optional bold title, and wrapped rich text, with either
 * OK/Cancel buttons or, for the two processing types, a busy bar. The text goes through
 * breakableText so that long unbroken runs wrap, but m_text keeps it as given, and describe
 * reports it that way. Answers leave through done() with QMessageBox codes: Return clicks the
 * default button and Escape discards. setText and addSideButton place the sheet again while it is
 * shown, because its height follows its content.
 */
#include "vexo_message_sheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QSvgRenderer>
#include <QtMath>
#include <QVBoxLayout>

#include "image_manager.h"
#include "library_services.h"
#include "sheet_responder.h"
#include "style_manager.h"

namespace {

// The type's icon, drawn from its SVG at the screen's pixel ratio so that it
// is as sharp at 150 % as at 100 % (a bitmap scaled up is jagged).
QPixmap defaultIcon(int type)
{
    // Each answerable type maps to a resource picture. Any other type (the processing ones) gets a
    // null pixmap, which setIcon hides.
    const char* picture = nullptr;
    switch (type) {
    case VexoMessageSheet::Warning: picture = ":/vexoqelt/sheet-warning.svg"; break;
    case VexoMessageSheet::Confirming: picture = ":/vexoqelt/sheet-question.svg"; break;
    case VexoMessageSheet::Error: picture = ":/vexoqelt/sheet-error.svg"; break;
    case VexoMessageSheet::Informing:
    case VexoMessageSheet::Upgrading: picture = ":/vexoqelt/sheet-information.svg"; break;
    default: return QPixmap();
    }
    registerLibraryPictures();
    QSvgRenderer renderer(QString::fromLatin1(picture));
    if (!renderer.isValid())
        return QPixmap();
    // The ratio is never below 1. For example, with side 40 and a ratio of 1.5 the pixmap has 60
    // device pixels and is drawn at 40 logical pixels.
    const qreal ratio = qMax<qreal>(1.0, qApp->devicePixelRatio());
    const int side = vexo::scaled(32);
    const int device_side = qCeil(side * ratio);
    QPixmap icon(device_side, device_side);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, device_side, device_side));
    painter.end();
    icon.setDevicePixelRatio(ratio);
    return icon;
}

// The text as shown: a run of letters with no space in it that is longer
// than any word (a long file name, a path) gets break chances, zero-width
// spaces, after its own separators or else every kLongRun letters, so that
// it wraps in the sheet instead of running past its edge. Words and shorter
// names stay as they are; tags and entities are left whole; the text the
// sheet reports stays as given.
QString breakableText(const QString& rich)
{
    constexpr int kLongRun = 30;  // longer than any word of the translations
    constexpr int kSeparatorRun = 12;
    const QChar zero_width(0x200B);
    // Where the markup or entity that starts at `at` ends (its last index).
    auto markEnd = [&rich](int at) {
        if (rich.at(at) == QLatin1Char('<')) {
            const int end = rich.indexOf(QLatin1Char('>'), at);
            return end < 0 ? rich.size() - 1 : end;
        }
        if (rich.at(at) == QLatin1Char('&')) {
            const int end = rich.indexOf(QLatin1Char(';'), at);
            return end < 0 || end - at > 10 ? at : end;
        }
        return at;
    };
    // Spaces and zero-width spaces already in the text count as breaks: they end a run.
    auto breaks = [&rich, zero_width](int at) { return rich.at(at).isSpace() || rich.at(at) == zero_width; };
    QString shown;
    shown.reserve(rich.size() + rich.size() / kSeparatorRun);
    bool long_run = false;
    int run = 0;
    for (int i = 0; i < rich.size(); ++i) {
        // Tags are copied whole outside a run's letters: they neither count nor end a run.
        if (rich.at(i) == QLatin1Char('<')) {
            const int stop = markEnd(i);
            shown += rich.midRef(i, stop - i + 1);
            i = stop;
            continue;
        }
        if (breaks(i)) {
            shown += rich.at(i);
            run = 0;
            long_run = false;
            continue;
        }
        if (run == 0 && !long_run) {
            // A run starts: count its letters up to the next space.
            int letters = 0;
            for (int j = i; j < rich.size() && !breaks(j) && letters <= kLongRun; ++j) {
                const bool tag = rich.at(j) == QLatin1Char('<');
                j = markEnd(j);
                letters += tag ? 0 : 1;
            }
            // A 40-letter path is a long run; a 25-letter word is not and is copied unchanged.
            long_run = letters > kLongRun;
        }
        const QChar c = rich.at(i);
        const int stop = markEnd(i);
        shown += rich.midRef(i, stop - i + 1);
        i = stop;
        ++run;
        if (!long_run)
            continue;
        const bool separator = c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('/') ||
                               c == QLatin1Char('\\') || c == QLatin1Char('.');
        // In a long run a break follows a separator once 12 letters have passed since the last
        // break, or else after 30 letters. Afterwards run is 0 but long_run stays true, so the
        // rest of the run keeps breaking without a new count.
        if ((separator && run >= kSeparatorRun) || run >= kLongRun) {
            shown += zero_width;
            run = 0;
        }
    }
    return shown;
}

}  // namespace

VexoMessageSheet::VexoMessageSheet(int type, const QString& text, QWidget* parent)
    : VexoSheet(parent), m_type(type), m_text(text)
{
    m_icon_label = new QLabel(this);
    m_icon_label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_title_label = new QLabel(this);
    // The title is plain text, so markup in it shows literally; the message itself is rich text.
    m_title_label->setTextFormat(Qt::PlainText);
    QFont bold = m_title_label->font();
    bold.setBold(true);
    m_title_label->setFont(bold);
    m_title_label->hide();
    m_text_label = new QLabel(this);
    m_text_label->setTextFormat(Qt::RichText);
    m_text_label->setWordWrap(true);
    m_text_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text_label->setText(breakableText(text));

    m_text_column = new QVBoxLayout;
    m_text_column->setSpacing(vexo::scaled(6));
    m_text_column->addWidget(m_title_label);
    m_text_column->addWidget(m_text_label, 1);

    auto* top_row = new QHBoxLayout;
    top_row->setSpacing(vexo::scaled(12));
    top_row->addWidget(m_icon_label, 0, Qt::AlignTop);
    top_row->addLayout(m_text_column, 1);

    auto* main = new QVBoxLayout(this);
    const int margin = vexo::scaled(16);
    main->setContentsMargins(margin, margin, margin, margin);
    main->setSpacing(vexo::scaled(12));
    main->addLayout(top_row, 1);

    m_ok = new QPushButton(vexo::componentString("ok", "OK"), this);
    m_discard = new QPushButton(vexo::componentString("cancel", "Cancel"), this);
    m_ok->setAutoDefault(false);
    m_discard->setAutoDefault(false);
    m_ok->setMinimumWidth(vexo::scaled(80));
    m_discard->setMinimumWidth(vexo::scaled(80));
    m_ok->setStyleSheet(vexo::componentStyleSheet("component.button"));
    m_discard->setStyleSheet(vexo::componentStyleSheet("component.button_secondary"));
    // Both buttons answer through done(): OK with Ok, Cancel with Discard.
    connect(m_ok, &QPushButton::clicked, this, [this] { done(QMessageBox::Ok); });
    connect(m_discard, &QPushButton::clicked, this, [this] { done(QMessageBox::Discard); });

    // Processing sheets still own hidden OK/Cancel buttons. button() returns them, while describe
    // leaves hidden buttons out.
    if (hasButtons()) {
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(vexo::scaled(10));
        buttons->addStretch(1);
        buttons->addWidget(m_ok);
        buttons->addWidget(m_discard);
        main->addLayout(buttons);
        // Only a confirming sheet offers Cancel; the other types show OK alone.
        m_discard->setVisible(type == Confirming);
    } else {
        m_ok->hide();
        m_discard->hide();
        m_busy = new QProgressBar(this);
        // A range of 0 to 0 makes the bar an endless busy animation.
        m_busy->setRange(0, 0);  // a busy mark: no known end
        m_busy->setTextVisible(false);
        m_busy->setFixedHeight(vexo::scaled(6));
        main->addWidget(m_busy);
    }
    setIcon(defaultIcon(type));
}

bool VexoMessageSheet::hasButtons() const
{
    return m_type != Processing && m_type != ProcessingWithAnimation;
}

void VexoMessageSheet::setText(const QString& text)
{
    m_text = text;
    m_text_label->setText(breakableText(text));
    // The sheet is placed again only while shown over a parent, because wrapped text changes its
    // height.
    if (!isHidden() && parentWidget())
        placeOverCovered();
}

void VexoMessageSheet::setTitle(const QString& title)
{
    m_title = title;
    m_title_label->setText(title);
    m_title_label->setVisible(!title.isEmpty());
}

void VexoMessageSheet::setIcon(const QPixmap& icon)
{
    m_icon_label->setPixmap(icon);
    m_icon_label->setVisible(!icon.isNull());
}

void VexoMessageSheet::setIcon(const QString& image_name)
{
    // An empty name gives a null pixmap, so the icon is hidden.
    setIcon(image_name.isEmpty() ? QPixmap() : getGlobalImage(image_name, ImageManager::IT_NORMAL));
}

void VexoMessageSheet::setDefaultButton(int standard_button)
{
    m_default_button = standard_button;
    // Only Discard makes Cancel the primary look. Any other value keeps OK primary, and the
    // buttons' order never changes.
    const bool ok_first = standard_button != QMessageBox::Discard;
    m_ok->setStyleSheet(vexo::componentStyleSheet(ok_first ? "component.button" : "component.button_secondary"));
    m_discard->setStyleSheet(vexo::componentStyleSheet(ok_first ? "component.button_secondary" : "component.button"));
}

QPushButton* VexoMessageSheet::addSideButton(const QString& text)
{
    // Processing sheets take no side button and return null.
    if (!hasButtons())
        return nullptr;  // nothing to answer: nothing to look at first
    // The button is created once, under the message with a small gap; later calls only change its
    // text.
    if (!m_side) {
        m_side = new QPushButton(this);
        m_side->setAutoDefault(false);
        m_side->setMinimumWidth(vexo::scaled(80));
        m_side->setStyleSheet(vexo::componentStyleSheet("component.button_secondary"));
        m_text_column->addSpacing(vexo::scaled(4));
        m_text_column->addWidget(m_side, 0, Qt::AlignLeft);
    }
    m_side->setText(text);
    if (!isHidden() && parentWidget())
        placeOverCovered();
    return m_side;
}

QPushButton* VexoMessageSheet::button(int standard_button) const
{
    // Only Ok and Discard map to buttons; the base sheet uses this both to describe the sheet and
    // to carry out a responder's answer.
    if (standard_button == QMessageBox::Ok)
        return m_ok;
    if (standard_button == QMessageBox::Discard)
        return m_discard;
    return nullptr;
}

void VexoMessageSheet::describe(SheetRequest& request) const
{
    VexoSheet::describe(request);
    request.type = m_type;
    request.title = m_title;
    request.text = m_text;
}

void VexoMessageSheet::keyPressEvent(QKeyEvent* event)
{
    // While processing, every key is swallowed, Escape too, so the keyboard cannot close the
    // sheet.
    if (!hasButtons()) {
        event->accept();  // nothing to answer while something is in progress
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        QPushButton* chosen = button(m_default_button);
        // If the default button is hidden or disabled, Return does nothing but is still consumed.
        if (chosen && chosen->isVisibleTo(this) && chosen->isEnabled())
            chosen->click();
        event->accept();
        return;
    }
    case Qt::Key_Escape:
        // Escape clicks Cancel so that its clicked() slots run. Where Cancel is hidden, the sheet
        // is closed with Discard directly.
        if (m_discard->isVisibleTo(this) && m_discard->isEnabled())
            m_discard->click();
        else
            done(QMessageBox::Discard);
        event->accept();
        return;
    default:
        // Other keys go to the base sheet, which accepts them, so they do not reach the covered
        // window.
        VexoSheet::keyPressEvent(event);
    }
}
