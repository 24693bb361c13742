#pragma once

#include <QString>

// The cloud service's public host that the reachability and name-resolution
// probes address; fixed when the program is built.
QString cloudProbeHost();
