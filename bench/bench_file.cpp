// The file commands on a 100 MB document in the main window (offscreen):
// opening, saving the text and saving the pretty-printed tree through the
// File menu's workers, against the plain reads and writes measured in the
// same run, and how long the GUI thread's event loop is held up meanwhile;
// the tree save with the check of its text against the same save without it.
// Then reading and saving 50 MB documents in other encodings, against the
// system's converter (iconv) decoding and encoding the same bytes and text,
// with the peak memory of each beside that of the same text in UTF-8.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>

#include "app/ElementViewFactory.h"
#include "app/Orvex.h"
#include "app/OrvexResource.h"
#include "app/Util.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "app/XMLInputScreen.h"
#include "app/XMLOutputString.h"
#include "app/file/FileIOThread.h"
#include "app/file/FileMenu.h"
#include "app/file/IOMan.h"
#include "app/file/WellFormedGuard.h"
#include "arbolex/om/Document.h"
#include "editor/LineMan.h"
#include "editor/LineSnapshot.h"
#include "editor/TextCanvas.h"
#include "editor/TextCursor.h"
#include "editor/TextFile.h"
#include "editor/TextFormat.h"
#include "editor/TextModel.h"
#include "gui/MessageDialog.h"
#include "support/BenchReport.h"
#include "support/BenchWindow.h"
#include "support/LargeXml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <iconv.h>
#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

QTemporaryDir &outDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The main window, built once.
using Window = BenchWindow;
std::unique_ptr<Window> g_window;

Window &window()
{
    if (g_window)
        return *g_window;
    g_window = std::make_unique<Window>(true);
    closeEveryBox(true);
    return *g_window;
}

// Runs the event loop until the document's requests have ended, ticking a
// timer every millisecond: the longest gap between two ticks is how long
// the GUI thread was held up at a time.
struct Responsiveness
{
    double seconds = 0;
    double longestGapMs = 0;
    int gapsOverFrame = 0; // gaps longer than 20 ms
};

Responsiveness runUntilIdle(const std::function<void()> &start)
{
    Orvex *orvex = window().orvex;
    Responsiveness r;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(1);
    QElapsedTimer last;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double gap = double(last.nsecsElapsed()) / 1e6;
        r.longestGapMs = std::max(r.longestGapMs, gap);
        r.gapsOverFrame += gap > 20 ? 1 : 0;
        last.restart();
    });
    QObject::connect(orvex->ioMan, &IOMan::idle, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    start();
    last.start();
    tick.start();
    if (orvex->ioMan->isBusy())
        loop.exec();
    r.seconds = seconds(clock);
    return r;
}

// Baselines.
double plainRead(const QString &path, qsizetype *lines)
{
    QElapsedTimer t;
    t.start();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QStringList list = QString::fromUtf8(file.readAll()).split(u'\n');
    *lines = list.size();
    return seconds(t);
}

double plainWrite(const QString &path, const QByteArray &bytes)
{
    QElapsedTimer t;
    t.start();
    QSaveFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.commit();
    return seconds(t);
}

// Takes whatever is written.
class Discard : public QIODevice
{
public:
    Discard() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 n) override { return n; }
};

void BM_Open(benchmark::State &state)
{
    Window &w = window();
    double total = 0, plainTotal = 0, modelTotal = 0, gap = 0;
    int over = 0, runs = 0;
    for (auto _ : state) {
        qsizetype n = 0;
        plainTotal += plainRead(defaultLargeXmlFile(), &n);
        {
            TextModel model;
            QElapsedTimer t;
            t.start();
            model.read(defaultLargeXmlFile());
            modelTotal += seconds(t);
        }
        const Responsiveness r = runUntilIdle([&] { w.orvex->fileMenu->openFile(defaultLargeXmlFile()); });
        state.SetIterationTime(r.seconds);
        total += r.seconds;
        gap = std::max(gap, r.longestGapMs);
        over += r.gapsOverFrame;
        ++runs;
    }
    const double mb = double(QFileInfo(defaultLargeXmlFile()).size()) / 1e6;
    state.counters["open_ms"] = total / runs * 1000;
    state.counters["longest_gui_gap_ms"] = gap;
    note("1 open", "open %.0f ms (%.0f MB/s); the model's own read %.0f ms, plain read+decode+split %.0f ms",
         total / runs * 1000, mb / (total / runs), modelTotal / runs * 1000, plainTotal / runs * 1000);
    note("2 open gui", "while opening, the GUI thread was held up at most %.1f ms at a time (%.0f gaps over 20 ms)",
         gap, double(over) / runs);
}

