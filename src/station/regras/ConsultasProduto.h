#pragma once

#include "RegrasProduto.h"

#include "db/Database.h"
#include "db/Query.h"

#include <QStringList>

#include <optional>

// The statements product entry reads the product in force with, portable to both backends, and the readers
// that turn their rows into the rules' inputs. The station form owns the queries; these give it their text.
namespace ConsultasProduto {

// Q_DetalhesProduto: binds ORDEM_PRODUCAO, ID_ITEM_TABELA_PCP (numbers; 0 for none), CODIGO_PRODUTO, ORIGEM.
// One row for the product when its order (or, without an order item, its product line) has the station's
// origin.
QStringList SqlDetalhesProduto();

// Q_Tara: binds p_qtd_pc (pieces), ID_ITEM_TABELA_PCP, CODIGO_PRODUTO.
QStringList SqlTara();

// The product's EAN codes and its pre-weighing flag (no row: the product has no EAN code). Binds
// CODIGO_PRODUTO.
QStringList SqlPrePesagem();

// TIPO of the newest blocking-history row of the product's material ('B': blocked). Binds CODIGO_PRODUTO.
QStringList SqlBloqueioMaterial();

// UTILIZA_CONTROLE_PECA and DATA_PRODUCAO_DATA_ABATE of the destination of a sales order (binds
// ID_ORDEM_VENDA), and of the home market when there is no sales order.
QStringList SqlDestinoOrdemVenda();
QStringList SqlDestinoMercadoInterno();

// The user's right to change the print date (PERMITE_ALTERAR_DATA_IMPRESSA). Binds USERNAME.
QStringList SqlPermiteAlterarDataImpressa();

// The product's nominal net weight; nothing when the product has none, is not found, or the read fails.
std::optional<Peso> PesoLiquidoProduto(zdb::Database& db, const QString& codigoProduto);

// The tare row as the tare rule takes it: Q_Tara's current row, the carcass settings of the product details'
// current row, and the company's trolley and hanger tares.
RegrasProduto::LinhaTara LinhaTaraDe(zdb::Query& tara, zdb::Query& detalhes, Peso taraCarretilhaParametro,
                                     Peso taraGancheiraParametro);

// A weight column read at the edge: kilograms to the gram; null (or no such column) is 0.
Peso PesoDe(const zdb::Field* campo);

}  // namespace ConsultasProduto
