#pragma once

#include "db/Database.h"
#include "db/Value.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

// Reprints, second copies and reversals of boxes already printed, and the boxes a station left without their
// label: the rules and the database work that need no widget. The station's concerns ask these and show the
// answers.
namespace RegrasEstorno {

// ---- statements
// ---------------------------------------------------------------------------------------------------

// The box row lookup of the reprints and reversals (binds numero_caixa): the columns the checks read (layout
// active, blocked, origin, reversed, shipped, pre-label, pre-weighing, second-copy mark) and the values its
// label was made with (so a reprint prints the label the box had).
QStringList SqlCaixa();
// The station's newest box for an order (binds CODIGO_EMPRESA, ID_TABELA_PCP: 0 any order, NOME_TERMINAL,
// ORIGEM): production boxes neither reversed nor cancelled, newest first.
QStringList SqlUltimaEtiqueta();
// Second copies recorded for a box (binds id_lote_entrada).
QStringList SqlQuantidadeSegundaVia();
// The pallet of a box (binds numero_caixa): its situation, id and how many boxes it holds.
QStringList SqlPalletDaCaixa();

// ---- the reversal's checks on the box row
// -----------------------------------------------------------------------

// A box of another origin is reversed by its own area: the message naming it ("" when the box has no origin;
// the operation ends either way).
QString MensagemOutraOrigem(const QString& origemCaixa, const QString& numeroCaixa);

// ---- the second copy's limit
// ------------------------------------------------------------------------------------

struct LimiteSegundaVia {
    bool atingido = false;  // the limit message is shown
    bool recusa = false;    // and the copy is refused: only a box already marked as second-copied
    QString mensagem;
};
// `limite`: quantidade_segunda_via (null counts as 0); `copias`: second copies recorded for the box;
// `marcada`: the box's segunda_via mark.
LimiteSegundaVia ConfereLimiteSegundaVia(const QString& numeroCaixa, const zdb::Value& limite, qint64 copias,
                                         bool marcada);

// ---- the reversal
// -----------------------------------------------------------------------------------------------

struct Estorno {
    zdb::Value idLoteEntrada;         // the box checked
    zdb::Value idMotivoEstorno;       // the reason (null when none)
    bool producaoAutomatica = false;  // the automatic-production log of the box is marked reversed
};
// The reversal's statements in one transaction: the shelf position freed, the manufacturing processes
// removed, the automatic-production log marked, the internal labels released, the box reversed by the
// database's routine (which marks it so that it no longer counts as produced). All or nothing: a failure in
// any of them rolls every one back and is thrown.
void Estorna(zdb::Database& db, const Estorno& estorno);

// ---- boxes left without their label
// -------------------------------------------------------------------------------

struct CaixaSemEtiqueta {
    zdb::Value idLoteEntrada;
    QString numeroCaixa;
    QString codigoProduto;
    QString descricao;
    double peso = 0;
    QDateTime dataEtiqueta;
    zdb::Value idTabelaPcp;
};
// The station's boxes of the last `dias` days recorded without their label reaching the printer and never
// cancelled nor reversed (a crash, a power loss or a kill between recording and printing), oldest first.
std::vector<CaixaSemEtiqueta> CaixasSemEtiqueta(zdb::Database& db, const QString& estacao, int dias);

// Whether the box is still without label and uncancelled (another station or run may have settled it).
bool AindaSemEtiqueta(zdb::Database& db, const zdb::Value& idLoteEntrada);

// Cancels a box without label, in one transaction: its side rows go as a cancelled print's do (shelf
// position, slaughter-lot shares, internal labels, automatic-production log; a box it reprocessed gets its
// state back), the row is marked cancelled (it no longer counts as produced) and the cancellation recorded
// with the reason. False, changing nothing, when the box is no longer without label.
bool CancelaCaixaSemEtiqueta(zdb::Database& db, const zdb::Value& idLoteEntrada, const QString& motivo);

// The reason recorded: the code of a cancellation at the station's start, who authorised it and why.
QString MotivoCancelamento(const QString& supervisor, const QString& motivo);

}  // namespace RegrasEstorno
