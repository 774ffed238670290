#pragma once

// The station's login and form on the module, on both backends: the module's Database1 borrows the test's
// connection (as the operator) and carries the host's parameters, so the login can check passwords on a
// connection of its own. This machine's station is configured with a scale item.

#include "GuiTest.h"
#include "ModuleFixture.h"

#include "Balancas.h"
#include "DataModule.h"
#include "Formato.h"
#include "Indicadores.h"
#include "Sessao.h"
#include "U_ImpressaoEtiquetas.h"
#include "U_ImpressaoEtiquetasLogin.h"
#include "db/Query.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

class EstacaoFixture : public ModuleFixture {
protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        zdb::ConnectionParams p = db().params();
        p.password.clear();
        DataModule_Library->Database1.DetachHandle();
        DataModule_Library->Database1.SetParams(p.toList(false));
        DataModule_Library->Database1.AttachHandle(&conn());
        DataModule_Library->SetEmpresa(1);
    }
    void TearDown() override {
        delete estacao_;
        estacao_ = nullptr;
        F_ImpressaoEtiquetas = nullptr;
        login_.reset();
        ModuleFixture::TearDown();
    }
    // This machine's station: a row for the company with the printer port, and its scale items. The default
    // printer port is one nobody listens on (a demo plant started by another test may hold 9100).
    void configuraEstacao(const QString& porta = QStringLiteral("127.0.0.1:1"), int itens = 1,
                          int semPortaSerial = 0) {
        zdb::Query q(&ownerDatabase());
        q.SetSQL(QStringLiteral(
            "INSERT INTO zorva_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao, "
            "porta_impressora_1, terminal_sem_porta_serial) VALUES (50, 1, :estacao, :porta, :sem)"));
        q.ParamByName(QStringLiteral("estacao")).SetAsString(NomeEstacao());
        q.ParamByName(QStringLiteral("porta")).SetValue(porta.isNull() ? zdb::Value() : zdb::Value(porta));
        q.ParamByName(QStringLiteral("sem")).SetAsFloat(semPortaSerial);
        q.ExecSQL();
        for (int i = 1; i <= itens; ++i)
            exec(QStringLiteral("INSERT INTO zorva_pcp.parametro_balanca_item (id_parametro_balanca_item, "
                                "id_parametro_balanca, "
                                "id_balanca, porta, padrao, descricao) VALUES (%1, 50, 1, "
                                "'/nao/existe/balanca%1', %2, 'BALANÇA %1')")
                     .arg(500 + i)
                     .arg(i == 1 ? 1 : 0));
    }
    // The owner changes what the operator may not.
    void comoDono(const QString& sql) { owner().executeScript(sql); }

    TF_ImpressaoEtiquetasLogin& login() {
        if (!login_) login_ = std::make_unique<TF_ImpressaoEtiquetasLogin>();
        return *login_;
    }
    // The login shown (its start-up ran), on the line given (0: the default line).
    TF_ImpressaoEtiquetasLogin& mostraLogin(double linha = 0) {
        login().show();
        QApplication::setActiveWindow(&login());
        if (linha != 0) {
            EXPECT_TRUE(login().MoveLinha(linha));
        }
        login().v_origem = login().Linha(QStringLiteral("TIPO_PROCESSO")).toString();
        return login();
    }
    // The station form as the login opens it after a good password, shown without its own event loop.
    TF_ImpressaoEtiquetas* abreEstacao(double linha = 0, bool* abriu = nullptr) {
        TF_ImpressaoEtiquetasLogin& l = mostraLogin(linha);
        l.Q_DireitosUsuarioEstorno.Close();
        l.Q_DireitosUsuarioEstorno.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(l.EmpresaLinha());
        l.Q_DireitosUsuarioEstorno.Open();
        estacao_ = new TF_ImpressaoEtiquetas(&l);
        F_ImpressaoEtiquetas = estacao_;
        l.LayoutLinha();
        const bool ok = estacao_->FormShow();
        if (abriu) *abriu = ok;
        if (ok) {
            estacao_->show();
            QApplication::setActiveWindow(estacao_);
        }
        return estacao_;
    }
    void fechaEstacao() {
        delete estacao_;
        estacao_ = nullptr;
        F_ImpressaoEtiquetas = nullptr;
    }

    std::unique_ptr<TF_ImpressaoEtiquetasLogin> login_;
    TF_ImpressaoEtiquetas* estacao_ = nullptr;
};
