/*
 * Drives the station's Qt interface with no one at the keyboard. An application-wide event filter
 * records every top-level window as it is shown, and a 20 ms timer answers each recorded opening
 * once and ends the process with code 6 when the time limit passes. The login gets the password
 * once, and the station form goes to the Turno object when one is set; otherwise it is left with
 * Sair. The list of boxes without a label is reprinted, cancelled with the supervisor's password,
 * or closed. Any other window is classified and answered from respostas_, and every step is
 * printed to stdout as an "estacao: " line.
 */
#include "HeadlessDriver.h"

#include "Turno.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextEdit>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>

// A timeout of 0 or less turns the time limit off, since poll checks it only when timeoutMs_ is
// positive.
HeadlessDriver::HeadlessDriver(int timeoutSeconds, QString senha)
    : timeoutMs_(timeoutSeconds * 1000), senha_(std::move(senha)) {
    // Default answers by window type: messages and errors are acknowledged, questions answered no,
    // and any other dialog cancelled.
    respostas_ = {{QStringLiteral("mensagem"), QStringLiteral("ok")},
                  {QStringLiteral("pergunta"), QStringLiteral("nao")},
                  {QStringLiteral("erro"), QStringLiteral("ok")},
                  {QStringLiteral("dialogo"), QStringLiteral("cancelar")}};
    // The clock starts here, so the time limit counts from construction. The filter is installed
    // on the application, so it sees every object's events.
    clock_.start();
    qApp->installEventFilter(this);
    connect(&timer_, &QTimer::timeout, this, &HeadlessDriver::poll);
    timer_.start(20);
}

HeadlessDriver::~HeadlessDriver() {
    // qApp is checked because the application object may already be gone. The password texts are
    // overwritten with NUL characters.
    if (qApp) qApp->removeEventFilter(this);
    senha_.fill(u'\0');
    senhaSupervisor_.fill(u'\0');
}

void HeadlessDriver::report(const QString& line) {
    // Flushed after each line, so a reader of the pipe sees every step even when the process later
    // ends through _Exit.
    std::printf("estacao: %s\n", qPrintable(line));
    std::fflush(stdout);
}

void HeadlessDriver::DefineResposta(const QString& tipoEResposta) {
    // Expects exactly two words, type and answer, for example "pergunta sim"; any other count is
    // ignored.
    const QStringList p = tipoEResposta.split(u' ', Qt::SkipEmptyParts);
    if (p.size() == 2) respostas_.insert(p[0], p[1]);
}

// Every time a window is shown it is a new opening to answer, whatever its address.
bool HeadlessDriver::eventFilter(QObject* watched, QEvent* event) {
    // Only shown top-level windows are recorded, tooltips and popups aside. The event is then
    // passed on to the base filter, not swallowed.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow() && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup)
            aberturas_.push_back({QPointer<QWidget>(w), false});
    }
    return QObject::eventFilter(watched, event);
}

namespace {
// What a window says: its captions and texts, top to bottom.
QString textoJanela(QWidget* w) {
    QStringList t;
    // Labels come first, then plain and rich text editors, each group in findChildren order;
    // hidden or blank ones are left out.
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().trimmed().isEmpty()) t << l->text().trimmed();
    for (QPlainTextEdit* e : w->findChildren<QPlainTextEdit*>())
        if (e->isVisible() && !e->toPlainText().trimmed().isEmpty()) t << e->toPlainText().trimmed();
    for (QTextEdit* e : w->findChildren<QTextEdit*>())
        if (e->isVisible() && !e->toPlainText().trimmed().isEmpty()) t << e->toPlainText().trimmed();
    return t.join(QLatin1Char('\n'));
}

QString texto(QWidget* raiz, const char* nome) {
    // A QLabel of that name is preferred over a combo box; when neither exists the text is empty.
    if (auto* l = raiz->findChild<QLabel*>(QString::fromLatin1(nome))) return l->text();
    if (auto* c = raiz->findChild<QComboBox*>(QString::fromLatin1(nome))) return c->currentText();
    return {};
}

