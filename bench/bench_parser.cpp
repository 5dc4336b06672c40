// Parse, validate and build the tree of a DocBook 4.5 book of 10, 50 and
// 100 MB: libxml2 on its own (reading with DTD validation, its own tree)
// against the library's parse through the program's element factory.
// Prints the time and peak-memory ratios.
//
// Then documents of 20,000 and 160,000 distinct element names (a quarter of
// them 40 characters long, differing only in their last characters): the
// time per name must not grow with the number of names.
//
// Then the 50 MB book in other encodings (windows-1252, Shift_JIS and
// UTF-16LE, with words that need them) and in UTF-8 with CR LF line ends:
// libxml2 decoding it itself against the library, which decodes it before
// the parse.
//
// Last, the text parameter-entity references produce against the text read:
// for the DTDs of the system catalog (the highest ratio at any reference
// must stay well below the bound of ten), and for two DTDs that make much
// out of little, which the bound stops, with the peak memory of the parse.
//
// And the inputs the parser tests make to keep a parser busy (entity bombs,
// deep nesting, a 12 MB DTD of long choices): libxml2 on its own against the
// library, with what each side made of the input.

#include "support/BenchWindow.h"
#include "support/DocBookGenerator.h"
#include "support/HostileInputs.h"

#include "app/ElementViewFactory.h"
#include "arbolex/om/Document.h"
#include "arbolex/parser/LibxmlParse.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"
#include "arbolex/util/TextCodec.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const qint64 MB = 1024 * 1024;

QString bookPath(int mb)
{
    return QDir::tempPath() + QStringLiteral("/orvex-bench-docbook-%1MB.xml").arg(mb);
}

bool parseWithLibxml2(const QString &path)
{
    xmlDocPtr doc = xmlReadFile(path.toUtf8().constData(), nullptr, XML_PARSE_DTDLOAD | XML_PARSE_DTDVALID | XML_PARSE_NOWARNING);
    const bool ok = doc != nullptr;
    xmlFreeDoc(doc);
    return ok;
}

bool parseWithArbolex(const QString &path)
{
    arbolex::DocumentRef d = arbolex::makeRef<arbolex::Document>(std::make_shared<ElementViewFactory>());
    d->parse(QUrl::fromLocalFile(path));
    return d->getErrorMsg().isEmpty() && d->getRoot();
}

std::map<std::string, double> g_seconds;

// Parses path once per iteration; the mean time of a parse, in seconds.
double timeParses(benchmark::State &state, const QString &path, bool ours)
{
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = ours ? parseWithArbolex(path) : parseWithLibxml2(path);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++n;
        if (!ok)
            state.SkipWithError("the document did not parse as valid");
    }
    return n > 0 ? total / n : 0;
}

void run(benchmark::State &state, bool ours)
{
    const int mb = int(state.range(0));
    const QString path = bookPath(mb);
    g_seconds[(ours ? "arbolex/" : "libxml2/") + std::to_string(mb)] = timeParses(state, path, ours);
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(path).size());
}

void BM_Libxml2(benchmark::State &state)
{
    run(state, false);
}
void BM_Arbolex(benchmark::State &state)
{
    run(state, true);
}

BENCHMARK(BM_Libxml2)->Arg(10)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Arbolex)->Arg(10)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

// The 50 MB book in each of these, written once.
struct Encoded
{
    const char *name;      // as the declaration names it
    const char16_t *word;  // put in place of "entity"
    const char *lineEnd;
};
const Encoded ENCODED[] = {{"windows-1252", u"entit\u00e9", "\n"},
                           {"Shift_JIS", u"\u5b9f\u4f53", "\n"},
                           {"UTF-16LE", u"\u5b9f\u4f53", "\n"},
                           {"UTF-8", u"entity", "\r\n"}};

QString encodedPath(int i)
{
    return QDir::tempPath() + QStringLiteral("/orvex-bench-docbook-50MB-%1.xml").arg(i);
}

bool writeEncoded(int i)
{
    const Encoded &e = ENCODED[i];
    QFile in(bookPath(50));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(in.readAll());
    text.replace(QLatin1String("encoding=\"UTF-8\""), QStringLiteral("encoding=\"%1\"").arg(QLatin1String(e.name)));
    text.replace(QLatin1String("entity"), QString::fromUtf16(e.word));
    if (QByteArrayView(e.lineEnd) != "\n")
        text.replace(QLatin1String("\n"), QLatin1String(e.lineEnd));
    const std::unique_ptr<arbolex::TextCodec> codec = arbolex::TextCodec::create(e.name);
    if (!codec)
        return false;
    const QByteArray bytes = codec->encode(text) + codec->finishEncoding();
    QFile out(encodedPath(i));
    return !codec->hasEncodingError() && out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           out.write(bytes) == bytes.size();
}

