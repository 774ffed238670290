#pragma once

#include "Peso.h"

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

// The tare a normal label records: the tare in force less the trolley, the hanger and the inner plastic
// packaging, plus the outer packaging added to the gross weight.
Peso TaraEtiqueta(Peso pTara, Peso carretilha, Peso gancheira, Peso embalagemAgregado, Peso taraAgregada);

// Whether a box is printed as raw-material return labels, one per piece: the product asks for a label per
// piece, the production lot in force is a return lot and the box has more than one piece. Otherwise the box
// is one label with its whole weight. The size of the run and the division of the record both follow this.
bool EtiquetaPorPeca(bool produtoRetornoPorPeca, bool loteRetorno, int pecas);

// A raw-material return label divides the box by its pieces: each share to the gram, halves away from zero
// (20.005 kg over 10 pieces: 2.001 kg).
Peso PorPeca(Peso valor, int pecas);

}  // namespace RegrasConfirmacao