void BM_SaveText(benchmark::State &state)
{
    Window &w = window();
    if (w.orvex->getMyEditor()->getLineCount() < 1000)
        runUntilIdle([&] { w.orvex->fileMenu->openFile(defaultLargeXmlFile()); });
    const QString out = outDir().filePath(QStringLiteral("text.xml"));
    QFile in(defaultLargeXmlFile());
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    double total = 0, plainTotal = 0, modelTotal = 0, gap = 0, snapshot = 0, snapshotBare = 0;
    int over = 0, runs = 0;
    bool same = true;
    for (auto _ : state) {
        plainTotal += plainWrite(out, bytes);
        {
            // What the save holds the GUI thread for: the snapshot, into room
            // the worker made ready; and, for comparison, without that room
            // (taken first, so that it does not reuse the memory the other
            // one has just given back).
            TextCanvas *view = w.orvex->getMyEditor();
            QElapsedTimer t;
            t.start();
            LineSnapshot taken = view->snapshot();
            snapshotBare = std::max(snapshotBare, seconds(t));
            taken = LineSnapshot();
            LineSnapshot room = LineSnapshot::withRoom(view->getLineCount());
            t.restart();
            taken = view->snapshot(std::move(room));
            snapshot = std::max(snapshot, seconds(t));
        }
        {
            TextModel &model = w.orvex->getMyEditor()->model();
            const LineSnapshot lines = model.snapshot();
            QElapsedTimer t;
            t.start();
            TextFile::write(out, lines, model.getFormat());
            modelTotal += seconds(t);
        }
        QFile::remove(out);
        w.orvex->getMyEditor()->insertString(0, 0, QStringLiteral(" "));
        const Responsiveness r = runUntilIdle(
            [&] { w.orvex->fileMenu->saveXMLDocument(FileMenu::DOCSAVE, QUrl::fromLocalFile(out), true); });
        w.orvex->getMyEditor()->model().undo();
        state.SetIterationTime(r.seconds);
        total += r.seconds;
        gap = std::max(gap, r.longestGapMs);
        over += r.gapsOverFrame;
        ++runs;
        QFile written(out);
        written.open(QIODevice::ReadOnly);
        same = same && written.size() == bytes.size() + 1;
    }
    const double mb = double(bytes.size()) / 1e6;
    state.counters["save_ms"] = total / runs * 1000;
    state.counters["longest_gui_gap_ms"] = gap;
    note("3 save text",
         "save text %.0f ms (%.0f MB/s); the model's own write %.0f ms, plain write of the bytes %.0f ms",
         total / runs * 1000, mb / (total / runs), modelTotal / runs * 1000, plainTotal / runs * 1000);
    note("4 save text gui", "while saving the text, the GUI thread was held up at most %.1f ms at a time (%.0f gaps "
                            "over 20 ms)",
         gap, double(over) / runs);
    note("4b save snapshot", "the snapshot a save takes on the GUI thread: at most %.1f ms (target 50 ms); without "
                             "the room the worker makes ready for it %.1f ms",
         snapshot * 1000, snapshotBare * 1000);
    if (!same)
        summary()["3 save text"] += "; WRONG SIZE";
}

