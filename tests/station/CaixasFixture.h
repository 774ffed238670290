#pragma once

// Boxes already printed, end to end: the real station form in production with the scale simulator on a
// pseudo-terminal and the capture printer; boxes weighed and confirmed by keys, then acted on (reprinted,
// second-copied, reversed) through the station's keys and its dialogs, each answered as the operator does.

#include "CapturePrinter.h"
#include "EstacaoFixture.h"
#include "SimuladorBalanca.h"

#include "Confirmacao.h"
#include "GeradorEtiqueta.h"
#include "Mensagens.h"
#include "PortaSerial.h"
#include "RawTcp.h"
#include "RegistroExecucoes.h"
#include "Reimpressao.h"
#include "U_ImpressaoEtiquetasDetalhe.h"
#include "U_MensagemPadrao.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <deque>

namespace caixas {

using estacao_teste::espera;
using Simulador = estacao_teste::SimuladorBalanca;

// The modal windows an operation opens, answered in their order: each action runs once on the next modal
// window that is not the one answered before. A window nobody expected, or one that never opens, fails the
// test and is closed, so a test cannot hang.
class Modais final : public QObject {
public:
    using Acao = std::function<void(QWidget*)>;
    explicit Modais(std::initializer_list<Acao> acoes, int timeoutMs = 30000)
        : acoes_(acoes), timeoutMs_(timeoutMs) {
        relogio_.start();
        connect(&timer_, &QTimer::timeout, this, [this] { Passo(); });
        timer_.start(10);
    }
    ~Modais() override {
        timer_.stop();
        if (!acoes_.empty()) ADD_FAILURE() << acoes_.size() << " expected window(s) never opened";
    }
    QStringList vistas;  // object names of the windows answered

private:
    void Passo() {
        QWidget* m = QApplication::activeModalWidget();
        if (!m || m == ultima_.data() || !m->isVisible()) {
            if (!acoes_.empty() && relogio_.elapsed() > timeoutMs_) {
                ADD_FAILURE() << "a window expected did not open";
                acoes_.clear();
            }
            return;
        }
        ultima_ = m;
        vistas << m->objectName();
        if (acoes_.empty()) {
            ADD_FAILURE() << "unexpected window " << m->objectName().toStdString();
            if (auto* d = qobject_cast<QDialog*>(m)) d->reject();
            return;
        }
        Acao a = acoes_.front();
        acoes_.pop_front();
        relogio_.restart();
        QPointer<QWidget> alvo(m);
        QTimer::singleShot(0, m, [a, alvo] {
            if (alvo) a(alvo.data());
        });
    }

    std::deque<Acao> acoes_;
    QPointer<QWidget> ultima_;
    QTimer timer_;
    QElapsedTimer relogio_;
    int timeoutMs_;
};

inline void tecla(TF_ImpressaoEtiquetas* f, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWidget* alvo = QApplication::focusWidget();
    if (!alvo || !alvo->isEnabled() || !(alvo == f || f->isAncestorOf(alvo))) alvo = f;
    QTest::keyClick(alvo, k, m);
}

// The identification dialog answered: the box number typed, the field left (its look-up), the reason typed,
// F5.
inline Modais::Acao identifica(const QString& numero, const QString& motivo, bool* okHabilitado = nullptr) {
    return [numero, motivo, okHabilitado](QWidget* w) {
        auto* d = qobject_cast<TF_ImpressaoEtiquetasDetalhe*>(w);
        if (!d) {
            ADD_FAILURE() << "not the identification dialog: " << w->objectName().toStdString();
            if (auto* q = qobject_cast<QDialog*>(w)) q->reject();
            return;
        }
        QApplication::setActiveWindow(d);
        d->Edit1->setFocus();
        QTest::keyClicks(d->Edit1, numero);
        QLineEdit* razao = d->pnlMotivoEstorno->isVisible() ? d->edtMotivoEstorno : d->Edit3;
        razao->setFocus();
        if (okHabilitado) *okHabilitado = d->SpeedButton2->isEnabled();
        QTest::keyClicks(razao, motivo);
        QTest::keyClick(razao, Qt::Key_F5);
        if (d->isVisible()) d->reject();
    };
}

}  // namespace caixas

