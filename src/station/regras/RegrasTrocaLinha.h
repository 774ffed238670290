#pragma once

#include "db/Value.h"

#include <QString>

#include <utility>
#include <vector>

// Rules of the line and process change and of the product search of the station screen, without widgets.
namespace RegrasTrocaLinha {

// The texts the station shows here.
namespace Textos {
// Red, 9 points, OK only; the form stays disabled but for Sair.
QString TiposMovimentoNaoInformados();
// Error box; the line change stops there.
QString CodigoFabricaNaoInformado();
// MensagemPadrao, 15 points: the product search while a pre-label gave the product.
QString ProdutoDaPreEtiqueta();
}  // namespace Textos

// Automatic weighing (CheckBox2) for a line type and the company's three automatic-printing flags: deboning
// and sausage lines ("D", "E") by the production flag, offal and industrialised lines ("M", "I") by the offal
// flag, the hanging line ("T") by its own; any other type never.
bool PesagemAutomatica(const QString& tipoProcesso, int producao, int miudos, int tendal);

// Whether a line change resets the order choice: the line chosen is not the one remembered at the last line
// or process change (none is remembered when the module loads, so the first change always does). Lines are
// told apart by their id: two lines of different companies may carry the same description.
bool ReiniciaEscolhaOrdem(double idLinha, double idLinhaLembrada);

// The product search: the products of the company's default order and of the active orders of the line
// (on a process station, of its process), whose material is not blocked, one row per product and bar code,
// by the most urgent production priority of its items. The
// company, the line and the process are binds of the statement, never part of its text.
struct PesquisaProduto {
    QString sql;
    std::vector<std::pair<QString, zdb::Value>> parametros;
};
// idProcesso 0: not a process station.
PesquisaProduto SqlPesquisaProduto(double codigoEmpresa, double idLinhaProducao, double idProcesso);

}  // namespace RegrasTrocaLinha
