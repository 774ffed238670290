#pragma once

#include <QDate>
#include <QString>

// Rules of the weighing confirmation that need no widget: the print-date window, the first label number of
// a run, the tare a label records, the weights of a raw-material return label.
namespace RegrasConfirmacao {

// The print date must lie between today − dias and today + dias, inclusive.
bool DataImpressaoPermitida(const QDate& dataImpressao, const QDate& hoje, int dias);
// "Data de Impressão não permitida! \r\nSão válidas apenas datas entre ... dias configurado ..."
QString MensagemDataImpressao(const QDate& hoje, int dias);

// The first label number of a run: the sequence value with the company's picture, or nine digits without
// one, and the plant code in three digits when the company prints it. Empty when the plant code is needed
// and missing.
QString NumeroPrimeiraEtiqueta(const QString& formato, double valor, bool imprimeEmpresa,
                               const QString& codigoFabrica);

// x to three decimals, halves away from zero.
double Arredonda3(double x);

// The tare a normal label records: the tare in force less the trolley, the hanger and the inner plastic
// packaging, plus the outer packaging added to the gross weight (each step to three decimals).
double TaraEtiqueta(double pTara, double carretilha, double gancheira, double embalagemAgregado,
                    double taraAgregada);

// A raw-material return label divides the box by its pieces: each value to three decimals.
double PorPeca(double valor, int pecas);

}  // namespace RegrasConfirmacao
