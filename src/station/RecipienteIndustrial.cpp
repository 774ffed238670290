/*
 * Manages the industrial-container tare panel of the label station form.
 * ConfiguraRecipienteIndustrial reads the product row to decide whether the panel appears, and
 * loads the per-rod tare. PreencheRecipientes fills the container combo from
 * Q_RecipienteIndustrial. SugereRecipienteIndustrial preselects the container and rod count of the
 * product's newest entry lot on the line for the production day. CalculaTaraRecipiente turns the
 * chosen container and rod count into totals in form_.estado and then has the form recompute its
 * tare. The current record of Q_RecipienteIndustrial is shared state: Locate moves it, and later
 * reads of peso and id come from wherever it stands. The other methods test the panel's
 * visibility, so ConfiguraRecipienteIndustrial must run first for each product.
 */
#include "RecipienteIndustrial.h"

#include "DataModule.h"
#include "Formato.h"
#include "RegrasOrdem.h"
#include "Sessao.h"
#include "U_ImpressaoEtiquetas.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

using zdb::Query;

// The container list query takes no parameters, so each reopen reloads the whole table, ordered by
// code.
RecipienteIndustrial::RecipienteIndustrial(TF_ImpressaoEtiquetas& form)
    : Q_RecipienteIndustrial(&ModuleDatabase()), form_(form) {
    Q_RecipienteIndustrial.SetSQL(
        QStringLiteral("SELECT /*PRG# 4902*/ r.codigo, r.descricao, r.peso, r.id_recipiente_industrial"
                       "  FROM zorva_pcp.recipiente_industrial r ORDER BY r.codigo"));
}

namespace {
// Product codes are numbers: anything else in the product field names no product.
bool codigoValido(const QString& codigo) {
    // toLongLong on the trimmed text. For example, " 123 " is valid, while "12a", an empty field
    // or a number beyond the long long range is not.
    bool ok = false;
    codigo.trimmed().toLongLong(&ok);
    return ok;
}
}  // namespace

void RecipienteIndustrial::ConfiguraRecipienteIndustrial(const QString& codigoProduto) {
    Query q(&ModuleDatabase());
    q.SetSQL(QStringList{
        QStringLiteral(
            "Select /*PRG# 4902*/ p.utiliza_recipiente_industrial , p.tara_vara from zorva_ven.produto p"),
        QStringLiteral(" Where p.codigo_produto = :codigo_produto ")});
    q.ParamByName(QStringLiteral("codigo_produto")).SetAsString(codigoProduto.trimmed());
    // A non-numeric code leaves the query unopened. The Active() test below then treats the
    // product as not using a container.
    if (codigoValido(codigoProduto)) q.Open();
    // The panel shows only when the product row exists and its flag is exactly 1. A null flag, a 0
    // or any other value hides it.
    const bool usa = q.Active() && !q.IsEmpty() &&
                     q.FieldByName(QStringLiteral("utiliza_recipiente_industrial")).AsInteger() == 1;
    if (!usa) {
        form_.pnlTaraRecipienteIndustrial->hide();
        // Without a container, the rod tare is reset to an empty Peso, so the rod term in
        // CalculaTaraRecipiente adds nothing.
        form_.estado.vtaraVara = Peso();
        // The group box is 144 high with the panel hidden, against 174 with it shown.
        form_.GroupBox2->setFixedHeight(144);
        form_.B_Tara->setEnabled(false);
        return;
    }
    form_.pnlTaraRecipienteIndustrial->show();
    // Close before Open so the list is read again now, not kept from an earlier opening.
    Q_RecipienteIndustrial.Close();
    Q_RecipienteIndustrial.Open();
    PreencheRecipientes();
    // tara_vara comes from the product query q, which is still open in this scope. It is a per-rod
    // value that CalculaTaraRecipiente multiplies by the rod count.
    form_.estado.vtaraVara = Peso::Kg(q.FieldByName(QStringLiteral("tara_vara")).AsFloat());
    form_.GroupBox2->setFixedHeight(174);
    form_.B_Tara->setEnabled(true);
}

void RecipienteIndustrial::PreencheRecipientes() {
    // The blocker keeps the combo's change signals quiet while it is cleared and refilled item by
    // item.
    const QSignalBlocker bloqueio(form_.cmbRecipienteIndustrial);
    form_.cmbRecipienteIndustrial->clear();
    // Each item shows descricao and carries codigo as a double. findData in
    // SugereRecipienteIndustrial and itemData in CalculaTaraRecipiente match on that number.
    for (Q_RecipienteIndustrial.First(); !Q_RecipienteIndustrial.Eof(); Q_RecipienteIndustrial.Next())
        form_.cmbRecipienteIndustrial->addItem(
            Q_RecipienteIndustrial.FieldByName(QStringLiteral("descricao")).AsString(),
            Q_RecipienteIndustrial.FieldByName(QStringLiteral("codigo")).AsFloat());
    // The cursor goes back to the first row so it agrees with combo index 0. An empty table leaves
    // index -1, meaning no selection.
    Q_RecipienteIndustrial.First();
    form_.cmbRecipienteIndustrial->setCurrentIndex(Q_RecipienteIndustrial.IsEmpty() ? -1 : 0);
}