void runEncoded(benchmark::State &state, bool ours)
{
    const int i = int(state.range(0));
    state.SetLabel(std::string(ENCODED[i].name) + (QByteArrayView(ENCODED[i].lineEnd) == "\n" ? "" : ", CR LF"));
    g_seconds[(ours ? "encoded-arbolex/" : "encoded-libxml2/") + std::to_string(i)] =
        timeParses(state, encodedPath(i), ours);
}

void BM_EncodedLibxml2(benchmark::State &state)
{
    runEncoded(state, false);
}
void BM_EncodedArbolex(benchmark::State &state)
{
    runEncoded(state, true);
}

BENCHMARK(BM_EncodedLibxml2)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EncodedArbolex)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

// A document of n distinct element names, each iteration's names new (names
// are interned for the whole run: a name met before would cost nothing). A
// quarter of the names are 40 characters long and differ only in their last
// four, which the names' own hash does not sample.
QString namesPath(int n)
{
    return QDir::tempPath() + QStringLiteral("/orvex-bench-names-%1.xml").arg(n);
}

bool writeNames(int n, int round)
{
    QByteArray out = "<?xml version=\"1.0\"?>\n<names>\n";
    out.reserve(qsizetype(n) * 48);
    const QByteArray prefix = "r" + QByteArray::number(round) + "-";
    QByteArray stem = "a-long-element-name-of-forty-characters!";
    for (int i = 0; i < n; ++i) {
        out += '<';
        out += prefix;
        if (i % 4 == 3) {
            int k = i / 4;
            for (int d = 36; d < 40; ++d, k /= 26)
                stem[d] = char('a' + k % 26);
            out += stem;
        } else {
            out += 'n';
            out += QByteArray::number(i);
        }
        out += "/>\n";
    }
    out += "</names>\n";
    QFile f(namesPath(n));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(out) == out.size();
}

int g_namesRound = 0;

void runNames(benchmark::State &state, bool ours)
{
    const int n = int(state.range(0));
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool written = writeNames(n, ++g_namesRound);
        const QString path = namesPath(n);
        arbolex::Name::clearTagNames();
        state.ResumeTiming();
        if (!written) {
            state.SkipWithError("cannot write the names document");
            break;
        }
        const auto t0 = std::chrono::steady_clock::now();
        bool ok = false;
        if (ours) {
            arbolex::DocumentRef d = arbolex::makeRef<arbolex::Document>(std::make_shared<ElementViewFactory>());
            d->parse(QUrl::fromLocalFile(path));
            ok = d->getRoot() && int(d->getTagNames().size()) == n + 1;
        } else {
            xmlDocPtr doc = xmlReadFile(path.toUtf8().constData(), nullptr, XML_PARSE_NOWARNING);
            ok = doc != nullptr;
            xmlFreeDoc(doc);
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
        if (!ok) {
            state.SkipWithError("the names document did not parse");
            break;
        }
    }
    g_seconds[(ours ? "names-arbolex/" : "names-libxml2/") + std::to_string(n)] = total / runs;
}

void BM_NamesLibxml2(benchmark::State &state)
{
    runNames(state, false);
}
void BM_NamesArbolex(benchmark::State &state)
{
    runNames(state, true);
}

