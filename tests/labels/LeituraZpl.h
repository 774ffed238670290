#pragma once

// Reads printer text back the way a ZPL printer does, to check what a label would do: the formats it holds
// (^XA ... ^XZ), the control commands it runs (~JR, ...), and the text of each field once ^FH is applied.
// A checker of its own, independent of the station's encoder.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testsupport {

struct FormatoZpl {
    QStringList campos;  // the data of each field, decoded
};

struct LeituraZpl {
    std::vector<FormatoZpl> formatos;  // started by ^XA and ended by ^XZ
    QStringList controles;             // the "~" commands, by name
    int semFim = 0;                    // formats started and never ended
    QString todosOsCampos() const {
        QStringList t;
        for (const FormatoZpl& f : formatos) t += f.campos;
        return t.join(u'|');
    }
};

inline LeituraZpl LerZpl(const QByteArray& bytes) {
    LeituraZpl r;
    QChar formato = u'^', controle = u'~';
    const QString s = QString::fromUtf8(bytes);
    bool aberto = false;
    QChar fh;  // the hexadecimal indicator of the field being defined
    auto em = [&](qsizetype k) { return k < s.size() ? s[k] : QChar(); };
    auto ehFormato = [&](QChar c) { return c == formato || c.unicode() == 0x1E; };
    auto ehControle = [&](QChar c) { return c == controle || c.unicode() == 0x10; };
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (!ehFormato(c) && !ehControle(c)) {
            ++i;
            continue;
        }
        const QString nome = s.mid(i + 1, 2).toUpper();
        i += 3;
        if (ehControle(c)) {
            r.controles << nome;
            if (nome == u"CC") formato = em(i++);
            if (nome == u"CT") controle = em(i++);
            continue;
        }
        if (nome == u"XA") {
            if (aberto) ++r.semFim;
            aberto = true;
            r.formatos.push_back({});
        } else if (nome == u"XZ") {
            aberto = false;
            fh = QChar();
        } else if (nome == u"CC") {
            formato = em(i++);
        } else if (nome == u"CT") {
            controle = em(i++);
        } else if (nome == u"FH") {
            fh = (i < s.size() && !ehFormato(s[i]) && !ehControle(s[i])) ? s[i++] : QChar(u'_');
        } else if (nome == u"FS") {
            fh = QChar();
        } else if (nome == u"FD" || nome == u"FV") {
            QByteArray dados;
            while (i < s.size() && !ehFormato(s[i]) && !ehControle(s[i])) {
                if (!fh.isNull() && s[i] == fh && i + 2 < s.size()) {
                    bool ok = false;
                    const int b = s.mid(i + 1, 2).toInt(&ok, 16);
                    if (ok) {
                        dados += static_cast<char>(b);
                        i += 3;
                        continue;
                    }
                }
                if (s[i] != u'\r' && s[i] != u'\n') dados += QString(s[i]).toUtf8();
                ++i;
            }
            if (!r.formatos.empty()) r.formatos.back().campos << QString::fromUtf8(dados);
        }
    }
    if (aberto) ++r.semFim;
    return r;
}

}  // namespace testsupport
