#include "site-stack-path-widget.h"

#include <QHBoxLayout>

#include "dpi_info.h"
#include "image_manager.h"
#include "key-names.h"
#include "site-connecter.h"
#include "str_table.h"
#include "style_manager.h"
#include "vexo_icon_button.h"

namespace {

int scaled(int pixels) { return static_cast<int>(pixels * DPIinfo::getInstance()->getDPI()); }

// The tip names the button's key in the language in use.
VexoIconButton* makeButton(const char* image, int tooltip, const QKeySequence& key)
{
    auto* button = new VexoIconButton(getGlobalImage(image, ImageManager::IT_NORMAL));
    button->setDisableIcon(getGlobalImage(image, ImageManager::IT_DISABLE));
    button->setStyleSheet(getStyleSheet("border_icon_button", false));
    button->setToolTip(withKeyName(StrTable::LoadStr(tooltip), key));
    button->setFixedSize(scaled(31), scaled(28));
    return button;
}

}  // namespace

SiteStackPathWidget::SiteStackPathWidget(SiteConnecter* connecter, const SiteData* data, QWidget* parent)
    : QWidget(parent), m_connecter(connecter), m_data(data)
{
    connect(this, &SiteStackPathWidget::sigCurrentPathChanged, m_connecter, &SiteConnecter::sigCurrentPathChanged);
    connect(m_connecter, &SiteConnecter::sigUpdateCurrentPath, this, &SiteStackPathWidget::slotUpdateCurrentPath);

    m_prev_button = makeButton("bt_back", StrTable::tooltip_back, backKey());
    m_next_button = makeButton("bt_next", StrTable::tooltip_forward, forwardKey());
    m_main_h_layout = new QHBoxLayout(this);
    m_main_h_layout->setContentsMargins(0, 0, 0, 0);
    m_main_h_layout->setSpacing(6);
    m_main_h_layout->addWidget(m_prev_button);
    m_main_h_layout->addWidget(m_next_button);
    updateButtonStatus();

    connect(m_prev_button, &VexoIconButton::clicked, this, &SiteStackPathWidget::slotPrevButtonClicked);
    connect(m_next_button, &VexoIconButton::clicked, this, &SiteStackPathWidget::slotNextButtonClicked);
}

QKeySequence SiteStackPathWidget::backKey()
{
    return QKeySequence(Qt::ALT | Qt::Key_Left);
}

QKeySequence SiteStackPathWidget::forwardKey()
{
    return QKeySequence(Qt::ALT | Qt::Key_Right);
}

void SiteStackPathWidget::pushPath(const SiteFolder& folder)
{
    m_stack.push_back(folder);
    m_idx = static_cast<int>(m_stack.size()) - 1;
    updateButtonStatus();
}

void SiteStackPathWidget::slotUpdateCurrentPath(SiteFolder folder)
{
    if (m_idx < 0) {
        pushPath(folder);
        return;
    }
    // The answer to our own back or forward request, or the same folder again.
    if (m_stack[m_idx] == folder)
        return;
    m_stack.erase(m_stack.begin() + m_idx + 1, m_stack.end());
    pushPath(folder);
}

bool SiteStackPathWidget::canGoBack() const
{
    // The root list (the sites and the computer) lies above a site's top
    // folder even when the history begins there.
    return m_idx > 0 || (m_idx == 0 && m_stack[0].isSiteTop());
}

void SiteStackPathWidget::slotPrevButtonClicked()
{
    if (!canGoBack())
        return;
    if (m_idx == 0) {
        // Back from a site's top folder goes up to the root list, which
        // becomes the history's first entry (Forward returns to the site).
        m_stack.insert(m_stack.begin(), SiteFolder());
        emit sigCurrentPathChanged(m_stack[0]);
        updateButtonStatus();
        return;
    }
    // The index moves first: the pane's answer then matches the current entry.
    --m_idx;
    emit sigCurrentPathChanged(m_stack[m_idx]);
    updateButtonStatus();
}

void SiteStackPathWidget::slotNextButtonClicked()
{
    if (m_idx >= static_cast<int>(m_stack.size()) - 1)
        return;
    ++m_idx;
    emit sigCurrentPathChanged(m_stack[m_idx]);
    updateButtonStatus();
}

void SiteStackPathWidget::updateButtonStatus()
{
    m_prev_button->setDisabled(!canGoBack());
    m_next_button->setDisabled(m_idx + 1 >= static_cast<int>(m_stack.size()));
}