// A visible, enabled button of the window by its object name or its caption (without the & mark).
QAbstractButton* botao(QWidget* w, const QString& nome, const QStringList& legendas) {
    // The named button is used only if visible and enabled. Otherwise captions are compared
    // without & and ignoring case, so "&Ok" matches "OK".
    if (!nome.isEmpty())
        if (auto* b = w->findChild<QAbstractButton*>(nome); b && b->isVisible() && b->isEnabled()) return b;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || !b->isEnabled()) continue;
        const QString t = b->text().remove(u'&').trimmed();
        for (const QString& l : legendas)
            if (t.compare(l, Qt::CaseInsensitive) == 0) return b;
    }
    return nullptr;
}

QString tipoJanela(QWidget* w) {
    // The meta-object class name identifies the station's own forms. Two of them count as a
    // question when their yes button is showing, else as a message.
    const QByteArray classe = w->metaObject()->className();
    if (auto* m = qobject_cast<QMessageBox*>(w))
        return m->icon() == QMessageBox::Question ? QStringLiteral("pergunta") : QStringLiteral("mensagem");
    if (classe == "TF_MensagemPadrao")
        return botao(w, QStringLiteral("btnSim"), {}) ? QStringLiteral("pergunta")
                                                      : QStringLiteral("mensagem");
    if (classe == "TF_ImpressaoEtiquetasMensagem")
        return botao(w, QStringLiteral("SpeedButton2"), {}) ? QStringLiteral("pergunta")
                                                            : QStringLiteral("mensagem");
    if (classe == "TF_Erro") return QStringLiteral("erro");
    return QStringLiteral("dialogo");
}

// Answers the window; returns the answer given.
QString responde(QWidget* w, const QString& tipo, QString resposta) {
    // A message or an error cannot be answered yes or no, so either becomes ok.
    if (tipo == u"mensagem" || tipo == u"erro") {
        if (resposta == u"sim" || resposta == u"nao") resposta = QStringLiteral("ok");
    }
    QAbstractButton* b = nullptr;
    // Each answer tries the message box's standard button, then a named or captioned button, then
    // the station's speed button. cancelar and unknown answers find no button.
    if (resposta == u"ok") {
        if (auto* m = qobject_cast<QMessageBox*>(w)) b = m->button(QMessageBox::Ok);
        if (!b) b = botao(w, QStringLiteral("btnOk"), {QStringLiteral("OK")});
        if (!b) b = botao(w, QStringLiteral("SpeedButton1"), {});  // the station's message, the error form
    } else if (resposta == u"sim") {
        if (auto* m = qobject_cast<QMessageBox*>(w)) b = m->button(QMessageBox::Yes);
        if (!b) b = botao(w, QStringLiteral("btnSim"), {QStringLiteral("Sim")});
        if (!b) b = botao(w, QStringLiteral("SpeedButton2"), {});
    } else if (resposta == u"nao") {
        if (auto* m = qobject_cast<QMessageBox*>(w)) b = m->button(QMessageBox::No);
        if (!b) b = botao(w, QStringLiteral("btnNao"), {QStringLiteral("Não"), QStringLiteral("Nao")});
        if (!b) b = botao(w, QStringLiteral("SpeedButton3"), {});
    }
    if (b) {
        b->click();
        // The click counts only if it hid the window. A click that leaves it open falls through to
        // accept, reject or close.
        if (!w->isVisible()) return resposta;
    }
    // No such button (or it did not close the window): accept for ok and sim, reject otherwise.
    if (auto* d = qobject_cast<QDialog*>(w)) {
        if (resposta == u"ok" || resposta == u"sim")
            d->accept();
        else
            d->reject();
        // The answer comes back unchanged when a button was clicked, and with " (accept)" or "
        // (reject)" appended when the dialog was finished directly; trata reports any answer that
        // differs.
        return b ? resposta
                 : resposta + QStringLiteral(" (") +
                       (resposta == u"ok" || resposta == u"sim" ? QStringLiteral("accept")
                                                                : QStringLiteral("reject")) +
                       u')';
    }
    // A window that is not a dialog is simply closed.
    w->close();
    return resposta + QStringLiteral(" (close)");
}
}  // namespace

