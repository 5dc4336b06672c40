/*
 * Writes and reads the mark the loader keeps in a libxml2 entity's URI: the prefix, the verdict as
 * a number, a token for the text that named the entity, the escaped name, and the reference. read
 * splits at the first three colons after the prefix, so the reference, written last and unescaped,
 * may hold colons of its own.
 */
#include "arbolex/parser/EntityMark.h"

#include <QStringView>
#include <QUrl>

#include <cstring>

namespace arbolex {

namespace {

constexpr char MARK[] = "arbolex-judged:";
// sizeof counts the terminating zero, which the prefix comparisons and offsets must skip.
constexpr qsizetype MARK_LENGTH = qsizetype(sizeof MARK) - 1;

using Trust = LoadRule::Trust;

// A text as a mark holds it: the level, '*' when the text holds local
// text, and the origin of network text.
QByteArray token(const LoadRule::Text &t)
{
    // Any level other than catalog or local is written as 'n', and read takes any first character
    // other than 'c' or 'l' as network.
    QByteArray token(1, t.trust.level == Trust::CATALOG ? 'c' : t.trust.level == Trust::LOCAL ? 'l' : 'n');
    if (t.holdsLocal)
        token += '*';
    if (t.trust.isNetwork())
        token += QUrl::toPercentEncoding(t.trust.origin);
    return token;
}

} // namespace

QByteArray EntityMark::write(LoadRule::Verdict verdict, const LoadRule::Text &namedBy, const QByteArray &name,
                             const QString &reference)
{
    // The name is percent-encoded so that a colon in it cannot shift the splits in read.
    return QByteArray(MARK) + QByteArray::number(int(verdict)) + ':' + token(namedBy) + ':' +
           name.toPercentEncoding() + ':' + reference.toUtf8();
}

bool EntityMark::read(const QString &uri, LoadRule::Verdict *verdict, LoadRule::Text *namedBy, QString *reference,
                      QString *name)
{
    if (!uri.startsWith(QLatin1String(MARK)))
        return false;
    const qsizetype first = uri.indexOf(QLatin1Char(':'), MARK_LENGTH);
    const qsizetype second = first < 0 ? -1 : uri.indexOf(QLatin1Char(':'), first + 1);
    const qsizetype third = second < 0 ? -1 : uri.indexOf(QLatin1Char(':'), second + 1);
    if (third < 0)
        return false;
    bool ok = false;
    // For "arbolex-judged:2:l*:x:file:/a" this yields verdict 2 (kept only within READ to
    // REFUSED_UNJUDGED), token "l*", name "x" and reference "file:/a".
    const int v = QStringView(uri).mid(MARK_LENGTH, first - MARK_LENGTH).toInt(&ok);
    const QStringView t = QStringView(uri).mid(first + 1, second - first - 1);
    if (!ok || v < LoadRule::READ || v > LoadRule::REFUSED_UNJUDGED || t.isEmpty())
        return false;
    if (verdict)
        *verdict = LoadRule::Verdict(v);
    if (namedBy) {
        // '*' can stand only right after the level letter; the origin follows it.
        namedBy->holdsLocal = t.size() > 1 && t[1] == u'*';
        const QStringView origin = t.mid(namedBy->holdsLocal ? 2 : 1);
        namedBy->trust = t[0] == u'c'   ? Trust::catalog()
                         : t[0] == u'l' ? Trust::local()
                                        : Trust::network(QUrl::fromPercentEncoding(origin.toLatin1()));
    }
    if (name)
        *name = QString::fromUtf8(QByteArray::fromPercentEncoding(uri.mid(second + 1, third - second - 1).toLatin1()));
    if (reference)
        *reference = uri.mid(third + 1);
    return true;
}

bool EntityMark::isMarked(const char *uri)
{
    // A null URI counts as unmarked; only the prefix is compared.
    return uri && std::strncmp(uri, MARK, size_t(MARK_LENGTH)) == 0;
}

QString EntityMark::location(const QString &uri, LoadRule::Verdict *verdict)
{
    QString reference;
    LoadRule::Verdict v = LoadRule::REFUSED_UNJUDGED;
    // A URI without a well-formed mark is its own reference, and its verdict stays
    // REFUSED_UNJUDGED.
    if (!read(uri, &v, nullptr, &reference))
        reference = uri;
    if (verdict)
        *verdict = v;
    return reference;
}

} // namespace arbolex