BENCHMARK(BM_NamesLibxml2)->Arg(20000)->Arg(160000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NamesArbolex)->Arg(20000)->Arg(160000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The inputs the parser tests make to keep a parser busy (entity bombs, deep
// nesting, a 12 MB DTD of long choices), each read by libxml2 on its own,
// with the options the library gives it, and by the library. The tests check
// what each parse ends with; here, the time it takes.
struct HostileInput
{
    std::string name;
    QString text;  // a document given as text, or
    QString path;  // a file with its DTD beside it
};
std::vector<HostileInput> g_hostile;
QTemporaryDir *g_hostileDir = nullptr;

struct HostileTimes
{
    double seconds[2] = {0, 0}; // libxml2 alone, arbolex
    bool refused[2] = {false, false};
};
std::map<std::string, HostileTimes> g_hostileTimes;

// True when libxml2 reads the input as a well-formed (and, with a DTD that
// declares elements, valid) document.
bool hostileWithLibxml2(const HostileInput &input)
{
    const int options = XML_PARSE_DTDLOAD | XML_PARSE_DTDVALID | XML_PARSE_BIG_LINES | XML_PARSE_NONET
                        | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    xmlDocPtr doc = nullptr;
    if (input.path.isEmpty()) {
        const QByteArray bytes = input.text.toUtf8();
        doc = xmlCtxtReadMemory(ctxt, bytes.constData(), int(bytes.size()), nullptr, "UTF-8", options);
    } else {
        doc = xmlCtxtReadFile(ctxt, input.path.toUtf8().constData(), nullptr, options);
    }
    const bool ok = doc && ctxt->wellFormed && ctxt->valid;
    xmlFreeDoc(doc);
    xmlFreeParserCtxt(ctxt);
    return ok;
}

bool hostileWithArbolex(const HostileInput &input)
{
    arbolex::DocumentRef d = arbolex::makeRef<arbolex::Document>(std::make_shared<ElementViewFactory>());
    try {
        if (input.path.isEmpty()) {
            arbolex::StringInputStream in(input.text);
            d->parse(in, QUrl(), true);
        } else {
            d->parse(QUrl::fromLocalFile(input.path));
        }
    } catch (const arbolex::XMLException &) {
        return false;
    }
    return d->getErrorMsg().isEmpty();
}

void runHostile(benchmark::State &state, size_t i, int side)
{
    const HostileInput &input = g_hostile[i];
    double total = 0;
    int n = 0;
    bool ok = false;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ok = side == 0 ? hostileWithLibxml2(input) : hostileWithArbolex(input);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++n;
    }
    HostileTimes &t = g_hostileTimes[input.name];
    t.seconds[side] = n > 0 ? total / n : 0;
    t.refused[side] = !ok;
}

// Writes the inputs and registers a benchmark for each side of each.
bool prepareHostile()
{
    for (const hostile::Text &t : hostile::texts())
        g_hostile.push_back({t.name, t.xml, QString()});
    g_hostileDir = new QTemporaryDir;
    if (!g_hostileDir->isValid())
        return false;
    int k = 0;
    for (const hostile::Files &f : hostile::files()) {
        const QString dir = g_hostileDir->filePath(QString::number(k++));
        if (!QDir().mkpath(dir))
            return false;
        const QString path = hostile::write(f, dir);
        if (path.isEmpty())
            return false;
        g_hostile.push_back({f.name, QString(), path});
    }
    for (size_t i = 0; i < g_hostile.size(); ++i) {
        for (int side : {0, 1}) {
            const std::string name = (side == 0 ? "Hostile/libxml2/" : "Hostile/arbolex/") + g_hostile[i].name;
            auto *b = benchmark::RegisterBenchmark(name.c_str(), runHostile, i, side);
            b->Unit(benchmark::kMillisecond);
            // the DTD of 12 MB takes seconds; the others a few milliseconds
            if (!g_hostile[i].path.isEmpty())
                b->Iterations(3);
        }
    }
    return true;
}

void printHostile()
{
    printf("\n%-36s %11s %11s %7s  %s\n", "busy input", "libxml2 ms", "arbolex ms", "time x",
           "refused (libxml2 / arbolex)");
    for (const HostileInput &input : g_hostile) {
        const HostileTimes &t = g_hostileTimes[input.name];
        printf("%-36s %11.3f %11.3f %7.2f  %s / %s\n", input.name.c_str(), t.seconds[0] * 1e3, t.seconds[1] * 1e3,
               t.seconds[0] > 0 ? t.seconds[1] / t.seconds[0] : 0.0, t.refused[0] ? "yes" : "no",
               t.refused[1] ? "yes" : "no");
    }
    std::printf("  (target: time x below 10 for every input; each refused by both, but the 12 MB DTD, which both read)\n");
    delete g_hostileDir;
    g_hostileDir = nullptr;
}

long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(strlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}

// Peak resident memory of one parse, in a child process of its own: the
// peak (VmHWM) and the part the parse added to what the child held before.
std::pair<long, long> peakKb(const QString &path, bool ours)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {-1, -1};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // the peak starts from what the child holds now
        if (FILE *f = fopen("/proc/self/clear_refs", "w")) {
            fputs("5", f);
            fclose(f);
        }
        const long before = statusKb("VmRSS:");
        const bool ok = ours ? parseWithArbolex(path) : parseWithLibxml2(path);
        long r[2] = {ok ? statusKb("VmHWM:") : -1, ok ? statusKb("VmHWM:") - before : -1};
        (void)!write(fds[1], r, sizeof r);
        _exit(0);
    }
    close(fds[1]);
    long r[2] = {-1, -1};
    (void)!read(fds[0], r, sizeof r);
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return {r[0], r[1]};
}

