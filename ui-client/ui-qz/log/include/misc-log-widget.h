#pragma once

#include "base-log-widget.h"

// The event log: IP, the event as one rich-text sentence, and the time, a
// page of at most 1000 records newest first, with a paging bar.
class MiscLogWidget : public BaseLogWidget {
    Q_OBJECT
public:
    explicit MiscLogWidget(LogFilter* filter);

    void reload() override;

private:
    void initialize();
    void showRecords(const std::vector<MiscLog>& records);
};
