#pragma once

#include <QString>

// The C formatter's "%.Nf": point as separator, no grouping, exact rounding,
// whatever the process locale.
QString fixedPoint(double value, int decimals);
