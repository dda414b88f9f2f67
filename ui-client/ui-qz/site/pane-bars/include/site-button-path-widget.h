#pragma once

#include <QString>

#include "site-data.h"
#include "vexo_button_path.h"

class SiteConnecter;

// The breadcrumb of a site pane: the site's display name ("My Computer" for
// this computer) followed by the path of the current folder. A click on a
// component asks the pane to open that folder.
class SiteButtonPathWidget : public VexoButtonPath {
    Q_OBJECT
public:
    SiteButtonPathWidget(SiteConnecter* connecter, const SiteData* data, QWidget* parent = nullptr);

    // The breadcrumb text for a folder.
    QString textForPath(const SiteFolder& folder) const;

signals:
    void sigCurrentPathChanged(SiteFolder folder);

public slots:
    void slotPathButtonClicked(QString text);
    void slotUpdateCurrentPath(SiteFolder folder);
    void slotUpdateItem(SiteFolder parent, QString old_name, QString new_name);
    void slotChangeSiteName();

private:
    void show(const SiteFolder& folder);

    SiteConnecter* m_connecter;
    const SiteData* m_data;
    // What the buttons show: a click is read back against these, not by the
    // display name, which may be "My Computer" or hold a separator.
    bool m_shown_computer = false;
    QString m_shown_name;
};
