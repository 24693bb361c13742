#pragma once

#include "Models/Domain.h"

#include <QWidget>

#include <optional>

class DashboardViewModel;
class QLabel;
class QVBoxLayout;

// The dashboard's "Signals You Might Miss" card: the stability of recent scans, how the
// latest scan ended, the newest unsafe scan with its top blocker (and "Reveal in Finder"),
// the newest safe scan, the coverage gaps and the cloud-only files.
class AwarenessCardView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AwarenessCardView)

public:
    explicit AwarenessCardView(DashboardViewModel *viewModel, QWidget *parent = nullptr);

    // Reads the coordinator's report and history.
    void showValues();

    QLabel *stabilityLabel() const { return m_stability; }
    QLabel *lastScanDetail() const { return m_lastScan; }
    QLabel *lastSafeDetail() const { return m_lastSafe; }
    QLabel *coverageDetail() const { return m_coverage; }
    QLabel *cloudOnlyDetail() const { return m_cloudOnly; }
    // The last-failed-sync panel or the empty state in its place.
    QWidget *failedPanel() const { return m_failed; }

private:
    QLabel *awarenessRow(const QString &title, QVBoxLayout *into);
    QWidget *lastFailedPanel();
    static QString failedWhenText(const ScanSnapshot &snapshot);

    DashboardViewModel *m_viewModel;
    QLabel *m_stability;
    QLabel *m_lastScan;
    QLabel *m_lastSafe;
    QLabel *m_coverage;
    QLabel *m_cloudOnly;
    QVBoxLayout *m_failedSlot;
    QWidget *m_failed = nullptr;
    // The snapshot the failed panel shows, without its id (none for the empty state): a
    // new scan that reads the same keeps the panel.
    std::optional<ScanSnapshot> m_failedShown;
};
