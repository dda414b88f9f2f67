/*
 * Provides an icon-only tool button that shows one of four pictures (normal, hover, pressed,
 * disabled) to match its state. Enter, leave, press and release set the m_hovered and m_pressed
 * flags. Those events, and changes of enabled state or size, then call refreshIcon. refreshIcon
 * picks a picture through currentPixmap and sizes the icon to it. The pictures come either as a
 * named set from the global images or as a single pixmap.
 */
#include "vexo_icon_button.h"

#include <QMenu>
#include <QMouseEvent>

#include "image_manager.h"
#include "library_services.h"

VexoIconButton::VexoIconButton(const QString& image_name, QWidget* parent)
    : QToolButton(parent)
{
    init();
    setAllIcon(image_name);
}

VexoIconButton::VexoIconButton(const char* image_name, QWidget* parent)
    : VexoIconButton(QString::fromUtf8(image_name), parent)
{
}

VexoIconButton::VexoIconButton(const QPixmap& pixmap, QWidget* parent)
    : QToolButton(parent)
{
    init();
    setDefaultIcon(pixmap);
}

void VexoIconButton::init()
{
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(vexo::componentStyleSheet("component.icon_button"));
}

void VexoIconButton::setAllIcon(const QString& image_name)
{
    m_normal = getGlobalImage(image_name, ImageManager::IT_NORMAL);
    m_hover = getGlobalImage(image_name, ImageManager::IT_HOVER);
    m_click = getGlobalImage(image_name, ImageManager::IT_CLICK);
    m_disable = getGlobalImage(image_name, ImageManager::IT_DISABLE);
    refreshIcon();
}

void VexoIconButton::setDefaultIcon(const QPixmap& pixmap)
{
    m_normal = pixmap;
    refreshIcon();
}

void VexoIconButton::setDisableIcon(const QPixmap& pixmap)
{
    m_disable = pixmap;
    refreshIcon();
}

void VexoIconButton::setMenu(QMenu* menu)
{
    QToolButton::setMenu(menu);
    // InstantPopup opens the menu on the press itself, not after a hold or from an arrow.
    setPopupMode(QToolButton::InstantPopup);
}

QPixmap VexoIconButton::currentPixmap() const
{
    // A missing state picture falls back: disabled falls back to normal, pressed to hover, and
    // hover to normal.
    if (!isEnabled())
        return m_disable.isNull() ? m_normal : m_disable;
    if (m_pressed && !m_click.isNull())
        return m_click;
    if ((m_hovered || m_pressed) && !m_hover.isNull())
        return m_hover;
    return m_normal;
}

void VexoIconButton::refreshIcon()
{
    const QPixmap pixmap = currentPixmap();
    setIcon(QIcon(pixmap));
    if (!pixmap.isNull()) {
        // The size in logical pixels: a 64x64 pixmap with a ratio of 2 gives 32x32.
        QSize logical = pixmap.size() / pixmap.devicePixelRatio();
        // The icon is clamped to the button only once the button has a size of its own (resized on
        // purpose, or fixed). Otherwise a button that has not been laid out yet would shrink its
        // icon to its default size.
        if (width() > 0 && height() > 0 && (testAttribute(Qt::WA_Resized) || minimumSize() == maximumSize()))
            logical = logical.boundedTo(size());
        setIconSize(logical);
    }
}

void VexoIconButton::enterEvent(QEvent* event)
{
    m_hovered = true;
    refreshIcon();
    QToolButton::enterEvent(event);
}

void VexoIconButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    refreshIcon();
    QToolButton::leaveEvent(event);
}

void VexoIconButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        refreshIcon();
    }
    // If the base press ran a menu that is closed by now, the button is no longer down and the
    // pressed look is dropped.
    QToolButton::mousePressEvent(event);  // may run a menu's loop: state is refreshed below
    if (m_pressed && !isDown()) {
        m_pressed = false;
        refreshIcon();
    }
}

void VexoIconButton::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    refreshIcon();
    QToolButton::mouseReleaseEvent(event);
}

void VexoIconButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        refreshIcon();
    QToolButton::changeEvent(event);
}

void VexoIconButton::resizeEvent(QResizeEvent* event)
{
    // The base handler runs first, so that size() already holds the new size when the icon is
    // bounded by it.
    QToolButton::resizeEvent(event);
    refreshIcon();
}
