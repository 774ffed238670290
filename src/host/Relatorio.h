#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A simple printed report: a title, header lines and a table. It goes to the default printer, or, when the
// station has none, to a PDF file in the folder of the setting "report/pdf_folder" (default: the user's
// private folder, "relatorios" in the station's working folders).
struct Relatorio {
    QString titulo;
    QList<QPair<QString, QString>> cabecalho;  // (name of the header label, text)
    QStringList colunas;
    QList<QStringList> linhas;

    // The HTML the report is printed from.
    QString Html() const;
    // Prints; returns the printer's name or the PDF file's path.
    QString Imprime() const;
    // Writes the report as a new PDF file; its path, or empty when it could not be written (logged).
    QString GravaPdf() const;
};
