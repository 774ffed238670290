#pragma once

// The station's scale configuration for the scale simulator's frames of each protocol (its default status
// characters and decimals). The generic weight field takes the sign position too, so that a negative weight
// is refused.

#include "Quadros.h"
#include "RotinasBalanca.h"

namespace testsupport {

inline TParametrizacaoPeriferico configuracaoDoSimulador(simbalanca::Protocolo p) {
    using simbalanca::Protocolo;
    TParametrizacaoPeriferico c;
    c.Parametrizado = true;
    c.TipoRotinaBalanca = QStringLiteral("F");
    c.CaracterInicio = 2;
    c.CaracterFim = 3;
    c.CaracterEstab = QStringLiteral("E");
    c.CaracterOsc = QStringLiteral("M");
    switch (p) {
        case Protocolo::Generico:
            c.TipoRotinaBalanca = QStringLiteral("G");
            c.Balanca = QStringLiteral("GENERICA");
            c.CaracterFim = 13;
            c.PosicoesInicioEstab = 2;
            c.PosicoesInicioPeso = 3;
            c.TamanhoString = 7;
            c.NumeroDecimais = 3;
            c.UtilizaEstabilizacaoBalanca = 1;
            c.TamanhoBuffer = 10;
            break;
        case Protocolo::Toledo:
            c.Balanca = QStringLiteral("TOLEDO");
            c.NumeroDecimais = 2;
            break;
        case Protocolo::Lider:
            c.Balanca = QStringLiteral("LIDER");
            c.CaracterOsc = QStringLiteral("I");
            break;
        case Protocolo::LibraTek:
            c.Balanca = QStringLiteral("LIBRATEK");
            break;
        case Protocolo::Digitron:
            c.Balanca = QStringLiteral("DIGITRON");
            c.PosicoesInicioEstab = 2;
            c.PosicoesInicioPeso = 3;
            c.TamanhoString = 7;
            c.NumeroDecimais = 2;
            break;
    }
    return c;
}

}  // namespace testsupport
