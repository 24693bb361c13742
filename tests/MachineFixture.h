#pragma once

// Shared by the detail-page tests: a coordinator whose probes read a made-up machine, so a
// refresh publishes the same findings and status snapshot on every run, at a fixed time.

#include "ViewModels/DashboardViewModel.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace MachineFixture {

enum class Machine
{
    // Every measurement present; findings of every domain, with each severity on some page.
    everyValue,
    // Every optional measurement absent.
    noValues
};

// The time every clock of the fixture reads: 15:04:05 UTC.
inline QDateTime now()
{
    return QDateTime(QDate(2026, 12, 17), QTime(15, 4, 5), QTimeZone::utc());
}

// A coordinator with its stores under dir, an empty watchlist and the probes of machine.
DashboardViewModel *makeCoordinator(const QString &dir, Machine machine);

} // namespace MachineFixture
