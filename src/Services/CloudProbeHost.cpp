/*
 * Turns a host name defined at build time into text.
 */
#include "Services/CloudProbeHost.h"

QString cloudProbeHost()
{
    return QString::fromUtf8(SYNCWARDEN_CLOUD_PROBE_HOST);
}
