#include "HeadlessDriver.h"

#include "Turno.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

HeadlessDriver::HeadlessDriver(int timeoutSeconds, QString senha)
    : timeoutMs_(timeoutSeconds * 1000), senha_(std::move(senha)) {
    clock_.start();
    connect(&timer_, &QTimer::timeout, this, &HeadlessDriver::poll);
    timer_.start(20);
}

HeadlessDriver::~HeadlessDriver() {
    senha_.fill(u'\0');
}

void HeadlessDriver::report(const QString& line) {
    std::printf("estacao: %s\n", qPrintable(line));
    std::fflush(stdout);
}

namespace {
// What a window says: its captions, top to bottom.
QString textoJanela(QWidget* w) {
    QStringList t;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().trimmed().isEmpty()) t << l->text().trimmed();
    return t.join(QLatin1Char('\n'));
}

QString texto(QWidget* raiz, const char* nome) {
    if (auto* l = raiz->findChild<QLabel*>(QString::fromLatin1(nome))) return l->text();
    if (auto* c = raiz->findChild<QComboBox*>(QString::fromLatin1(nome))) return c->currentText();
    return {};
}
}  // namespace

// The login: the password typed and OK pressed, once. A login still open after that is closed.
bool HeadlessDriver::entra(QWidget* login) {
    if (senha_.isEmpty() || tentativas_ > 0) return false;
    auto* senha = login->findChild<QLineEdit*>(QStringLiteral("Edit2"));
    auto* ok = login->findChild<QAbstractButton*>(QStringLiteral("SpeedButton2"));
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
    QPointer<QWidget> alvo(estacao);
    auto sai = [this, alvo] {
        if (!alvo) return;
        if (auto* sair = alvo->findChild<QAbstractButton*>(QStringLiteral("B_Sair"))) {
            report(QStringLiteral("station form: Sair"));
            sair->click();
        }
    };
    if (turno_) {
        turno_->Comeca(estacao, [sai] { QTimer::singleShot(0, sai); });
        return;
    }
    sai();
}

void HeadlessDriver::poll() {
    if (timeoutMs_ > 0 && clock_.elapsed() > timeoutMs_) {
        report(QStringLiteral("headless run timed out"));
        std::_Exit(6);
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || seen_.contains(w)) continue;
        // A message over the login or the station is closed first; the window under it waits its turn.
        if (QWidget* modal = QApplication::activeModalWidget();
            modal && modal != w && modal->isVisible() && !seen_.contains(modal))
            continue;
        seen_.insert(w);
        report(QStringLiteral("window %1 \"%2\" opened").arg(w->objectName(), w->windowTitle()));
        QPointer<QWidget> target(w);
        QTimer::singleShot(0, w, [this, target] {
            if (!target) return;
            if (target->objectName() == u"F_ImpressaoEtiquetasLogin" && entra(target)) {
                // Still open after OK: the login refused; it is closed like any other window.
                QWidget* ainda = target.data();
                if (ainda != nullptr && ainda->isVisible()) seen_.remove(ainda);
                return;
            }
            if (target->objectName() == u"F_ImpressaoEtiquetas") {
                relataEstacao(target);
                return;
            }
            if (turno_ && turno_->Rodando()) turno_->Mensagem(textoJanela(target));
            report(QStringLiteral("window %1 closed").arg(target->objectName()));
            if (auto* d = qobject_cast<QDialog*>(target.data()))
                d->reject();
            else
                target->close();
        });
    }
}
