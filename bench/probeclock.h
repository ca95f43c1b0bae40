#pragma once

// What the start-up probes report: milliseconds since the process started
// and the peak resident memory.
//
// The kernel records a process's start only to the clock tick (10 ms), so a
// launcher that wants finer figures passes the time it started the probe
// in SK_PROBE_LAUNCHED_NS (CLOCK_BOOTTIME, nanoseconds); the probe then
// counts from there.

#include <QFile>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace bench {

inline double bootMsNow() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

inline double msSinceProcessStart() {
    const QByteArray launched = qgetenv("SK_PROBE_LAUNCHED_NS");
    if (!launched.isEmpty())
        return bootMsNow() - launched.toDouble() / 1e6;
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble(); // field 22 of the record
    return bootMsNow() - startTicks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

inline long peakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace bench
