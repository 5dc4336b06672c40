#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <map>
#include <string>

// What the benchmarks share: clocks, the heap in use, and a summary of
// figures printed after Google Benchmark's own table.

// Seconds on the steady clock.
inline double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
// Seconds since the timer started.
inline double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// Bytes of heap in use (mallinfo2).
qint64 heapInUse();
// Resident memory of this process now and its peak, in KB (VmRSS, VmHWM);
// -1 when unknown. resetPeakRss makes the peak start again from now.
qint64 rssKb();
qint64 peakRssKb();
void resetPeakRss();

// The summary lines, by key; printed in key order.
std::map<std::string, std::string> &summary();
// Formats up to four figures into the summary line `key`.
void note(const std::string &key, const char *format, double a, double b = 0, double c = 0, double d = 0);
// Prints the heading and the summary lines.
void printSummary(const char *heading);

// Prints which document the benchmarks work on, with its size; false when
// there is none (it could not be written).
bool printDocument(const QString &file);