void BM_SaveTree(benchmark::State &state)
{
    Window &w = window();
    // The tree as validation leaves it in the record.
    auto document = arbolex::makeRef<arbolex::Document>(std::make_shared<ElementViewFactory>());
    {
        QElapsedTimer t;
        t.start();
        document->parse(QUrl::fromLocalFile(defaultLargeXmlFile()));
        std::printf("tree parsed in %.0f ms\n", seconds(t) * 1000);
    }
    w.orvex->setDocument(document);
    const QString out = outDir().filePath(QStringLiteral("tree.xml"));
    const QString libxmlOut = outDir().filePath(QStringLiteral("libxml2.xml"));

    // Baseline: libxml2 writes its own tree of the same document, indented.
    xmlDocPtr doc = xmlReadFile(QFile::encodeName(defaultLargeXmlFile()).constData(), nullptr, XML_PARSE_HUGE);
    double libxml = 0;
    double total = 0, serialise = 0, gap = 0;
    int over = 0, runs = 0;
    qint64 size = 0;
    for (auto _ : state) {
        {
            QElapsedTimer t;
            t.start();
            xmlSaveFormatFileEnc(QFile::encodeName(libxmlOut).constData(), doc, "UTF-8", 1);
            libxml += seconds(t);
        }
        {
            // The text made and cut into lines, then encoded into memory.
            QElapsedTimer t;
            t.start();
            LineMan store;
            store.setLines(XMLOutputString::documentLines(*document, TextFormat()));
            Discard sink;
            size = TextFile::encode(store.snapshot(), TextFormat(), sink).bytes;
            serialise += seconds(t);
        }
        const Responsiveness r = runUntilIdle(
            [&] { w.orvex->fileMenu->saveXMLDocument(FileMenu::TREESAVE, QUrl::fromLocalFile(out), true); });
        state.SetIterationTime(r.seconds);
        total += r.seconds;
        gap = std::max(gap, r.longestGapMs);
        over += r.gapsOverFrame;
        ++runs;
    }
    xmlFreeDoc(doc);
    const double mb = double(size) / 1e6;
    state.counters["save_tree_ms"] = total / runs * 1000;
    state.counters["longest_gui_gap_ms"] = gap;
    note("5 save tree",
         "save tree %.0f ms (%.0f MB/s, %.0f MB written); the serialiser into memory alone %.0f ms; libxml2's indented save of "
         "its own tree",
         total / runs * 1000, mb / (total / runs), mb, serialise / runs * 1000);
    summary()["5 save tree"] += " " + std::to_string(int(libxml / runs * 1000)) + " ms";
    note("6 save tree gui",
         "while saving the tree, the GUI thread was held up at most %.1f ms at a time (%.0f gaps over 20 ms)", gap,
         double(over) / runs);
    w.orvex->setDocument(nullptr);
}

// The tree save's work off the GUI thread with the check of its text,
// against the same save without it: the text of the tree made and cut into
// lines, then written by FileIOThread::writeTree, which parses what it wrote
// and replaces the file once the parse agrees (the save now); or written by
// TextFile::write (the save before the text was checked). In turns, best of
// the runs; the check's parse of the whole text is timed alone too.
void BM_TreeSaveGuard(benchmark::State &state)
{
    auto document = arbolex::makeRef<arbolex::Document>(std::make_shared<ElementViewFactory>());
    document->parse(QUrl::fromLocalFile(defaultLargeXmlFile()));
    const QString out = outDir().filePath(QStringLiteral("guarded.xml"));
    const TextFormat format;
    double made = 1e9, unguarded = 1e9, guarded = 1e9, parse = 1e9;
    std::vector<double> ratios; // of each turn: the two saves ran under the same load
    bool ok = true;
    const auto makeLines = [&] {
        LineMan store;
        store.setLines(XMLOutputString::documentLines(*document, format));
        return store.snapshot();
    };
    const auto plain = [&] {
        QFile::remove(out);
        QElapsedTimer t;
        t.start();
        const LineSnapshot lines = makeLines();
        made = std::min(made, seconds(t));
        ok = TextFile::write(out, lines, format).ok && ok;
        const double s = seconds(t);
        unguarded = std::min(unguarded, s);
        return s;
    };
    const auto checked = [&] {
        QFile::remove(out);
        QElapsedTimer t;
        t.start();
        const LineSnapshot lines = makeLines();
        ok = FileIOThread::writeTree(out, lines, format, false).ok() && ok;
        const double s = seconds(t);
        guarded = std::min(guarded, s);
        return s;
    };
    int run = 0;
    for (auto _ : state) {
        // in turns, so that neither always runs on a warmer cache
        double without = 0, with = 0;
        if (run++ % 2 == 0) {
            without = plain();
            with = checked();
        } else {
            with = checked();
            without = plain();
        }
        ratios.push_back(with / without);
        const LineSnapshot lines = makeLines();
        XMLInputScreen in(lines, format.finalLineEnd);
        in.setEncoding(XMLOutputString::saveEncoding(*document, format));
        QElapsedTimer t;
        t.start();
        ok = !WellFormedGuard::check(in, Util::file2URL(out), false).refused && ok;
        parse = std::min(parse, seconds(t));
        state.SetIterationTime(with);
    }
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios[ratios.size() / 2];
    state.counters["unguarded_ms"] = unguarded * 1000;
    state.counters["guarded_ms"] = guarded * 1000;
    state.counters["ratio"] = guarded / unguarded;
    note("5c tree save guard",
         "tree save off the GUI thread, best of the runs: the text made %.0f ms; written by TextFile::write %.0f ms, "
         "checked and written by writeTree %.0f ms (x%.2f, target at most x1.5; the turns' median",
         made * 1000, unguarded * 1000, guarded * 1000, guarded / unguarded);
    char rest[96];
    std::snprintf(rest, sizeof rest, " x%.2f); the check's parse of the whole text alone %.0f ms", median,
                  parse * 1000);
    summary()["5c tree save guard"] += rest;
    if (!ok)
        summary()["5c tree save guard"] += "; NOT SAVED";
}

