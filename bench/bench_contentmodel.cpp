// Long content models: a DTD whose one element has a model of 50,000
// particles (a choice of one name, a choice of 50,000 names, a sequence),
// read by the library and its model put to use (names, and a check of three
// children), against libxml2 reading the same DTD alone. Target: under a
// second each. Prints the times and ratios.

#include "support/BenchReport.h"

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
    printSummary("Content models of 50,000 particles");
    return 0;
}
