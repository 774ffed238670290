/*
 * Turns a Relatorio into HTML and sends it to the default printer, or to a new PDF file when there
 * is none. Both paths lay the HTML out in a QTextDocument. GravaPdf renders the whole PDF into
 * memory first and only then creates the file under a fresh name. It removes that file again if
 * the write fails.
 */
#include "Relatorio.h"

#include "ArquivosPrivados.h"
#include "Settings.h"

#include <QBuffer>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

#include <cerrno>

QString Relatorio::Html() const {
    // Every title, header, column and cell is HTML-escaped, so "<" or "&" prints as typed; each
    // header line carries its label name as the paragraph's id.
    QString h = QStringLiteral("<h2>%1</h2>").arg(titulo.toHtmlEscaped());
    for (const auto& [nome, texto] : cabecalho)
        h += QStringLiteral("<p id=\"%1\">%2</p>").arg(nome.toHtmlEscaped(), texto.toHtmlEscaped());
    h += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\"><tr>");
    for (const QString& c : colunas) h += QStringLiteral("<th>%1</th>").arg(c.toHtmlEscaped());
    h += QStringLiteral("</tr>");
    for (const QStringList& l : linhas) {
        h += QStringLiteral("<tr>");
        for (const QString& c : l) h += QStringLiteral("<td>%1</td>").arg(c.toHtmlEscaped());
        h += QStringLiteral("</tr>");
    }
    return h + QStringLiteral("</table>");
}

QString Relatorio::Imprime() const {
    QTextDocument doc;
    doc.setHtml(Html());
    const QPrinterInfo padrao = QPrinterInfo::defaultPrinter();
    // A null QPrinterInfo means the station has no default printer, and the PDF path is taken
    // instead.
    if (!padrao.isNull()) {
        QPrinter printer(padrao, QPrinter::HighResolution);
        printer.setDocName(titulo);
        doc.print(&printer);
        return padrao.printerName();
    }
    return GravaPdf();
}

QString Relatorio::GravaPdf() const {
    // An installation's folder when it names one; otherwise the user's private folder, never a name others
    // can foresee in the shared temporary folder.
    QString pasta = Settings::value(QStringLiteral("report/pdf_folder"));
    if (pasta.isEmpty())
        pasta = ArquivosPrivados::Pasta(QStringLiteral("relatorios"));
    else
        QDir().mkpath(pasta);
    // An empty folder from ArquivosPrivados means no private folder could be had, and no file is
    // written.
    if (pasta.isEmpty()) return {};

    QTextDocument doc;
    doc.setHtml(Html());
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter escritor(&pdf);
        escritor.setResolution(1200);
        escritor.setTitle(titulo);
        doc.print(&escritor);
    }

    QString nome = titulo;
    // Each character that is not a letter or digit becomes "_": "Relação A/B" gives "Relação_A_B",
    // and accented letters count as letters.
    for (QChar& ch : nome)
        if (!ch.isLetterOrNumber()) ch = u'_';
    const QString carimbo = QDateTime::currentDateTime().toString(QStringLiteral("_yyyyMMdd_HHmmss_zzz"));
    // The file is created new (never over a file or through a link); a name already taken gets a suffix.
    for (int n = 0; n < 100; ++n) {
        const QString arquivo = QDir(pasta).filePath(
            nome + carimbo + (n ? QStringLiteral("_%1").arg(n) : QString()) + QStringLiteral(".pdf"));
        const int fd = ArquivosPrivados::CriaExclusivo(arquivo);
        if (fd < 0) {
            // EEXIST (name taken) and ELOOP (a link) move on to the next name; any other error is
            // logged and ends the attempt.
            if (errno == EEXIST || errno == ELOOP) continue;
            qWarning().noquote() << "report: cannot create" << arquivo << ":" << qt_error_string(errno);
            return {};
        }
        QFile f;
        // AutoCloseHandle makes close() also close the descriptor CriaExclusivo returned.
        bool ok = f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
        // A short write or a failed flush counts as failure, and the incomplete file is removed.
        ok = ok && f.write(pdf.data()) == pdf.data().size() && f.flush();
        f.close();
        if (!ok) {
            qWarning().noquote() << "report: cannot write" << arquivo;
            QFile::remove(arquivo);
            return {};
        }
        return arquivo;
    }
    return {};
}