// The text read and produced by parameter-entity references while a
// document naming the DTD is parsed.
arbolex::ParseJob expansionOf(const char *root, const char *publicId, const char *systemId)
{
    const QString text = QStringLiteral("<!DOCTYPE %1 PUBLIC \"%2\" \"%3\"><%1/>")
                             .arg(QLatin1String(root), QLatin1String(publicId), QLatin1String(systemId));
    arbolex::StringInputStream in(text);
    arbolex::DocumentRef d = arbolex::makeRef<arbolex::Document>();
    ElementViewFactory factory;
    arbolex::ParseJob job;
    job.text = &in;
    job.noName = true;
    job.top = d.get();
    job.factory = &factory;
    arbolex::runParse(job);
    return job;
}

// A DTD that makes much text out of one 1 MB entity, parsed in a child
// process of its own: the memory the parse added at its peak, in KB (-1:
// the parse was not stopped at the bound).
long hostileAddedKb(const QByteArray &dtd)
{
    const QString dir = QDir::tempPath();
    const QString dtdPath = dir + QStringLiteral("/orvex-bench-hostile.dtd");
    const QString docPath = dir + QStringLiteral("/orvex-bench-hostile.xml");
    QFile f(dtdPath);
    QFile doc(docPath);
    const QByteArray docText = "<!DOCTYPE d SYSTEM \"orvex-bench-hostile.dtd\" [<!ELEMENT d EMPTY>]><d/>";
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(dtd) != dtd.size() ||
        !doc.open(QIODevice::WriteOnly | QIODevice::Truncate) || doc.write(docText) != docText.size())
        return -1;
    f.close();
    doc.close();
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (FILE *c = fopen("/proc/self/clear_refs", "w")) {
            fputs("5", c);
            fclose(c);
        }
        const long before = statusKb("VmRSS:");
        bool stopped = false;
        try {
            arbolex::DocumentRef d = arbolex::makeRef<arbolex::Document>(std::make_shared<ElementViewFactory>());
            d->parse(QUrl::fromLocalFile(docPath));
        } catch (const arbolex::DTDErrorException &e) {
            stopped = e.getErrors().size() == 1 &&
                      e.getErrors().first().getText().contains(QLatin1String("Parameter entities expand"));
        } catch (...) {
        }
        long r = stopped ? statusKb("VmHWM:") - before : -1;
        (void)!write(fds[1], &r, sizeof r);
        _exit(0);
    }
    close(fds[1]);
    long r = -1;
    (void)!read(fds[0], &r, sizeof r);
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return r;
}

void printExpansion(long copiesKb, long commentsKb)
{
    printf("\n%-48s %10s %10s %7s %7s\n", "parameter entities of", "read B", "made B", "x end", "x peak");
    static const char *const dtds[][3] = {
        {"article", "-//OASIS//DTD DocBook XML V4.5//EN", "http://www.oasis-open.org/docbook/xml/4.5/docbookx.dtd"},
        {"html", "-//W3C//DTD XHTML 1.0 Strict//EN", "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd"},
        {"html", "-//W3C//DTD XHTML 1.0 Transitional//EN",
         "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd"},
        {"html", "-//W3C//DTD XHTML 1.1//EN", "http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd"},
        {"math", "-//W3C//DTD MathML 2.0//EN", "http://www.w3.org/Math/DTD/mathml2/mathml2.dtd"},
        {"html", "-//W3C//DTD XHTML 1.1 plus MathML 2.0//EN",
         "http://www.w3.org/Math/DTD/mathml2/xhtml-math11-f.dtd"},
        {"math", "-//W3C//DTD MathML 3.0//EN", "http://www.w3.org/Math/DTD/mathml3/mathml3.dtd"},
        {"svg", "-//W3C//DTD SVG 1.1//EN", "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd"},
    };
    for (const auto &dtd : dtds) {
        const arbolex::ParseJob job = expansionOf(dtd[0], dtd[1], dtd[2]);
        printf("%-48s %10lld %10lld %7.2f %7.2f%s\n", dtd[1], (long long)job.textRead, (long long)job.textExpanded,
               job.textRead > 0 ? double(job.textExpanded) / double(job.textRead) : 0.0, job.expansionPeak,
               job.dtdNotFound || !job.dtdErrors.isEmpty() ? "  (DTD not read)" : "");
    }
    std::printf("  (target: x peak below 3.2; the parse is stopped past 1,000,000 bytes and 10 x)\n");

    printf("\n%-48s %12s\n", "hostile DTD", "added KB");
    printf("%-48s %12ld\n", "1 MB entity copied by 1,000 declarations", copiesKb);
    printf("%-48s %12ld\n", "1 MB comment entity referenced 3,000 times", commentsKb);
    std::printf("  (-1: not stopped at the bound)\n");
}

} // namespace

