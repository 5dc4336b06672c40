/*
 * Measures the process's memory for the benchmarks and collects their summary lines. Heap in use
 * comes from glibc's allocator counters; current and peak resident size come from
 * /proc/self/status, and the peak can be reset between measurements. Notes are kept by key and
 * printed together under one heading.
 */
#include "BenchReport.h"

#include <QFileInfo>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

qint64 heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    // Counts both heap chunks in use and mmap-allocated blocks, so large allocations served
    // outside the heap are included.
    return qint64(m.uordblks + m.hblkhd);
}

namespace {
qint64 statusKb(const char *key)
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    qint64 kb = -1;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key, n) == 0) {
            // strtoll skips the spaces after the key and stops at " kB"; -1 remains when the file
            // cannot be opened or the key is missing.
            kb = std::strtoll(line + n, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return kb;
}
} // namespace

qint64 rssKb()
{
    return statusKb("VmRSS:");
}

qint64 peakRssKb()
{
    return statusKb("VmHWM:");
}

void resetPeakRss()
{
    if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        // Writing 5 resets the peak resident size (VmHWM) to the current one; when the file cannot
        // be opened, the peak is left as it was.
        std::fputs("5", f);
        std::fclose(f);
    }
}

std::map<std::string, std::string> &summary()
{
    static std::map<std::string, std::string> s;
    return s;
}

void note(const std::string &key, const char *format, double a, double b, double c, double d)
{
    char text[320];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    // A later note under the same key replaces the earlier one; the text is cut at 319 characters.
    summary()[key] = text;
}

void printSummary(const char *heading)
{
    std::printf("\n%s\n", heading);
    // The map prints in key order, not in the order the notes were made.
    for (const auto &[key, text] : summary())
        std::printf("  %s\n", text.c_str());
    std::fflush(stdout);
}

bool printDocument(const QString &file)
{
    if (file.isEmpty())
        return false;
    std::printf("Document: %s (%lld bytes)\n", qPrintable(file), static_cast<long long>(QFileInfo(file).size()));
    return true;
}
