/*
 * The error form and its handling of database exceptions. Translate takes the error's text. Text
 * containing "CTB_ONLINE" goes to TratarCtbOnline, which lists and then clears the session's
 * accounting inconsistencies. Any other text is kept as the technical message, translated by the
 * database routine pkg_erro__mensagem_erro, and shown modally. The memo's context menu copies both
 * texts or closes the form.
 */
#include "U_Erro.h"

#include "DataModule.h"
#include "U_ProcessarContabilizacaoInconsistencia.h"
#include "db/Error.h"
#include "db/Query.h"

#include <QAction>
#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

TF_Erro* F_Erro = nullptr;

TF_Erro::TF_Erro(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Erro"));
    resize(520, 220);
    auto* layout = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // The custom policy replaces the editor's own menu, so a right click opens PopupMenu1.
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(Memo1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    SpeedButton1 = new QPushButton(QStringLiteral("&OK"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    row->addWidget(SpeedButton1);
    layout->addLayout(row);
    PopupMenu1 = new QMenu(this);
    Copiarinformaestcnicas1 = PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"));
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1 = PopupMenu1->addAction(QStringLiteral("Fechar"));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    Fechar1->setShortcut(QKeySequence(Qt::Key_Return));
    // Added to the dialog, Fechar1's Return shortcut works even while the popup is closed.
    addAction(Fechar1);
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->exec(Memo1->mapToGlobal(p)); });
    connect(SpeedButton1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Fechar1, &QAction::triggered, this, &QDialog::accept);
    connect(Copiarinformaestcnicas1, &QAction::triggered, this,
            [this] { QGuiApplication::clipboard()->setText(InformacoesTecnicas()); });
}

QString TF_Erro::InformacoesTecnicas() const {
    // The copied text is a header, the shown message, a blank line, a second header and the
    // technical text.
    return QStringList{QStringLiteral("****** Mensagem Exibida ******"), Memo1->toPlainText(), QString(),
                       QStringLiteral("****** Mensagem Técnica ******"), sMensagemTecnica}
        .join(u'\n');
}

void TF_Erro::Translate(QObject* /*sender*/, const std::exception& e) {
    const QString message = zdb::errorText(e);
    // On this branch the form is not shown, and sMensagemTecnica keeps its earlier value.
    if (message.contains(QStringLiteral("CTB_ONLINE"))) {
        TratarCtbOnline();
        return;
    }
    // The technical text is stored before the query, so it is there to copy even when the
    // translation fails.
    sMensagemTecnica = message;
    QString texto = message;
    try {
        zdb::Query q(&ModuleDatabase());
        q.SetSQL(QStringLiteral("select pkg_erro__mensagem_erro(:1) mensagem from dual"));
        q.ParamByName(QStringLiteral("1")).SetAsString(message);
        q.Open();
        texto = q.FieldByName(QStringLiteral("mensagem")).AsString();
    } catch (const std::exception& inner) {
        // Without the database's translation the operator still reads the raw text.
        qWarning("error translation failed: %s", inner.what());
    }
    Memo1->setPlainText(texto);
    // F_Erro is reused, so each error overwrites the memo and the technical text of the one
    // before.
    exec();
}

void TF_Erro::TratarCtbOnline() {
    zdb::Connection& conn = ModuleDatabase().connection();
    // The routine grava_inconsistencia runs before the listing's query is opened.
    conn.callRoutine(QStringLiteral("zorva_fis.pkg_inconsistencia_contabil.grava_inconsistencia"), {});
    // Whatever happens while the listing is built or shown, the session's inconsistencies are cleared
    // afterwards: rows left behind would be listed again with the next accounting error.
    try {
        // unique_ptr frees the form whether exec returns normally or an exception leaves the try.
        auto form = std::make_unique<TF_ProcessarContabilizacaoInconsistencia>(nullptr);
        // Close then Open re-runs the query even if it was already open; Atualiza refreshes the
        // model before the emptiness check, and with no rows nothing is shown.
        form->Q_Inconsistencia.Close();
        form->Q_Inconsistencia.Open();
        form->Atualiza();
        if (!form->Q_Inconsistencia.IsEmpty()) form->exec();
    } catch (const std::exception& inner) {
        qWarning("accounting inconsistency list failed: %s", inner.what());
    }
    // Both tables hold only this session's rows: another station's listing is not touched.
    zdb::Transaction t(conn);
    conn.callRoutine(QStringLiteral("zorva_fis.pkg_inconsistencia_contabil.zera_inconsistencia"), {});
    conn.execute(QStringLiteral("DELETE FROM zorva_fis.inconsistencia_contabilizacao"), {});
    t.commit();
}