// ---------------------------------------------------------------- other encodings

// A document of about 50 MB in one encoding: a catalogue whose text lines
// mix words of the encoding's own script with ASCII ones, as documents
// written in that encoding do.
struct EncodedDocument
{
    const char *encoding;
    std::vector<const char *> words; // UTF-8
};

const EncodedDocument &encodedDocument(int i)
{
    static const std::vector<const char *> japanese = {
        "日本語", "文書", "漢字", "ひらがな", "カタカナ", "東京", "編集", "表示", "保存", "検証",
        "要素", "属性", "文字", "符号化", "ファイル", "読み込み", "書き出し", "構造", "、", "。"};
    static const EncodedDocument documents[] = {
        {"Shift_JIS", japanese},
        {"Big5",
         {"中文", "繁體", "編輯", "檔案", "文件", "驗證", "元素", "屬性", "字元", "編碼", "結構", "讀取", "寫入", "顯示",
          "儲存", "臺灣", "十", "，", "。"}},
        {"EUC-JP", japanese},
        {"windows-1252",
         {"crème", "brûlée", "naïve", "Straße", "façade", "über", "mañana", "café", "€", "“quoted”", "—", "Ærø",
          "smørrebrød", "déjà", "señor"}},
        {"ISO-2022-JP", japanese},
        {"ISO-2022-KR",
         {"한국어", "문서", "편집", "파일", "검증", "요소", "속성", "문자", "구조", "읽기", "쓰기", "표시", "저장",
          "서울", "한글", "사전", "."}},
        {"UTF-7", japanese},
    };
    return documents[i];
}

constexpr qint64 ENCODED_BYTES = 50 * 1000 * 1000;

// The document's text, and its bytes in the encoding (about ENCODED_BYTES).
struct EncodedText
{
    QString text;
    QByteArray bytes;
};

