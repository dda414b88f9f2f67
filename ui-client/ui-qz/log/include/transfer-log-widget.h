#pragma once

#include "base-log-widget.h"

// The file transfer log: one plain row per transfer, a page of at most 1000
// records newest first, with a paging bar. Without a chosen type it shows the
// finished uploads and downloads only.
class TransferLogWidget : public BaseLogWidget {
    Q_OBJECT
public:
    explicit TransferLogWidget(LogFilter* filter);

    void reload() override;

private:
    void initialize();
    void showRecords(const std::vector<TransferLog>& records);
};