class CaixasFixture : public EstacaoFixture {
protected:
    void SetUp() override {
        EstacaoFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        qputenv("ZORVA_STATION_CONFIRMATION_FLASH_MS", "0");
        qputenv("ZORVA_PRINTER_STATUS_TIMEOUT_MS", "300");
        qputenv("ZORVA_PRINTER_CLOSE_TIMEOUT_MS", "1500");
        qputenv("ZORVA_PRINTER_WRITE_TIMEOUT_MS", "1500");
        qputenv("TMPDIR", tmp_.path().toLocal8Bit());
        RawTcp::EsqueceSilenciosas();
        MensagensEtiqueta::DefinirExibidor(MensagemPadrao);
        const QString link = tmp_.filePath(QStringLiteral("balanca"));
        balanca_ = std::make_unique<caixas::Simulador>(link);
        ASSERT_TRUE(balanca_->ok());
        qputenv("ZORVA_DEVICES_COM9", link.toLocal8Bit());
    }
    void TearDown() override {
        MensagensEtiqueta::DefinirExibidor({});
        EstacaoFixture::TearDown();
        balanca_.reset();
        for (const char* v :
             {"ZORVA_STATION_CONFIRMATION_FLASH_MS", "ZORVA_PRINTER_STATUS_TIMEOUT_MS",
              "ZORVA_PRINTER_CLOSE_TIMEOUT_MS", "ZORVA_PRINTER_WRITE_TIMEOUT_MS", "ZORVA_DEVICES_COM9",
              "ZORVA_PRINTER_STATUS_INTERVAL_MS"})
            qunsetenv(v);
    }

    // This machine's station with the printer port given and the simulator's generic scale on COM9; the
    // form open on the line given (0: the default line), production started.
    TF_ImpressaoEtiquetas* producao(const QString& porta, double linha = 0, const QString& leitor = {}) {
        configuraEstacao(porta, 0);
        exec(QStringLiteral(
            "INSERT INTO zorva_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca, "
            "id_balanca, porta, padrao, descricao, inicio_string, fim_string, caracter_estab, "
            "posicoes_estab, posicoes_peso, tamanho_string, numero_decimais, utiliza_estabilizacao_balanca, "
            "tamanho_buffer, bits_segundos, bits_dados, bits_parada, comunicacao) "
            "VALUES (501, 50, 1, 'COM9', 1, 'BALANÇA 1', 2, 13, 'E', 2, 3, 7, 3, 1, 10, 9600, 8, 1, 'S')"));
        if (!leitor.isEmpty()) {
            // The serial bar-code reader on COM8, mapped to the device given (a pseudo-terminal).
            qputenv("ZORVA_DEVICES_COM8", leitor.toLocal8Bit());
            zdb::Query q(&ownerDatabase());
            q.SetSQL(QStringLiteral(
                "UPDATE zorva_pcp.parametro_balanca SET tipo_leitor = 'S', porta_leitor = 'COM8', "
                "string_fim_leitor = :fim, bits_segundos_leitor = 9600, bits_dados_leitor = 8, "
                "bits_parada_leitor = 1"));
            q.ParamByName(QStringLiteral("fim")).SetAsString(QStringLiteral("\r"));
            q.ExecSQL();
        }
        TF_ImpressaoEtiquetas* f = abreEstacao(linha);
        if (!f) return nullptr;
        QTest::mouseClick(f->B_Producao, Qt::LeftButton);
        return f;
    }
    // Production started again (F1), as after an operation that left the screen idle.
    void inicia(TF_ImpressaoEtiquetas* f) {
        if (f->B_Producao->isEnabled()) QTest::mouseClick(f->B_Producao, Qt::LeftButton);
    }
    bool produto(TF_ImpressaoEtiquetas* f, const QString& codigo) {
        // The operator comes back to the form and into the field, as after an operation's dialogs.
        QApplication::setActiveWindow(f);
        if (f->Edit2->hasFocus()) f->Edit2->clearFocus();
        f->Edit2->setFocus();
        f->Edit2->clear();
        QTest::keyClicks(f->Edit2, codigo);
        QTest::keyClick(f->Edit2, Qt::Key_Return);
        return caixas::espera([&] { return !f->Label5->text().trimmed().isEmpty(); }, 10000);
    }
    // A box of the product in force put on the scale, its stable weight on screen and the confirmation
    // ready; false (and a failure) when it never was.
    bool poe(TF_ImpressaoEtiquetas* f, const QString& kg) {
        balanca_->script(QStringLiteral("vazia:3,oscilando:1.000:1,estabilizando:%1:3,estavel:%1:1").arg(kg));
        if (!caixas::espera(
                [&] { return f->BitBtn3->isEnabled() && f->lblPesoBruto->text().trimmed() == kg; })) {
            ADD_FAILURE() << "no ready weighing of " << kg.toStdString();
            return false;
        }
        return true;
    }
    // A box of the product in force weighed, confirmed and labelled; its number (empty when it failed).
    QString pesa(TF_ImpressaoEtiquetas* f, const QString& kg) {
        const double antes = ultimoId();
        if (!poe(f, kg)) return {};
        QTest::keyClick(f->Edit2, Qt::Key_F5);
        QPointer<TGeraEtiquetaTesteira> run = f->Confirmacao().v_gera_etiqueta();
        EXPECT_TRUE(caixas::espera([&] { return run.isNull(); })) << "the run ended";
        balanca_->script(QStringLiteral("vazia:1"));
        caixas::espera([&] { return f->lblPesoBruto->text().trimmed() == u"0.000"; }, 10000);
        zdb::Query q(&DataModule_Library->Database1);
        q.SetSQL(
            QStringLiteral("SELECT numero_caixa FROM zorva_pcp.lote_entrada WHERE id_lote_entrada > :antes "
                           "ORDER BY id_lote_entrada DESC"));
        q.ParamByName(QStringLiteral("antes")).SetAsFloat(antes);
        q.Open();
        return q.IsEmpty() ? QString() : q.Fields(0).AsString();
    }
    // Waits for the run an operation started (the reprint's).
    void esperaReimpressao(TF_ImpressaoEtiquetas* f) {
        QPointer<TGeraEtiquetaTesteira> run = f->Reimpressao().v_gera_etiqueta();
        EXPECT_TRUE(caixas::espera([&] { return run.isNull(); })) << "the reprint's run ended";
    }
    // The numbers of the boxes recorded after the id given, oldest first.
    QStringList caixasApos(double id) {
        zdb::Query q(&DataModule_Library->Database1);
        q.SetSQL(
            QStringLiteral("SELECT numero_caixa FROM zorva_pcp.lote_entrada WHERE id_lote_entrada > :antes "
                           "ORDER BY id_lote_entrada"));
        q.ParamByName(QStringLiteral("antes")).SetAsFloat(id);
        q.Open();
        QStringList r;
        for (; !q.Eof(); q.Next()) r << q.Fields(0).AsString();
        return r;
    }
    // Every label a printer has received so far (its marker job makes sure none is still on its way).
    static QStringList etiquetas(const testsupport::CapturePrinter& impressora) {
        const int n = impressora.jobsBeforeMarker();
        QStringList l;
        for (int i = 1; i <= n; ++i) {
            const QString job = QString::fromUtf8(impressora.job(i));
            if (job.contains(QStringLiteral("^XA"))) l << job;
        }
        return l;
    }
    // The labels among these that print this box number.
    static QStringList etiquetasDa(const QStringList& todas, const QString& numero) {
        const QRegularExpression caixa(QStringLiteral("Caixa ") + QRegularExpression::escape(numero) +
                                       QStringLiteral("\\b"));
        QStringList achadas;
        for (const QString& e : todas)
            if (caixa.match(e).hasMatch()) achadas << e;
        return achadas;
    }
    double ultimoId() {
        zdb::Query q(&DataModule_Library->Database1);
        q.SetSQL(QStringLiteral(
            "SELECT GREATEST(COALESCE((SELECT max(id_lote_entrada) FROM zorva_pcp.lote_entrada), 0), "
            "COALESCE((SELECT max(id_lote_entrada) FROM zorva_pcp.lote_entrada_cancelado), 0))"));
        q.Open();
        return q.Fields(0).AsFloat();
    }
    zdb::Value valor(const QString& sql) {
        zdb::Query q(&DataModule_Library->Database1);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? zdb::Value() : q.Fields(0).GetValue();
    }
    qint64 contar(const QString& sql) { return valor(sql).isNull() ? 0 : valor(sql).toInt(); }

