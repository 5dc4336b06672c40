#include "BenchReport.h"

#include <malloc.h>

#include <cstdio>

qint64 heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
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
    summary()[key] = text;
}

void printSummary(const char *heading)
{
    std::printf("\n%s\n", heading);
    for (const auto &[key, text] : summary())
        std::printf("  %s\n", text.c_str());
    std::fflush(stdout);
}
