#include "vexo_filter_bar.h"

#include <QGuiApplication>
#include <QScreen>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

#include "library_services.h"

VexoFilterBar::VexoFilterBar(QWidget* parent)
    : QWidget(parent)
{
    m_edit = new QLineEdit(this);
    m_edit->setClearButtonEnabled(true);
    m_edit->setMinimumHeight(vexo::scaled(26));
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("filter_menu_button"));
    m_button->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_button->setToolTip(vexo::componentString("filter", "Filter"));
    m_button->setAutoRaise(true);
    m_button->setFixedSize(vexo::scaled(26), vexo::scaled(26));
    m_button->setEnabled(false);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(vexo::componentStyleSheet("component.filter_bar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(vexo::scaled(2));
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    // textEdited, not textChanged: only what the user types is reported.
    connect(m_edit, &QLineEdit::textEdited, this, &VexoFilterBar::sigKeywordChanged);
    connect(m_button, &QToolButton::clicked, this, &VexoFilterBar::slotShowMenu);
}

VexoFilterBar::~VexoFilterBar()
{
    delete m_menu.data();
}

void VexoFilterBar::setMenu(QMenu* menu)
{
    if (m_menu == menu)
        return;
    delete m_menu.data();
    m_menu = menu;
    m_button->setEnabled(menu != nullptr);
}

void VexoFilterBar::setText(const QString& text)
{
    m_edit->setText(text);
}

QString VexoFilterBar::text() const
{
    return m_edit->text();
}

void VexoFilterBar::setMenuActive(bool active)
{
    if (isMenuActive() == active)
        return;
    m_button->setProperty("active", active);
    // A dynamic property takes effect in the style sheet on a new polish.
    m_button->style()->unpolish(m_button);
    m_button->style()->polish(m_button);
    m_button->update();
}

bool VexoFilterBar::isMenuActive() const
{
    return m_button->property("active").toBool();
}

void VexoFilterBar::slotShowMenu()
{
    if (!m_menu)
        return;
    // The menu holds a panel of fields, not actions: Qt places it by its
    // actions' size, so it is placed here by its own, under the bar and
    // within the screen (flush with the bar's right edge where the left
    // would run it off).
    m_menu->adjustSize();
    const QSize size = m_menu->size();
    QPoint at = mapToGlobal(QPoint(0, height()));
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        if (at.x() + size.width() - 1 > area.right())
            at.setX(mapToGlobal(QPoint(width(), 0)).x() - size.width());
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - size.width() + 1)));
        if (at.y() + size.height() - 1 > area.bottom())
            at.setY(qMax(area.top(), mapToGlobal(QPoint(0, 0)).y() - size.height()));
    }
    m_menu->popup(at);
}
