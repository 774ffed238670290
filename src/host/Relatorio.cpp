#include "Relatorio.h"

#include "Settings.h"

#include <QDateTime>
#include <QDir>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

QString Relatorio::Html() const {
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
    if (!padrao.isNull()) {
        QPrinter printer(padrao, QPrinter::HighResolution);
        printer.setDocName(titulo);
        doc.print(&printer);
        return padrao.printerName();
    }
    QDir pasta(Settings::value(QStringLiteral("report/pdf_folder"), QDir::tempPath()));
    pasta.mkpath(QStringLiteral("."));
    QString nome = titulo;
    for (QChar& ch : nome)
        if (!ch.isLetterOrNumber()) ch = u'_';
    const QString arquivo =
        pasta.filePath(nome + QDateTime::currentDateTime().toString(QStringLiteral("_yyyyMMdd_HHmmss_zzz")) +
                       QStringLiteral(".pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(arquivo);
    printer.setDocName(titulo);
    doc.print(&printer);
    return arquivo;
}