    // The second copies recorded for a box: reason and station of each, oldest first.
    QStringList segundasVias(const QString& numero) {
        zdb::Query q(&DataModule_Library->Database1);
        q.SetSQL(
            QStringLiteral("SELECT s.id_motivo_segunda_via, s.estacao FROM zorva_pcp.segunda_via s "
                           "JOIN zorva_pcp.lote_entrada l ON l.id_lote_entrada = s.id_lote_entrada "
                           "WHERE l.numero_caixa = :n ORDER BY s.data_segunda_via"));
        q.ParamByName(QStringLiteral("n")).SetAsString(numero);
        q.Open();
        QStringList r;
        for (; !q.Eof(); q.Next()) r << q.Fields(0).AsString() + u'|' + q.Fields(1).AsString();
        return r;
    }
    // The operator may reverse any box, by reader or by hand.
    void estornoLivre() {
        comoDono(
            QStringLiteral("UPDATE zorva_pcp.parametro_usuario_estorno SET tipo_permissao_estorno = 'T', "
                           "forma_leitura = 'E' WHERE usuario = 'OPERADOR';"));
    }

    // Answers the password check with a user and password.
    static caixas::Modais::Acao senha(const QString& usuario, const QString& senhaTexto) {
        return [usuario, senhaTexto](QWidget* w) {
            auto* u = w->findChild<QLineEdit*>(QStringLiteral("Usuario"));
            auto* s = w->findChild<QLineEdit*>(QStringLiteral("Senha"));
            if (!u || !s) {
                ADD_FAILURE() << "not the password check: " << w->objectName().toStdString();
                return;
            }
            u->setText(usuario);
            QTest::keyClicks(s, senhaTexto);
            QTest::keyClick(s, Qt::Key_Return);
        };
    }

    QTemporaryDir tmp_;
    std::unique_ptr<caixas::Simulador> balanca_;
};