int main(int argc, char **argv)
{
    for (int mb : {10, 50, 100}) {
        if (!writeBook(bookPath(mb), mb * MB))
            return 1;
    }
    for (int i = 0; i < int(std::size(ENCODED)); ++i) {
        if (!writeEncoded(i))
            return 1;
    }
    // Memory first, in children forked before any parse has grown this
    // process.
    std::map<int, std::pair<std::pair<long, long>, std::pair<long, long>>> peaks;
    for (int mb : {10, 50, 100})
        peaks[mb] = {peakKb(bookPath(mb), false), peakKb(bookPath(mb), true)};
    const QByteArray text(1000 * 1000, 'x');
    QByteArray copies = "<!ENTITY % big \"" + text + "\">\n";
    for (int i = 0; i < 1000; ++i)
        copies += "<!ENTITY % r" + QByteArray::number(i) + " \"%big;\">\n";
    QByteArray comments = "<!ENTITY % big \"<!--" + text + "--><!ENTITY filler ''>\">\n";
    for (int i = 0; i < 3000; ++i)
        comments += "%big;\n";
    const long copiesKb = hostileAddedKb(copies);
    const long commentsKb = hostileAddedKb(comments);

    if (!prepareHostile())
        return 1;

    // Both sides read the DTD once before the timing runs.
    parseWithLibxml2(bookPath(10));
    parseWithArbolex(bookPath(10));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    printf("\n%-8s %10s %10s %7s %12s %12s %7s %12s %12s %7s\n", "size", "libxml2 s", "arbolex s", "time x",
           "libxml2 KB", "arbolex KB", "peak x", "libxml2 +KB", "arbolex +KB", "added x");
    for (int mb : {10, 50, 100}) {
        const double a = g_seconds["libxml2/" + std::to_string(mb)];
        const double b = g_seconds["arbolex/" + std::to_string(mb)];
        const auto ma = peaks[mb].first;
        const auto mbk = peaks[mb].second;
        printf("%-8s %10.3f %10.3f %7.2f %12ld %12ld %7.2f %12ld %12ld %7.2f\n", (std::to_string(mb) + " MB").c_str(), a,
               b, a > 0 ? b / a : 0.0, ma.first, mbk.first, ma.first > 0 ? double(mbk.first) / ma.first : 0.0, ma.second,
               mbk.second, ma.second > 0 ? double(mbk.second) / ma.second : 0.0);
    }
    std::printf("  (target: time x <= 1.20 at 50 and 100 MB)\n");

    printf("\n%-14s %14s %14s %9s\n", "names", "libxml2 us/name", "arbolex us/name", "x");
    for (int n : {20000, 160000}) {
        const double a = g_seconds["names-libxml2/" + std::to_string(n)] / n * 1e6;
        const double b = g_seconds["names-arbolex/" + std::to_string(n)] / n * 1e6;
        printf("%-14d %14.2f %14.2f %9.2f\n", n, a, b, a > 0 ? b / a : 0.0);
    }
    const double small = g_seconds["names-arbolex/20000"] / 20000;
    const double large = g_seconds["names-arbolex/160000"] / 160000;
    printf("  arbolex time per name, 160,000 against 20,000 names: %.2f (flat: about 1)\n",
           small > 0 ? large / small : 0.0);
    const double baseSmall = g_seconds["names-libxml2/20000"] / 20000;
    const double baseLarge = g_seconds["names-libxml2/160000"] / 160000;
    printf("  libxml2 alone, the same:                             %.2f\n", baseSmall > 0 ? baseLarge / baseSmall : 0.0);

    printf("\n%-22s %10s %10s %7s\n", "50 MB book in", "libxml2 s", "arbolex s", "time x");
    for (int i = 0; i < int(std::size(ENCODED)); ++i) {
        const double a = g_seconds["encoded-libxml2/" + std::to_string(i)];
        const double b = g_seconds["encoded-arbolex/" + std::to_string(i)];
        if (a <= 0 || b <= 0)
            continue;
        const std::string name =
            std::string(ENCODED[i].name) + (QByteArrayView(ENCODED[i].lineEnd) == "\n" ? "" : ", CR LF");
        printf("%-22s %10.3f %10.3f %7.2f\n", name.c_str(), a, b, b / a);
    }

    printExpansion(copiesKb, commentsKb);
    printHostile();
    return 0;
}
