#pragma once

#include <QKeySequence>
#include <QString>
#include <QWidget>

#include <vector>

#include "site-data.h"

class QHBoxLayout;
class SiteConnecter;
class VexoIconButton;

// The back-and-forward bar of a site pane: walks the folders the pane has
// shown, like a browser's history. It only asks the pane to open a folder.
class SiteStackPathWidget : public QWidget {
    Q_OBJECT
public:
    SiteStackPathWidget(SiteConnecter* connecter, const SiteData* data, QWidget* parent = nullptr);

    const std::vector<SiteFolder>& history() const { return m_stack; }
    int currentIndex() const { return m_idx; }
    VexoIconButton* prevButton() const { return m_prev_button; }
    VexoIconButton* nextButton() const { return m_next_button; }

    // The keys of the two buttons, which the pane binds (Backspace goes
    // back too) and their tips name.
    static QKeySequence backKey();
    static QKeySequence forwardKey();

signals:
    void sigCurrentPathChanged(SiteFolder folder);

public slots:
    void slotUpdateCurrentPath(SiteFolder folder);
    void slotPrevButtonClicked();
    void slotNextButtonClicked();

private:
    void pushPath(const SiteFolder& folder);
    void updateButtonStatus();
    // An earlier entry, or the root list above a site's top folder.
    bool canGoBack() const;

    SiteConnecter* m_connecter;
    const SiteData* m_data;
    std::vector<SiteFolder> m_stack;
    int m_idx = -1;
    QHBoxLayout* m_main_h_layout = nullptr;
    VexoIconButton* m_prev_button = nullptr;
    VexoIconButton* m_next_button = nullptr;
};
