// Long content models: a DTD whose one element has a model of 50,000
// particles (a choice of one name, a choice of 50,000 names, a sequence),
// read by the library and its model put to use (names, and a check of three
// children), against libxml2 reading the same DTD alone. Target: under a
// second each. Prints the times and ratios.
//
// Skeletons: the new-document text for the first of a chain of 2,000, 8,000
// and 20,000 elements, each requiring the next (declared first to last), as
// the wizard's Finish writes it, against libxml2 reading the same DTD alone.
// Target: the time grows as the chain does (ten times the chain, about ten
// times the time), and stays below libxml2's read. Prints the times, ratios
// and growth.

#include "support/BenchReport.h"

#include "app/file/NewWizardText.h"

#include "arbolex/om/Document.h"
#include "arbolex/om/ElementImpl.h"
#include "arbolex/parser/ContentModel.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <QStringList>
#include <QUrl>

#include <map>
#include <string>

namespace {

constexpr int PARTICLES = 50000;

const std::map<std::string, QString> &models()
{
    static const std::map<std::string, QString> m = [] {
        QStringList distinct;
        for (int i = 0; i < PARTICLES; ++i)
            distinct << QStringLiteral("a%1").arg(i);
        std::map<std::string, QString> out;
        out["choice of one name"] = QLatin1Char('(') + QStringList(PARTICLES, QStringLiteral("a")).join('|') + ")*";
        out["choice of names"] = QLatin1Char('(') + distinct.join('|') + ")*";
        out["sequence"] = QLatin1Char('(') + QStringList(PARTICLES, QStringLiteral("a")).join(',') + ")";
        return out;
    }();
    return m;
}

QString documentWith(const QString &model)
{
    // the element with the model never occurs: libxml2 builds its own
    // automaton only for elements it checks
    return QStringLiteral("<!DOCTYPE r [<!ELEMENT r EMPTY><!ELEMENT e %1><!ELEMENT a EMPTY>]><r/>").arg(model);
}

std::map<std::string, double> g_seconds;

constexpr int CHAINS[] = {2000, 8000, 20000};

// e0 (e1), e1 (e2), ..., the last EMPTY: each level of the chain is known
// only once the one below it is.
QString chainDTD(int n)
{
    QString dtd;
    for (int i = 0; i + 1 < n; ++i)
        dtd += QStringLiteral("<!ELEMENT e%1 (e%2)>\n").arg(i).arg(i + 1);
    dtd += QStringLiteral("<!ELEMENT e%1 EMPTY>\n").arg(n - 1);
    return dtd;
}

std::string chainName(const char *who, int n)
{
    return std::string(who) + "/skeleton of a chain of " + std::to_string(n);
}

void libxml2ChainDTD(benchmark::State &state, int n)
{
    const QByteArray text = QStringLiteral("<!DOCTYPE e0 [%1]><e0/>").arg(chainDTD(n)).toUtf8();
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(text.constData(), int(text.size()), "bench.xml", nullptr,
                                      XML_PARSE_DTDLOAD | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
}

void arbolexChainSkeleton(benchmark::State &state, int n)
{
    arbolex::DocumentRef d = arbolex::makeRef<arbolex::Document>();
    arbolex::StringInputStream in(QStringLiteral("<!DOCTYPE e0 [%1]><e0/>").arg(chainDTD(n)));
    d->parse(in, QUrl(), true);
    NewWizardText text;
    text.urlDTD = QUrl::fromLocalFile(QStringLiteral("/tmp/chain.dtd"));
    text.relDTDPath = QStringLiteral("chain.dtd");
    arbolex::Name *root = arbolex::Name::create(QStringLiteral("e0"));
    for (auto _ : state) {
        bool fellBack = true;
        benchmark::DoNotOptimize(text.write(d->getDTD().get(), root, &fellBack).size());
        if (fellBack)
            state.SkipWithError("no skeleton");
    }
}

void libxml2Alone(benchmark::State &state, const std::string &name)
{
    const QByteArray text = documentWith(models().at(name)).toUtf8();
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(text.constData(), int(text.size()), "bench.xml", nullptr,
                                      XML_PARSE_DTDLOAD | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
}

void arbolexModel(benchmark::State &state, const std::string &name)
{
    const QString text = documentWith(models().at(name));
    arbolex::Ref<arbolex::Element> parent(
        new arbolex::ElementImpl(arbolex::Name::create(QStringLiteral("e")), arbolex::Element::ELEMENT));
    for (int i = 0; i < 3; ++i) {
        arbolex::Ref<arbolex::Element> child(
            new arbolex::ElementImpl(arbolex::Name::create(QStringLiteral("a")), arbolex::Element::ELEMENT));
        parent->addChild(child.get());
    }
    for (auto _ : state) {
        arbolex::DocumentRef d = arbolex::makeRef<arbolex::Document>();
        arbolex::StringInputStream in(text);
        d->parse(in, QUrl(), true);
        const arbolex::ContentModel &cm = d->getDTD()->findElementDecl(u"e")->getContent();
        benchmark::DoNotOptimize(cm.getRepeatableNames().size());
        benchmark::DoNotOptimize(cm.checkChildren(parent.get()));
    }
}

} // namespace

int main(int argc, char **argv)
{
    for (const auto &[name, model] : models()) {
        benchmark::RegisterBenchmark(("libxml2/" + name).c_str(), libxml2Alone, name)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("arbolex/" + name).c_str(), arbolexModel, name)->Unit(benchmark::kMillisecond);
    }
    for (int n : CHAINS) {
        benchmark::RegisterBenchmark(chainName("libxml2", n).c_str(), libxml2ChainDTD, n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(chainName("arbolex", n).c_str(), arbolexChainSkeleton, n)
            ->Unit(benchmark::kMillisecond);
    }

    class Collector : public benchmark::ConsoleReporter
    {
    public:
        void ReportRuns(const std::vector<Run> &reports) override
        {
            for (const Run &r : reports)
                if (r.run_type == Run::RT_Iteration)
                    g_seconds[r.benchmark_name()] = r.GetAdjustedRealTime() / 1000.0;
            ConsoleReporter::ReportRuns(reports);
        }
    } reporter;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (const auto &[name, model] : models()) {
        const double base = g_seconds["libxml2/" + name];
        const double ours = g_seconds["arbolex/" + name];
        note(name, (name + ": libxml2 %.3f s, arbolex %.3f s (%.2fx); target: under 1 s").c_str(), base, ours,
             base > 0 ? ours / base : 0.0);
    }
    for (int n : CHAINS) {
        const double base = g_seconds[chainName("libxml2", n)];
        const double ours = g_seconds[chainName("arbolex", n)];
        const double first = g_seconds[chainName("arbolex", CHAINS[0])];
        note("skeleton " + std::to_string(100000 + n),
             ("chain of " + std::to_string(n) + " (" + std::to_string(n / CHAINS[0])
              + "x the first): libxml2 reads the DTD in %.4f s, the new-document text takes %.4f s (%.2fx), %.1fx "
                "the time of the first; target: growth with the chain, under libxml2's read")
                 .c_str(),
             base, ours, base > 0 ? ours / base : 0.0, first > 0 ? ours / first : 0.0);
    }
    printSummary("Content models of 50,000 particles; skeletons of chains");
    return 0;
}
