/*
 * Builds the language window and writes a new choice through LanguageSetting. The combo box lists
 * a default entry and then each language from getLanguageList, with the value to store kept in
 * each item's data. The stored language is preselected before any signal is connected, and Apply
 * stays disabled until the selection changes.
 */
#include "language-setting-page.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>

#include "dpi_info.h"
#include "language-setting.h"
#include "message_box.h"
#include "str_table.h"
#include "style_manager.h"
#include "vexo_button.h"
#include "vexo_combo_box.h"
#include "vexo_footbar.h"

namespace {
int px(int pixels)
{
    // Scales by the DPI factor and truncates: 200 at a factor of 1.5 gives 300.
    return static_cast<int>(pixels * DPIinfo::getInstance()->getDPI());
}
}  // namespace

LanguageSettingPage::LanguageSettingPage(QWidget* parent) : QWidget(parent)
{
    initialize();
}

void LanguageSettingPage::initialize()
{
    setFixedSize(px(440), px(178));
    QPalette pal = palette();
    pal.setBrush(backgroundRole(), QBrush(QColor(QStringLiteral("white"))));
    setPalette(pal);
    setAutoFillBackground(true);

    m_language_label = new QLabel(StrTable::LoadStr(StrTable::setting_language_title));
    m_language_label->setFixedSize(px(148), px(28));
    m_language_combobox = new VexoComboBox;
    // The default entry's data is "def", so that stored value selects it.
    m_language_combobox->addItem(StrTable::LoadStr(StrTable::setting_language_default), QStringLiteral("def"));
    LanguageSetting& setting = LanguageSetting::getInstance();
    for (const LanguageSetting::pair_t& language : setting.getLanguageList())
        m_language_combobox->addItem(language.second, language.first);
    // 200 px, or as wide as the longest choice needs ("Predeterminado del
    // sistema" in Spanish); the page leaves room up to its right edge.
    m_language_combobox->setFixedSize(qMax(px(200), m_language_combobox->widthForItems()), px(28));

    m_shadow = new QLabel;
    m_shadow->setStyleSheet(getStyleSheet("footer_shadow", false));
    m_shadow->setFixedHeight(px(4));
    m_apply_btn = new VexoButton(StrTable::LoadStr(StrTable::button_apply), 0);
    // Off until slotContentChanged, since nothing has been chosen yet.
    m_apply_btn->setEnabled(false);
    m_cancel_btn = new VexoButton(StrTable::LoadStr(StrTable::button_cancel), 1);
    m_footer = new VexoFootbar;
    m_footer->pushRightWidget(m_cancel_btn);
    m_footer->pushRightWidget(m_apply_btn);
    m_footer->init();

    m_language_h_layout = new QHBoxLayout;
    m_language_h_layout->setAlignment(Qt::AlignLeft);
    m_language_h_layout->setContentsMargins(px(20), 0, 0, 0);
    m_language_h_layout->setSpacing(px(8));
    m_language_h_layout->addWidget(m_language_label);
    m_language_h_layout->addWidget(m_language_combobox);

    m_main_v_layout = new QVBoxLayout(this);
    m_main_v_layout->setAlignment(Qt::AlignTop);
    m_main_v_layout->setContentsMargins(0, px(12), 0, 0);
    m_main_v_layout->setSpacing(0);
    m_main_v_layout->addLayout(m_language_h_layout);
    m_main_v_layout->addStretch(1);
    m_main_v_layout->addWidget(m_shadow);
    m_main_v_layout->addWidget(m_footer);

    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(StrTable::LoadStr(StrTable::setting_language_title));

    // findData gives -1 when the stored value matches no item, which leaves no entry selected.
    // This runs before the connect below, so the preselection does not enable Apply.
    m_language_combobox->setCurrentIndex(m_language_combobox->findData(setting.getLanguage(), Qt::UserRole,
                                                                       Qt::MatchExactly | Qt::MatchCaseSensitive));
    connect(m_language_combobox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LanguageSettingPage::slotContentChanged);
    connect(m_apply_btn, &QAbstractButton::clicked, this, &LanguageSettingPage::slotApplyButtonClicked);
    connect(m_cancel_btn, &QAbstractButton::clicked, this, &LanguageSettingPage::slotCancelButtonClicked);
}

void LanguageSettingPage::slotContentChanged()
{
    // Any index change enables Apply, even a change back to the stored language;
    // slotApplyButtonClicked then only disables it again.
    m_apply_btn->setEnabled(true);
}

void LanguageSettingPage::slotApplyButtonClicked()
{
    LanguageSetting& setting = LanguageSetting::getInstance();
    const QString stored = setting.getLanguage();
    const QString chosen = m_language_combobox->currentData().toString();
    m_apply_btn->setEnabled(false);
    // Choosing the stored language again only disables Apply, and the page stays open.
    if (chosen == stored)
        return;
    // Only a stored choice is announced: a refused write keeps the page open.
    if (setting.setLanguage(chosen) != 0) {
        m_apply_btn->setEnabled(true);
        return;
    }
    const QString app = StrTable::LoadStr(StrTable::app_name);
    // The restart message's placeholder is filled with the application name.
    showInfoMsg(app, StrTable::LoadStr(StrTable::setting_language_restart_app).arg(app), this);
    close();
}

void LanguageSettingPage::slotCancelButtonClicked()
{
    close();
}

void LanguageSettingPage::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the page like Cancel, and the key still goes on to QWidget.
    if (event->key() == Qt::Key_Escape)
        close();
    QWidget::keyPressEvent(event);
}
