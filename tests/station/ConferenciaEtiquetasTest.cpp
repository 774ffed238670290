// The conference of a box's internal labels without widgets: what each code read gives, in the order the
// checks run, and what a keyboard reader's QR text puts into the field.

#include "ConferenciaEtiquetas.h"

#include <gtest/gtest.h>

#include <map>

using namespace ConferenciaEtiquetas;

namespace {

// Order item 3, product 2001.
const QString kA = QStringLiteral("0000000003000020010001");
const QString kB = QStringLiteral("0000000003000020010002");

// The plant database's labels, by code.
Consulta cadastro(std::map<QString, EtiquetaCadastrada> etiquetas, int* consultas = nullptr) {
    return [etiquetas, consultas](const QString& codigo) {
        if (consultas) ++*consultas;
        const auto it = etiquetas.find(codigo);
        return it == etiquetas.end() ? EtiquetaCadastrada{} : it->second;
    };
}

}  // namespace

TEST(ConferenciaEtiquetas, TheCodeSplitsIntoItemProductAndFurtherDigits) {
    const auto c = Decodifica(QStringLiteral("0000001234000020019876"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->itemOrdem, 1234);
    EXPECT_EQ(c->produto, 2001);
    EXPECT_EQ(c->complemento, 9876);
    for (const char* ruim : {"000000123400002001987", "00000012340000200198765", "000000123400002001987A",
                             "0000001234 00002001987", "-000001234000020019876", ""}) {
        SCOPED_TRACE(ruim);
        EXPECT_FALSE(Decodifica(QString::fromLatin1(ruim)));
    }
}

// Each code against a list holding label A (product 2001, item 3): the message, and whether the database
// was asked at all.
TEST(ConferenciaEtiquetas, EachReadingIsTakenOrRefusedWithItsMessage) {
    const std::map<QString, EtiquetaCadastrada> banco = {
        {kA, {true, 71, 0, {}}},
        {kB, {true, 72, 0, {}}},
        {QStringLiteral("0000000003000020010003"), {true, 73, 900, QStringLiteral("000000123")}},
        {QStringLiteral("0000000004000020010001"), {true, 74, 0, {}}},
        {QStringLiteral("0000000003000030010001"), {true, 75, 0, {}}},
    };
    struct Caso {
        const char* nome;
        QString codigo;
        bool aceita;
        QString mensagem;
        bool consultou;
    };
    const std::vector<Caso> casos = {
        {"a second label of the box", QStringLiteral("  ") + kB + QStringLiteral(" "), true, {}, true},
        {"blank: nothing", QStringLiteral("   "), false, {}, false},
        {"21 characters", kB.left(21), false, MensagemTamanhoInvalido(), false},
        {"23 characters", kB + u'0', false, MensagemTamanhoInvalido(), false},
        {"22 characters, a letter among them", QStringLiteral("00000000030000200100A2"), false,
         MensagemNaoNumerico(), false},
        {"22 characters, a sign in the item", QStringLiteral("-000000003000020010002"), false,
         MensagemNaoNumerico(), false},
        {"read already", kA, false, MensagemJaLida(), false},
        {"another product", QStringLiteral("0000000003000030010001"), false,
         QStringLiteral("Etiqueta pertence ao produto (3001), diferente do produto da produção!"), false},
        {"another order item", QStringLiteral("0000000004000020010001"), false, MensagemOutraOrdem(), false},
        {"unknown", QStringLiteral("0000000003000020010009"), false, MensagemNaoEncontrada(), true},
        {"in a box already", QStringLiteral("0000000003000020010003"), false,
         QStringLiteral("Etiqueta interna já foi lida já na montagem da caixa ( 000000123)!"), true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Lista l(3, {{71, 2001, kA}});
        int consultas = 0;
        const Leitura r = l.Le(c.codigo, cadastro(banco, &consultas));
        EXPECT_EQ(r.aceita, c.aceita);
        EXPECT_EQ(r.mensagem.toStdString(), c.mensagem.toStdString());
        EXPECT_EQ(consultas > 0, c.consultou);
        EXPECT_EQ(l.Quantidade(), c.aceita ? 2 : 1);
        EXPECT_EQ(l.TextoQuantidade(), c.aceita ? QStringLiteral("002") : QStringLiteral("001"));
        if (c.aceita) {
            EXPECT_EQ(l.Etiquetas().back().id, 72);
            EXPECT_EQ(l.Etiquetas().back().produto, 2001);
            EXPECT_EQ(l.Etiquetas().back().codigo, kB);
        }
    }
}

// The first label of a box may be of any product: the product check is against the labels read before.
TEST(ConferenciaEtiquetas, TheFirstLabelSetsTheProduct) {
    Lista l(3, {});
    EXPECT_EQ(l.TextoQuantidade(), QStringLiteral("000"));
    const auto banco =
        cadastro({{QStringLiteral("0000000003000030010001"), {true, 75, 0, {}}}, {kA, {true, 71, 0, {}}}});
    EXPECT_TRUE(l.Le(QStringLiteral("0000000003000030010001"), banco).aceita);
    EXPECT_EQ(l.Le(kA, banco).mensagem,
              QStringLiteral("Etiqueta pertence ao produto (2001), diferente do produto da produção!"));
}

// A keyboard reader's QR text: "=", the digits, "&"; the field shows exactly the 22 digits, and only Enter
// passes once they are all read.
TEST(ConferenciaEtiquetas, AKeyboardReadersQRTextYieldsTheDigits) {
    LeitorTeclado t;
    QString campo;
    auto digita = [&](const QString& texto) {
        for (const QChar c : texto) {
            const LeitorTeclado::Efeito e = t.Tecla(c, campo);
            if (e.campo) campo = *e.campo;
            if (!e.engolir) campo += c;
        }
    };
    digita(QStringLiteral("=") + kA + QStringLiteral("&"));
    EXPECT_EQ(campo, kA);
    EXPECT_FALSE(t.LendoQRCode());
    const LeitorTeclado::Efeito enter = t.Tecla(u'\r', campo);
    EXPECT_FALSE(enter.engolir);
    digita(QStringLiteral("77"));
    EXPECT_EQ(campo, kA) << "nothing after the 22 digits";
    t.Limpa();
    campo.clear();
    digita(QStringLiteral("=12x34&"));
    EXPECT_EQ(campo, QStringLiteral("1234")) << "digits only";
    t.Limpa();
    campo.clear();
    digita(kB);
    EXPECT_EQ(campo, kB) << "a plain code is typed as it is";
}