EncodedText encodedText(const EncodedDocument &doc)
{
    static const char *const ascii[] = {"alpha", "binding", "chapter", "draft", "edition", "folio", "index",
                                        "journal", "ledger", "margin", "notes", "preface", "section", "volume"};
    QRandomGenerator rng(7);
    const auto words = [&](int n) {
        QString out;
        for (int k = 0; k < n; ++k) {
            if (k > 0)
                out += u' ';
            out += rng.bounded(10) < 7 ? QString::fromUtf8(doc.words[rng.bounded(int(doc.words.size()))])
                                       : QString::fromLatin1(ascii[rng.bounded(int(std::size(ascii)))]);
        }
        return out;
    };
    EncodedText e;
    const iconv_t cd = iconv_open(doc.encoding, "UTF-16LE");
    // Encoded a piece at a time, each ending with a line end.
    const auto encode = [&](QString piece) {
        QByteArray out(piece.size() * 4 + 16, Qt::Uninitialized);
        char *in = reinterpret_cast<char *>(piece.data());
        size_t left = size_t(piece.size()) * 2;
        char *o = out.data();
        size_t room = size_t(out.size());
        iconv(cd, &in, &left, &o, &room);
        e.bytes.append(out.constData(), o - out.data());
        e.text += piece;
    };
    // The declaration in ASCII, as a file holds it (UTF-7's converter would
    // put its marks in base64, ISO-2022-KR's write its designation first).
    const QString declaration =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(QString::fromLatin1(doc.encoding));
    e.bytes = declaration.toLatin1();
    e.text = declaration;
    encode(QStringLiteral("\n<catalog>\n"));
    int n = 0;
    while (e.bytes.size() < ENCODED_BYTES) {
        QString piece;
        for (int k = 0; k < 1000; ++k) {
            piece += QStringLiteral("  <book id=\"b%1\">\n    <title>").arg(++n);
            piece += words(2 + int(rng.bounded(4)));
            piece += QStringLiteral("</title>\n    <author>");
            piece += words(1 + int(rng.bounded(3)));
            piece += QStringLiteral("</author>\n    <note>");
            piece += words(4 + int(rng.bounded(12)));
            piece += QStringLiteral("</note>\n  </book>\n");
        }
        encode(piece);
    }
    encode(QStringLiteral("</catalog>\n"));
    iconv_close(cd);
    return e;
}

// The system's converter over bytes or text, in pieces of 64 KB of output.
double iconvSeconds(const char *to, const char *from, const char *data, qsizetype size)
{
    const iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return 0;
    QByteArray out(1 << 16, Qt::Uninitialized);
    QElapsedTimer t;
    t.start();
    char *in = const_cast<char *>(data);
    size_t left = size_t(size);
    while (left > 0) {
        char *o = out.data();
        size_t room = size_t(out.size());
        if (iconv(cd, &in, &left, &o, &room) == size_t(-1) && errno != E2BIG)
            break;
    }
    char *o = out.data();
    size_t room = size_t(out.size());
    iconv(cd, nullptr, nullptr, &o, &room);
    const double s = seconds(t);
    iconv_close(cd);
    return s;
}

// Takes what is written and compares it with the bytes expected, as it
// comes (keeping none of it, as the converter's own run keeps none).
class Compare : public QIODevice
{
public:
    explicit Compare(const QByteArray &expected) : m_expected(expected) { open(QIODevice::WriteOnly); }
    bool same() const { return m_same && m_at == m_expected.size(); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 n) override
    {
        m_same = m_same && m_at + n <= m_expected.size() && std::memcmp(m_expected.constData() + m_at, data, size_t(n)) == 0;
        m_at += n;
        return n;
    }

private:
    const QByteArray &m_expected;
    qint64 m_at = 0;
    bool m_same = true;
};

// The document in its encoding and in UTF-8, as files made once and kept
// in the temporary directory for later runs.
struct EncodedFiles
{
    QString encoded;
    QString utf8;
    QString text; // the text in the encoded file
};