// The login: the password typed and OK pressed, once. A login still open after that is closed.
bool HeadlessDriver::entra(QWidget* login) {
    // One attempt per driver, and none without a password. Returning false lets trata answer the
    // login like any other window.
    if (senha_.isEmpty() || tentativas_ > 0) return false;
    auto* senha = login->findChild<QLineEdit*>(QStringLiteral("Edit2"));
    auto* ok = login->findChild<QAbstractButton*>(QStringLiteral("SpeedButton2"));
    // If either field is missing, no attempt is counted.
    if (!senha || !ok) return false;
    ++tentativas_;
    report(QStringLiteral("login: line \"%1\", printer port \"%2\"; password typed, OK")
               .arg(texto(login, "DBLookupComboBox2"), texto(login, "ComboBox1")));
    senha->setText(senha_);
    ok->click();
    return true;
}

void HeadlessDriver::relataEstacao(QWidget* estacao) {
    estacao_ = true;
    auto* producao = estacao->findChild<QAbstractButton*>(QStringLiteral("B_Producao"));
    report(
        QStringLiteral("station form ready: %1 on line \"%2\", user %3; %4; %5; production start %6")
            .arg(texto(estacao, "Label15"), texto(estacao, "DBLookupComboBox2"), texto(estacao, "Label14"),
                 texto(estacao, "lblStatusBalanca"), texto(estacao, "lblImpressora"),
                 producao && producao->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled")));
    // sai holds a QPointer, so it does nothing when the form is gone by the time it runs.
    QPointer<QWidget> alvo(estacao);
    auto sai = [this, alvo] {
        if (!alvo) return;
        if (auto* sair = alvo->findChild<QAbstractButton*>(QStringLiteral("B_Sair"))) {
            report(QStringLiteral("station form: Sair"));
            sair->click();
        }
    };
    if (turno_) {
        // With a Turno, the form is handed over. Sair is pressed only if Comeca's callback is
        // called, and then from the event loop, after the callback has returned.
        turno_->Comeca(estacao, [sai] { QTimer::singleShot(0, sai); });
        return;
    }
    // Without a Turno, the form is left at once.
    sai();
}

void HeadlessDriver::trata(Abertura& a) {
    // Marked handled first, so poll never takes this opening again, even when its window is
    // already gone.
    a.tratada = true;
    QWidget* janela = a.janela.data();
    if (!janela) return;
    report(QStringLiteral("window %1 \"%2\" opened").arg(janela->objectName(), janela->windowTitle()));
    QPointer<QWidget> alvo(janela);
    // Deferred to the event loop with the window as context: the call is dropped if the window is
    // destroyed first, and skipped if it is hidden by then.
    QTimer::singleShot(0, janela, [this, alvo] {
        QWidget* w = alvo.data();
        if (!w || !w->isVisible()) return;
        if (w->objectName() == u"F_ImpressaoEtiquetasLogin" && entra(w)) {
            // Still open after OK: the login refused; it is answered like any other window.
            if (QWidget* ainda = alvo.data(); ainda && ainda->isVisible())
                aberturas_.push_back({alvo, false});
            return;
        }
        if (w->objectName() == u"F_ImpressaoEtiquetas") {
            relataEstacao(w);
            return;
        }
        if (w->objectName() == u"F_ImpressaoEtiquetasPendentes") {
            caixasSemEtiqueta(w);
            return;
        }
        // The password check is filled in only while a cancellation runs. Otherwise, or when its
        // fields are missing, it is answered like any other window.
        if (w->objectName() == u"F_VerificaSenha" && cancelando_ && verificaSenha(w)) return;
        const QString tipo = tipoJanela(w);
        const QString diz = textoJanela(w);
        // A type with no answer set gets cancelar.
        const QString resposta = respostas_.value(tipo, QStringLiteral("cancelar"));
        QString linha = diz;
        linha.replace(u'\r', u' ').replace(u'\n', QStringLiteral(" / "));
        report(QStringLiteral("window %1 (%2): \"%3\"; answered %4")
                   .arg(w->objectName(), tipo, linha, resposta));
        // The turn receives the text with its line breaks; only the report line flattens them.
        if (turno_ && turno_->Rodando()) turno_->Janela(diz, true);
        const QString dada = responde(w, tipo, resposta);
        if (dada != resposta)
            report(QStringLiteral("window %1: answered %2").arg(alvo ? alvo->objectName() : QString(), dada));
    });
}

void HeadlessDriver::poll() {
    // On timeout, aoExpirar_ runs first. _Exit then ends the process with code 6 without running
    // destructors or flushing stdio, hence the explicit flush.
    if (timeoutMs_ > 0 && clock_.elapsed() > timeoutMs_) {
        report(QStringLiteral("headless run timed out"));
        if (aoExpirar_) aoExpirar_();
        std::fflush(stdout);
        std::_Exit(6);
    }
    QWidget* modal = QApplication::activeModalWidget();
    bool modalPendente = false;
    for (const Abertura& a : aberturas_)
        if (!a.tratada && a.janela.data() == modal && modal) modalPendente = true;
    for (std::size_t i = 0; i < aberturas_.size(); ++i) {
        Abertura& a = aberturas_[i];
        if (a.tratada) continue;
        QWidget* w = a.janela.data();
        if (!w || !w->isVisible()) {
            a.tratada = true;  // closed before it was seen
            continue;
        }
        // A window over the login or the station is answered first; the one under it waits its turn.
        if (modalPendente && w != modal) continue;
        trata(a);
    }
    // Openings answered and closed are forgotten.
    std::erase_if(aberturas_, [](const Abertura& a) {
        const QWidget* w = a.janela.data();
        return a.tratada && (!w || !w->isVisible());
    });
}

// ---- the boxes recorded without their label, listed at the station's start
// ---------------------------------

void HeadlessDriver::caixasSemEtiqueta(QWidget* lista) {
    std::vector<PendenteTurno> caixas;
    auto* grade = lista->findChild<QTableWidget*>(QStringLiteral("grdCaixas"));
    auto celula = [grade](int i, int j) {
        return grade->item(i, j) ? grade->item(i, j)->text().trimmed() : QString();
    };
    // Columns 0, 1 and 3 give number, product and weight, and column 4 is only reported. A weight
    // that is not a number reads as 0.
    if (grade)
        for (int i = 0; i < grade->rowCount(); ++i) {
            PendenteTurno p;
            p.numero = celula(i, 0);
            p.produto = celula(i, 1);
            p.peso = celula(i, 3).toDouble();
            caixas.push_back(p);
            report(QStringLiteral("box without label: %1, product %2, %3 kg, recorded %4")
                       .arg(p.numero, p.produto, celula(i, 3), celula(i, 4)));
        }
    report(QStringLiteral("boxes without label: %1 listed; answered %2").arg(caixas.size()).arg(pendentes_));
    // The listing goes to the Turno before any button of the list is pressed.
    if (turno_) turno_->Pendentes(caixas);
    QPointer<QWidget> alvo(lista);
    // pendentes_ chooses the answer: reimprimir, cancelar, or anything else, which just closes the
    // list.
    if (pendentes_ == u"reimprimir") {
        auto* todas = botao(lista, QStringLiteral("btnReimprimirTodas"), {});
        if (!todas) return fechaLista(lista);
        todas->click();
        // Every label taken by the printer, the list closes itself; a box still listed once nothing has
        // changed for a while (no label printing, no window over the list) is left as it is.
        auto* espera = new QTimer(this);
        auto parado = std::make_shared<QElapsedTimer>();
        auto linhas = std::make_shared<int>(-1);
        parado->start();
        // Runs every 100 ms. A change in the row count, or another window being the active modal,
        // restarts the quiet period; the row count starts at -1, so the first tick always restarts
        // it. The list is closed only after 10 s with neither.
        connect(espera, &QTimer::timeout, this, [this, alvo, espera, parado, linhas] {
            QWidget* w = alvo.data();
            if (!w || !w->isVisible()) {
                espera->stop();
                espera->deleteLater();
                report(QStringLiteral("boxes without label: every box settled, the list closed itself"));
                return;
            }
            auto* g = w->findChild<QTableWidget*>(QStringLiteral("grdCaixas"));
            const int agora = g ? g->rowCount() : 0;
            if (agora != *linhas || QApplication::activeModalWidget() != w) {
                *linhas = agora;
                parado->restart();
                return;
            }
            if (parado->elapsed() < 10000) return;
            espera->stop();
            espera->deleteLater();
            fechaLista(w);
        });
        espera->start(100);
        return;
    }
    if (pendentes_ == u"cancelar") {
        auto* motivo = lista->findChild<QLineEdit*>(QStringLiteral("edtMotivo"));
        auto* todas = botao(lista, QStringLiteral("btnCancelarTodas"), {});
        if (!motivo || !todas) return fechaLista(lista);
        motivo->setText(QStringLiteral("Etiqueta não impressa: a estação parou antes da impressão"));
        report(QStringLiteral("boxes without label: reason typed, Cancelar Todas"));
        // cancelando_ is true only during this click, so only a password check raised by it gets
        // the supervisor login.
        cancelando_ = true;
        todas->click();  // returns once the password check and its messages are answered
        cancelando_ = false;
        // The list may have closed itself; it is closed here only if still showing.
        if (QWidget* w = alvo.data(); w && w->isVisible()) fechaLista(w);
        return;
    }
    fechaLista(lista);
}

void HeadlessDriver::fechaLista(QWidget* lista) {
    QStringList ainda;
    // The numbers still listed are read from column 0 for the report. Fechar is then pressed, or
    // the dialog rejected when no such button exists.
    if (auto* g = lista->findChild<QTableWidget*>(QStringLiteral("grdCaixas")))
        for (int i = 0; i < g->rowCount(); ++i)
            if (g->item(i, 0)) ainda << g->item(i, 0)->text().trimmed();
    report(QStringLiteral("boxes without label: Fechar, %1 still listed%2")
               .arg(ainda.size())
               .arg(ainda.isEmpty() ? QString() : QStringLiteral(" (") + ainda.join(u' ') + u')'));
    if (auto* fechar = botao(lista, QStringLiteral("btnFechar"), {}))
        fechar->click();
    else if (auto* d = qobject_cast<QDialog*>(lista))
        d->reject();
}

// The password check of a cancellation: the supervisor's user and password, OK.
bool HeadlessDriver::verificaSenha(QWidget* dialogo) {
    auto* usuario = dialogo->findChild<QLineEdit*>(QStringLiteral("Usuario"));
    auto* senha = dialogo->findChild<QLineEdit*>(QStringLiteral("Senha"));
    auto* ok = botao(dialogo, QStringLiteral("SpeedButton2"), {});
    // Returns false, leaving the window to ordinary answering, when a field is missing or no
    // supervisor user or password is set.
    if (!usuario || !senha || !ok || supervisor_.isEmpty() || senhaSupervisor_.isEmpty()) return false;
    cancelando_ = false;  // once: a refused password is answered like any other window
    report(QStringLiteral("window F_VerificaSenha: user %1, password typed, OK").arg(supervisor_));
    usuario->setText(supervisor_);
    senha->setText(senhaSupervisor_);
    QPointer<QWidget> alvo(dialogo);
    ok->click();
    // A password refused leaves the check open once its message is answered: it is cancelled.
    auto* espera = new QTimer(this);
    // Waits while another window, such as the refusal message, sits on top of the check. Once the
    // check is the active modal again, or gone, the timer ends and a check still open is
    // cancelled.
    connect(espera, &QTimer::timeout, this, [this, alvo, espera] {
        QWidget* w = alvo.data();
        if (w && w->isVisible() && QApplication::activeModalWidget() != w) return;
        espera->stop();
        espera->deleteLater();
        if (!w || !w->isVisible()) return;
        report(QStringLiteral("window F_VerificaSenha: the password was refused; Cancela"));
        if (auto* cancela = botao(w, QStringLiteral("SpeedButton1"), {}))
            cancela->click();
        else if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
    });
    espera->start(100);
    // true tells trata the window is taken care of, so it is not answered again.
    return true;
}