void RecipienteIndustrial::SugereRecipienteIndustrial() {
    // Nothing to suggest while the panel is hidden or the product field holds no numeric code.
    if (form_.pnlTaraRecipienteIndustrial->isHidden()) return;
    if (!codigoValido(form_.Edit2->text())) return;
    Query q(&ModuleDatabase());
    q.SetSQL(
        QStringLiteral("SELECT /*PRG# 4902*/ le.id_recipiente_industrial, le.qtde_vara"
                       "  FROM zorva_pcp.lote_entrada le"
                       "  JOIN zorva_pcp.tabela_pcp t ON t.id_tabela_pcp = le.id_tabela_pcp"
                       "  JOIN zorva_ven.produto pr ON pr.sequencial_produto = le.sequencial_produto"
                       " WHERE le.data_producao = :data_producao AND t.id_linha_producao = :id_linha_producao"
                       "   AND pr.codigo_produto = :codigo_produto"
                       " ORDER BY le.id_lote_entrada DESC LIMIT 1"));
    // The boxes of the production day (before the day's start hour, the day before).
    const zdb::Value empresa = form_.Linha(QStringLiteral("CODIGO_EMPRESA"));
    // The date is midnight of the production day from RegrasOrdem::DiaProducaoAtual. It uses the
    // line's company, or EmpresaAtual when the line has none.
    q.ParamByName(QStringLiteral("data_producao"))
        .SetAsDateTime(QDateTime(
            RegrasOrdem::DiaProducaoAtual(empresa.isNull() ? EmpresaAtual().toDouble() : empresa.toDouble()),
            QTime(0, 0)));
    q.ParamByName(QStringLiteral("id_linha_producao"))
        .SetAsFloat(form_.Linha(QStringLiteral("ID_LINHA_PRODUCAO")).toDouble());
    q.ParamByName(QStringLiteral("codigo_produto")).SetAsString(form_.Edit2->text().trimmed());
    q.Open();
    // The selection changes only when the code is among the combo items. An unknown code leaves
    // the current choice.
    auto seleciona = [&](double codigo) {
        const int i = form_.cmbRecipienteIndustrial->findData(codigo);
        if (i >= 0) form_.cmbRecipienteIndustrial->setCurrentIndex(i);
    };
    // With no lot that day, or a lot without a container, the fallback is the container at the
    // query's current record.
    if (q.IsEmpty() || q.Fields(0).IsNull()) {
        if (Q_RecipienteIndustrial.Active() && !Q_RecipienteIndustrial.IsEmpty())
            seleciona(Q_RecipienteIndustrial.FieldByName(QStringLiteral("codigo")).AsFloat());
        return;
    }
    form_.edtVaras->setValue(static_cast<int>(q.FieldByName(QStringLiteral("qtde_vara")).AsInteger()));
    // Locate by id moves the cursor to that container's row, and its codigo then picks the combo
    // item. If Locate fails, the selection stays as it was.
    if (Q_RecipienteIndustrial.Locate(QStringLiteral("id_recipiente_industrial"), {q.Fields(0).AsFloat()}))
        seleciona(Q_RecipienteIndustrial.FieldByName(QStringLiteral("codigo")).AsFloat());
}

void RecipienteIndustrial::CalculaTaraRecipiente() {
    EstadoEstacao& s = form_.estado;
    const int varas = form_.edtVaras->value();
    if (Q_RecipienteIndustrial.Active() && !form_.pnlTaraRecipienteIndustrial->isHidden()) {
        const int i = form_.cmbRecipienteIndustrial->currentIndex();
        // Locate by the selected item's code puts the cursor on that container. With no selection
        // (-1) the cursor stays put, and peso and id are read from the current record.
        if (i >= 0)
            Q_RecipienteIndustrial.Locate(QStringLiteral("codigo"),
                                          {form_.cmbRecipienteIndustrial->itemData(i).toDouble()});
        s.pesoRecipiente =
            Q_RecipienteIndustrial.IsEmpty()
                ? Peso()
                : Peso::Kg(Q_RecipienteIndustrial.FieldByName(QStringLiteral("peso")).AsFloat());
        s.idRecipienteIndustrial =
            Q_RecipienteIndustrial.IsEmpty()
                ? 0
                : Q_RecipienteIndustrial.FieldByName(QStringLiteral("id_recipiente_industrial")).AsFloat();
        // Example: a rod tare of 0.5 kg, 4 rods and a 12 kg container give a total of 14 kg and a
        // rod total of 2 kg.
        s.vTaraTotalRecipiente = s.vtaraVara * varas + s.pesoRecipiente;
        s.vTaraTotalVara = s.vtaraVara * varas;
    } else {
        s.pesoRecipiente = Peso();
        s.idRecipienteIndustrial = 0;
        s.vTaraTotalRecipiente = Peso();
        s.vTaraTotalVara = Peso();
        // The blocker stops the reset to 0 rods from re-entering through the spin box's value
        // signal.
        const QSignalBlocker bloqueio(form_.edtVaras);
        form_.edtVaras->setValue(0);
    }
    form_.lblTaraRecipiente->setText(FormatarNumero(QStringLiteral("0.000"), s.pesoRecipiente.kg()));
    form_.lblTaraVara->setText(
        FormatarNumero(QStringLiteral("0.000"), (s.vtaraVara * form_.edtVaras->value()).kg()));
    // Called last so the form's tare is rebuilt from the totals just stored in form_.estado.
    form_.Atualiza_Tara();
}
