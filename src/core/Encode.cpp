/*
 * Reversible byte scrambling for settings values. Each plain byte at index i is raised by i+1 and
 * followed by a filler letter. Unscrambling reads only the even indices and lowers the n-th byte
 * it keeps by n.
 */
#include "Encode.h"

QByteArray UnscrambleIniValue(const QByteArray& value)
{
    QByteArray out;
    out.reserve(value.size() / 2 + 1);
    int n = 0;
    for (qsizetype i = 0; i < value.size(); i += 2) {
        ++n;
        out.append(char(quint8(quint8(value[i]) - n)));
    }
    return out;
}

QByteArray ScrambleIniValue(const QByteArray& plain)
{
    QByteArray out;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const quint8 c = quint8(quint8(plain[i]) + (i + 1));
        if (c == '\n' || c == '\r' || c == 0)
            return QByteArray();
        out.append(char(c));
        // The filler is 'A' + (i*7) mod 26, so index 1 gives 'H'. UnscrambleIniValue never reads
        // it.
        out.append(char('A' + (i * 7) % 26));
    }
    return out;
}
