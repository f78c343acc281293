/*
 * Keeps the one services pointer in a file-local global; registering only overwrites it and never
 * frees it.
 */
#include "report/run/SestServices.h"

namespace report {

namespace {
TReportServices* g_services = nullptr;
}

void RegisterReportServices(TReportServices* services)
{
    g_services = services;
}

TReportServices* ReportServices()
{
    return g_services;
}

} // namespace report