EncodedFiles encodedFiles(const EncodedDocument &doc)
{
    EncodedFiles f;
    const QString base = QDir(QDir::tempPath()).filePath(QStringLiteral("orvex-encoded-%1-%2")
                                                              .arg(QString::fromLatin1(doc.encoding))
                                                              .arg(ENCODED_BYTES));
    f.encoded = base + QStringLiteral(".xml");
    f.utf8 = base + QStringLiteral("-utf8.xml");
    const EncodedText e = encodedText(doc);
    f.text = e.text;
    if (QFileInfo(f.encoded).size() > 0 && QFileInfo(f.utf8).size() > 0)
        return f;
    QString utf8Text = f.text;
    utf8Text.replace(QStringLiteral("encoding=\"%1\"").arg(QString::fromLatin1(doc.encoding)),
                     QStringLiteral("encoding=\"UTF-8\""));
    QFile out(f.encoded);
    QFile outUtf8(f.utf8);
    if (!out.open(QIODevice::WriteOnly) || out.write(e.bytes) != e.bytes.size()
        || !outUtf8.open(QIODevice::WriteOnly) || outUtf8.write(utf8Text.toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write the %s document\n", doc.encoding);
        return EncodedFiles();
    }
    return f;
}

// Peak resident memory while reading a file into a text model and while
// saving it unchanged, above what was resident before, in MB.
struct Peaks
{
    double read = 0;
    double save = 0;
};

Peaks peaks(const QString &path)
{
    Peaks p;
    malloc_trim(0);
    const qint64 before = rssKb();
    resetPeakRss();
    auto model = std::make_unique<TextModel>();
    model->read(path);
    p.read = double(peakRssKb() - before) / 1024;
    malloc_trim(0);
    resetPeakRss();
    {
        Discard sink;
        TextFile::encode(model->snapshot(), model->getFormat(), sink);
    }
    p.save = double(peakRssKb() - before) / 1024;
    model.reset();
    malloc_trim(0);
    return p;
}

void BM_Encoding(benchmark::State &state)
{
    const EncodedDocument &doc = encodedDocument(int(state.range(0)));
    const EncodedFiles files = encodedFiles(doc);
    if (files.encoded.isEmpty()) {
        state.SkipWithError("no document");
        return;
    }
    QFile in(files.encoded);
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    double read = 1e9, readUtf8 = 1e9, save = 1e9, decode = 1e9, encode = 1e9;
    bool same = true;
    for (auto _ : state) {
        decode = std::min(decode, iconvSeconds("UTF-16LE", doc.encoding, bytes.constData(), bytes.size()));
        encode = std::min(encode, iconvSeconds(doc.encoding, "UTF-16LE", reinterpret_cast<const char *>(files.text.utf16()),
                                               files.text.size() * 2));
        QElapsedTimer t;
        t.start();
        TextFile::ReadResult r = TextFile::read(files.encoded);
        const double readSeconds = seconds(t);
        read = std::min(read, readSeconds);
        same = same && r.ok;
        r = TextFile::ReadResult();
        t.restart();
        r = TextFile::read(files.utf8);
        readUtf8 = std::min(readUtf8, seconds(t));
        r = TextFile::ReadResult();
        TextModel model;
        model.read(files.encoded);
        const LineSnapshot lines = model.snapshot();
        Compare written(bytes);
        t.restart();
        const TextFile::WriteResult w = TextFile::encode(lines, model.getFormat(), written);
        save = std::min(save, seconds(t));
        same = same && w.ok && written.same();
        state.SetIterationTime(readSeconds);
    }
    const Peaks encoded = peaks(files.encoded);
    const Peaks utf8 = peaks(files.utf8);
    const double mb = double(bytes.size()) / 1e6;
    const std::string key = "7 " + std::to_string(state.range(0)) + " " + doc.encoding;
    char line[512];
    std::snprintf(line, sizeof line,
                  "%s, %.0f MB: read %.0f ms, iconv decoding %.0f ms (x%.2f; the same text from UTF-8 %.0f ms); "
                  "unchanged save %.0f ms, iconv encoding %.0f ms (x%.2f); peak MB read %.0f, save %.0f; the same "
                  "text in UTF-8 read %.0f, save %.0f (+1.2 x file: %.0f)%s",
                  doc.encoding, mb, read * 1000, decode * 1000, read / decode, readUtf8 * 1000, save * 1000,
                  encode * 1000, save / encode, encoded.read, encoded.save, utf8.read, utf8.save,
                  1.2 * double(bytes.size()) / 1048576, same ? "" : "; NOT SAVED AS READ");
    summary()[key] = line;
    state.counters["read_x_iconv"] = read / decode;
    state.counters["save_x_iconv"] = save / encode;
}

} // namespace

BENCHMARK(BM_Open)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveText)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveTree)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeSaveGuard)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encoding)->DenseRange(0, 6)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    offscreenUnlessSet();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!printDocument(defaultLargeXmlFile()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary("File commands on the document above:");
    std::fflush(stdout);
    // The window goes before the application object.
    g_window.reset();
    return 0;
}
